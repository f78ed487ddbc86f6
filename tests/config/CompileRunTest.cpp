#include "tests/config/LayoutBuilder.h"
#include "config/CompileRun.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "network/NetworkInfo.h"
#include "platform/Profile.h"
#include "tests/network/NetworkFixture.h"

#include <cstdio>

namespace korvalin::test {
namespace {

constexpr std::uint32_t kSmall = 771;  // 4700

// Passes the run's calls on to a network device through a plain pointer, so that device has to
// outlive the wrapper. Tests that delete a device during the run use CDEVCompileRunDevice instead.
struct Device : CompileRunDevice {
    explicit Device(CDEVDeviceInstance* d) : device(d) {}
    CDEVConfigurationHost& CompileHost() override { return *device; }
    std::vector<CDEVConfigurationInstance*> GetCompileConfigurations() override
    {
        // Rebuilt on every call from the device's own list. The pointers are borrowed: the device
        // keeps ownership of its configurations.
        std::vector<CDEVConfigurationInstance*> list;
        for (auto& c : device->Configurations)
            list.push_back(c.get());
        return list;
    }
    void SetNeedsLoad(bool needs) override { device->SetNeedsLoad(needs); }
    void ClearLastReported() override { ++cleared; }
    CDEVDeviceInstance* device;
    int cleared = 0;
};

// Keeps every line and selection in order, so tests can compare whole sequences. Pause calls
// onPause when it is set, which is how a test changes the design while Run is still on the stack.
struct View : CompileRunView {
    void AddLine(const std::string& line) override { lines.push_back(line); }
    void SelectLine(int index) override { selections.push_back(index); }
    void Pause() override
    {
        if (onPause)
            onPause();
    }
    std::vector<std::string> lines;
    std::vector<int> selections;
    std::function<void()> onPause;
};

// Records a question before running its hook, so the question is counted even when the hook
// cancels the run or deletes the device. The answer is given after the hook returns.
struct Asker : CompileQuestions {
    int Ask(std::int32_t title, std::int32_t text, const std::vector<std::string>&) override
    {
        asked.push_back({title, text});
        if (during)
            during();
        return answer;
    }
    bool Confirm(const std::string& text) override
    {
        confirmed.push_back(text);
        if (duringConfirm)
            duringConfirm();
        // Every confirmation is accepted, so the run takes the retry path when it offers one.
        return true;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    int answer = kAnswerOk;
    std::function<void()> during;
    std::vector<std::string> confirmed;
    std::function<void()> duringConfirm;
};

class CompileRunTest : public NetworkTest {
protected:
    CDEVDeviceInstance* MakeDevice(const std::string& name)
    {
        return network->CreateDevice(kSmall, CAES24Path("Net", name, ""));
    }
    /// In1 -> gain -> Out1, or a gain with its output unwired.
    void Gain(CDEVConfigurationInstance* config, CDEVDeviceInstance* device, bool wired = true)
    {
        LayoutBuilder layout(config);
        CCFGObjectBox* box = layout.AddBox(network->AddProcessingObject(kGain, config, device));
        layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), box, "Input");
        // Without this wire no output pin is placed either, which is what makes the compile end
        // with kMsgNoOutputsWired.
        if (wired)
            layout.Wire(box, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1"));
    }
    // GoogleTest builds a new fixture for each test, so the log starts empty. Two runs within one
    // test add to the same log.
    View view;
};

TEST_F(CompileRunTest, EachConfigurationWithoutAnImageIsCompiledAndStored)
{
    CDEVDeviceInstance* d = MakeDevice("U1");
    Gain(d->Configurations[0].get(), d);
    CDEVConfigurationInstance* second = d->AddConfiguration("Second");
    ASSERT_NE(second, nullptr);
    Gain(second, d);
    Device device(d);
    DeviceCompileRun run({&device}, nullptr, view);
    std::int64_t now = 0;
    // Each reading is 1500 ms after the one before. A start at 1500 and an end at 3000 give 1500
    // ms, shown as "1s" because the part second is dropped.
    run.Clock = [&now] { return now += 1500; };
    EXPECT_EQ(run.Run(), DeviceCompileRun::kCompiled);
    EXPECT_EQ(run.State, DeviceCompileRun::kCompiled);
    EXPECT_EQ(run.OkResult(), 1);
    for (auto& c : d->Configurations)
        EXPECT_EQ(std::string(c->CompiledImage.begin(), c->CompiledImage.begin() + 2), "DV") << c->Name;
    const std::string path = d->GetPath().GetText();
    // One heading, three lines for each of the two configurations (name, usage, time) and one
    // closing line: 1 + 2 * 3 + 1 = 8.
    ASSERT_EQ(view.lines.size(), 8u);
    EXPECT_EQ(view.lines[0], "Starting compilation - Device " + path);
    EXPECT_EQ(view.lines[1], "Configuration \"" + d->Configurations[0]->Name + "\"");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The percentage itself is left open.
    EXPECT_EQ(view.lines[2].rfind("Actual resource usage:", 0), 0u);
    EXPECT_EQ(view.lines[2].back(), '%');
    EXPECT_EQ(view.lines[3], "Time taken: 1s");
    EXPECT_EQ(view.lines[4], "Configuration \"Second\"");
    EXPECT_EQ(view.lines[7], "Device compiled ok.");
    EXPECT_EQ(view.selections, (std::vector<int>{2, -1, 5, -1})) << "the usage line, then none";
    EXPECT_EQ(d->NeedsCompile, 0);
    EXPECT_EQ(d->NeedsLoad, 1);
    // Once for the device, although two of its configurations were compiled.
    EXPECT_EQ(device.cleared, 1);
}

TEST_F(CompileRunTest, ADeviceWithEveryImageOnlyReportsAndIsMarkedForLoading)
{
    CDEVDeviceInstance* d = MakeDevice("U1");
    // An image that is not empty counts as compiled, whatever it holds. These bytes differ from
    // the "DV" a real compile writes, so a recompile would show in the comparison below.
    d->Configurations[0]->CompiledImage = {1, 2, 3};
    // Set beforehand so that the 0 checked at the end must come from the run.
    d->SetNeedsCompile(true);
    Device device(d);
    DeviceCompileRun run({&device}, nullptr, view);
    EXPECT_EQ(run.Run(), DeviceCompileRun::kCompiled);
    EXPECT_EQ(view.lines, (std::vector<std::string>{"Starting compilation - Device " + d->GetPath().GetText(),
                                                     "Device compiled ok."}));
    EXPECT_EQ(d->Configurations[0]->CompiledImage, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(d->NeedsCompile, 0);
    EXPECT_EQ(d->NeedsLoad, 1);
}

TEST_F(CompileRunTest, AFailureStopsTheRunAndLeavesTheDeviceToCompile)
{
    CDEVDeviceInstance* first = MakeDevice("U1");
    Gain(first->Configurations[0].get(), first);
    CDEVDeviceInstance* broken = MakeDevice("U2");
    Gain(broken->Configurations[0].get(), broken);
    // The broken device gets a good configuration first and the bad one second, so the test can
    // tell what survives a failure halfway through a device.
    CDEVConfigurationInstance* unwired = broken->AddConfiguration("Unwired");
    Gain(unwired, broken, false);
    CDEVDeviceInstance* last = MakeDevice("U3");
    Gain(last->Configurations[0].get(), last);
    Device a(first), b(broken), c(last);
    Asker asker;
    CompileErrorRecord record;
    DeviceCompileRun run({&a, &b, &c}, &record, view, nullptr, &asker);
    std::vector<std::size_t> startedAfterLines;
    // Notes how long the log is at each call. A single entry of 0 proves both that the hook ran
    // once and that it ran before the first line.
    run.Starting = [&] { startedAfterLines.push_back(view.lines.size()); };
    // The returned value is the same for a failure and a cancel; State tells them apart, being
    // kFailed here and kRunning after a cancel.
    EXPECT_EQ(run.Run(), DeviceCompileRun::kCancelResult);
    EXPECT_EQ(startedAfterLines, (std::vector<std::size_t>{0})) << "the design is told once, before anything compiles";
    EXPECT_EQ(run.State, DeviceCompileRun::kFailed);
    EXPECT_EQ(run.OkResult(), 0) << "Ok does nothing after a failure";
    // The output-less gain is an error; its configuration has no image, the one before keeps its.
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0], (std::pair{std::int32_t{kMsgCompilationError}, std::int32_t{kMsgNoOutputsWired}}));
    ASSERT_EQ(run.Report.Entries.size(), 1u);
    EXPECT_FALSE(run.Report.Entries[0].IsWarning);
    EXPECT_EQ(run.Report.Entries[0].Details[0], "Device: " + broken->GetPath().GetText());
    EXPECT_FALSE(first->Configurations[0]->CompiledImage.empty());
    EXPECT_FALSE(broken->Configurations[0]->CompiledImage.empty());
    EXPECT_TRUE(unwired->CompiledImage.empty());
    // One missing image is enough to keep the whole device marked, even though its first
    // configuration was stored.
    EXPECT_EQ(broken->NeedsCompile, 1);
    EXPECT_EQ(record.Configuration, "Unwired");
    EXPECT_TRUE(last->Configurations[0]->CompiledImage.empty()) << "the run stopped";
    // Only the last line is compared, since the device that compiled earlier may have logged its
    // own success.
    EXPECT_NE(view.lines.back(), "Device compiled ok.");
}

TEST_F(CompileRunTest, AFailureTheCompilerExplainsIsShownAndKeptInTheRecord)
{
    // Changes the gain class in the fixture's library so that expanding it connects the same
    // primitive input twice. The compile refuses the second connection and explains it in its
    // failure text.
    FeedTwice(*library.FindClass(kGain));
    CDEVDeviceInstance* device = MakeDevice("U1");
    Gain(device->Configurations[0].get(), device);
    Device d(device);
    CompileErrorRecord record;
    DeviceCompileRun run({&d}, &record, view);
    EXPECT_EQ(run.Run(), DeviceCompileRun::kCancelResult);
    EXPECT_EQ(run.State, DeviceCompileRun::kFailed);
    EXPECT_NE(record.FailureText.find("U1"), std::string::npos) << record.FailureText;
    ASSERT_FALSE(view.lines.empty());
    // The record and the log carry the same text, so the user sees exactly what is kept.
    EXPECT_EQ(view.lines.back(), record.FailureText);
}

TEST_F(CompileRunTest, ACodeGenerationFailureIsReportedWhateverItRanOutOf)
{
    // The metering the configuration asks for needs a primitive the library lacks: the code
    // generator fails without touching the DRAM.
    CDEVDeviceInstance* device = MakeDevice("U1");
    Gain(device->Configurations[0].get(), device);
    device->Configurations[0]->DynamicMetering = true;
    // Removed only after the gain has been placed, so that placing it still works with the full
    // library and the failure comes from the compile.
    std::erase_if(library.PrimitiveList, [](const auto& p) { return p->PrimitiveId == 9; });
    Device d(device);
    Asker asker;
    CompileErrorRecord record;
    DeviceCompileRun run({&d}, &record, view, nullptr, &asker);
    EXPECT_EQ(run.Run(), DeviceCompileRun::kCancelResult);
    EXPECT_EQ(run.State, DeviceCompileRun::kFailed);
    // The question speaks of insufficient resources in general, while the record checked below
    // keeps the exact cause, the missing primitive.
    EXPECT_EQ(asker.asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                               {kMsgCompilationError, kMsgInsufficientResources}}));
    ASSERT_EQ(run.Report.Entries.size(), 1u);
    EXPECT_EQ(run.Report.Entries[0].Details, (std::vector<std::string>{kDelayMemoryDetail}));
    EXPECT_EQ(record.FailureText, "The class library has no primitive 9");
}

