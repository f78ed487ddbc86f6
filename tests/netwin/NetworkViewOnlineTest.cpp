// The network window's form online against the real `comms`: selecting a device makes it
// identify itself, a device that leaves part way through its load is reported and still
// needs loading, and a load that completes moves it to "Everything OK:".
#include "NetworkFixture.h"
#include "OnlineRoadSupport.h"
#include "SessionWindowHost.h"

#include "config/CompileRun.h"
#include "netwin/GoingOnline.h"
#include "netwin/NetworkView.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "shell/KitList.h"
#include "uikit/DialogHost.h"

#include <fstream>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;

const char kDescription[] = R"([device]
type = 4780
name = Stage
id = 4B56000000000001
version = 110
option1 = 1
option2 = 1
hardware = 1
check = 0x1234
checksum = 0x4321
loadcounter = 3

[device]
type = 4780
name = Foyer
id = 4B56000000000002
version = 110
option1 = 1
option2 = 1
hardware = 1
ftpleave = 2
)";

/// The search of going online as the designer runs it: the link started (the devices' checksums
/// worked out, as the designer does when its link starts), then the devices asked until both
/// answered.
class SearchingHost : public CDEVSessionHost {
public:
    SearchingHost(CommsSession& session, CDEVInfo& network) : CDEVSessionHost(session), session_(session), network_(network)
    {
    }
    CDEVNetworkServices* services = nullptr;
    void RunGoingOnlineDialog() override
    {
        if (!session_.IsOnline()) {
            ASSERT_TRUE(session_.StartComms());
            network_.OnCommsStarted();
        }
        services->BroadcastSearch();
        services->PumpUntil([this] { return services->FoundDevices().size() >= 2; }, kOnlineWait);
    }

private:
    CommsSession& session_;
    CDEVInfo& network_;
};

class NetworkViewOnlineTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        uikit::SetDialogHost(&dialogs);
        session = std::make_unique<CommsSession>(linkHost);
        auto searching = std::make_unique<SearchingHost>(*session, *network);
        searchingHost = searching.get();
        networkHost = std::move(searching);
        services = std::make_unique<CDEVNetworkServices>(*network, *networkHost);
        searchingHost->services = services.get();
        networkHost->Attach(services.get());
        linkHost.networkHost = networkHost.get();
        SetDeviceLink(&services->DeviceLink());
        services->Transfer().Waits() = {200ms, 2};
        stage = network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        foyer = network->CreateDevice(kProcessor, CAES24Path("", "Foyer", ""));
        CompileErrorRecord error;
        ASSERT_TRUE(CompileOutOfDateDevices(*network, &error));
        ASSERT_TRUE(session->StartComms());
        host = std::make_unique<SessionWindowHost>(*session, *services, linkHost, library);
    }
    void TearDown() override
    {
        view.reset();
        session->StopComms();
        SetDeviceLink(nullptr);
        services.reset();
        networkHost.reset();
        session.reset();
        uikit::SetDialogHost(nullptr);
        NetworkTest::TearDown();
    }
    /// The search and the handles, as going online gives them.
    CNTWView& Online()
    {
        services->ClearFoundDevices();
        services->BroadcastSearch();
        EXPECT_TRUE(services->PumpUntil([&] { return services->FoundDevices().size() >= 2; }, kOnlineWait));
        EXPECT_TRUE(SetHandle(*services, 1, stage->BaseHandle));
        EXPECT_TRUE(SetHandle(*services, 2, foyer->BaseHandle));
        view = std::make_unique<CNTWView>(registry, *host);
        view->SetReportView(&report);
        view->Initialise();
        view->OnInitialUpdate();
        return *view;
    }

    /// The stage was loaded with this design, but holds other values than the design's (its
    /// checksum is not the design's); the window opens offline.
    CNTWView& OfflineWithTheStagesValuesDiffering()
    {
        stage->NeedsLoad = 0;
        stage->DataCheckWord = 0x1234;
        stage->LoadCounter = 3;
        session->StopComms();
        view = std::make_unique<CNTWView>(registry, *host);
        view->SetReportView(&report);
        view->Initialise();
        view->OnInitialUpdate();
        return *view;
    }

    SimulatedNetworkFile file{kDescription};
    OnlineLinkHost linkHost{file.Folder()};
    uikit::ScriptedDialogHost dialogs;
    std::unique_ptr<CommsSession> session;
    std::unique_ptr<CDEVSessionHost> networkHost;
    SearchingHost* searchingHost = nullptr;
    std::unique_ptr<CDEVNetworkServices> services;
    std::unique_ptr<SessionWindowHost> host;
    cKITView report;
    std::unique_ptr<CNTWView> view;
    CDEVDeviceInstance* stage = nullptr;
    CDEVDeviceInstance* foyer = nullptr;
};

