// Guards the loader program without its windows, against our own comms process: the dialog
// downloads one image into two devices with the progress reaching 100 percent, a failed device
// leaves the dialog ready for another try, the preferences land in "Loader.ini", and a test
// script runs in the test-run dialog with its operator prompt answered, passing and failing.
// The texts of the device information and of the prompt come from a table of cases.
#include "loader/app/CTestApp.h"
#include "loader/app/TestRunTexts.h"
#include "loader/app/cLoader.h"
#include "loader/app/cTestRun.h"
#include "loader/script/cParam.h"
#include "loader/serial/BoxRecord.h"
#include "loader/serial/cData.h"
#include "tests/loader/LoaderImages.h"
#include "tests/loader/LoaderRoadSupport.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin {
namespace {

using testing::Device;
using testing::Image;
using testing::MakeImage;
using testing::ReadFlash;
using testing::RoadFixture;

/// The dialog host and common dialogs of a test, installed for its life.
struct ScriptedWindows {
    ScriptedWindows()
    {
        // The members are already constructed when this body runs, and the destructor body clears
        // both pointers before the members go, so the globals do not point at a dead host.
        uikit::SetDialogHost(&dialogs);
        uikit::SetCommonDialogs(&common);
    }
    ~ScriptedWindows()
    {
        uikit::SetDialogHost(nullptr);
        uikit::SetCommonDialogs(nullptr);
    }
    uikit::ScriptedDialogHost dialogs;
    uikit::ScriptedCommonDialogs common;
};

/// Records every text a control of a dialog showed.
class ControlRecorder : public uikit::DialogObserver {
public:
    // The recorder keeps a reference and clears the observer as it dies, so it must be declared
    // after its dialog. Setting another observer on the dialog meanwhile ends the recording.
    explicit ControlRecorder(uikit::Dialog& dialog) : dialog_(dialog) { dialog.SetObserver(this); }
    ~ControlRecorder() override { dialog_.SetObserver(nullptr); }
    // The text is read at the moment of the notice, so each list holds a control's texts in order,
    // repeats included.
    void ControlChanged(int id) override { texts[id].push_back(dialog_.ItemText(id)); }
    void CaptionChanged() override {}
    void FocusControl(int) override {}
    void Ended(int) override {}
    std::map<int, std::vector<std::string>> texts;

private:
    uikit::Dialog& dialog_;
};

std::unique_ptr<cData> Value(std::vector<std::uint8_t> bytes)
{
    auto item = std::make_unique<cData>();
    item->Set(bytes.data(), bytes.size(), 256, 256);
    return item;
}

TEST(TestRunTexts, DeviceInformationAndPromptsFromTheirCases)
{
    // Each field shows one conversion: version 123 is printed as 1.23, the serial number drops its
    // first two bytes 4B 56 and prints the other six, and jumpers 5 has bits 0 and 2 set, which
    // gives A and C. Board number 1 has a name, while 3 has none and becomes UNKNOWN.
    BoxRecord board;
    board.boxType = 4760;
    board.version = 123;
    std::snprintf(board.name.data(), board.name.size(), "U1");
    board.serial = {0x4B, 0x56, 0x00, 0x12, 0x34, 0xAB, 0xCD, 0x0F};
    board.board1 = 1;
    board.board2 = 3;
    board.jumpers = 5;
    DeviceInfoTexts t = MakeDeviceInfo(board);
    EXPECT_EQ(t.boxType, "Box type: 4760");
    EXPECT_EQ(t.name, "Device name: U1");
    EXPECT_EQ(t.version, "Software version: 1.23");
    EXPECT_EQ(t.serial, "Device serial number: 001234ABCD0F");
    EXPECT_EQ(t.board1, "Board 1: Mic board");
    EXPECT_EQ(t.board2, "Board 2: UNKNOWN");
    EXPECT_EQ(t.jumpers, "Jumper settings: A C ");
    // Only the type changes here. The board numbers are still 1 and 3, so the empty lines come
    // from the box type and not from the numbers.
    board.boxType = 4730;
    t = MakeDeviceInfo(board);
    EXPECT_EQ(t.board1, "");
    EXPECT_EQ(t.board2, "");

    cDataList queue;
    cParamList params;
    params.SetDataList(&queue);
    ASSERT_EQ(params.Append()->Parse("receive param1 dword"), 0);
    // The four bytes are read high byte first: 0x00011170 is 65536 + 4464 = 70000. The parameter
    // is parsed before the value is queued, and UpdateFromValue then brings the two together.
    queue.AddTail(Value({0x00, 0x01, 0x11, 0x70}));  // 70000
    params.UpdateFromValue();
    std::int32_t value = 0;
    ASSERT_EQ(params.GetValueByText(value, "param1[0]"), 1);
    ASSERT_EQ(value, 70000);

    // One character over the limit. The case below expects an empty text for it, not a shortened
    // one, while its button is still found.
    const std::string longText(kMaxPromptText + 1, 'x');
    // Each line goes through both text functions. 70000 loses its high half and shows as 4464. A
    // %d with no value left, or with a parameter that does not exist, ends the text at that point,
    // so "Level %d and %d" stops after "and ". Of twelve buttons the first ten are kept, a
    // trailing ::CONTINUE_FAILED is no button, and an unclosed quote gives neither text nor
    // buttons.
    const struct {
        std::string line;
        std::string text;
        std::vector<std::string> buttons;
    } prompts[] = {
        {"dialog \"Level %d\", param1[0] \"OK\"", "Level 4464", {"OK"}},  // the low 16 bits
        {"dialog \"Level %d and %d\", param1[0] \"A\" \"B\" \"C\"", "Level 4464 and ", {"A", "B", "C"}},
        {"dialog \"Level %d\", param9[0] \"OK\"", "Level ", {"OK"}},  // gives nothing: nothing shown
        {"dialog \"100%d sure\" \"Yes\"", "100%d sure", {"Yes"}},      // no arguments: as written
        {"dialog \"Status: ok\" \"Fine\" \"Broken\" ::CONTINUE_FAILED", "Status: ok", {"Fine", "Broken"}},
        {"dialog \"" + longText + "\" \"OK\"", "", {"OK"}},
        {"dialog \"Many\" \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\" \"9\" \"10\" \"11\" \"12\"", "Many",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"dialog \"unterminated", "", {}},
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.line);
        EXPECT_EQ(MakePromptText(p.line, params), p.text);
        EXPECT_EQ(PromptButtonTexts(p.line), p.buttons);
    }

