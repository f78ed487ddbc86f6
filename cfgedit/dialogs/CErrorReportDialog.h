#pragma once

#include "config/CompileGraph.h"
#include "uikit/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

namespace platform {
class Profile;
}

/// @brief The compile-error report "Error" (template 246): a compile error or warning by its
/// message number with its detail lines; a warning can be suppressed for good ("Don't show me
/// this warning again", kept in the profile section "Warnings"), and a suppressed warning ends
/// the dialog with OK before it is shown.
class CErrorReportDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 246;
    static constexpr int kErrorText = 1173;
    static constexpr int kDetails = 1004;
    static constexpr int kDontShowAgain = 1174;
    static constexpr int kShowDetails = 4;
    static constexpr int kFaultWizard = 1175;
    static constexpr int kDetailsFrame = 65535;

    /// `profile` keeps the suppressed warnings (none: every warning shows, nothing is kept).
    CErrorReportDialog(std::int32_t titleId, std::int32_t textId, bool isWarning, platform::Profile* profile);
    static uikit::DialogTemplate Layout();

    void AddDetail(std::string text) { details_.push_back(std::move(text)); }
    const std::string& Title() const { return title_; }
    const std::string& Text() const { return text_; }

protected:
    bool OnInitDialog() override;

private:
    std::int32_t textId_;
    std::string title_;
    std::string text_;
    std::vector<std::string> details_;
    bool isWarning_;
    platform::Profile* profile_;
};

/// @brief Asks the user about each compile error and warning through the report dialog.
class CErrorReportQuestions : public CompileQuestions {
public:
    explicit CErrorReportQuestions(platform::Profile* profile) : profile_(profile) {}
    int Ask(std::int32_t titleId, std::int32_t textId, const std::vector<std::string>& details) override;

private:
    platform::Profile* profile_;
};

}  // namespace korvalin
