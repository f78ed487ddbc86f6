#pragma once

#include "widgets/CProgressStatic.h"
#include "cfgedit/dialogs/CErrorReportDialog.h"
#include "cfgedit/dialogs/CompileAnimation.h"
#include "config/CompileRun.h"
#include "uikit/Dialog.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace korvalin {

namespace platform {
class Profile;
}

/// @brief The "Compiling" dialog (template 257): compiles the listed devices' configurations
/// that have no compiled image, showing each step in its message list with a progress bar and
/// a busy animation. The run starts 200 ms after the window opens; a failure or a cancel ends
/// the dialog with Cancel, a run that compiled everything waits for "Ok". The compiler's
/// errors and warnings are asked through the compile-error report.
class CDEVCompileDialog : public uikit::Dialog, private CompileRunView {
public:
    static constexpr int kTemplateId = 257;
    static constexpr int kMessages = 1004;
    static constexpr int kAnimation = 1103;
    static constexpr int kProgress = 1196;
    static constexpr int kOk = 206;
    static constexpr int kCancel = 1177;
    static constexpr int kStartDelayMs = 200;

    /// `record` is the caller's (read after the run); `profile` keeps the suppressed warnings;
    /// `questions` asks the user (the report dialog when null).
    CDEVCompileDialog(std::vector<CompileRunDevice*> devices, CompileErrorRecord* record, platform::Profile* profile,
                      CompileQuestions* questions = nullptr);
    ~CDEVCompileDialog() override;
    static uikit::DialogTemplate Layout();

    /// What the design does as the compile starts (marked modified, presets' device data
    /// dropped).
    void SetStarting(std::function<void()> starting) { run_.Starting = std::move(starting); }
    /// The run, at the first tick of the start timer (public so a test can start it at once).
    void RunCompile();
    const DeviceCompileRun& Run() const { return run_; }
    /// The progress bar's value: the share of the run's configurations compiled so far.
    int ProgressPercent() const { return progress_; }

    uikit::Window* CustomControl(int id) override;

protected:
    bool OnInitDialog() override;
    /// Escape and the close box cancel a running compile; nothing else.
    void OnCancel() override;
    void OnOK() override {}

private:
    // What the run shows.
    void AddLine(const std::string& line) override;
    void SelectLine(int index) override;
    void Pause() override;
    /// Ended under the run (a going closed it as Cancel): the run stops at its next pause.
    bool Ended() const override { return IsEnded(); }
    void CompileStarted() override;
    void CompileEnded() override;

    void StopStartTimer();

    CErrorReportQuestions reportQuestions_;
    DeviceCompileRun run_;
    std::vector<CompileRunDevice*> devices_;
    CProgressStatic progressBar_;
    CompileAnimation animation_;
    int progress_ = 0;
    int toCompile_ = 0;
    int compiled_ = 0;
    bool started_ = false;
    std::uint32_t startTimer_ = 0;
};

}  // namespace korvalin