    // Three choices: buttons 32700 to 32702, the prompt 120 pixels taller; the second button
    // gives the choice 1, closing it otherwise none.
    ScriptedWindows windows;
    cUserDialog prompt(params, prompts[1].line);
    EXPECT_EQ(prompt.ExtraHeightPixels(), 120);
    windows.dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.ItemText(testrun_ids::kPromptText), "Level 4464 and ");
        EXPECT_EQ(d.ItemText(32702), "C");
        d.UserClicks(32701);
    });
    prompt.DoModal();
    EXPECT_EQ(prompt.Choice(), 1);
    cUserDialog closed(params, prompts[1].line);
    // No steps are queued for this second prompt, so no button is pressed and the choice must stay
    // at kNoChoice.
    closed.DoModal();
    EXPECT_EQ(closed.Choice(), cTestPrompter::kNoChoice);
}

class LoaderDialog : public ::testing::Test {
protected:
    LoaderDialog() : image(MakeImage(images, 0x1C000, 6000)) {}

    /// Two devices, each writing its flash to a file of its own; `second` adds to the second.
    void Start(const std::string& second = {})
    {
        // The order of the devices matters: Stage comes first and gets handle 1, Amp gets handle
        // 2, and the tests expect those numbers. Text in `second` goes ahead of Amp's image line
        // and so belongs to Amp alone.
        road = std::make_unique<RoadFixture>(
            Device("Stage", "4B5600000000A1B2", "image = " + images.File("first.bin") + "\n") +
            Device("Amp", "4B5600000000C3D4", second + "image = " + images.File("second.bin") + "\n"));
        // This is the answer to one press of Browse. A test that browses twice has to queue a
        // second file.
        windows.common.files.push_back(image.distribution);
    }
    void ExpectLoaded(const char* flashFile)
    {
        SCOPED_TRACE(flashFile);
        std::vector<std::uint8_t> flash = ReadFlash(images.File(flashFile));
        // The size is asserted first because the comparison starts at image.base and would
        // otherwise run past the end of a short flash file. Only the bytes covered by the image
        // are compared, not the rest of the flash.
        ASSERT_EQ(flash.size(), 0x100000u);
        EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), flash.begin() + image.base));
    }
    /// Ready for the next try, with the ended transfer's log still shown until the user
    /// goes back to the devices (Summary/Details), where the device list is shown again.
    void ExpectIdle(uikit::Dialog& d, const std::string& lastLogLine = {})
    {
        // Call this straight after a transfer, while the log is still shown. It presses Summary
        // itself, so on return the device list is visible and the caller's next steps start from
        // there.
        for (int id : {loader_ids::kBrowse, loader_ids::kTransfer, loader_ids::kRefresh, loader_ids::kSummary})
            EXPECT_TRUE(d.IsItemEnabled(id)) << id;
        EXPECT_EQ(d.ItemText(loader_ids::kDone), "Done");
        EXPECT_EQ(d.ItemText(loader_ids::kListCaption), "Transfer status");
        EXPECT_TRUE(d.IsItemVisible(loader_ids::kStatusList));
        EXPECT_FALSE(d.IsItemVisible(loader_ids::kDeviceList));
        const std::vector<std::string>& log = d.Items(loader_ids::kStatusList);
        // A fatal failure leaves only this helper, before front() and back() touch an empty log.
        // The calling steps go on after it.
        ASSERT_FALSE(log.empty()) << "the transfer's log is kept";
        EXPECT_EQ(log.front(), "Processing program data");
        EXPECT_EQ(d.GetItemLook(loader_ids::kStatusList, 0), (uikit::ItemLook{.indent = 2}));
        if (!lastLogLine.empty()) {
            EXPECT_EQ(log.back(), lastLogLine);
        }

        // The selection is taken before the view changes and compared afterwards, so switching
        // from the log to the devices must neither lose nor add a chosen device.
        const std::vector<std::uint16_t> chosen = dynamic_cast<cLoader&>(d).SelectedDevices();
        d.UserClicks(loader_ids::kSummary);
        EXPECT_EQ(dynamic_cast<cLoader&>(d).SelectedDevices(), chosen);
        EXPECT_EQ(d.ItemText(loader_ids::kListCaption), "Devices Found");
        EXPECT_TRUE(d.IsItemVisible(loader_ids::kDeviceList));
        EXPECT_FALSE(d.IsItemVisible(loader_ids::kStatusList));
    }

    // Declared before image and road, so the folder exists when MakeImage is handed it, and it is
    // removed only after the road that uses its flash files has been destroyed.
    testing::TestFolder images;
    Image image;
    std::unique_ptr<RoadFixture> road;
    ScriptedWindows windows;
};

