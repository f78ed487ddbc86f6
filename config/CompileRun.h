#pragma once

#include "config/CompileGraph.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvalin::platform {
class Profile;
}

namespace korvalin {

class ConfigurationCompiler;

/// @brief What a compile run needs of a device (the network object's device answers it).
class CompileRunDevice {
public:
    virtual ~CompileRunDevice() = default;
    /// The device as the compiler sees it; also marks it for compiling.
    virtual CDEVConfigurationHost& CompileHost() = 0;
    /// Its configurations in order.
    virtual std::vector<CDEVConfigurationInstance*> GetCompileConfigurations() = 0;
    virtual void SetNeedsLoad(bool needs) = 0;
    /// A new image makes whatever the device last reported about its program stale.
    virtual void ClearLastReported() = 0;
    /// The device left the design while the run let window messages through (a pause, a
    /// question): nothing of it may be touched any more.
    virtual bool IsGone() const { return false; }
};

/// @brief Where a compile run shows what it does: the compile dialog's message list and
/// progress bar; a recording in tests.
class CompileRunView {
public:
    virtual ~CompileRunView() = default;
    virtual void AddLine(const std::string& line) = 0;
    /// Selects the line of that index; -1 clears the selection.
    virtual void SelectLine(int index) { (void)index; }
    /// Shows what changed.
    virtual void Refresh() {}
    /// Lets the window repaint and take a Cancel while a long compile runs.
    virtual void Pause() {}
    /// The window has ended (a going asked meanwhile ended its loop as Cancel): the run stops
    /// at its next pause as cancelled, so that the going is not kept waiting for the rest.
    virtual bool Ended() const { return false; }
    /// A configuration's compile starts or ends (the progress bar runs meanwhile).
    virtual void CompileStarted() {}
    virtual void CompileEnded() {}
};

/// @brief One error or warning of a compile as the compile-error report holds it.
struct CompileReportEntry {
    std::int32_t TitleId = 0;
    std::int32_t TextId = 0;
    bool IsWarning = false;
    std::vector<std::string> Details;
    /// Answered Ok at once because the user chose never to see this warning again.
    bool Suppressed = false;
    int Answer = kAnswerOk;
};

/// @brief The compile-error report's model: records every question a compile asks, answers
/// suppressed warnings at once and asks the rest of `asker` (the report dialog; Ok when none).
class CompileReport : public CompileQuestions {
public:
    CompileReport(platform::Profile* profile, CompileQuestions* asker) : profile_(profile), asker_(asker) {}
    int Ask(std::int32_t titleId, std::int32_t textId, const std::vector<std::string>& details) override;
    bool Confirm(const std::string& text) override
    {
        return asker_ ? asker_->Confirm(text) : CompileQuestions::Confirm(text);
    }

    std::vector<CompileReportEntry> Entries;

private:
    platform::Profile* profile_;
    CompileQuestions* asker_;
};

/// "Time taken: %ds" up to a minute, "Time taken: %dm:%02ds" beyond.
std::string CompileTimeText(std::int64_t milliseconds);

/// @brief The compile dialog's run without its window: compiles every configuration without a
/// compiled image of each device in turn, stores each image in its configuration and stops at
/// the first failure or cancel.
class DeviceCompileRun {
public:
    static constexpr std::int32_t kRunning = 255;
    static constexpr std::int32_t kCompiled = 1;
    static constexpr std::int32_t kFailed = 254;
    /// The dialog's result after a failure or a cancel.
    static constexpr int kCancelResult = 2;

    /// `record` is the caller's (an own one when null); `profile` holds the suppressed warnings
    /// (none when null); `asker` shows the report dialog (errors and warnings answer Ok when null).
    DeviceCompileRun(std::vector<CompileRunDevice*> devices, CompileErrorRecord* record, CompileRunView& view,
                     platform::Profile* profile = nullptr, CompileQuestions* asker = nullptr);

    /// The run: kCompiled when every device compiled (the dialog then waits for Ok), else
    /// kCancelResult; the error record says what stopped it.
    int Run();
    /// What the Cancel button does: stops the compile that is running; nothing between compiles.
    void Cancel();
    /// The result the Ok button ends the dialog with, or 0 when Ok does nothing.
    std::int32_t OkResult() const { return State < kFailed ? State : 0; }

    std::int32_t State = kRunning;
    /// What the design does as the run starts: it is marked modified (the run changes its
    /// images and flags) and its presets' cached device data are dropped.
    std::function<void()> Starting;
    /// Milliseconds of a steady clock (replaced in tests).
    std::function<std::int64_t()> Clock;
    CompileReport Report;

private:
    /// Asks the report; a device that went away during the question stops its compile.
    class GoneGuard : public CompileQuestions {
    public:
        explicit GoneGuard(DeviceCompileRun& run) : run_(run) {}
        int Ask(std::int32_t titleId, std::int32_t textId, const std::vector<std::string>& details) override;
        bool Confirm(const std::string& text) override;

    private:
        /// True when the compiling device went away during a question; its compile is cancelled.
        bool StopIfGone();
        DeviceCompileRun& run_;
    };

    void CompileDevice(CompileRunDevice& device);
    /// Says that the device went away; its compile is over and nothing of it is touched.
    void DeviceGone();

    GoneGuard guard_{*this};
    CompileRunDevice* compiling_ = nullptr;

    std::vector<CompileRunDevice*> devices_;
    CompileErrorRecord ownRecord_;
    CompileErrorRecord* record_;
    CompileRunView& view_;
    ConfigurationCompiler* running_ = nullptr;
    int lines_ = 0;
};

}  // namespace korvalin
