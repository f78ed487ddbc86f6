// The whole road of a device's events, each test on a private session bus under
// dbus-run-session: a `comms` device raises events, the poller reads its event file over the
// link and the event-log client files them in a Chronik the bus starts, whose database then
// holds them under the design.
#include "ChronikActivation.h"
#include "ChronikFixture.h"
#include "NetworkFixture.h"
#include "OnlineRoadSupport.h"

#include "chronik/ChronikSchema.h"
#include "chronik/ui/ChronikDBus.h"
#include "eventlog/LogViewerClient.h"
#include "eventlog/NetworkLogPolling.h"
#include "network/DeviceData.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"

#include <QCoreApplication>
#include <QDBusMetaType>

#include <chrono>
#include <csignal>
#include <filesystem>

#include <QDBusConnectionInterface>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;

const char kDescription[] = R"([device]
type = 4780
name = Stage
id = 4B56000000000001
version = 110
)";

constexpr std::uint32_t kClipEvent = 10;  // "ch %d" in the reference rows

class EventsToChronikTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
        dbPath = file.Folder() + "/Chronik.sqlite";
        ChronikSchema::CreateDatabase(dbPath);
        testing::Exec(dbPath, testing::kReferenceRows);
        testing::PrepareChronikActivation(file.Folder() + "/config", dbPath,
                                          QStringLiteral(KORVALIN_BINARY_DIR "/bin/Chronik"));
        linkHost.Profile().WriteInt("Chronik", "Enabled", 1);
        online = std::make_unique<OnlineSide>(linkHost, *network);
        services = &online->services;
        stage = network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    }
    void TearDown() override
    {
        online.reset();
        NetworkTest::TearDown();
    }

    SimulatedNetworkFile file{kDescription};
    OnlineLinkHost linkHost{file.Folder()};
    std::string dbPath;
    std::unique_ptr<OnlineSide> online;
    CDEVNetworkServices* services = nullptr;
    CDEVDeviceInstance* stage = nullptr;
};

TEST_F(EventsToChronikTest, EventsRaisedInADeviceReachChroniksDatabase)
{
    ui::DesignerPresence designer;  // a viewer without its designer ends
    std::vector<std::string> told;
    CLogViewerClient client(ui::ChronikDBusClient::Factory(), linkHost.Profile(),
                            [&](const std::string& text) { told.push_back(text); });
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.LoadClasses());
    CDEVNetworkLogPolling polling(*services, LogPollingDesign{[] { return std::string("Show.kdf"); }, {}}, client);
    services->SetLogPolling(&polling);
    CDEVLogPoller::SetPollFrequency(100);

    ASSERT_TRUE(online->session.StartComms());
    ASSERT_TRUE(SetHandle(*services, 1, stage->BaseHandle));
    stage->Live = 1;
    for (std::uint8_t channel : {3, 4}) {
        auto arguments = Words({kClipEvent});
        arguments.insert(arguments.end(), {0, channel});
        ASSERT_TRUE(Simulate(comms::kSimLogEvent, 1, arguments));
    }
    polling.Start();
    // Two whole reads of the device's file: the events were logged before the first.
    int reads = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (reads < 2 && std::chrono::steady_clock::now() < end) {
        const int before = polling.Poller().State();
        services->OnTimerTick();
        services->PumpUntil([] { return false; }, 20ms);
        reads += before != 0 && polling.Poller().State() == 0;
    }
    EXPECT_EQ(reads, 2);
    polling.Stop();
    services->SetLogPolling(nullptr);
    // The viewer holds its database while it runs: let go of it, and it ends.
    client.Release();
    const std::string path = stage->GetPath().GetText();
    const std::string count = R"(SELECT count(*) FROM "Events" WHERE "Device" = ')" + path + "'";
    const auto closed = std::chrono::steady_clock::now() + 60s;
    while (testing::QueryInt(dbPath, count) < 0 && std::chrono::steady_clock::now() < closed)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_EQ(testing::QueryInt(dbPath, count), 2);
    EXPECT_EQ(testing::QueryInt(dbPath, R"(SELECT count(*) FROM "Events" WHERE "Details" IN ('ch 3', 'ch 4'))"), 2);
    const auto kdf = static_cast<long long>(static_cast<std::int32_t>(network->GetDesignFileId()));
    EXPECT_EQ(testing::QueryInt(dbPath, R"(SELECT "KDFId" FROM "Events" WHERE "Details" = 'ch 3')"), kdf);
    EXPECT_EQ(testing::QueryInt(dbPath, R"(SELECT count(*) FROM "KDFs" WHERE "KDFName" = 'Show.kdf')"), 1);
    // Dated from the PC's clock: after 2020, before 2100.
    EXPECT_GT(testing::QueryInt(dbPath, R"(SELECT min("TimeDate") FROM "Events")"), 43831);
    EXPECT_LT(testing::QueryInt(dbPath, R"(SELECT max("TimeDate") FROM "Events")"), 73051);
    EXPECT_TRUE(told.empty());
}