TEST_F(LoaderDialog, DownloadsOneImageIntoTwoDevices)
{
    Start();
    cLoader dialog(road->hub, road->LoaderIni());
    ControlRecorder recorder(dialog);
    // Queue only stores these steps. They run inside DoModal below, so the dialog and everything
    // else captured by reference must still exist then.
    windows.dialogs.Queue([&](uikit::Dialog& d) {
        EXPECT_EQ(d.Items(loader_ids::kDeviceList), (std::vector<std::string>{"Stage", "Amp"}));
        EXPECT_EQ(d.ItemText(loader_ids::kSummary), "Details");
        d.UserClicks(loader_ids::kSummary);
        // Each device now takes a name line and three detail lines: 2 x 4 = 8 rows, with the names
        // at rows 0 and 4.
        EXPECT_EQ(d.Items(loader_ids::kDeviceList).size(), 8u);
        EXPECT_EQ(d.Items(loader_ids::kDeviceList)[2], "S/W ver: 1.46");
        // Names bold and chosen by the user; detail lines italic, indented, never chosen.
        for (int item : {0, 4})
            EXPECT_EQ(d.GetItemLook(loader_ids::kDeviceList, item), (uikit::ItemLook{.bold = true})) << item;
        for (int item : {1, 2, 3, 5, 6, 7})
            EXPECT_EQ(d.GetItemLook(loader_ids::kDeviceList, item),
                      (uikit::ItemLook{.italic = true, .indent = 10, .selectable = false}))
                << item;
        EXPECT_EQ(d.ItemText(loader_ids::kSummary), "Summary");
        d.UserClicks(loader_ids::kBrowse);
        EXPECT_EQ(d.ItemText(loader_ids::kFileName), image.distribution);
        EXPECT_EQ(d.ItemText(loader_ids::kVersion), "1.23");
        EXPECT_EQ(d.ItemText(loader_ids::kUnitType), "4760");
        d.UserSelectsItems(loader_ids::kDeviceList, {0, 1, 4});  // a detail line is no device
        // Rows 0 and 4 are the names of devices 1 and 2, and row 1 is dropped as a detail line of
        // the first.
        EXPECT_EQ(dialog.SelectedDevices(), (std::vector<std::uint16_t>{1, 2}));
        d.UserClicks(loader_ids::kSummary);  // the chosen devices stay chosen
        // With the details hidden the same two devices have moved from rows 0 and 4 to rows 0 and
        // 1, so the selection has to follow the device and not the row number.
        EXPECT_EQ(d.SelectedItems(loader_ids::kDeviceList), (std::vector<int>{0, 1}));
        // The click returns only when the transfer has ended, so the lines after it already see
        // the result.
        d.UserClicks(loader_ids::kTransfer);
        EXPECT_TRUE(dialog.SelectedDevices().empty()) << "loaded devices are deselected";
        ExpectIdle(d, "Loading complete. No errors");
        d.UserClicks(loader_ids::kDone);
    });
    EXPECT_EQ(dialog.DoModal(), uikit::kIdOk);

    EXPECT_EQ(road->installed.ui.TextsTitled("RESTART DEVICES"),
              std::vector<std::string>{"Device load has finished\nRESTART all devices now"});
    EXPECT_EQ(dialog.Session().DevicesLoaded(), 2);
    const auto& percents = recorder.texts[loader_ids::kPercent];
    // The control may show 100 several times in a row, so only the step up to 100 is counted: 99,
    // 100, 100, 0, 100 counts as 2.
    int reached = 0;  // each device's download reaches 100 percent
    for (std::size_t i = 0; i < percents.size(); ++i)
        reached += percents[i] == "100" && (i == 0 || percents[i - 1] != "100");
    EXPECT_EQ(reached, 2) << ::testing::PrintToString(percents);
    const auto& captions = recorder.texts[loader_ids::kListCaption];
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Transfer status"), captions.end());
    EXPECT_EQ(road->hub.Connection(), nullptr) << "closing the dialog ends the connection";
    ExpectLoaded("first.bin");
    ExpectLoaded("second.bin");
}