TEST_F(CompileRunTest, CancelStopsTheRunningCompileOnlyAndSuppressedWarningsAreNotShown)
{
    const std::string path = KORVALIN_BINARY_DIR "/config_tests_run_warnings.ini";
    // A file left by an interrupted run would bring its old settings into this one.
    std::remove(path.c_str());
    platform::Profile profile(path);
    // Warnings are switched off one by one, under a key made from the message id: 1 hides the
    // warning, 0 shows it again.
    ASSERT_TRUE(profile.WriteInt("Warnings", CompileWarningKey(kMsgSomeInputsUnwired), 1));
    CDEVDeviceInstance* d = MakeDevice("U1");
    CDEVConfigurationInstance* config = d->Configurations[0].get();
    // A mixer with one of its inputs wired: a warning the user suppressed.
    LayoutBuilder layout(config);
    CCFGObjectBox* mixer = layout.AddBox(network->AddProcessingObject(302, config, d));
    layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), mixer, "In1");
    layout.Wire(mixer, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1"));
    Device device(d);
    Asker asker;
    {
        DeviceCompileRun run({&device}, nullptr, view, &profile, &asker);
        run.Cancel();  // nothing runs yet: no effect
        EXPECT_EQ(run.Run(), DeviceCompileRun::kCompiled);
        EXPECT_TRUE(asker.asked.empty());
        // Hiding a warning only skips the question. The report still lists it, marked as
        // suppressed.
        ASSERT_EQ(run.Report.Entries.size(), 1u);
        EXPECT_TRUE(run.Report.Entries[0].Suppressed);
        EXPECT_TRUE(run.Report.Entries[0].IsWarning);
    }
    // Shown again, the warning is where the user presses Cancel.
    ASSERT_TRUE(profile.WriteInt("Warnings", CompileWarningKey(kMsgSomeInputsUnwired), 0));
    // The first run stored an image, and a configuration that has one is not compiled again.
    // Without this the second run would never reach the warning.
    config->CompiledImage.clear();
    CompileErrorRecord record;
    DeviceCompileRun run({&device}, &record, view, &profile, &asker);
    // Set after the run exists because it refers to it. Ask still returns kAnswerOk afterwards, so
    // the stop comes from Cancel and not from the answer.
    asker.during = [&run] { run.Cancel(); };
    EXPECT_EQ(run.Run(), DeviceCompileRun::kCancelResult);
    // No message was recorded, because a cancel is not an error.
    EXPECT_EQ(record.MessageId, -1);
    EXPECT_EQ(run.State, DeviceCompileRun::kRunning) << "a cancel is no failure";
    EXPECT_TRUE(config->CompiledImage.empty());
    // A cancelled compile leaves the device marked for compiling, as a failed one does.
    EXPECT_EQ(d->NeedsCompile, 1);
    std::remove(path.c_str());
}

