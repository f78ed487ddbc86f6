// The compile dialog and its error report without windows: the run starts on the dialog's own
// timer and ends as the user or the compile decides, every compile question reaches the report
// (a suppressed warning never shows), and a dialog gone before its start leaves no timer.
#include "cfgedit/dialogs/CDEVCompileDialog.h"
#include "cfgedit/dialogs/CErrorReportDialog.h"
#include "cfgedit/dialogs/CompileDevices.h"
#include "config/ConfigurationInstance.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "platform/ModalWatch.h"
#include "platform/Profile.h"
#include "tests/config/LayoutBuilder.h"
#include "tests/network/NetworkFixture.h"
#include "uikit/DialogHost.h"

#include <cstdio>

namespace korvalin::test {
namespace {

constexpr std::uint32_t kSmall = 771;

// Each DoModal in these tests hands its dialog to the next queued script, in the order queued, so
// a script has to be queued before the call that opens its dialog.
class CompileDialogTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        uikit::SetDialogHost(&dialogs);
        std::remove(profilePath.c_str());
    }
    void TearDown() override
    {
        // The installed host is a member of this fixture, so the global pointer to it is cleared
        // while the member still exists.
        uikit::SetDialogHost(nullptr);
        std::remove(profilePath.c_str());
        NetworkTest::TearDown();
    }
    /// In1 -> gain -> Out1; the gain's output left unwired on request.
    CDEVDeviceInstance* DeviceWithGain(const std::string& name, bool wired = true)
    {
        CDEVDeviceInstance* device = network->CreateDevice(kSmall, CAES24Path("Net", name, ""));
        Gain(device, device->Configurations[0].get(), wired);
        return device;
    }
    // Takes the configuration separately from the device so that a test can also fill one it added
    // itself, as the first test does with "Second".
    void Gain(CDEVDeviceInstance* device, CDEVConfigurationInstance* config, bool wired = true)
    {
        LayoutBuilder layout(config);
        CCFGObjectBox* box = layout.AddBox(network->AddProcessingObject(kGain, config, device));
        layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), box, "Input");
        // Without this wire the gain has an input and no output, which the compile refuses with "A
        // processing object has no outputs wired".
        if (wired)
            layout.Wire(box, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1"));
    }

    uikit::ScriptedDialogHost dialogs;
    // A file of each test's own: the tests run side by side, and each removes its file.
    std::string profilePath = std::string(KORVALIN_BINARY_DIR "/cfgedit_dialogs_warnings_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // Declared after profilePath because members are initialised in declaration order and this one
    // is built from the path.
    platform::Profile profile{profilePath};
};

TEST_F(CompileDialogTest, TheRunStartsOnItsTimerAndOkClosesTheDialogOnlyOnceEverythingCompiled)
{
    CDEVDeviceInstance* device = DeviceWithGain("U1");
    // A second configuration makes the message list show where one configuration's lines end and
    // the next one's begin.
    CDEVConfigurationInstance* second = device->AddConfiguration("Second");
    Gain(device, second);
    CDEVCompileRunDevice run(*device, network);
    CompileErrorRecord record;
    int starts = 0;
    CDEVCompileDialog dialog({&run}, &record, &profile);
    dialog.SetStarting([&] { ++starts; });
    dialogs.Queue([&](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Compiling");
        EXPECT_FALSE(d.IsItemEnabled(CDEVCompileDialog::kOk));
        // Before its start the dialog neither ends nor runs, whatever is pressed.
        d.UserClicks(CDEVCompileDialog::kOk);
        d.UserCancels();
        d.UserClicks(CDEVCompileDialog::kCancel);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(starts, 0);
        ASSERT_EQ(ui.ActiveTimers(), 1u);
        // The whole compile happens inside this call, so the checks below it already see the
        // finished run.
        ui.FireTimers();
        EXPECT_EQ(ui.ActiveTimers(), 0u) << "the start timer fires once";
        EXPECT_EQ(starts, 1);
        EXPECT_FALSE(d.IsEnded()) << "a run that compiled everything waits for Ok";
        EXPECT_TRUE(d.IsItemEnabled(CDEVCompileDialog::kOk));
        EXPECT_EQ(dialog.ProgressPercent(), 100);
        const auto& lines = d.Items(CDEVCompileDialog::kMessages);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines.front(), "Starting compilation - Device " + device->GetPath().GetText());
        EXPECT_EQ(lines[4], "Configuration \"Second\"");
        EXPECT_EQ(lines.back(), "Device compiled ok.");
        // -1 means that no row is selected: adding messages leaves the list without a selection.
        EXPECT_EQ(d.CurSel(CDEVCompileDialog::kMessages), -1);
        d.UserCancels();
        EXPECT_FALSE(d.IsEnded()) << "Escape after the run does nothing";
        d.UserClicks(CDEVCompileDialog::kOk);
    });
    // 1 is the result for Ok, not a count of the devices compiled.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(ui.PumpCount() > 0, true) << "the run lets window messages through";
    EXPECT_FALSE(second->CompiledImage.empty());
    EXPECT_EQ(device->NeedsCompile, 0);
    // A successful compile moves the device from one pending state to the next: it no longer needs
    // compiling, but its new image still has to be loaded.
    EXPECT_EQ(device->NeedsLoad, 1);
}