TEST_F(EventsToChronikTest, ADevicesFilterOffersTheSubtypesChronikDefinesForItsModelAndGoesWithTheLoad)
{
    ui::DesignerPresence designer;
    CLogViewerClient client(ui::ChronikDBusClient::Factory(), linkHost.Profile(), {});
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.BuildDefinedMasks(library.GetBoxes()));
    // The 4760II is model 47602: of the database's subtypes 10, 11 and 20 only the clip is its.
    CDEVDeviceInstance* wings = network->CreateDevice(kProcessor, CAES24Path("", "Wings", ""));
    ASSERT_NE(wings, nullptr);
    CEventFilterBits& filter = wings->EventFilter;
    EXPECT_EQ(filter.GetBitCount(), 21u);
    EXPECT_TRUE(filter.IsMaskShared());
    EXPECT_TRUE(filter.IsDefined(kClipEvent));
    EXPECT_FALSE(filter.IsDefined(11));
    EXPECT_FALSE(filter.IsDefined(20));

    // The clip logged: the device's "FI" section carries its bit (bit 10: byte 1, 0x04).
    filter.SetBit(kClipEvent, true);
    DeviceDataSources sources = network->CollectDataSources(*wings);
    GenerateDeviceData(*network, *wings, sources);
    const ByteBlock& fi = *DeviceDataOf(*wings).eventFilter;
    ASSERT_EQ(fi.size(), 2u + 4 + 4 + 2 + 34);
    EXPECT_EQ(fi[12], 0x21);
    EXPECT_EQ(fi[15], 0x04);

    // Read back from the design file, the device shares its type's mask again.
    CDEVInfo* reread = Load(Store(*network));
    CDEVDeviceInstance* again = reread->FindDeviceByPath("Wings");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->EventFilter.IsMaskShared());
    EXPECT_TRUE(again->EventFilter.IsDefined(kClipEvent));
    EXPECT_TRUE(again->EventFilter.GetBit(kClipEvent));
    client.Release();
}

/// The process of the one viewer on this test's bus (0 when there is none).
pid_t ViewerProcess()
{
    auto bus = QDBusConnection::sessionBus();
    for (const QString& name : bus.interface()->registeredServiceNames().value()) {
        if (!name.startsWith(QLatin1Char(':')))
            continue;
        const auto pid = static_cast<pid_t>(bus.interface()->servicePid(name).value());
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        if (!ec && exe.filename() == "Chronik")
            return pid;
    }
    return 0;
}

// A viewer held up (here stopped, as a busy or swapped-out one is) does not answer within the
// client's time: the designer keeps it, and its database with it, says once that it is busy,
// and is served by it again once it answers, instead of starting a second viewer that finds
// the database in use.
TEST_F(EventsToChronikTest, AViewerThatDoesNotAnswerInTimeIsKeptAndToldBusy)
{
    ui::DesignerPresence designer;
    std::vector<std::string> told;
    constexpr int kAnswerWithinMs = 2000;
    CLogViewerClient client(ui::ChronikDBusClient::Factory(kAnswerWithinMs), linkHost.Profile(),
                            [&](const std::string& text) { told.push_back(text); });
    ASSERT_TRUE(client.Create());
    std::string text;
    ASSERT_TRUE(client.GetString(769, text));
    const pid_t viewer = ViewerProcess();
    ASSERT_GT(viewer, 0);

    ASSERT_EQ(::kill(viewer, SIGSTOP), 0);
    struct GoOn {
        pid_t pid;
        ~GoOn() { ::kill(pid, SIGCONT); }
    } goOn{viewer};
    EXPECT_FALSE(client.GetString(770, text));
    EXPECT_FALSE(client.AddEventForDesign("Show.kdf", 7, kClipEvent, 45000.0, 0, "Stage", "ch 1"));
    ui.RunPosted();
    ASSERT_EQ(told.size(), 1u) << "said once while the viewer stays busy";
    EXPECT_NE(told[0].find(CLogViewerClient::kViewerBusy), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find(CLogViewerClient::kCannotStart), std::string::npos) << told[0];
    EXPECT_EQ(ViewerProcess(), viewer) << "no second viewer";

    // Going on, the same viewer answers again (after what waited for it).
    ::kill(viewer, SIGCONT);
    const auto end = std::chrono::steady_clock::now() + 60s;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < end)
        answered = client.GetString(770, text);
    EXPECT_TRUE(answered);
    EXPECT_EQ(text, "auto");
    EXPECT_EQ(ViewerProcess(), viewer);
    ui.RunPosted();
    for (const std::string& said : told)
        EXPECT_EQ(said.find(CLogViewerClient::kCannotStart), std::string::npos) << said;
    client.Release();
}

}  // namespace
}  // namespace korvalin::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<QMap<QString, QString>>();
    return RUN_ALL_TESTS();
}
