/*
 * Asks for one name in a modal dialog, with text_ as the value that DoDataExchange moves to and
 * from the edit. Opening fills the edit from text_, and OK reads it back and closes the dialog
 * only if it is not empty.
 */
#include "widgets/RenameDialog.h"

#include "platform/UiServices.h"
#include "uikit/DataExchange.h"

namespace korvalin {

using namespace uikit;

DialogTemplate RenameDialog::Layout()
{
    return {kTemplateId,
            "Enter new name for",
            186,
            54,
            {{kEditId, ControlKind::Edit, "", 7, 7, 172, 14},
             {kIdOk, ControlKind::DefPushButton, "OK", 38, 30, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 98, 30, 50, 14}}};
}

RenameDialog::RenameDialog(std::string prompt, std::optional<std::string> initial, int maxLength)
    : Dialog(Layout()), prompt_(std::move(prompt)), initial_(std::move(initial)), maxLength_(maxLength)
{
}

bool RenameDialog::OnInitDialog()
{
    // Must precede UpdateData(false), which copies text_ into the edit; without an initial name
    // the edit starts empty.
    if (initial_)
        text_ = *initial_;
    LimitText(kEditId, maxLength_);
    UpdateData(false);
    // The template's caption gives way to the caller's prompt.
    SetCaption(prompt_);
    return true;
}

void RenameDialog::DoDataExchange(DataExchange& dx)
{
    dx.Text(kEditId, text_);
}

void RenameDialog::OnOK()
{
    UpdateData(true);
    if (text_.empty()) {
        platform::Ui().MessageBox("Names must have one or more characters");
        // Returning without EndDialog keeps the dialog open for another try.
        return;
    }
    EndDialog(kIdOk);
}

}  // namespace korvalin
