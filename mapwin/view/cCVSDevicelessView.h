#pragma once

#include "mapwin/view/CCVSView.h"

namespace korvalin::mapwin {

/// @brief A map view whose page may hold no device blocks (a macro's panel, a device's
/// control-port page): a device block being placed on it stays pending.
class cCVSDevicelessView : public CCVSView {
public:
    using CCVSView::CCVSView;

    void OnInitialUpdate() override;
};

}  // namespace korvalin::mapwin
