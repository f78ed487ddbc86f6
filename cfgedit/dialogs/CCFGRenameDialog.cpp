/*
 * Lays out a prompt with one edit box and ties that box to Text, the string the caller shares with
 * the dialog.
 */
#include "cfgedit/dialogs/CCFGRenameDialog.h"

#include "uikit/DataExchange.h"

namespace korvalin {

using namespace uikit;

DialogTemplate CCFGRenameDialog::Layout()
{
    return {kTemplateId,
            "Change Object Name",
            186,
            62,
            {{-1, ControlKind::Static, "Enter name of object: ", 7, 7, 172, 9},
             {kNameEdit, ControlKind::Edit, "", 7, 19, 172, 14},
             {kIdOk, ControlKind::DefPushButton, "OK", 38, 40, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 98, 40, 50, 14}}};
}

void CCFGRenameDialog::DoDataExchange(DataExchange& dx)
{
    // No check is made on the name, so an empty one reaches the caller as well.
    dx.Text(kNameEdit, Text);
}

}  // namespace korvalin
