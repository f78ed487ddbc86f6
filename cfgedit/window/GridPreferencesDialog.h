#pragma once

#include "uikit/Dialog.h"

namespace korvalin::cfgwin {

/// @brief The layout's "Preferences": snapping, the grid dots, the grid spacing and how many
/// grid steps apart the dots are drawn; both numbers from 1 to 100.
class GridPreferencesDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 170;
    static constexpr int kSnapId = 1060;
    static constexpr int kDisplayId = 1061;
    static constexpr int kSpacingId = 1062;
    static constexpr int kEveryId = 1063;

    GridPreferencesDialog();
    static uikit::DialogTemplate Layout();

    bool snapToGrid = true;
    bool displayGrid = true;
    int spacing = 10;
    int displayEvery = 1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;
};

}  // namespace korvalin::cfgwin