// A going asked while the run lets window messages through (the design closed, the link lost)
// ends the dialog as Cancel; the run stops at once rather than compile the rest first, and the
// going follows.
TEST_F(CompileDialogTest, AGoingAskedDuringTheRunStopsItAtItsNextPause)
{
    CDEVDeviceInstance* first = DeviceWithGain("U1");
    CDEVDeviceInstance* second = DeviceWithGain("U2");
    CDEVCompileRunDevice runFirst(*first, network);
    CDEVCompileRunDevice runSecond(*second, network);
    CompileErrorRecord record;
    bool went = false;
    CDEVCompileDialog dialog({&runFirst, &runSecond}, &record, &profile);
    // The going is asked for from the starting callback, before anything has compiled. The run
    // therefore has to notice it at its first pause, which is why even the first device ends up
    // without an image.
    dialog.SetStarting([&] { platform::WhenLoopsEnd(nullptr, [&] { went = true; }); });
    // The script presses nothing, so the dialog has to end through the stopped run itself.
    dialogs.Queue([&](uikit::Dialog&) { ui.FireTimers(); });
    // 2 is the result for Cancel; that there are also two devices here has nothing to do with it.
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(record.MessageId, -1) << "stopped as cancelled";
    // The first device is checked as well as the second: had the run stopped only between devices,
    // the first would hold an image by now.
    for (CDEVDeviceInstance* device : {first, second}) {
        EXPECT_TRUE(device->Configurations[0]->CompiledImage.empty()) << device->GetPath().GetText();
        EXPECT_EQ(device->NeedsCompile, 1);
    }
    EXPECT_FALSE(went) << "not under the dialog's loop";
    // The going is posted rather than called when the dialog's loop ends, so it takes one more
    // round of the message queue after DoModal has returned.
    ui.RunPosted();
    EXPECT_TRUE(went);
}

TEST_F(CompileDialogTest, AnErrorIsReportedWithItsDetailsAndEndsTheDialogWithCancel)
{
    CDEVDeviceInstance* good = DeviceWithGain("U1");
    CDEVDeviceInstance* broken = DeviceWithGain("U2", false);
    std::vector<std::string> details;
    // The report is gone by the time the checks run, so its script copies out what it showed.
    // checkBoxShown starts as true so that a script that never ran cannot pass for a hidden check
    // box.
    std::string caption, text;
    bool checkBoxShown = true;
    // Firing the timer compiles both devices and opens the report while this script is still
    // running. The report takes the second script, so both are queued up front.
    dialogs.Queue([&](uikit::Dialog&) { ui.FireTimers(); });
    dialogs.Queue([&](uikit::Dialog& d) {
        caption = d.Caption();
        text = d.ItemText(CErrorReportDialog::kErrorText);
        details = d.Items(CErrorReportDialog::kDetails);
        checkBoxShown = d.IsItemVisible(CErrorReportDialog::kDontShowAgain);
        EXPECT_FALSE(d.IsItemVisible(CErrorReportDialog::kFaultWizard));
        EXPECT_FALSE(d.IsItemVisible(CErrorReportDialog::kShowDetails));
        d.UserClicks(uikit::kIdOk);
    });
    // Through the installed runner, as going online and loading compile.
    InstallCompileDialog(&profile);
    CompileErrorRecord record;
    // The working device compiles first and the broken one second, so the failure comes after one
    // success.
    EXPECT_FALSE(CompileOutOfDateDevices(*network, &record));
    // The runner is global and was given this test's profile, so it is taken out before the
    // checks, where a failing ASSERT would leave the function early.
    InstallCompileDialog(nullptr);
    // Two dialogs ran: the compile dialog and the report it opened.
    EXPECT_EQ(dialogs.Runs(), 2);
    EXPECT_EQ(caption, "Compilation Error");
    EXPECT_EQ(text, "A processing object has no outputs wired");
    EXPECT_FALSE(checkBoxShown) << "an error cannot be suppressed";
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0], "Device: " + broken->GetPath().GetText());
    // rfind with position 0 tests for a prefix, which leaves the object's own name out of the
    // comparison.
    EXPECT_EQ(details[2].rfind("Processing object: ", 0), 0u);
    // The failure does not take back what was already compiled: the first device keeps its image
    // and just the second still needs compiling.
    EXPECT_FALSE(good->Configurations[0]->CompiledImage.empty());
    EXPECT_EQ(broken->NeedsCompile, 1);
    EXPECT_EQ(record.Configuration, broken->Configurations[0]->Name);
}