TEST_F(LoaderDialog, AFailedDeviceStopsTheTransferAndTheDialogIsReadyAgain)
{
    // The extra line goes to the second device, so the first one loads normally before the
    // transfer meets the silent one.
    Start("silent = 1\n");
    cLoader dialog(road->hub, road->LoaderIni());
    // Set before the dialog runs, so that the transfer gives up on the silent device after a
    // second.
    dialog.Session().receiveWait = std::chrono::seconds(1);
    windows.dialogs.Queue([&](uikit::Dialog& d) {
        d.UserClicks(loader_ids::kBrowse);
        d.UserSelectsItems(loader_ids::kDeviceList, {0, 1});
        d.UserClicks(loader_ids::kTransfer);
        // The first device was loaded and is deselected, which leaves handle 2 ready for another
        // try.
        EXPECT_EQ(dialog.SelectedDevices(), std::vector<std::uint16_t>{2}) << "the failed device stays chosen";
        ExpectIdle(d, "Device not responding, check connections, then try again");
        d.UserClicks(loader_ids::kDone);
    });
    dialog.DoModal();
    EXPECT_EQ(road->installed.ui.TextsTitled("Loader message"), std::vector<std::string>{"Device load FAILED\n"});
    EXPECT_TRUE(road->installed.ui.TextsTitled("RESTART DEVICES").empty());
    // Only the first device's flash is compared, because the failure of the second must not undo
    // it.
    ExpectLoaded("first.bin");
}

