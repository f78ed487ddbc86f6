// The devices' event-log polling against a scripted network and viewer: the round robin and its
// rest, the "FL" block over several ticks, dating from the device's time reference, the event
// texts, and records that cannot be trusted filed as damaged.
#include "FakeViewer.h"

#include "eventlog/DeviceLogPoller.h"

#include <bit>
#include <cmath>

using namespace korvalin;
using namespace korvalin::testing;

namespace {

struct ScriptedNetwork : LogPollerHost {
    std::map<std::uint32_t, Device> devices;
    std::map<std::uint32_t, std::vector<std::uint8_t>> files;
    std::vector<std::uint32_t> reads;
    int clocks = 0;
    bool failReads = false;
    std::uint32_t reading = 0;

    std::vector<std::uint32_t> DeviceHandles() override
    {
        std::vector<std::uint32_t> out;
        for (const auto& [handle, device] : devices)
            out.push_back(handle);
        return out;
    }
    std::optional<Device> FindDevice(std::uint32_t handle) override
    {
        auto it = devices.find(handle);
        return it == devices.end() ? std::nullopt : std::optional(it->second);
    }
    std::string ConfigurationName(std::uint32_t, std::int32_t number) override
    {
        return number == 1 ? "Main hall" : std::string();
    }
    std::string PresetName(std::int32_t position) override { return position == 0 ? "Opening" : std::string(); }
    void SendClock() override { ++clocks; }
    bool StartLogRead(std::uint32_t handle) override
    {
        reads.push_back(handle);
        reading = handle;
        return true;
    }
    Read PollLogRead(std::vector<std::uint8_t>& block) override
    {
        if (failReads)
            return Read::Failed;
        block = files[reading];
        return Read::Done;
    }
    std::string DesignTitle() override { return "Show"; }
    std::uint32_t DesignFileId() override { return 7; }
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds) override
    {
        for (int round = 0; round < 100 && !done(); ++round) {
        }
        return done();
    }
};

/// Builds a device's "FL" block.
struct Block {
    std::vector<std::uint8_t> bytes{'F', 'L', 0, 0, 0, 0};
    Block& Record(std::uint32_t type, std::uint32_t tick, std::vector<std::uint8_t> parameters = {})
    {
        bytes.push_back(static_cast<std::uint8_t>(8 + parameters.size()));
        for (int shift : {16, 8, 0})
            bytes.push_back(static_cast<std::uint8_t>(type >> shift));
        for (int shift : {24, 16, 8, 0})
            bytes.push_back(static_cast<std::uint8_t>(tick >> shift));
        bytes.insert(bytes.end(), parameters.begin(), parameters.end());
        return *this;
    }
    Block& Reference(std::uint32_t tick, double date)
    {
        const auto bits = std::bit_cast<std::uint64_t>(date);
        std::vector<std::uint8_t> le;
        for (int i = 0; i < 8; ++i)
            le.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return Record(1, tick, le);
    }
};

class DeviceLogPollerTest : public ViewerFixture {
protected:
    DeviceLogPollerTest()
    {
        profile.WriteInt("Chronik", "Enabled", 1);
        client.Create();
        CDEVLogPoller::SetPollFrequency(100);
        network.devices[0x100000] = {"Stage left", true};
        network.devices[0x200000] = {"Stage right", true};
    }
    /// Ticks until the poller rests again (state 0); returns the number of ticks.
    int TickOneRead()
    {
        int ticks = 0;
        do {
            poller.Tick();
            ++ticks;
        } while (poller.State() != 0 && ticks < 100);
        return ticks;
    }
    ScriptedNetwork network;
    CDEVLogPoller poller{network, client};
};

TEST_F(DeviceLogPollerTest, PollIntervalFollowsTheFrequency)
{
    for (auto [frequency, ticks] : std::vector<std::pair<int, int>>{{100, 0}, {99, 0}, {96, 0}, {95, 1}, {0, 20}}) {
        CDEVLogPoller::SetPollFrequency(frequency);
        EXPECT_EQ(CDEVLogPoller::PollInterval(), ticks) << frequency;
    }
}

