// Guards the test-run dialog of the loader program against our own comms process: a script
// opened through the application runs on a unit found by New Unit, its operator prompt is
// answered by the test, and the run passes, then fails on the other answer.
#include "loader/app/CTestApp.h"
#include "loader/app/cTestRun.h"
#include "loader/script/cTestFile.h"
#include "loader/script/cTestList.h"
#include "loader/serial/LoaderMessage.h"
#include "online/CommsEndpoint.h"
#include "tests/loader/LoaderRoadSupport.h"
#include "uikit/CommandIds.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin {
namespace {

using testing::RoadFixture;

const std::string kNetwork = "[device]\ntype = 4760\nname = U1\nid = 4B56000000000001\n"
                             "answer = 0x300 256 1 7\n"
                             "answer = 0x301 257 3\n"
                             "answer = 0x301 257 8\n"
                             "[device]\ntype = 4730\nname = Test harness\nid = 4B56000000000009\n";

std::string Fixture(const std::string& name)
{
    return std::string(KORVALIN_SOURCE_DIR) + "/tests/loader/fixtures/" + name;
}

class TestRunDialog : public ::testing::Test {
protected:
    TestRunDialog()
    {
        uikit::SetDialogHost(&dialogs);
        uikit::SetCommonDialogs(&common);
        // The wait and the message file are set here because opening a script makes the connection
        // and the test run that use them.
        app.MainFrame().Hub().serialWaits.readyWait = std::chrono::seconds(10);
        app.MainFrame().messageFile = Fixture("Messages.txt");
    }
    ~TestRunDialog() override
    {
        uikit::SetDialogHost(nullptr);
        uikit::SetCommonDialogs(nullptr);
    }

    /// Runs Start Test as the dialog's timer would, until the run ends with a box titled
    /// `title`; the waits between the ticks let the devices answer.
    void RunUntilBox(cTestRun& run, const std::string& title, std::size_t count)
    {
        // `count` is the total of boxes with this title since the test began, not the number of
        // new ones. A second run must pass 2, or the first run's box would end the loop at once.
        run.UserClicks(testrun_ids::kStartTest);
        // The box is looked for before Running is asserted, because the tick that shows it also
        // ends the run. The limit of 20000 ticks at 5 ms each allows about 100 seconds of waiting
        // before the test fails.
        for (int tick = 0; tick < 20000 && road.installed.ui.TextsTitled(title).size() < count; ++tick) {
            ASSERT_TRUE(run.Running()) << "the run stopped without " << title;
            // The condition is false each time, so the pump uses its full 5 ms to take in the
            // devices' answers before the timer moves the run on.
            if (cSerial* serial = app.MainFrame().Hub().Connection())
                serial->PumpUntil(cSerial::Clock::now() + std::chrono::milliseconds(5), [] { return false; });
            road.installed.ui.FireTimers();
        }
        EXPECT_FALSE(run.Running());
    }

    /// Row `row` of the list is the green one, every other row black.
    static void ExpectOnlyGreen(const uikit::Dialog& d, int list, int row)
    {
        SCOPED_TRACE(list);
        // A row outside the list means that no line may be green, and an empty list passes without
        // a check.
        for (int i = 0; i < static_cast<int>(d.Items(list).size()); ++i)
            EXPECT_EQ(d.GetItemLook(list, i).colour, i == row ? cTestRun::kCurrentGreen : gfx::kBlack) << i;
    }