TEST_F(LoaderDialog, AnAbortedTransferReportsNoSuccessAndTransferStartsCleanlyAgain)
{
    Start();
    cLoader dialog(road->hub, road->LoaderIni());
    // The user presses Done as soon as the first percent shows, and confirms the abort.
    struct AbortOnProgress : uikit::DialogObserver {
        uikit::Dialog* dialog = nullptr;
        bool pressed = false;
        void ControlChanged(int id) override
        {
            // The texts "0" and "0:00" do not count as progress, so the press comes when data has
            // begun to flow.
            if (id == loader_ids::kPercent && !pressed && dialog->ItemText(id) != "0" && dialog->ItemText(id) != "0:00") {
                // Set before the click, because the click itself changes controls and calls this
                // method again.
                pressed = true;
                EXPECT_EQ(dialog->ItemText(loader_ids::kDone), "Cancel");
                EXPECT_FALSE(dialog->IsItemEnabled(loader_ids::kTransfer));
                dialog->UserClicks(loader_ids::kDone);
                EXPECT_FALSE(dialog->IsEnded()) << "a transfer is aborted, not the dialog";
            }
        }
        void CaptionChanged() override {}
        void FocusControl(int) override {}
        void Ended(int) override {}
    } aborter;
    aborter.dialog = &dialog;
    windows.dialogs.Queue([&](uikit::Dialog& d) {
        d.UserClicks(loader_ids::kBrowse);
        d.UserSelectsItems(loader_ids::kDeviceList, {0, 1});
        // Attached only around the first transfer, so neither browsing nor the second transfer can
        // trigger the abort.
        d.SetObserver(&aborter);
        d.UserClicks(loader_ids::kTransfer);
        d.SetObserver(nullptr);
        ASSERT_TRUE(aborter.pressed);
        EXPECT_EQ(road->installed.ui.TextsTitled("Loader warning"),
                  std::vector<std::string>{"There is a device load in progress\nClick OK to abort."});
        EXPECT_TRUE(road->installed.ui.TextsTitled("RESTART DEVICES").empty()) << "an abort is no success";
        EXPECT_EQ(dialog.Session().DevicesLoaded(), 0);
        ExpectIdle(d);
        // An aborted transfer deselects nothing, so the second press of Transfer needs no new
        // selection.
        EXPECT_EQ(dialog.SelectedDevices(), (std::vector<std::uint16_t>{1, 2}));

        d.UserClicks(loader_ids::kTransfer);
        // The count goes from 0 after the abort to 2, which shows that both devices were loaded
        // afresh.
        EXPECT_EQ(dialog.Session().DevicesLoaded(), 2);
        EXPECT_EQ(road->installed.ui.TextsTitled("RESTART DEVICES").size(), 1u);
        d.UserClicks(loader_ids::kDone);
    });
    dialog.DoModal();
    ExpectLoaded("first.bin");
    ExpectLoaded("second.bin");
}