TEST_F(DeviceLogPollerTest, EventsAreDatedFromTheReferenceEitherSideOfIt)
{
    world.formats[40] = "Fan %C at %d rpm";
    const double date = 45000.25;
    network.files[0x100000] = Block()
                                  .Record(40, 1000, {2, 0xFF, 0x38})  // before the reference: pending
                                  .Reference(5000, date)
                                  .Record(40, 5000 + 864000, {3, 0, 100})  // a tenth of a day later
                                  .bytes;
    poller.Start();
    EXPECT_EQ(TickOneRead(), 2);  // start the read, then decode in one go
    EXPECT_EQ(network.clocks, 1);
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(world.events[0].details, "Fan 2 at -200 rpm");
    EXPECT_DOUBLE_EQ(world.events[0].time, date - 4000.0 / CDEVLogPoller::kTicksPerDay);
    EXPECT_EQ(world.events[1].details, "Fan 3 at 100 rpm");
    EXPECT_DOUBLE_EQ(world.events[1].time, date + 0.1);
    EXPECT_EQ(world.events[1].device, "Stage left");
    EXPECT_EQ(world.calls[world.calls.size() - 2], "AddKDF Show 7");
    EXPECT_EQ(poller.CurrentDevice(), 0x200000u);  // round robin
}

TEST_F(DeviceLogPollerTest, ALongBlockIsDecodedFiftyRecordsATick)
{
    Block block;
    for (std::uint32_t i = 0; i < 120; ++i)
        block.Record(40, 0x10000 + i, {static_cast<std::uint8_t>(i)});
    network.files[0x100000] = block.bytes;
    poller.Start();
    poller.Tick();  // the read starts
    std::vector<std::size_t> afterEachTick;
    while (poller.State() != 0) {
        EXPECT_TRUE(poller.Tick());
        afterEachTick.push_back(world.calls.size());
    }
    ASSERT_EQ(afterEachTick.size(), 3u);
    // Undated events wait for a reference and go out together at the end of the block.
    EXPECT_EQ(world.events.size(), 120u);
    EXPECT_EQ(world.events[0].milliseconds, 0);  // a tick the viewer cannot hold goes with the text
    EXPECT_EQ(world.events[0].time, 0.0);
    EXPECT_EQ(world.events[0].details, "Fan 0 (device tick 65536)");
}

TEST_F(DeviceLogPollerTest, RecordsThatCannotBeTrustedAreFiledAsDamaged)
{
    world.formats[40] = "Fan %C";
    network.files[0x100000] = Block()
                                  .Reference(100, std::nan(""))  // a reference that is no date
                                  .Record(40, 200, {1})          // then cannot be dated from it
                                  .Record(41, 300, {9, 9})
                                  .bytes;
    network.files[0x100000].resize(network.files[0x100000].size() - 1);  // the last record is cut short
    poller.Start();
    TickOneRead();
    ASSERT_EQ(world.events.size(), 3u);
    // Filed under the vocabulary's subtype for them, their own type in the text.
    EXPECT_EQ(world.events[0].details.rfind("Damaged event record (type 1): ", 0), 0u);
    EXPECT_EQ(world.events[0].subtype, CDEVLogPoller::kDamagedSubtype);
    EXPECT_EQ(world.events[1].subtype, CDEVLogPoller::kDamagedSubtype);
    EXPECT_EQ(world.events[1].details, "Damaged event record (type 41): 0A 00 00 29 00 00 01 2C 09");
    // The event before the cut is filed undated, not dated from the bad reference.
    EXPECT_EQ(world.events[2].details, "Fan 1");
    EXPECT_EQ(world.events[2].time, 0.0);
    EXPECT_EQ(world.events[2].milliseconds, 200);
}

