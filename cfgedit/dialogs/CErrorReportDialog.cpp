/*
 * Shows one compile message and turns the way its dialog ended into an answer for the compile run.
 * Ask builds a new dialog per message and adds the detail lines before DoModal, because
 * OnInitDialog copies them into the list. The suppression mark is written by the checkbox and read
 * at the next opening under the same section and key, so both places must change together.
 */
#include "cfgedit/dialogs/CErrorReportDialog.h"

#include "platform/Profile.h"

namespace korvalin {

using namespace uikit;

DialogTemplate CErrorReportDialog::Layout()
{
    return {kTemplateId,
            "Error",
            262,
            154,
            {{kErrorText, ControlKind::Static, "Error Text", 7, 7, 248, 26},
             {kDetailsFrame, ControlKind::GroupBox, "Details", 7, 36, 248, 74},
             {kDetails, ControlKind::ListBox, "", 14, 48, 234, 56},
             {kDontShowAgain, ControlKind::CheckBox, "Don't show me this warning again", 7, 116, 160, 10},
             {kIdOk, ControlKind::DefPushButton, "OK", 205, 133, 50, 14},
             {kShowDetails, ControlKind::PushButton, "Show Details...", 7, 133, 60, 14},
             {kFaultWizard, ControlKind::PushButton, "Start Fault Wizard...", 72, 133, 80, 14}}};
}

CErrorReportDialog::CErrorReportDialog(std::int32_t titleId, std::int32_t textId, bool isWarning,
                                       platform::Profile* profile)
    : Dialog(Layout()),
      textId_(textId),
      title_(CompileMessageText(titleId)),
      text_(CompileMessageText(textId)),
      isWarning_(isWarning),
      profile_(profile)
{
    OnCommand(kShowDetails, [] {});
    OnCommand(kFaultWizard, [this] { EndDialog(kAnswerFaultWizard); });
    // The choice is kept at once, whatever ends the dialog afterwards.
    OnCommand(kDontShowAgain, [this] {
        // Clearing the box again writes 0, which lets the warning show next time.
        if (profile_)
            profile_->WriteInt("Warnings", CompileWarningKey(textId_), Check(kDontShowAgain) ? 1 : 0);
    });
}

bool CErrorReportDialog::OnInitDialog()
{
    SetItemText(kErrorText, text_);
    SetCheck(kDontShowAgain, 0);
    // A missing entry reads as 0 and shows the warning. Errors never look at the mark, so they
    // cannot be suppressed.
    if (isWarning_ && profile_ && profile_->GetInt("Warnings", CompileWarningKey(textId_), 0) != 0) {
        EndDialog(kAnswerOk);
        return true;
    }
    SetCaption(title_);
    ShowItem(kFaultWizard, false);
    ShowItem(kShowDetails, false);
    ShowItem(kDontShowAgain, isWarning_);
    for (const std::string& line : details_)
        AddString(kDetails, line);
    return true;
}

int CErrorReportQuestions::Ask(std::int32_t titleId, std::int32_t textId, const std::vector<std::string>& details)
{
    // The title number alone decides whether the message counts as a warning.
    CErrorReportDialog dialog(titleId, textId, titleId == kMsgCompilationWarning, profile_);
    for (const std::string& line : details)
        dialog.AddDetail(line);
    const int result = dialog.DoModal();
    // Any result other than the wizard or OK counts as a cancel.
    return result == kAnswerFaultWizard ? kAnswerFaultWizard : result == kIdOk ? kAnswerOk : kAnswerCancel;
}

}  // namespace korvalin
