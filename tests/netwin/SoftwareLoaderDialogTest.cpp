// The "Software Loader" dialog against the real `comms`: the list says what each found device
// needs of the chosen file, Load All loads the device the file updates (its flash holds the
// image) and offers the reboot, a device that stops answering part way is reported as not
// loaded and still needs the load, and Reboot All leaves the network.
#include "NetworkFixture.h"
#include "OnlineRoadSupport.h"
#include "SessionWindowHost.h"

#include "netwin/NetworkView.h"
#include "netwin/SoftwareLoaderDialog.h"
#include "network/DeviceWait.h"
#include "tests/loader/FirmwareImages.h"
#include "tests/loader/TestFolder.h"
#include "uikit/DialogHost.h"

#include <fstream>
#include <iterator>
#include <thread>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;
using Dlg = SoftwareLoaderDialog;

// The address the image is built for, and also its offset in the flash file: the bytes are
// compared from begin() + kBase.
constexpr std::uint32_t kBase = 0x10000;

// The simulated network as text. stageFaults lands inside the first section, before the next
// [device], so faults strike Stage alone; Stage is also the one device with a flash file. Against
// the 4760 file of version 147, Stage (140) is older and Foyer (150) newer, while Old and Panel
// are of other types.
std::string Description(const std::string& folder, const std::string& stageFaults)
{
    return "[device]\ntype = 4760\nname = Stage\nid = 4B56000000000001\nversion = 140\nimage = " + folder +
           "/stage.flash\n" + stageFaults +
           "\n[device]\ntype = 4760\nname = Foyer\nid = 4B56000000000002\nversion = 150\n"
           "\n[device]\ntype = 4700\nname = Old\nid = 4B56000000000003\nversion = 105\n"
           "\n[device]\ntype = 4730\nname = Panel\nid = 4B56000000000004\nversion = 122\n";
}

class SoftwareLoaderDialogTest : public NetworkTest {
protected:
    // Called by each test rather than from SetUp, since the faults differ. The order matters: the
    // link host needs the simulated network's folder, the online side needs the link host, and the
    // dialog is made once all four devices have been found.
    void Start(const std::string& stageFaults = {})
    {
        file = std::make_unique<SimulatedNetworkFile>(Description(folder.File(""), stageFaults));
        linkHost = std::make_unique<OnlineLinkHost>(file->Folder());
        uikit::SetDialogHost(&dialogs);
        online = std::make_unique<OnlineSide>(*linkHost, *network);
        SetDeviceLink(&online->services.DeviceLink());
        ASSERT_TRUE(online->session.StartComms());
        online->services.BroadcastSearch();
        ASSERT_TRUE(
            online->services.PumpUntil([&] { return online->services.FoundDevices().size() >= 4; }, kOnlineWait));
        host = std::make_unique<SessionWindowHost>(online->session, online->services, *linkHost, library);
        image = testing::MakeFirmware(kBase, 600);
        testing::WriteDistribution(folder.File("app.dis"), image, 4760, 147);
        dialog = std::make_unique<Dlg>(*network, *host);
        dialog->Initialise();
    }
    // Takes things down from the dialog inwards: the dialog goes while its host still works, comms
    // stop while the session exists, and the device link is cleared before the services it points
    // into are destroyed. The check of online covers a Start that ended early.
    void TearDown() override
    {
        dialog.reset();
        if (online)
            online->session.StopComms();
        SetDeviceLink(nullptr);
        online.reset();
        uikit::SetDialogHost(nullptr);
        NetworkTest::TearDown();
    }
    /// The user-interface thread while the load runs, then the dialog's timer.
    void RunLoad()
    {
        ASSERT_TRUE(dialog->Load().HasWorker());
        EXPECT_TRUE(dialog->Progress().IsOpen());
        EXPECT_FALSE(dialog->IsItemEnabled(Dlg::kLoadAll));
        // The load runs on its worker while this thread keeps pumping. Done tells that the work is
        // over; the timers fired next let the dialog clear away the worker and close the progress
        // dialog. After 120 s the wait gives up.
        PumpUntil(std::chrono::steady_clock::now() + 120s, [&] { return dialog->Load().Done(); });
        ui.FireTimers();
        EXPECT_FALSE(dialog->Load().HasWorker());
        EXPECT_FALSE(dialog->Progress().IsOpen());
    }
    std::vector<std::uint8_t> StageFlash()
    {
        std::ifstream in(folder.File("stage.flash"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The list is sorted by name, so rows are looked up by their full text, "(Too old)" included.
    // A text that is not there gives the number of items, one past the last row.
    int Row(const std::string& text) const
    {
        const auto& items = dialog->Items(Dlg::kDevices);
        return static_cast<int>(std::find(items.begin(), items.end(), text) - items.begin());
    }

    testing::TestFolder folder;
    std::unique_ptr<SimulatedNetworkFile> file;
    std::unique_ptr<OnlineLinkHost> linkHost;
    uikit::ScriptedDialogHost dialogs;
    std::unique_ptr<OnlineSide> online;
    std::unique_ptr<SessionWindowHost> host;
    std::unique_ptr<Dlg> dialog;
    testing::FirmwareImage image;
};

TEST_F(SoftwareLoaderDialogTest, TheListSaysWhatEachDeviceNeedsOfTheFile)
{
    Start();
    EXPECT_FALSE(dialog->IsItemEnabled(Dlg::kLoad));
    EXPECT_FALSE(dialog->IsItemEnabled(Dlg::kLoadAll));
    dialog->UserTypes(Dlg::kFile, folder.File("app.dis"));
    ASSERT_TRUE(dialog->FileValid());
    EXPECT_EQ(dialog->Items(Dlg::kDevices),
              (std::vector<std::string>{"Foyer", "Old(Too old)", "Panel", "Stage"}));
    struct Expected {
        const char* text;
        bool ticked;
        bool greyed;
    };
    // Older software of the file's type: black and unticked; the same or newer: ticked, grey;
    // too old for the built-in loader or of another type: grey.
    for (Expected e : {Expected{"Stage", false, false}, Expected{"Foyer", true, true},
                       Expected{"Old(Too old)", false, true}, Expected{"Panel", false, true}}) {
        const uikit::ItemLook look = dialog->GetItemLook(Dlg::kDevices, Row(e.text));
        EXPECT_EQ(look.checkMark, e.ticked) << e.text;
        EXPECT_EQ(look.colour != gfx::kBlack, e.greyed) << e.text;
    }
    // A valid file is enough for Load All; Load also needs a selection.
    EXPECT_TRUE(dialog->IsItemEnabled(Dlg::kLoadAll));
    EXPECT_FALSE(dialog->IsItemEnabled(Dlg::kLoad));

    // One device chosen: its information, and it is asked to make itself known.
    dialog->UserSelectsItems(Dlg::kDevices, {Row("Stage")});
    EXPECT_TRUE(dialog->IsItemEnabled(Dlg::kLoad));
    EXPECT_EQ(dialog->ItemText(Dlg::kSoftwareVersion), "1.40");
    // The sixteen-digit id is shown with ten digits: six of the zeros between 4B56 and the final 1
    // are left out.
    EXPECT_EQ(dialog->ItemText(Dlg::kSerialNumber), "0x4B56000001");
    EXPECT_FALSE(dialog->ItemText(Dlg::kDeviceType).empty());
    EXPECT_EQ(host->sent.back().type, kMsgIdentify);
    dialog->UserSelectsItems(Dlg::kDevices, {Row("Stage"), Row("Foyer")});
    EXPECT_EQ(dialog->ItemText(Dlg::kSoftwareVersion), "");
}

TEST_F(SoftwareLoaderDialogTest, LoadAllLoadsTheDeviceTheFileUpdatesThenRebootAllLeavesTheNetwork)
{
    Start();
    dialog->UserTypes(Dlg::kFile, folder.File("app.dis"));
    // The question comes up inside RunLoad, so its answer is queued before. No keeps the dialog
    // open and online, which the Reboot All step below depends on.
    ui.QueueAnswer(platform::MessageBoxResult::No);
    dialog->UserClicks(Dlg::kLoadAll);
    RunLoad();
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text,
              "Loading has completed successfully. The devices should now be rebooted.\n\n"
              "Would you like Korvalin to do this for you?");
    const std::vector<std::uint8_t> flash = StageFlash();
    // An assertion, because the comparison after it reads from offset 0x10000 and needs the whole
    // 1 MiB to be there.
    ASSERT_EQ(flash.size(), 0x100000u);
    EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), flash.begin() + kBase));
    EXPECT_EQ(linkHost->Profile().GetString("Loader", "LastFile"), folder.File("app.dis"));
    EXPECT_TRUE(dialog->IsItemEnabled(Dlg::kLoadAll));

    dialog->UserClicks(Dlg::kRebootAll);
    EXPECT_EQ(host->sent.back().type, kMsgRebootAll);
    EXPECT_EQ(ui.Boxes().back().text, "Going offline\n");
    EXPECT_FALSE(online->session.IsOnline());
    EXPECT_TRUE(dialog->IsEnded());
}

