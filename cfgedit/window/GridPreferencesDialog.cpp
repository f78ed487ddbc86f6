/*
 * Lays out the grid preferences box and moves values between its controls and the dialog's public
 * fields. The caller sets the fields, runs the dialog and reads them back only after OK.
 */
#include "cfgedit/window/GridPreferencesDialog.h"

#include "uikit/DataExchange.h"

namespace korvalin::cfgwin {

using namespace uikit;

DialogTemplate GridPreferencesDialog::Layout()
{
    return {kTemplateId,
            "Preferences",
            160,
            96,
            {{kSnapId, ControlKind::CheckBox, "Snap To Grid", 7, 7, 80, 10},
             {kDisplayId, ControlKind::CheckBox, "Display Grid", 7, 21, 80, 10},
             {-1, ControlKind::Static, "Grid Spacing :", 7, 39, 60, 8},
             {kSpacingId, ControlKind::Edit, "", 72, 37, 40, 14},
             {-1, ControlKind::Static, "Display Every :", 7, 57, 60, 8},
             {kEveryId, ControlKind::Edit, "", 72, 55, 40, 14},
             {kIdOk, ControlKind::DefPushButton, "OK", 20, 76, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 90, 76, 50, 14}}};
}

GridPreferencesDialog::GridPreferencesDialog() : Dialog(Layout()) {}

bool GridPreferencesDialog::OnInitDialog()
{
    // The caller fills the fields after construction, so they go to the controls only here.
    UpdateData(false);
    return true;
}

void GridPreferencesDialog::DoDataExchange(DataExchange& dx)
{
    dx.Check(kSnapId, snapToGrid);
    dx.Check(kDisplayId, displayGrid);
    dx.Int(kSpacingId, spacing);
    // Checks the number exchanged just above, so it stays after it; the lower bound of 1 keeps out
    // a zero grid step.
    dx.MinMax(kSpacingId, spacing, 1, 100);
    dx.Int(kEveryId, displayEvery);
    dx.MinMax(kEveryId, displayEvery, 1, 100);
}

}  // namespace korvalin::cfgwin
