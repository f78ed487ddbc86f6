/*
 * Runs two modal dialogs for macro files: one asks which of two definitions of a macro to discard,
 * the other asks for the file to compile macros into. The caller fills the public fields or
 * constructor arguments before DoModal, and OnInitDialog copies them into the controls. The answer
 * comes back as the code given to EndDialog, and the compile dialog also leaves its file name in
 * FileName. That name first passes through CheckMacroFileName, so OnOK works only with a
 * normalised name.
 */
#include "classlib/MacroDialogs.h"

#include "platform/UiServices.h"

#include <cctype>
#include <fstream>

namespace korvalin {

using namespace uikit;

namespace {
constexpr const char* kExtension = ".KMC";

// Only the name's characters are upper-cased, so kExtension must itself stay in upper case for the
// match to ignore case. The length test comes first because the index below subtracts ext.size()
// from an unsigned size: "kmc" would otherwise wrap around.
bool EndsWithExtension(const std::string& name)
{
    const std::string ext = kExtension;
    if (name.size() < ext.size())
        return false;
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values, which accented letters can have.
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - ext.size() + i])) != ext[i])
            return false;
    return true;
}

bool CanOpenForReading(const std::string& name)
{
    return std::ifstream(name, std::ios::binary).good();
}
}  // namespace

MacroFileName CheckMacroFileName(const std::string& typed)
{
    std::string name = typed;
    // The extension goes before the other checks, so ".kmc" alone becomes empty and counts as not
    // specified, while "drums.kmc" comes back as "drums.KMC". Only one is removed: "a.kmc.kmc"
    // gives "a.kmc.KMC". The 4 is the length of kExtension and must change with it.
    if (EndsWithExtension(name))
        name.resize(name.size() - 4);
    // This also holds for an empty name. Blanks around a real name are kept.
    if (name.find_first_not_of(' ') == std::string::npos)
        return {MacroFileName::Verdict::NotSpecified, {}};
    // Refusing separators and the colon means that a name with a folder or drive cannot get
    // through.
    if (name.find_first_of("\"'\\*/:") != std::string::npos)
        return {MacroFileName::Verdict::IllegalCharacters, {}};
    return {MacroFileName::Verdict::Ok, name + kExtension};
}

DialogTemplate DuplicateMacroDialog::Layout()
{
    // The texts left empty are set in OnInitDialog. The width of 246 is the dialog's 260 less a
    // margin of 7 on each side.
    return {kTemplateId,
            "Duplicate macro found",
            260,
            112,
            // One button per file, each as wide as the dialog: the buttons show whole paths.
            {{kPromptId, ControlKind::Static, "", 7, 7, 246, 56},
             {kFirstFileId, ControlKind::PushButton, "", 7, 70, 246, 14},
             {kSecondFileId, ControlKind::PushButton, "", 7, 90, 246, 14}}};
}

DuplicateMacroDialog::DuplicateMacroDialog() : Dialog(Layout())
{
    // Each button ends the dialog with its own control id, which is what Chooser switches on.
    OnCommand(kFirstFileId, [this] { EndDialog(kFirstFileId); });
    OnCommand(kSecondFileId, [this] { EndDialog(kSecondFileId); });
}

bool DuplicateMacroDialog::OnInitDialog()
{
    // Prompt is built afresh from MacroName here, so MacroName must be set before DoModal and text
    // put into Prompt earlier is lost.
    Prompt = "Macro '" + MacroName +
             "' appears twice - this will cause problems with saved files if the two versions are different. "
             "Please select a version to discard.\n\nYou may also wish to note the file which you are selecting "
             "and delete it in order to prevent further reports.";
    SetItemText(kPromptId, Prompt);
    SetItemText(kFirstFileId, FirstFile);
    SetItemText(kSecondFileId, SecondFile);
    return true;
}

PRSInfo::DuplicateMacroChooser DuplicateMacroDialog::Chooser()
{
    // The lambda captures nothing, so it can be kept for as long as needed; each question gets a
    // new dialog.
    return [](const std::string& name, const std::string& firstFile, const std::string& secondFile) {
        DuplicateMacroDialog dialog;
        dialog.MacroName = name;
        dialog.FirstFile = firstFile;
        dialog.SecondFile = secondFile;
        switch (dialog.DoModal()) {
        case kFirstFileId:
            return PRSInfo::DuplicateChoice::First;
        case kSecondFileId:
            return PRSInfo::DuplicateChoice::Second;
        default:  // closed without a choice: both stay
            return PRSInfo::DuplicateChoice::None;
        }
    };
}

DialogTemplate MacroCompileDialog::Layout()
{
    // Labels share id 0 because no code addresses them; the list, the edit field and the buttons
    // need ids of their own.
    return {kTemplateId,
            "Macro compilation",
            240,
            156,
            {{0, ControlKind::Static, "The macros listed will be compiled to the file you specify. ", 7, 7, 226, 16},
             {0, ControlKind::Static, "Macros:", 7, 28, 40, 8},
             {kMacroListId, ControlKind::ListBox, "", 50, 26, 183, 60},
             {0, ControlKind::Static, "Filename:", 7, 94, 40, 8},
             {kFileNameId, ControlKind::Edit, "", 50, 92, 183, 14},
             {0, ControlKind::Static, "You must restart Korvalin in order to make use of these macros.", 7, 112, 226,
              18},
             {kIdOk, ControlKind::DefPushButton, "OK", 129, 136, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 183, 136, 50, 14}}};
}

// An empty fileExists is replaced by CanOpenForReading, because calling an empty std::function
// throws. The condition is evaluated before the move, so testing and moving the same argument is
// well defined.
MacroCompileDialog::MacroCompileDialog(std::vector<std::string> macroNames,
                                       std::function<bool(const std::string&)> fileExists)
    : Dialog(Layout()), macroNames_(std::move(macroNames)),
      fileExists_(fileExists ? std::move(fileExists) : CanOpenForReading)
{
}

bool MacroCompileDialog::OnInitDialog()
{
    for (const std::string& name : macroNames_)
        AddString(kMacroListId, name);
    // The file compiled into last is offered again.
    SetItemText(kFileNameId, FileName);
    return true;
}

// Each return without EndDialog leaves the dialog open with the typed text, so the user can
// correct it.
void MacroCompileDialog::OnOK()
{
    const MacroFileName checked = CheckMacroFileName(ItemText(kFileNameId));
    switch (checked.verdict) {
    case MacroFileName::Verdict::NotSpecified:
        platform::Ui().MessageBox("No filename was specified", platform::kMbOk);
        return;
    case MacroFileName::Verdict::IllegalCharacters:
        platform::Ui().MessageBox("The filename contains illegal characters", platform::kMbOk);
        return;
    case MacroFileName::Verdict::Ok:
        break;
    }
    // The question is asked only when the file exists, and every answer but Yes goes back to the
    // dialog.
    if (fileExists_(checked.fileName) &&
        platform::Ui().MessageBox("File already exists, overwrite?", platform::kMbYesNo) !=
            platform::MessageBoxResult::Yes)
        return;
    // FileName changes only on acceptance, so a cancelled dialog keeps the name it was given.
    FileName = checked.fileName;
    EndDialog(kIdOk);
}

}  // namespace korvalin