TEST_F(NetworkViewOnlineTest, SelectingIdentifiesAndAFailedLoadStillNeedsLoading)
{
    CNTWView& form = Online();
    ASSERT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Stage", "Foyer"}));
    EXPECT_TRUE(form.IsItemEnabled(CNTWView::kLoadAll));
    EXPECT_FALSE(form.IsItemEnabled(CNTWView::kRename)) << "opened online with nothing selected: nothing to rename";
    EXPECT_EQ(report.Texts().back(), "\r\nSome devices need loading.");

    // Selecting a device asks it to identify itself: to every device, with its id.
    form.UserSelects(CNTWView::kNeedsLoading, 1);
    ASSERT_FALSE(host->sent.empty());
    EXPECT_EQ(host->sent.back().type, 13u);
    EXPECT_EQ(host->sent.back().to, 0xFFFFFFFFu);
    const auto foyerId = SimulatedId(2);
    EXPECT_EQ(host->sent.back().payload, std::vector<std::uint8_t>(foyerId.begin(), foyerId.end()));

    // The foyer leaves part way through its load: reported, never taken as loaded.
    form.OnLoad();
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Device Failed to Load.");
    EXPECT_EQ(foyer->DataCheckWord, 1);
    EXPECT_EQ(foyer->NeedsLoad, 1);
    EXPECT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Stage", "Foyer"}));
    EXPECT_EQ(services->FindFoundDevice(foyerId)->loadCounter, 0u);

    // The stage loads: it is matched now, with its load counter counted on.
    form.UserSelects(CNTWView::kNeedsLoading, 0);
    form.OnLoad();
    EXPECT_EQ(form.Items(CNTWView::kEverythingOk), (std::vector<std::string>{"Stage"}));
    EXPECT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Foyer"}));
    EXPECT_EQ(stage->NeedsLoad, 0);
    EXPECT_EQ(services->FindFoundDevice(SimulatedId(1))->loadCounter, static_cast<std::uint32_t>(stage->LoadCounter));
    EXPECT_GT(stage->LoadCounter, 0);
}

