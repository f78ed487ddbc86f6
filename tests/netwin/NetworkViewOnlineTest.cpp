// The network window's form online against the real `comms`: selecting a device makes it
// identify itself, a device that leaves part way through its load is reported and still
// needs loading, and a load that completes moves it to "Everything OK:".
#include "NetworkFixture.h"
#include "OnlineRoadSupport.h"
#include "SessionWindowHost.h"

#include "config/CompileRun.h"
#include "netwin/NetworkView.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "shell/KitList.h"
#include "uikit/DialogHost.h"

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

[device]
type = 4780
name = Foyer
id = 4B56000000000002
version = 110
option1 = 1
option2 = 1
ftpleave = 2
)";

class NetworkViewOnlineTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        uikit::SetDialogHost(&dialogs);
        session = std::make_unique<CommsSession>(linkHost);
        networkHost = std::make_unique<CDEVSessionHost>(*session);
        services = std::make_unique<CDEVNetworkServices>(*network, *networkHost);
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
        EXPECT_TRUE(services->PumpUntil([&] { return services->FoundDevices().size() >= 2; }, 10s));
        EXPECT_TRUE(SetHandle(*services, 1, stage->BaseHandle));
        EXPECT_TRUE(SetHandle(*services, 2, foyer->BaseHandle));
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
