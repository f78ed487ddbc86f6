/*
 * Each dialog hands a static layout to the base class and fills its controls when it opens. The
 * list dialog shows the entries it was given and records the selected row on OK. The text dialog
 * sets its caption and prompt on opening and moves its one line of text through the data exchange.
 */
#include "mapwin/descriptors/MorphDialogs.h"

#include "uikit/DataExchange.h"

namespace korvalin::mapwin {

using namespace uikit;

DialogTemplate MorphChoiceDialog::Layout()
{
    return {kTemplateId,
            kCaption,
            160,
            120,
            {{kListId, ControlKind::ListBox, "", 7, 7, 146, 84},
             {kIdOk, ControlKind::DefPushButton, "OK", 22, 99, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 88, 99, 50, 14}}};
}

MorphChoiceDialog::MorphChoiceDialog(std::vector<std::string> entries) : Dialog(Layout()), entries_(std::move(entries))
{
}

bool MorphChoiceDialog::OnInitDialog()
{
    for (const std::string& entry : entries_)
        AddString(kListId, entry);
    return true;
}

void MorphChoiceDialog::OnOK()
{
    // The selection is read while the list box still exists, so this comes before EndDialog; with
    // no row selected the dialog still closes with OK.
    choice_ = CurSel(kListId);
    EndDialog(kIdOk);
}

void MorphChoiceDialog::OnDoubleClicked(int id)
{
    // Without a selected row a double click does nothing.
    if (id == kListId && CurSel(kListId) >= 0)
        OnOK();
}

DialogTemplate TextEntryDialog::Layout()
{
    return {kTemplateId,
            "",
            186,
            62,
            {{kPromptId, ControlKind::Static, "", 7, 7, 172, 10},
             {kEditId, ControlKind::Edit, "", 7, 20, 172, 14},
             {kIdOk, ControlKind::DefPushButton, "OK", 38, 41, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 98, 41, 50, 14}}};
}

TextEntryDialog::TextEntryDialog(std::string prompt, std::string title)
    : Dialog(Layout()), prompt_(std::move(prompt)), title_(std::move(title))
{
}

bool TextEntryDialog::OnInitDialog()
{
    SetCaption(title_);
    SetItemText(kPromptId, prompt_);
    UpdateData(false);
    GotoControl(kEditId);
    return true;
}

void TextEntryDialog::DoDataExchange(DataExchange& dx) { dx.Text(kEditId, text_); }

}  // namespace korvalin::mapwin
