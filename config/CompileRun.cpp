// The compile dialog's run over a list of devices, and the compile-error report's model.
#include "config/CompileRun.h"

#include "classlib/CAES24Path.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"

#include <chrono>
#include <cstdio>

namespace korvalin {

// Compiles a list of devices one after another and records the questions asked on the way. Run
// hands each device that is still there to CompileDevice, whose compiler asks through guard_: it
// forwards a question to the report, then cancels the compile if the device was deleted meanwhile.
// State and the record's MessageId are the shared stop signals: Run goes on only while State is
// not kFailed and MessageId is 0. After a pause or a question, IsGone has to be tested before the
// device is touched again.
int CompileReport::Ask(std::int32_t titleId, std::int32_t textId, const std::vector<std::string>& details)
{
    CompileReportEntry entry;
    entry.TitleId = titleId;
    entry.TextId = textId;
    entry.IsWarning = titleId == kMsgCompilationWarning;
    entry.Details = details;
    entry.Suppressed = profile_ && IsWarningSuppressed(*profile_, titleId, textId);
    if (!entry.Suppressed && asker_)
        entry.Answer = asker_->Ask(titleId, textId, details);
    // Suppressed entries are kept too, with the default kAnswerOk; an asked one is added only once
    // its answer is known.
    Entries.push_back(entry);
    return entry.Answer;
}

// Seconds are cut, not rounded, and a full minute still counts as seconds: 60999 ms gives 60s,
// 61000 ms gives 1m:01s, 125400 ms gives 2m:05s.
std::string CompileTimeText(std::int64_t milliseconds)
{
    const std::int64_t t = milliseconds / 1000;
    char text[64];
    if (t <= 60)
        std::snprintf(text, sizeof text, "Time taken: %llds", static_cast<long long>(t));
    else
        std::snprintf(text, sizeof text, "Time taken: %lldm:%02llds", static_cast<long long>(t / 60),
                      static_cast<long long>(t % 60));
    return text;
}

DeviceCompileRun::DeviceCompileRun(std::vector<CompileRunDevice*> devices, CompileErrorRecord* record,
                                   CompileRunView& view, platform::Profile* profile, CompileQuestions* asker)
    : Clock([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }),
      Report(profile, asker),
      devices_(std::move(devices)),
      record_(record ? record : &ownRecord_),
      view_(view)
{
}

int DeviceCompileRun::Run()
{
    if (Starting)
        Starting();
    std::size_t i = 0;
    // MessageId is tested before CompileDevice clears it, so a caller's record has to arrive with
    // 0 or no device is compiled.
    for (; i < devices_.size() && State != kFailed && record_->MessageId == 0; ++i)
        if (!devices_[i]->IsGone())
            CompileDevice(*devices_[i]);
    const bool stoppedEarly = State == kFailed || record_->MessageId != 0;
    if (stoppedEarly)
        return kCancelResult;
    if (State == kRunning)
        State = kCompiled;
    return kCompiled;
}

void DeviceCompileRun::Cancel()
{
    if (running_)
        running_->Cancel = 1;
}

int DeviceCompileRun::GoneGuard::Ask(std::int32_t titleId, std::int32_t textId, const std::vector<std::string>& details)
{
    const int answer = run_.Report.Ask(titleId, textId, details);
    return StopIfGone() ? kAnswerCancel : answer;
}

bool DeviceCompileRun::GoneGuard::Confirm(const std::string& text)
{
    const bool yes = run_.Report.Confirm(text);
    // StopIfGone stands first so that it runs, and cancels the compile, even when the answer was
    // no.
    return !StopIfGone() && yes;
}

bool DeviceCompileRun::GoneGuard::StopIfGone()
{
    // The question let window messages through: the compiler must not go on over a device
    // that was deleted meanwhile.
    if (!run_.compiling_ || !run_.compiling_->IsGone())
        return false;
    if (run_.running_)
        run_.running_->Cancel = 1;
    return true;
}

// Leaves State and MessageId alone, so a deleted device does not by itself end the run.
void DeviceCompileRun::DeviceGone()
{
    view_.AddLine("Device deleted: its compile stopped.");
    ++lines_;
    view_.Refresh();
}

void DeviceCompileRun::CompileDevice(CompileRunDevice& device)
{
    CDEVConfigurationHost& host = device.CompileHost();
    const std::string path = host.GetPath().GetText();
    auto add = [this](const std::string& line) {
        view_.AddLine(line);
        ++lines_;
    };
    record_->MessageId = 0;
    record_->FailureText.clear();
    add("Starting compilation - Device " + path);
    view_.Refresh();
    ConfigurationCompiler compiler;
    compiler.Questions = &guard_;
    compiling_ = &device;
    // Clears both pointers on every way out. Declared after the compiler, it is destroyed first,
    // so running_ does not outlive what it points at.
    struct Forget {
        DeviceCompileRun& run;
        ~Forget()
        {
            run.compiling_ = nullptr;
            run.running_ = nullptr;
        }
    } forget{*this};
    for (CDEVConfigurationInstance* configuration : device.GetCompileConfigurations()) {
        if (device.IsGone())
            return DeviceGone();
        if (!configuration->CompiledImage.empty())
            continue;
        add("Configuration \"" + configuration->Name + "\"");
        view_.Refresh();
        view_.Pause();
        if (device.IsGone())
            return DeviceGone();
        if (view_.Ended()) {
            // A nonzero id ends Run's loop while State stays kRunning, which tells a cancel from a
            // failure.
            record_->MessageId = -1;
            host.SetNeedsCompile(true);
            return;
        }
        record_->Device = path;
        record_->Configuration = configuration->Name;
        const std::int64_t start = Clock();
        running_ = &compiler;
        view_.CompileStarted();
        const bool compiled = compiler.Compile(&host, configuration, record_, 0);
        running_ = nullptr;
        view_.CompileEnded();
        if (device.IsGone()) {
            compiler.Reset();
            return DeviceGone();
        }
        if (!compiled) {
            if (compiler.Cancel) {
                record_->MessageId = -1;
            } else {
                State = kFailed;
                // A failure without a question of its own is told here, or it would vanish.
                if (!compiler.FailureText.empty()) {
                    record_->FailureText = compiler.FailureText;
                    add(compiler.FailureText);
                }
            }
            compiler.Reset();
            host.SetNeedsCompile(true);
            return;
        }
        record_->MessageId = 0;
        add("Actual resource usage:" + std::to_string(compiler.UsagePercent) + "%");
        add(CompileTimeText(Clock() - start));
        // The last line has index lines_ - 1, so this is the usage line. After start, name, usage
        // and time of a first configuration, lines_ is 4 and index 2 is selected.
        view_.SelectLine(lines_ - 2);
        view_.Refresh();
        view_.Pause();
        view_.SelectLine(-1);
        view_.Refresh();
        view_.Pause();
        if (device.IsGone()) {
            compiler.Reset();
            return DeviceGone();
        }
        // Taken before Reset, which frees the image buffers. While the image stays stored, later
        // runs skip this configuration, even if the next one fails now.
        configuration->CompiledImage = compiler.CompiledImage();
        compiler.Reset();
    }
    // Also reached when every configuration already had an image: nothing is compiled then, but
    // the flags are still set.
    host.SetNeedsCompile(false);
    device.SetNeedsLoad(true);
    device.ClearLastReported();
    add("Device compiled ok.");
    view_.Refresh();
}

}  // namespace korvalin