    // Declared first because app takes its ini path from road.folder. Members are destroyed in
    // reverse, so the application goes before the scripted hosts and the road.
    RoadFixture road{kNetwork};
    uikit::ScriptedDialogHost dialogs;
    uikit::ScriptedCommonDialogs common;
    CTestApp app{road.folder.File("Loader.ini"), KORVALIN_COMMS_PATH};
};

TEST_F(TestRunDialog, ScriptWithAnOperatorPromptPassesThenFails)
{
    std::vector<std::string> promptTexts;
    // The test run: New Unit finds the unit, then two runs with the prompt answered "Fine",
    // then "Broken".
    dialogs.Queue([&](uikit::Dialog& d) {
        // The host hands over a plain Dialog. The reference cast throws if another dialog was
        // opened first, which shows a wrong order of queued steps.
        auto& run = dynamic_cast<cTestRun&>(d);
        EXPECT_EQ(d.Caption(), "Unit self test");
        EXPECT_EQ(d.Items(testrun_ids::kTestList), (std::vector<std::string>{"Power", "Level"}));
        ExpectOnlyGreen(d, testrun_ids::kTestList, 0);
        ExpectOnlyGreen(d, testrun_ids::kLineList, 0);
        d.UserClicks(testrun_ids::kNewUnit);
        EXPECT_EQ(d.ItemText(testrun_ids::kDeviceName), "Device name: U1") << "the harness is not shown";
        EXPECT_EQ(d.ItemText(testrun_ids::kBoard1), "Board 1: empty");
        EXPECT_TRUE(d.IsItemVisible(testrun_ids::kBoxType));

        RunUntilBox(run, "Test results", 1);
        RunUntilBox(run, "Test results", 2);
        // Where the run ended: its test, and the line that ran last.
        ExpectOnlyGreen(d, testrun_ids::kTestList, run.Tests()->GetCurrent());
        // The current line has already moved past the one that ran last, so with 4 the green row
        // is 3. The lower bound keeps row 0 when no line has run.
        ExpectOnlyGreen(d, testrun_ids::kLineList, std::max(0, run.Tests()->GetCurrentLine() - 1));
        d.UserClicks(testrun_ids::kClose);
    });
    // Steps are used in the order in which dialogs open: the test run first, then one prompt
    // within each run. Button 32700 is "Fine" and 32701 is "Broken". `answer` is captured by value
    // because the loop is over when the steps run.
    for (std::uint16_t answer : {32700, 32701})
        dialogs.Queue([&promptTexts, answer](uikit::Dialog& d) {
            promptTexts.push_back(d.ItemText(testrun_ids::kPromptText));
            EXPECT_EQ(d.ItemText(32700), "Fine");
            EXPECT_EQ(d.ItemText(32701), "Broken");
            d.UserClicks(static_cast<int>(answer));
        });
    common.files.push_back(Fixture("UnitSelfTest.test"));

    // The command opens the script and the connection but only posts the run of the dialog, so
    // nothing queued above happens until the messages are pumped.
    app.MainFrame().RouteCommand(uikit::cmd::kFileOpen);
    ASSERT_NE(app.MainFrame().Hub().Connection(), nullptr) << "opening a script opens the connection";
    road.installed.ui.PumpPendingMessages();  // the posted run
    // One test-run dialog and one prompt for each of its two runs.
    EXPECT_EQ(dialogs.Runs(), 3);

    EXPECT_EQ(road.installed.ui.TextsTitled("Test results"),
              (std::vector<std::string>{"Test completed successfully", "Test(s) failed:\nPower\n"}));
    EXPECT_EQ(promptTexts, (std::vector<std::string>{"Status: 7", "Status: 7"}));
    EXPECT_EQ(road.installed.ui.BeepCount(), 2) << "each prompt sounds as it opens";
    // The end of the connection is posted as the dialog closes, so it takes a second pump before
    // the connection is gone.
    road.installed.ui.PumpPendingMessages();  // the posted end of the connection
    EXPECT_EQ(app.MainFrame().Hub().Connection(), nullptr);
}

TEST_F(TestRunDialog, StartTestBeforeNewUnitSaysWhatToPress)
{
    dialogs.Queue([&](uikit::Dialog& d) {
        auto& run = dynamic_cast<cTestRun&>(d);
        d.UserClicks(testrun_ids::kStartTest);
        EXPECT_FALSE(run.Running()) << "nothing runs on devices nobody named";
        EXPECT_EQ(road.installed.ui.TextsTitled("Test error"), std::vector<std::string>{cTestRun::kNewUnitFirst});
        // After the refusal the same dialog goes on: New Unit names the devices and Start Test
        // then works without reopening the script.
        d.UserClicks(testrun_ids::kNewUnit);
        RunUntilBox(run, "Test results", 1);
        RunUntilBox(run, "Test results", 2);
        d.UserClicks(testrun_ids::kClose);
    });
    // One prompt for each run, both answered with the passing button.
    for (int run = 0; run < 2; ++run)
        dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(32700); });  // "Fine"
    common.files.push_back(Fixture("UnitSelfTest.test"));
    app.MainFrame().RouteCommand(uikit::cmd::kFileOpen);
    road.installed.ui.PumpPendingMessages();
    EXPECT_EQ(road.installed.ui.TextsTitled("Test results"),
              (std::vector<std::string>{"Test completed successfully", "Test completed successfully"}))
        << "the example network answers every run alike";
    EXPECT_TRUE(road.installed.ui.TextsTitled("Test failed").empty());
}

