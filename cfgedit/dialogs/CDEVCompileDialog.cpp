/*
 * Drives a device compile from inside a dialog and shows how it goes. The start timer fires once,
 * RunCompile then calls run_ and stays in it until the run is over, and run_ reports back through
 * the CompileRunView methods. Pause pumps messages, which is how a Cancel gets through to a run in
 * progress.
 */
#include "cfgedit/dialogs/CDEVCompileDialog.h"

#include "config/ConfigurationInstance.h"
#include "platform/UiServices.h"

#include <chrono>

namespace korvalin {

using namespace uikit;

DialogTemplate CDEVCompileDialog::Layout()
{
    return {kTemplateId,
            "Compiling",
            232,
            146,
            {{kMessages, ControlKind::ListBox, "", 7, 7, 218, 90},
             {kAnimation, ControlKind::Custom, "", 7, 103, 40, 12},
             {-1, ControlKind::Static, "Progress :", 54, 105, 38, 8},
             {kProgress, ControlKind::Custom, "", 94, 104, 131, 10},
             {kOk, ControlKind::DefPushButton, "Ok", 58, 125, 50, 14},
             {kCancel, ControlKind::PushButton, "Cancel", 124, 125, 50, 14}}};
}

// Member order matters: run_ is declared before devices_, so it receives the list before the move
// empties it, and after reportQuestions_, whose address it may be given.
CDEVCompileDialog::CDEVCompileDialog(std::vector<CompileRunDevice*> devices, CompileErrorRecord* record,
                                     platform::Profile* profile, CompileQuestions* questions)
    : Dialog(Layout()),
      reportQuestions_(profile),
      run_(devices, record, *this, profile, questions ? questions : &reportQuestions_),
      devices_(std::move(devices))
{
    progressBar_.SetValuePointer(&progress_);
    OnCommand(kOk, [this] {
        // A result of zero keeps the dialog open.
        if (const std::int32_t result = run_.OkResult())
            EndDialog(result);
    });
    OnCommand(kCancel, [this] { run_.Cancel(); });
}

CDEVCompileDialog::~CDEVCompileDialog()
{
    // A dialog that goes before its start tick must not be started by it afterwards.
    StopStartTimer();
}

bool CDEVCompileDialog::OnInitDialog()
{
    EnableItem(kOk, false);
    animation_.Play();
    StopStartTimer();
    startTimer_ = platform::Ui().StartTimer(std::chrono::milliseconds(kStartDelayMs), [this] {
        // Makes the timer fire once: the run pumps messages, so a second tick could otherwise
        // arrive in the middle of it.
        StopStartTimer();
        RunCompile();
    });
    return true;
}

void CDEVCompileDialog::StopStartTimer()
{
    if (startTimer_)
        platform::Ui().StopTimer(startTimer_);
    startTimer_ = 0;
}

void CDEVCompileDialog::RunCompile()
{
    StopStartTimer();
    if (started_ || IsEnded())
        return;
    started_ = true;
    // Counted before the run, as the divisor for the progress: configurations that already have an
    // image, and devices that are gone, do not count.
    for (CompileRunDevice* device : devices_)
        if (!device->IsGone())
            for (CDEVConfigurationInstance* configuration : device->GetCompileConfigurations())
                toCompile_ += configuration->CompiledImage.empty() ? 1 : 0;
    if (run_.Run() != DeviceCompileRun::kCompiled) {
        animation_.Stop();
        EndDialog(kIdCancel);
        return;
    }
    // Set outright, since with nothing to compile CompileEnded leaves the value at 0.
    progress_ = 100;
    progressBar_.Stop();
    animation_.Finish();
    EnableItem(kOk, true);
    GotoControl(kOk);
}

void CDEVCompileDialog::OnCancel()
{
    // Does not end the dialog itself; RunCompile does that once the run returns.
    run_.Cancel();
}

Window* CDEVCompileDialog::CustomControl(int id)
{
    if (id == kProgress)
        return &progressBar_;
    if (id == kAnimation)
        return &animation_;
    return nullptr;
}

void CDEVCompileDialog::AddLine(const std::string& line)
{
    AddString(kMessages, line);
}

void CDEVCompileDialog::SelectLine(int index)
{
    SetCurSel(kMessages, index);
}

void CDEVCompileDialog::Pause()
{
    // Lets the list repaint and a Cancel through while the long compile runs.
    platform::Ui().PumpPendingMessages();
}

void CDEVCompileDialog::CompileStarted()
{
    progressBar_.Start();
}

void CDEVCompileDialog::CompileEnded()
{
    progressBar_.Stop();
    ++compiled_;
    // Whole-number division: with three to compile the bar goes 33, 66, 100.
    if (toCompile_ > 0)
        progress_ = compiled_ * 100 / toCompile_;
}

}  // namespace korvalin