TEST_F(NetworkViewOnlineTest, LoadAllShowsEachLoadedDeviceInItsListAsItGoesAndTheReportAtTheEnd)
{
    CNTWView& form = Online();
    // What the lists show as each device's load starts.
    struct Watching : CDEVLoadingDialog {
        std::function<void()> starting;
        void SetStatus(const std::string& text) override
        {
            if (text == "Generating device data...")
                starting();
        }
    } dialog;
    using Lists = std::pair<std::vector<std::string>, std::vector<std::string>>;
    std::vector<Lists> seen;
    dialog.starting = [&] { seen.emplace_back(form.Items(CNTWView::kEverythingOk), form.Items(CNTWView::kNeedsLoading)); };
    services->Loader().SetLoadingDialog(&dialog);
    form.OnLoadAll();
    services->Loader().SetLoadingDialog(nullptr);

    // The stage went to "Everything OK:" once loaded, before the foyer's load began; the foyer
    // leaves part way through its load and still needs loading.
    const std::vector<Lists> expected = {{{}, {"Stage", "Foyer"}}, {{"Stage"}, {"Foyer"}}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(form.Items(CNTWView::kEverythingOk), (std::vector<std::string>{"Stage"}));
    EXPECT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Foyer"}));
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Device Failed to Load.");
    EXPECT_TRUE(form.IsItemEnabled(CNTWView::kLoadAll));
    EXPECT_EQ(report.Texts().back(), "\r\nSome devices need loading.");
    EXPECT_EQ(stage->Live, 1);
    EXPECT_EQ(foyer->Live, 0);

    // Reload All: the stage loads again, from "Everything OK:" to the same place.
    form.UserSelects(CNTWView::kEverythingOk, 0);
    seen.clear();
    services->Loader().SetLoadingDialog(&dialog);
    form.OnLoadAll();
    services->Loader().SetLoadingDialog(nullptr);
    EXPECT_EQ(seen, (std::vector<Lists>{{{"Stage"}, {"Foyer"}}}));
    EXPECT_EQ(form.Items(CNTWView::kEverythingOk), (std::vector<std::string>{"Stage"}));
    EXPECT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Foyer"}));
    EXPECT_EQ(form.Selected(), nullptr);
}

TEST_F(NetworkViewOnlineTest, LoadAllTellsOnceOfEveryDeviceWhosePresetsFileIsTooLarge)
{
    // Each device's refusal showed the loader's box and "Device Failed to Load.", naming
    // neither the device nor the cause: two boxes a device.
    CNTWView& form = Online();
    services->Loader().SetSources([](CDEVDeviceInstance&) {
        DeviceDataSources sources;
        sources.designPresets.resize(1);
        sources.designPresets[0].values.emplace();
        for (std::uint32_t i = 0; i < 8100; ++i) {  // 8 bytes a value: above 64512
            auto packet = std::make_unique<CWordValuePacket>();
            packet->Group = 1;
            packet->Code = i;
            sources.designPresets[0].values->push_back(std::move(packet));
        }
        return sources;
    });
    ui.Clear();
    form.OnLoadAll();
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Preset data is too large for device \"" + stage->GetPath().GetText() +
                                      "\" (64834 bytes, at most 64512) and 1 other device, try reducing the "
                                      "number\nor size of your presets.");
    EXPECT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Stage", "Foyer"}));
    EXPECT_TRUE(services->Loader().PresetRefusals().empty());
    services->Loader().SetSources(nullptr);
}

TEST_F(NetworkViewOnlineTest, GoingOnlineOffersToSynchroniseAMatchedDeviceWhoseParametersDiffer)
{
    struct RecordingPoller : CDEVLogPolling {
        void SetActive(bool active) override { states.push_back(active); }
        bool Tick() override { return false; }
        std::vector<bool> states;
    } poller;
    CNTWView& form = OfflineWithTheStagesValuesDiffering();
    ASSERT_FALSE(form.IsOnline());

    // Going online with synchronisation on (the default) asks about the stage alone: the foyer
    // needs loading. The user sends the design's values.
    std::vector<std::string> asked;
    std::vector<bool> pollingWhenAsked;
    dialogs.Queue([&](uikit::Dialog& d) {
        asked.push_back(d.Caption());
        pollingWhenAsked = poller.states;
        d.UserClicks(CParamSyncDialog::kSend);
    });
    services->SetLogPolling(&poller);
    form.OnGoOnline();
    services->SetLogPolling(nullptr);
    // The event-log poller rested while the values went out, and polls again afterwards.
    const std::vector<bool> whileSending(poller.states.begin() + static_cast<std::ptrdiff_t>(pollingWhenAsked.size()),
                                         poller.states.end());
    EXPECT_EQ(whileSending, (std::vector<bool>{false, true}));
    ASSERT_TRUE(form.IsOnline());
    EXPECT_EQ(asked, std::vector<std::string>{"Parameter Synchronisation - Stage"});
    EXPECT_EQ(form.Items(CNTWView::kEverythingOk), (std::vector<std::string>{"Stage"}));
    EXPECT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Foyer"}));
    EXPECT_NE(stage->ParameterChecksum, 0x4321);
    // The device took the design's values: it announces their checksum now.
    services->ClearFoundDevices();
    services->BroadcastSearch();
    ASSERT_TRUE(services->PumpUntil([&] { return services->FoundDevices().size() >= 2; }, kOnlineWait));
    EXPECT_EQ(services->FindFoundDevice(SimulatedId(1))->parameterChecksum,
              static_cast<std::uint16_t>(stage->ParameterChecksum));
}

/// A synchronisation the stage fails: the user's choice, the reply the stage loses (the answer
/// to the file's opening; 0 none) or the fault it is described with, and what the box says.
struct FailedSync {
    int choice;
    std::uint32_t lostReply;
    const char* fault;
    const char* told;
    const char* why;
};

class ParameterSyncFailureTest : public NetworkViewOnlineTest, public testing::WithParamInterface<FailedSync> {};