TEST_F(TestRunDialog, NewUnitNamesEveryDeviceWhileLateIdRepliesArriveAndCloseWaitsForIt)
{
    // Three devices; while New Unit names them, each answers an ID request once more, and the
    // operator presses Esc.
    road.folder.Write("network.txt", kNetwork + "[device]\ntype = 4760\nname = U2\nid = 4B56000000000002\n");
    cTestRun* naming = nullptr;
    bool asked = false, closedAtOnce = true;
    // This runs whenever messages are pumped and acts once: `naming` is set only during the New
    // Unit click, and `asked` is raised before the message goes out, so the pumping that follows
    // does not repeat it.
    road.installed.ui.onPump = [&] {
        cSerial* serial = app.MainFrame().Hub().Connection();
        // The ID request's own wait holds the wait cursor; the naming does not.
        if (!naming || asked || !serial || road.installed.ui.WaitCursorDepth() != 0)
            return;
        asked = true;
        // Addressed to every device and without data, so each of the three sends an ID reply that
        // nobody is waiting for in the middle of the naming.
        const loader::DeviceMessage again(cSerial::kEveryDevice, cSerial::kLoaderHandle, cSerial::kTypeIdRequest, nullptr, 0);
        EXPECT_TRUE(CommsEndpoint::Route(CommsEndpoint::kLinkId, again));
        EXPECT_FALSE(naming->IsItemEnabled(testrun_ids::kStartTest));
        naming->UserCancels();
        // Read straight after Esc. The close has to be remembered and carried out later, since the
        // naming is still using the dialog and the connection.
        closedAtOnce = naming->IsEnded();
    };
    dialogs.Queue([&](uikit::Dialog& d) {
        naming = &dynamic_cast<cTestRun&>(d);
        d.UserClicks(testrun_ids::kNewUnit);
        // Cleared as soon as the click returns, so the hook cannot use the dialog after it has
        // closed.
        naming = nullptr;
        EXPECT_TRUE(d.IsEnded()) << "closed once the devices were named";
    });
    common.files.push_back(Fixture("UnitSelfTest.test"));
    app.MainFrame().RouteCommand(uikit::cmd::kFileOpen);
    road.installed.ui.PumpPendingMessages();
    // The hook refers to locals of this test while the fixture outlives them, so it is taken out
    // before they go.
    road.installed.ui.onPump = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_FALSE(closedAtOnce) << "the dialog waits for New Unit before it closes";
    for (const auto& box : road.installed.ui.Boxes())
        EXPECT_NE(box.text, "Device is not responding.") << "every device acknowledged its handle";
}

TEST_F(TestRunDialog, ScriptWithoutTitleOrHandlesIsReportedAndStillOpens)
{
    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "");
        EXPECT_EQ(d.Items(testrun_ids::kTestList), std::vector<std::string>{"Only"});
        d.UserClicks(testrun_ids::kClose);
    });
    // The script has neither a title nor handles. Each lack gives one message box under its own
    // title, and the dialog opens all the same with an empty caption.
    common.files.push_back(road.folder.Write("bare.test", "[TEST]\nOnly\nOK \"Ready?\"\n[END]\n"));
    app.MainFrame().RouteCommand(uikit::cmd::kFileOpen);
    road.installed.ui.PumpPendingMessages();
    EXPECT_EQ(road.installed.ui.TextsTitled("Script file error").size(), 1u);
    EXPECT_EQ(road.installed.ui.TextsTitled("Script error").size(), 1u);
    // Only the test-run dialog opened. Start Test is not pressed, so the script's prompt does not
    // appear.
    EXPECT_EQ(dialogs.Runs(), 1);
}

TEST_F(TestRunDialog, TheFrameHoldsItsRunningEventAndMenu)
{
    ASSERT_NE(app.MainFrame().RunningEvent(), nullptr);
    const std::string& name = app.MainFrame().RunningEvent()->Name();
    // Only the two ends of the name are fixed, the first 2 and the last 10 characters. What stands
    // between them is left open.
    EXPECT_EQ(name.substr(0, 2), "kv");
    EXPECT_EQ(name.substr(name.size() - 10), "m_pRunning");
    EXPECT_FALSE(app.MainFrame().RunningEvent()->IsSet());
    const auto menu = CMainFrame::Menu();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].items[0].text, "Download code..\tCtrl+D");
    // The Ctrl+D in the menu is text only: the accelerator table has no entry for the key, so Find
    // gives nothing.
    EXPECT_EQ(CMainFrame::Accelerators().Find('D', uikit::kModCtrl), std::nullopt);
    EXPECT_EQ(app.MainFrame().Title(), "Korvalin program loader");
}

}  // namespace
}  // namespace korvalin
