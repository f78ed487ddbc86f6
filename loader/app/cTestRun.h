#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "loader/script/cTestPrompter.h"
#include "loader/serial/LoaderHub.h"
#include "platform/UiServices.h"
#include "uikit/Dialog.h"

namespace korvalin {

class cParamList;
class cTestFile;
class cTestList;

/// Control ids of the test-run dialog (template 130) and the operator prompt (template 136).
namespace testrun_ids {
inline constexpr int kNewUnit = 32808;
inline constexpr int kClose = 32819;
inline constexpr int kStartTest = 6;
inline constexpr int kTestList = 100;
inline constexpr int kLineList = 101;
inline constexpr int kParamList = 110;
// The seven device fields share one id where the dialog was drawn by hand; here each has its own.
inline constexpr int kBoxType = 1301;
inline constexpr int kDeviceName = 1302;
inline constexpr int kSoftwareVersion = 1303;
inline constexpr int kSerialNumber = 1304;
inline constexpr int kBoard1 = 1305;
inline constexpr int kBoard2 = 1306;
inline constexpr int kJumpers = 1307;
inline constexpr int kPromptText = 1401;
}  // namespace testrun_ids

/// @brief The operator prompt "Test Message": the prompt text with the parameters' values and
/// one button per quoted choice (at most ten, ids 32700 on). The choice is the button's index,
/// 65535 when the prompt was closed otherwise.
class cUserDialog : public uikit::Dialog {
public:
    static constexpr int kButtonStepPixels = 40;

    cUserDialog(cParamList& params, const std::string& commandLine);

    static uikit::DialogTemplate MakeTemplate(const std::string& commandLine);
    std::uint16_t Choice() const { return choice_; }
    int ButtonCount() const { return buttons_; }
    /// How much taller than its template's 52 units the prompt is, in pixels: 40 per button.
    int ExtraHeightPixels() const { return buttons_ * kButtonStepPixels; }

protected:
    bool OnInitDialog() override;

private:
    cParamList& params_;
    std::string commandLine_;
    int buttons_ = 0;
    std::uint16_t choice_ = cTestPrompter::kNoChoice;
};

/// @brief The test run on one unit after another: the script's tests, the lines of the current
/// test, the parameters with their values and the device under test. New Unit identifies and
/// names the devices; Start Test runs the engine one step per timer tick and reports the end.
/// It is the engine's operator: boxes and prompts go through it.
class cTestRun : public uikit::Dialog, public TestRunWindow, public cTestPrompter {
public:
    /// The hub must outlive the dialog; the script is the caller's and must too.
    explicit cTestRun(LoaderHub& hub);
    ~cTestRun() override;

    static uikit::DialogTemplate MakeTemplate();
    void SetTestFile(cTestFile* script) { script_ = script; }
    /// Where the engine reads "Messages.txt" (the current folder unless set).
    void SetMessageFile(std::string path) { messageFile_ = std::move(path); }

    cTestList* Tests() const { return tests_.get(); }
    cParamList* Params() const { return params_.get(); }
    /// True while a run is under way (its step timer is set).
    bool Running() const { return timer_ != 0; }

    void OnNewUnit();
    void OnStartTest();
    /// The step timer's tick.
    void OnTimer();
    void ReportResults(int result);
    void ShowDeviceInfo(const BoxRecord* record);

    // TestRunWindow
    void OnValueQueued() override;
    void OnBoxRecord(const BoxRecord& record) override;

    // cTestPrompter
    platform::MessageBoxResult Box(const std::string& text, const std::string& title, unsigned style) override;
    std::uint16_t Prompt(const std::string& commandLine, cParamList& params) override;
    void Beep() override { platform::Ui().Beep(); }

    /// Start Test pressed before New Unit.
    static constexpr const char* kNewUnitFirst =
        "Press New Unit first: it finds the unit under test\nand gives the devices their handles.";
    /// The current test and the line that ran last are green, an undeclared parameter red.
    static constexpr gfx::Colour kCurrentGreen = gfx::Rgb(50, 150, 50);
    static constexpr gfx::Colour kUnknownRed = gfx::Rgb(255, 0, 0);

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnControlChanged(int id) override;

private:
    void StartTimer(int milliseconds);
    void StopTimer();
    void RefreshLineRows();
    void RefreshParamRows();
    void RefreshCurrentLine();
    void RefreshCurrentTest();
    /// Colours `row` of `list` green and every other row black.
    void MarkRow(int list, int row);
    void Unregister();

    LoaderHub& hub_;
    cTestFile* script_ = nullptr;
    std::unique_ptr<cParamList> params_;
    std::unique_ptr<cTestList> tests_;
    std::string messageFile_;
    bool registered_ = false;
    /// New Unit is asking for the devices and naming them: the connection is in use inside it.
    bool identifying_ = false;
    bool closeAsked_ = false;
    platform::UiServices::TimerId timer_ = 0;
};

}  // namespace korvalin