TEST_P(ParameterSyncFailureTest, AFailedSendOrReadIsReportedAndTheDeviceNeedsLoading)
{
    const FailedSync& failure = GetParam();
    CNTWView& form = OfflineWithTheStagesValuesDiffering();
    // Going online starts the network anew, with the stage's fault.
    std::string description = kDescription;
    description.insert(description.find("[device]", 1), failure.fault);
    std::ofstream(file.Folder() + "/network.txt") << description;
    // Asked about the stage, the user chooses; the stage may stop answering its files.
    dialogs.Queue([&](uikit::Dialog& d) {
        if (failure.lostReply)
            EXPECT_TRUE(Simulate(comms::kSimLoseReplies, 1, Words({failure.lostReply, 100})));
        d.UserClicks(failure.choice);
    });
    form.OnGoOnline();
    ASSERT_TRUE(form.IsOnline());

    std::vector<std::string> boxes;
    for (const auto& box : ui.Boxes())
        boxes.push_back(box.text);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), std::string(failure.told) + " the device 'Stage'.\r\n" + failure.why +
                                "\r\nIt is listed under \"Needs loading:\": loading it gives it the design's values.");
    // Not "Everything OK:": the stage waits with the foyer for a load, unsubscribed.
    EXPECT_TRUE(form.Items(CNTWView::kEverythingOk).empty());
    EXPECT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Stage", "Foyer"}));
    EXPECT_TRUE(form.IsItemEnabled(CNTWView::kLoadAll));
    EXPECT_EQ(report.Texts().back(), "\r\nSome devices need loading.");
    EXPECT_EQ(stage->Live, 0);
    EXPECT_NE(stage->ParameterChecksum, 0x4321) << "the design does not take the device's checksum";
    // It stays there when the window shows the network again.
    form.Refresh();
    EXPECT_EQ(form.Items(CNTWView::kNeedsLoading), (std::vector<std::string>{"Stage", "Foyer"}));
}

INSTANTIATE_TEST_SUITE_P(SendOrReceive, ParameterSyncFailureTest,
                         testing::Values(FailedSync{CParamSyncDialog::kSend, 36, "", "The values could not be sent to",
                                                    "Ftp Failed:Timed out"},
                                         FailedSync{CParamSyncDialog::kReceive, 47, "", "The values could not be read from",
                                                    "Ftp Failed:Timed out"},
                                         FailedSync{CParamSyncDialog::kSend, 0, "ftpbusy = 1\n",
                                                    "The values could not be sent to", "Ftp Failed:File is open"},
                                         FailedSync{CParamSyncDialog::kReceive, 0, "ftpbusy = 1\n",
                                                    "The values could not be read from", "Ftp Failed:File is open"}));

TEST_F(NetworkViewOnlineTest, ARemotePanelMarkedForCompilingDoesNotKeepTheDesignOffline)
{
    // The panel has no program: the compile passes it by, so it must not be what going online
    // waits for once the processors compiled.
    CDEVDeviceInstance* panel = network->CreateDevice(kPanel, CAES24Path("", "Lobby", ""));
    ASSERT_NE(panel, nullptr);
    panel->NeedsCompile = 1;
    stage->NeedsCompile = 1;
    view = std::make_unique<CNTWView>(registry, *host);
    view->SetReportView(&report);
    view->Initialise();
    view->OnInitialUpdate();
    services->ClearFoundDevices();
    view->OnGoOnline();
    std::vector<std::string> boxes;
    for (const auto& box : ui.Boxes())
        boxes.push_back(box.text);
    ASSERT_FALSE(boxes.empty());
    const auto asked = std::find_if(boxes.begin(), boxes.end(), [](const std::string& text) {
        return text.rfind("Some of your devices needs compiling", 0) == 0;
    });
    ASSERT_NE(asked, boxes.end());
    EXPECT_EQ(stage->NeedsCompile, 0);
    // Going online went on to the search after the compile.
    const bool searched = !services->FoundDevices().empty() ||
                          std::any_of(asked, boxes.end(), [](const std::string& text) {
                              return text.find("could not find a device") != std::string::npos;
                          });
    EXPECT_TRUE(searched) << boxes.back();
}

}  // namespace
}  // namespace korvalin::test
