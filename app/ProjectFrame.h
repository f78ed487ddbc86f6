#pragma once

#include "uikit/Frame.h"
#include "uikit/View.h"

namespace korvalin {

/// @brief The project window of template 135: registered with the other window kinds but
/// never shown; its view draws nothing and its frame stays hidden whenever it is activated.
class cAPPProjView : public uikit::View {
public:
    void OnPaint(gfx::DeviceContext&) override {}
};

class cAPPProjFrame : public uikit::Frame {
public:
    /// Whether the frame may be shown: never.
    static constexpr bool kShown = false;
    bool IsShown() const { return kShown; }
};

}  // namespace korvalin