TEST_F(CompileRunTest, ADeviceDeletedWhileItCompilesIsLeftAloneAndTheRunGoesOn)
{
    // The run lets window messages through in its pauses and questions; a device deleted then
    // must not be compiled on, stored into or marked, and the devices after it still compile.
    enum When { kDuringAPause, kDuringAQuestion, kDuringTheRetryQuestion };
    for (When when : {kDuringAPause, kDuringAQuestion, kDuringTheRetryQuestion}) {
        SCOPED_TRACE(when == kDuringAPause ? "pause" : when == kDuringAQuestion ? "question" : "retry question");
        CDEVDeviceInstance* doomed = MakeDevice("Doomed");
        CDEVConfigurationInstance* config = doomed->Configurations[0].get();
        LayoutBuilder layout(config);
        if (when == kDuringTheRetryQuestion) {
            // More delays than the device holds: the compiler offers to drop delay compensation.
            std::vector<CDEVProcessingObjectInstance*> delays;
            // Thirty-six of these delays do not fit on this device type, which leads to the retry
            // question that arrives through Confirm.
            for (int i = 0; i < 36; ++i)
                delays.push_back(network->AddProcessingObject(330, config, doomed));
            layout.Chain(delays);
        } else {
            // A mixer with one input unwired: the compiler asks about it.
            CCFGObjectBox* mixer = layout.AddBox(network->AddProcessingObject(302, config, doomed));
            layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), mixer, "In1");
            layout.Wire(mixer, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1"));
        }
        CDEVDeviceInstance* next = MakeDevice("Next");
        Gain(next->Configurations[0].get(), next);
        // These wrappers are given the network as well and can report through IsGone that their
        // device no longer exists, which the plain pointer in Device cannot do.
        CDEVCompileRunDevice a(*doomed, network), b(*next, network);
        // A log of its own for each pass, so lines from an earlier pass cannot satisfy the checks.
        View pauses;
        Asker asker;
        auto remove = [&] {
            if (doomed) {
                // The pointer is cleared before the deletion starts. A run pauses more than once,
                // and later calls then find null and do nothing instead of deleting twice.
                ASSERT_TRUE(network->DeleteDevice(std::exchange(doomed, nullptr)));
            }
        };
        (when == kDuringAPause ? pauses.onPause : when == kDuringAQuestion ? asker.during : asker.duringConfirm) = remove;
        CompileErrorRecord record;
        DeviceCompileRun run({&a, &b}, &record, pauses, nullptr, &asker);
        // Losing a device to deletion does not count as a failure, so the run ends as compiled
        // once the remaining device is done.
        EXPECT_EQ(run.Run(), DeviceCompileRun::kCompiled);
        // Proves the chosen hook really fired; otherwise the pass would have tested an ordinary
        // run.
        EXPECT_EQ(doomed, nullptr);
        EXPECT_EQ(asker.confirmed.size(), when == kDuringTheRetryQuestion ? 1u : 0u);
        EXPECT_TRUE(ui.Boxes().empty()) << "every question goes through the run";
        EXPECT_TRUE(a.IsGone());
        EXPECT_FALSE(next->Configurations[0]->CompiledImage.empty());
        EXPECT_EQ(next->NeedsCompile, 0);
        EXPECT_EQ(pauses.lines.back(), "Device compiled ok.");
        // Looked up anywhere in the log, because the lines of the next device follow it.
        EXPECT_NE(std::find(pauses.lines.begin(), pauses.lines.end(), "Device deleted: its compile stopped."),
                  pauses.lines.end());
        // Leaves the network without either device, so the next pass can create both names afresh.
        ASSERT_TRUE(network->DeleteDevice(next));
    }
}

TEST(CompileRunTextTest, TheTimeTakenSwitchesToMinutesAfterSixtySeconds)
{
    EXPECT_EQ(CompileTimeText(0), "Time taken: 0s");
    // Exactly sixty seconds still reads as seconds; the minute form begins above that, so 61 s
    // becomes 1m:01s with the seconds padded to two digits.
    EXPECT_EQ(CompileTimeText(60000), "Time taken: 60s");
    EXPECT_EQ(CompileTimeText(61000), "Time taken: 1m:01s");
    // 3600999 ms is 3600 whole seconds with 999 ms dropped. Minutes go on past 59, as there is no
    // hour form.
    EXPECT_EQ(CompileTimeText(3600999), "Time taken: 60m:00s");
}

}  // namespace
}  // namespace korvalin::test