TEST_F(DeviceLogPollerTest, AnEventTheViewerRefusesIsKeptAsDamagedAndARefusalOfThatIsTold)
{
    world.unknownSubtypes = {77};
    network.files[0x100000] = Block().Record(77, 200, {5}).Record(77, 300, {6}).bytes;
    poller.Start();
    TickOneRead();
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(world.events[0].subtype, CDEVLogPoller::kDamagedSubtype);
    EXPECT_EQ(world.events[0].details, "Damaged event record (type 77): Fan 5");
    EXPECT_TRUE(told.empty());

    // A viewer whose vocabulary lacks even that: the user is told, once a round.
    world.unknownSubtypes.push_back(CDEVLogPoller::kDamagedSubtype);
    poller.Start();
    TickOneRead();
    EXPECT_EQ(told, std::vector<std::string>{"Unknown event subtype"});
}

TEST_F(DeviceLogPollerTest, ReadNowCollectsTheDevicesLogAtOnceAndTheRoundGoesOn)
{
    world.formats[40] = "Fan %C";
    network.files[0x200000] = Block().Reference(100, 45000.0).Record(40, 200, {2}).bytes;
    poller.Start();
    poller.ReadNow(0x200000);
    EXPECT_EQ(poller.State(), 0);
    EXPECT_EQ(network.reads, std::vector<std::uint32_t>{0x200000});
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(world.events[0].device, "Stage right");
    // The round resumes where it stood: the first device is read next.
    TickOneRead();
    EXPECT_EQ(network.reads, (std::vector<std::uint32_t>{0x200000, 0x100000}));

    // Nothing is read while logging is off.
    client.SetEnabled(false);
    poller.ReadNow(0x200000);
    EXPECT_EQ(network.reads.size(), 2u);
}

TEST_F(DeviceLogPollerTest, ADeviceWhoseFileIsNoBlockIsRetriedThenPassedOver)
{
    network.files[0x100000] = {'X', 'Y', 0, 0, 0, 0};
    poller.Start();
    for (int i = 0; i < CDEVLogPoller::kBadBlockRetries; ++i)
        TickOneRead();
    EXPECT_EQ(network.reads, std::vector<std::uint32_t>(CDEVLogPoller::kBadBlockRetries, 0x100000));
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(world.events[0].device, "Stage left");
    EXPECT_EQ(poller.CurrentDevice(), 0x200000u);
}

TEST_F(DeviceLogPollerTest, NothingIsReadWhileLoggingIsOffOrADeviceIsNotLive)
{
    client.SetEnabled(false);
    poller.Start();
    for (int i = 0; i < 5; ++i)
        poller.Tick();
    EXPECT_TRUE(network.reads.empty());
    EXPECT_EQ(network.clocks, 0);

    client.SetEnabled(true);
    network.devices[0x100000].live = false;
    poller.Tick();  // skipped without rest
    poller.Tick();
    EXPECT_EQ(network.reads, std::vector<std::uint32_t>{0x200000});

    network.failReads = true;  // a failed read rests, then goes on
    CDEVLogPoller::SetPollFrequency(95);
    poller.Tick();
    EXPECT_EQ(poller.State(), 0);
}

TEST_F(DeviceLogPollerTest, FormatsEveryDirective)
{
    struct Case {
        std::string format;
        std::vector<std::uint8_t> parameters;
        std::string text;
    } cases[] = {
        {"%C %c", {0xFF, 0xFF}, "255 -1"},
        {"%D %d", {0xFF, 0xFE, 0xFF, 0xFE}, "65534 -2"},
        {"%L", {0xFF, 0xFF, 0xFF, 0xFE}, "-2"},
        {"%M", {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, "1, -1"},
        {"%f", {0x3F, 0xC0, 0, 0}, "1.500000"},
        {"config %F", {0, 0, 0, 1}, "config Main hall"},
        {"preset %P, %P", {0, 0, 0, 0, 0, 0, 0, 5}, "preset Opening, 5"},
        {"%S!", {0, 0, 0, 3}, "text!"},
        {"100%% %C", {}, "100% 0"},  // missing bytes read as 0
        {"a%Qb", {}, "a"},           // an unknown directive ends the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(poller.FormatEventText(c.format, c.parameters, 0x100000), c.text) << c.format;
}

}  // namespace