TEST_F(LoaderDialog, DoneAndEscWaitUntilRefreshHasTheDevicesAnswers)
{
    Start();
    cLoader dialog(road->hub, road->LoaderIni());
    // As the first device answers Refresh, the user presses Done, then Esc.
    struct CloseOnAnswer : uikit::DialogObserver {
        uikit::Dialog* dialog = nullptr;
        bool pressed = false;
        // Both flags start at the value that fails the test, so the checks at the end hold only if
        // the observer has really overwritten them.
        bool doneEnabled = true;
        bool endedAtOnce = true;
        void ControlChanged(int id) override
        {
            if (id != loader_ids::kDeviceList || pressed)
                return;
            // Guards against a second round, since later answers change the device list again.
            pressed = true;
            doneEnabled = dialog->IsItemEnabled(loader_ids::kDone);
            dialog->UserClicks(loader_ids::kDone);
            dialog->UserCancels();
            // Read right after Esc, while Refresh is still waiting: a close at this point would
            // take away the connection it waits on.
            endedAtOnce = dialog->IsEnded();
        }
        void CaptionChanged() override {}
        void FocusControl(int) override {}
        void Ended(int) override {}
    } closer;
    closer.dialog = &dialog;
    // These steps press only Refresh. The wish to close comes from the observer, and DoModal still
    // gives kIdOk.
    windows.dialogs.Queue([&](uikit::Dialog& d) {
        d.SetObserver(&closer);
        d.UserClicks(loader_ids::kRefresh);
        d.SetObserver(nullptr);
    });
    EXPECT_EQ(dialog.DoModal(), uikit::kIdOk);
    ASSERT_TRUE(closer.pressed) << "a device answered Refresh";
    EXPECT_FALSE(closer.doneEnabled) << "Done waits for the answers";
    EXPECT_FALSE(closer.endedAtOnce) << "the connection is not ended while it waits";
    EXPECT_EQ(road->hub.Connection(), nullptr) << "Esc closed the dialog once the answers were in";
}

TEST_F(LoaderDialog, PreferencesKeepThePortAndTheClearMemoryChoice)
{
    Start();
    // Written before the dialog opens, which reads it as its starting choice: list rows count from
    // 0, so "Com 3" is row 2 and choosing row 1 stores "Com 2".
    road->LoaderIni().WriteString("Comms", "Port", "Com 3");
    cSelectPreferences preferences(road->LoaderIni());
    windows.dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.CurSel(loader_ids::kPortList), 2);
        EXPECT_EQ(d.Check(loader_ids::kClearMemory), 0);
        d.UserSelects(loader_ids::kPortList, 1);
        // The box starts at 0, so one click turns it on and OK stores "Yes".
        d.UserClicks(loader_ids::kClearMemory);
        d.UserClicks(uikit::kIdOk);
    });
    preferences.DoModal();
    EXPECT_EQ(road->LoaderIni().GetString("Comms", "Port"), "Com 2");
    EXPECT_EQ(road->LoaderIni().GetString("Misc", "Clear mem"), "Yes");

    // The next opening of the loader dialog starts comms on the new port, and clears memory.
    cLoader dialog(road->hub, road->LoaderIni());
    windows.dialogs.Queue([&](uikit::Dialog& d) {
        ASSERT_NE(road->hub.Connection(), nullptr);
        // The last number is the port just chosen, the 2 of "Com 2", and not its list row 1.
        EXPECT_EQ(road->hub.Connection()->CommandLineText(), "comms  38400 2");
        EXPECT_TRUE(dialog.Session().ClearMemory());
        d.UserClicks(loader_ids::kDone);
    });
    dialog.DoModal();
    EXPECT_EQ(road->hub.Connection(), nullptr);
    // The index is the port number less one, and a text without a number falls back to 0.
    EXPECT_EQ(LoaderHub::PortIndexFromText("Com 4"), 3);
    EXPECT_EQ(LoaderHub::PortIndexFromText("Com"), 0);
}

}  // namespace
}  // namespace korvalin
