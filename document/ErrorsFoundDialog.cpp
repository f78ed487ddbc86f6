/*
 * Keeps the messages given at construction until the dialog's controls exist, then puts one row
 * per message in the list.
 */
#include "document/ErrorsFoundDialog.h"

#include "document/KorvalinDoc.h"

namespace korvalin {

using namespace uikit;

// Must not use errors_: the constructor calls this for the base class, before that member exists.
DialogTemplate ErrorsFoundDialog::Layout()
{
    // OK is centred: 105 + 50 / 2 = 130, half of the width 260.
    return {kTemplateId,
            "Errors Found",
            260,
            160,
            {{0, ControlKind::Static, kErrorsFoundText, 7, 7, 246, 40},
             {kListId, ControlKind::ListBox, "", 7, 50, 246, 82, kStyleSort},
             {kIdOk, ControlKind::DefPushButton, "OK", 105, 139, 50, 14}}};
}

ErrorsFoundDialog::ErrorsFoundDialog(std::vector<std::string> errors) : Dialog(Layout()), errors_(std::move(errors)) {}

bool ErrorsFoundDialog::OnInitDialog()
{
    for (const std::string& error : errors_)
        AddString(kListId, error);
    return true;
}

}  // namespace korvalin