TEST_F(SoftwareLoaderDialogTest, ADeviceThatStopsAnsweringPartWayIsNotLoadedAndStillNeedsTheLoad)
{
    Start("swstopat = 4\n");
    // A short wait for acknowledgements lets the silent device fail within the test's time; it has
    // to be set before Load All starts the worker.
    dialog->Load().Waits().ackWait = 500ms;
    dialog->UserTypes(Dlg::kFile, folder.File("app.dis"));
    dialog->UserClicks(Dlg::kLoadAll);
    RunLoad();
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Korvalin could not load all of the devices.");
    const uikit::ItemLook stage = dialog->GetItemLook(Dlg::kDevices, Row("Stage"));
    // Unticked and black is the look of a device that still needs this file, the same as before
    // the load.
    EXPECT_FALSE(stage.checkMark);
    EXPECT_EQ(stage.colour, gfx::kBlack);
    EXPECT_FALSE(dialog->IsEnded());
}

TEST_F(SoftwareLoaderDialogTest, CancelInTheProgressDialogStopsTheLoadAtTheNextTick)
{
    // The device never acknowledges and the load would wait an hour for it: Cancel ends it.
    Start("lose = 12 0xFFFFFFFF\n");
    dialog->Load().Waits().ackWait = std::chrono::hours(1);
    dialog->UserTypes(Dlg::kFile, folder.File("app.dis"));
    dialog->UserClicks(Dlg::kLoadAll);
    // RunLoad is no use here: it pumps until the load is done before it fires the timers, and this
    // load must be stopped while its worker is still waiting.
    ASSERT_TRUE(dialog->Progress().IsOpen());
    dialog->Progress().UserClicks(LoadingDialog::kCancel);
    EXPECT_TRUE(dialog->Progress().IsOpen()) << "Cancel only asks";
    ui.FireTimers();
    EXPECT_FALSE(dialog->Load().HasWorker());
    EXPECT_FALSE(dialog->Progress().IsOpen());
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Korvalin could not load all of the devices.");
    EXPECT_TRUE(dialog->IsItemEnabled(Dlg::kLoadAll));
}

}  // namespace
}  // namespace korvalin::test
