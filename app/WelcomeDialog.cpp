/*
 * Builds the first-start dialog from a template in code and carries its two check boxes to and
 * from the fields the start action reads.
 */
#include "app/WelcomeDialog.h"

#include "uikit/DataExchange.h"

namespace korvalin {

using uikit::ControlKind;

uikit::DialogTemplate CAPPWelcomeDialog::Layout()
{
    return {kTemplateId,
            "Welcome to Korvalin Designer",
            230,
            92,
            {{-1, ControlKind::Static,
              "If you are using Korvalin Designer for the first time, you should probably view the \"Getting "
              "Started\" and \"Overview\" sections in the help file.",
              7, 7, 216, 32},
             {kDontShowId, ControlKind::CheckBox, "Don't show this message again", 7, 44, 160, 10},
             {kGoToHelpId, ControlKind::CheckBox, "Go to \"Getting started\" help now", 7, 58, 160, 10},
             {uikit::kIdOk, ControlKind::DefPushButton, "OK", 173, 71, 50, 14}}};
}

CAPPWelcomeDialog::CAPPWelcomeDialog() : Dialog(Layout()) {}

void CAPPWelcomeDialog::DoDataExchange(uikit::DataExchange& dx)
{
    // Each id here must match a check box in `Layout`, or its field no longer follows the box.
    dx.Check(kDontShowId, dontShow_);
    dx.Check(kGoToHelpId, goToHelp_);
}

void CAPPWelcomeDialog::OnCancel()
{
    // The boxes count however the dialog is closed.
    UpdateData(true);
    // Called last, so both fields hold the final ticks before the base class handles the cancel.
    Dialog::OnCancel();
}

}  // namespace korvalin
