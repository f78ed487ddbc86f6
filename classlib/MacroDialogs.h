#pragma once

#include "classlib/PRSInfo.h"
#include "uikit/Dialog.h"

#include <functional>
#include <string>
#include <vector>

namespace korvalin {

/// @brief The outcome of checking a macro file name as the user typed it.
struct MacroFileName {
    enum class Verdict { Ok, NotSpecified, IllegalCharacters };
    Verdict verdict = Verdict::Ok;
    /// The name with the ".KMC" extension (only when the verdict is Ok).
    std::string fileName;
};

/// The macro file-name rule: a typed ".kmc" in any case is dropped, a name of blanks only is
/// not specified, a name with any of " ' \ * / : is illegal; otherwise ".KMC" is appended.
MacroFileName CheckMacroFileName(const std::string& typed);

/// @brief "Duplicate macro found" (template 338): two macro files define the same macro; the
/// user picks the definition to discard. Ends with 206 (discard the first) or 207 (the second).
class DuplicateMacroDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 338;
    static constexpr int kPromptId = 1231;
    static constexpr int kFirstFileId = 206;
    static constexpr int kSecondFileId = 207;

    DuplicateMacroDialog();
    static uikit::DialogTemplate Layout();
    /// The library's question about two macros of one name, answered by this dialog.
    static PRSInfo::DuplicateMacroChooser Chooser();

    std::string Prompt;
    std::string FirstFile;
    std::string SecondFile;
    std::string MacroName;

protected:
    bool OnInitDialog() override;
};

/// @brief "Macro compilation" (template 292): lists the macros to be compiled and asks for the
/// macro file to compile them into. On OK, FileName holds the checked name with its extension;
/// the dialog writes nothing itself.
class MacroCompileDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 292;
    static constexpr int kMacroListId = 1004;
    static constexpr int kFileNameId = 1194;

    /// `fileExists` tells whether a file of that name can be opened for reading (the file
    /// system when not given).
    explicit MacroCompileDialog(std::vector<std::string> macroNames,
                                std::function<bool(const std::string&)> fileExists = {});
    static uikit::DialogTemplate Layout();

    std::string FileName;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<std::string> macroNames_;
    std::function<bool(const std::string&)> fileExists_;
};

}  // namespace korvalin