TEST_F(CompileDialogTest, TheWarningCheckBoxIsWrittenAtOnceAndASuppressedWarningNeverShows)
{
    const std::string key = CompileWarningKey(kMsgSomeInputsUnwired);
    // stored is what the profile holds before the dialog opens, where 1 suppresses a warning. The
    // third case stores 1 for an error with the same message, and that one must show all the same.
    struct Case {
        const char* name;
        bool warning;
        int stored;
        bool shown;
    };
    for (const Case& c : {Case{"warning shown", true, 0, true}, Case{"warning suppressed", true, 1, false},
                          Case{"error whatever the profile says", false, 1, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(profile.WriteInt("Warnings", key, c.stored));
        CErrorReportDialog dialog(c.warning ? kMsgCompilationWarning : kMsgCompilationError, kMsgSomeInputsUnwired,
                                  c.warning, &profile);
        dialog.AddDetail("Device: Net:U1");
        const int runs = dialogs.Runs();
        bool shown = false;
        dialogs.Queue([&](uikit::Dialog& d) {
            // The script is called even for a suppressed warning, but it then receives a dialog
            // that has already ended. That is why Runs() grows by one in each case and whether it
            // was shown is read from IsEnded().
            shown = !d.IsEnded();
            if (!shown)
                return;
            EXPECT_EQ(d.Caption(), c.warning ? "Compilation Warning" : "Compilation Error");
            EXPECT_EQ(d.Items(CErrorReportDialog::kDetails), (std::vector<std::string>{"Device: Net:U1"}));
            if (c.warning) {
                // Ticked and unticked again: each click is kept before the dialog ends.
                d.UserClicks(CErrorReportDialog::kDontShowAgain);
                // The default of -1 tells a missing entry apart from a stored 0 or 1.
                EXPECT_EQ(profile.GetInt("Warnings", key, -1), 1);
                d.UserClicks(CErrorReportDialog::kDontShowAgain);
                EXPECT_EQ(profile.GetInt("Warnings", key, -1), 0);
            }
            d.UserCancels();
        });
        const int result = dialog.DoModal();
        EXPECT_EQ(dialogs.Runs(), runs + 1);
        EXPECT_EQ(shown, c.shown);
        // A suppressed warning answers Ok, so the compile goes on as if the user had accepted it.
        // The shown ones are cancelled by the script, which keeps the two outcomes apart.
        EXPECT_EQ(result, c.shown ? uikit::kIdCancel : uikit::kIdOk);
    }
    EXPECT_EQ(CompileWarningKey(kMsgSomeInputsUnwired).find(' '), std::string::npos);
}

TEST_F(CompileDialogTest, ADialogGoneBeforeItsStartLeavesNoTimerBehind)
{
    CDEVDeviceInstance* device = DeviceWithGain("U1");
    CDEVCompileRunDevice run(*device, network);
    {
        // The inner scope destroys the dialog before the timers are counted. It also runs without
        // an error record, which is optional.
        CDEVCompileDialog dialog({&run}, nullptr, &profile);
        dialogs.Queue([](uikit::Dialog&) {});  // the user never waits for the start
        // The script returns without ending the dialog, and DoModal then gives Cancel.
        EXPECT_EQ(dialog.DoModal(), uikit::kIdCancel);
    }
    EXPECT_EQ(ui.ActiveTimers(), 0u);
    // A timer left behind would call into the destroyed dialog here; the empty image below shows
    // that no compile was started either.
    ui.FireTimers();
    EXPECT_TRUE(device->Configurations[0]->CompiledImage.empty());
}

}  // namespace
}  // namespace korvalin::test
