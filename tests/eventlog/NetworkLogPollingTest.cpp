// The devices' event files polled over the real network services against the real `comms`:
// events a device raises reach the viewer dated from the clock the poller sent, in the order
// they happened and once only; a full event file loses new events but never a whole record;
// a pause collects the read under way first.
#include "FakeViewer.h"
#include "NetworkFixture.h"
#include "OnlineRoadSupport.h"

#include "eventlog/NetworkLogPolling.h"
#include "network/DeviceInstance.h"

#include <chrono>
#include <ctime>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;
using testing::ViewerWorld;

const char kDescription[] = R"([device]
type = 4780
name = Stage
id = 4B56000000000001
version = 110

[device]
type = 4780
name = Foyer
id = 4B56000000000002
version = 110
eventcapacity = 40
)";

constexpr std::int32_t kFanEvent = 40;

/// Raises an event in the device with id `n`: its subtype and parameter bytes.
bool Raise(std::uint8_t n, std::uint32_t subtype, std::vector<std::uint8_t> parameters)
{
    auto arguments = Words({subtype});
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    return Simulate(comms::kSimLogEvent, n, arguments);
}

/// The OLE date of a calendar time, as the PC's clock message carries it (local time).
double OleDate(std::time_t t)
{
    std::tm tm{};
    ::localtime_r(&t, &tm);
    const std::time_t asUtc = ::timegm(&tm);
    return 25569.0 + static_cast<double>(asUtc) / 86400.0;
}

class NetworkLogPollingTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        profile.WriteInt("Chronik", "Enabled", 1);
        ASSERT_TRUE(client.Create());
        world.formats[kFanEvent] = "Fan %C at %d rpm";
        online = std::make_unique<OnlineSide>(linkHost, *network);
        services = &online->services;
        stage = network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        foyer = network->CreateDevice(kProcessor, CAES24Path("", "Foyer", ""));
        polling = std::make_unique<CDEVNetworkLogPolling>(
            *services, LogPollingDesign{[] { return std::string("Show"); }, {}}, client);
        services->SetLogPolling(polling.get());
        CDEVLogPoller::SetPollFrequency(100);
        ASSERT_TRUE(online->session.StartComms());
        ASSERT_TRUE(SetHandle(*services, 1, stage->BaseHandle));
        ASSERT_TRUE(SetHandle(*services, 2, foyer->BaseHandle));
        stage->Live = foyer->Live = 1;
    }
    void TearDown() override
    {
        polling->Stop();
        online.reset();
        polling.reset();
        NetworkTest::TearDown();
    }
    /// The main frame's ticks (every 10 ms here) until `done` holds or ten seconds pass.
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            services->OnTimerTick();
            services->PumpUntil([] { return false; }, 10ms);
        }
        return done();
    }
    std::vector<ViewerWorld::Filed> EventsOf(const std::string& device) const
    {
        std::vector<ViewerWorld::Filed> out;
        for (const auto& e : world.events)
            if (e.device == device)
                out.push_back(e);
        return out;
    }

    SimulatedNetworkFile file{kDescription};
    platform::Profile profile{file.Folder() + "/Korvalin.INI"};
    ViewerWorld world;
    CLogViewerClient client{[this] { return std::make_unique<testing::FakeViewer>(world); }, profile, {}};
    OnlineLinkHost linkHost{file.Folder()};
    std::unique_ptr<OnlineSide> online;
    CDEVNetworkServices* services = nullptr;
    std::unique_ptr<CDEVNetworkLogPolling> polling;
    CDEVDeviceInstance* stage = nullptr;
    CDEVDeviceInstance* foyer = nullptr;
};

TEST_F(NetworkLogPollingTest, RaisedEventsArriveDatedFromThePcClockOnceEach)
{
    // Events from before the device knew the time: the first round sends the clock, so the
    // device's file then begins with a reference, and the events are dated before it.
    ASSERT_TRUE(Raise(1, kFanEvent, {1, 0x03, 0xE8}));
    const double before = OleDate(std::time(nullptr) - 1);
    polling->Start();
    const std::string path = stage->GetPath().GetText();
    ASSERT_TRUE(TickUntil([&] { return EventsOf(path).size() >= 1; }));
    ASSERT_TRUE(Raise(1, kFanEvent, {2, 0xFF, 0x38}));
    ASSERT_TRUE(TickUntil([&] { return EventsOf(path).size() >= 2; }));
    // Several more rounds: nothing is filed twice.
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(TickUntil([&] { return polling->Poller().CurrentDevice() == foyer->BaseHandle; }) &&
                    TickUntil([&] { return polling->Poller().CurrentDevice() == stage->BaseHandle; }));

    const auto events = EventsOf(path);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].details, "Fan 1 at 1000 rpm");
    EXPECT_EQ(events[1].details, "Fan 2 at -200 rpm");
    const double after = OleDate(std::time(nullptr) + 1);
    for (const auto& e : events) {
        EXPECT_EQ(e.subtype, kFanEvent);
        EXPECT_EQ(e.milliseconds, 0);
        EXPECT_GE(e.time, before - 20.0 / 86400.0) << "dated from the device's reference";
        EXPECT_LE(e.time, after);
    }
    EXPECT_LE(events[0].time, events[1].time);
}

TEST_F(NetworkLogPollingTest, AFullEventFileKeepsWholeRecordsAndTakesNewOnesOnceRead)
{
    // 40 bytes: the block's 6 and three events of 11; the fourth and fifth are lost.
    for (std::uint8_t n = 1; n <= 5; ++n)
        ASSERT_TRUE(Raise(2, kFanEvent, {n, 0, n}));
    polling->Start();
    const std::string path = foyer->GetPath().GetText();
    ASSERT_TRUE(TickUntil([&] { return EventsOf(path).size() >= 3; }));
    ASSERT_TRUE(Raise(2, kFanEvent, {6, 0, 6}));
    ASSERT_TRUE(TickUntil([&] { return EventsOf(path).size() >= 4; }));

    std::vector<std::string> details;
    for (const auto& e : EventsOf(path))
        details.push_back(e.details);
    EXPECT_EQ(details, (std::vector<std::string>{"Fan 1 at 1 rpm", "Fan 2 at 2 rpm", "Fan 3 at 3 rpm", "Fan 6 at 6 rpm"}));
    for (const auto& e : world.events)
        EXPECT_EQ(e.details.find(CDEVLogPoller::kDamaged), std::string::npos) << e.details;
}

TEST_F(NetworkLogPollingTest, APauseCollectsTheReadUnderWayAndLoggingOffSendsNothing)
{
    ASSERT_TRUE(Raise(1, kFanEvent, {5, 0, 5}));
    polling->Start();
    services->OnTimerTick();  // the read starts
    ASSERT_EQ(polling->Poller().State(), 1);
    services->EnableLogPolling(false);
    EXPECT_EQ(polling->Poller().State(), 2) << "the transfer is free for the caller";
    // The block read before the pause is still decoded.
    services->OnTimerTick();
    EXPECT_EQ(EventsOf(stage->GetPath().GetText()).size(), 1u);

    services->EnableLogPolling(true);
    client.SetEnabled(false);
    const auto callsBefore = world.calls.size();
    for (int i = 0; i < 10; ++i)
        services->OnTimerTick();
    EXPECT_EQ(polling->Poller().State(), 0);
    EXPECT_EQ(world.calls.size(), callsBefore);
}

}  // namespace
}  // namespace korvalin::test
