// A simulated device's event file (system file 1): its "FL" block and time reference, a full
// log, and the events a read with the alternate close takes out of it.

#include "comms/DeviceEventLog.h"
#include "comms/RaiseChannel.h"
#include "comms/SimulatedNetwork.h"
#include "online/DeviceMessageTypes.h"
#include "network/FileTransfer.h"
#include "platform/WireBytes.h"
#include "tests/network/SimulatedDevices.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <thread>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;
using comms::DeviceEventLog;

// Time stands still until a test moves `now`. The function Source returns keeps this object's
// address, so the clock must outlive the logs that use it.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    DeviceEventLog::Clock Source()
    {
        return [this] { return now; };
    }
};

/// The 8 bytes of a time reference's date, in the PC's byte order.
double DateAt(const std::vector<std::uint8_t>& file, std::size_t record)
{
    // The lowest byte of the date comes first, 8 bytes into the record. Starting from the last
    // byte leaves the first one in the lowest place.
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | file[record + 8 + static_cast<std::size_t>(i)];
    return std::bit_cast<double>(bits);
}

TEST(DeviceEventLogTest, TheClockIsLoggedWhereItCameAndAnotherOneReplacesIt)
{
    FakeClock clock;
    const std::uint32_t capacity = 4096;
    DeviceEventLog log(capacity, clock.Source());
    const std::uint8_t parameters[] = {7, 8};
    ASSERT_TRUE(log.Raise(0x123456, parameters));  // at the start: tick 1, never 0
    std::size_t records = 0;
    // After the 6 header bytes comes one 10-byte record: its length, the subtype in three bytes
    // and the tick in four, both high byte first, then the two parameters.
    EXPECT_EQ(log.File(records), (std::vector<std::uint8_t>{'F', 'L', 0, 0, 0, 0,  //
                                                           10, 0x12, 0x34, 0x56, 0, 0, 0, 1, 7, 8}));
    EXPECT_EQ(records, 1u);

    clock.now += 2500ms;
    log.SetClock(45000.5);
    clock.now += 100ms;
    log.SetClock(45000.75);  // the newest record is a reference: replaced, not added
    clock.now += 10ms;
    ASSERT_TRUE(log.Raise(40, {}));
    const auto file = log.File(records);
    ASSERT_EQ(records, 3u);
    // The header, the first event (8 + 2 parameters), one reference (8 + 8 for the date) and an
    // event without parameters. A second reference would add another 16.
    ASSERT_EQ(file.size(), 6u + 10 + 16 + 8);
    const std::size_t reference = 16;
    EXPECT_EQ(file[reference], 16);
    EXPECT_EQ(wire::GetBe32(file.data() + reference) & 0xFFFFFF, 1u);  // type 1
    // 2500 ms and 100 ms make 260 ticks of 10 ms. The tick 1 of the first record is thus a lower
    // limit and not an offset, which would give 261 here.
    EXPECT_EQ(wire::GetBe32(file.data() + reference + 4), 260u);
    EXPECT_EQ(DateAt(file, reference), 45000.75);
    EXPECT_EQ(wire::GetBe32(file.data() + reference + 16 + 4), 261u);

    // Takes the two oldest records, the first event and the reference, and leaves event 40 with
    // its 8 bytes.
    log.Collected(2);
    EXPECT_EQ(log.File(records).size(), 6u + 8);
    EXPECT_EQ(records, 1u);
}

TEST(DeviceEventLogTest, AFullLogLosesNewEventsAndTooLongOnesButStaysWhole)
{
    FakeClock clock;
    // Exactly the header, a record without parameters and one with a single parameter, so not even
    // the smallest further record fits.
    const std::uint32_t capacity = 6 + 8 + 9;
    DeviceEventLog log(capacity, clock.Source());
    EXPECT_TRUE(log.Raise(1000, {}));
    const std::uint8_t one[] = {1};
    EXPECT_TRUE(log.Raise(1001, one));
    EXPECT_FALSE(log.Raise(1002, {}));
    std::size_t events = 0;
    EXPECT_EQ(log.File(events).size(), capacity);
    EXPECT_EQ(log.Lost(), 1u);

    const std::uint32_t large = 4096;
    DeviceEventLog roomy(large, clock.Source());
    // The length byte also counts the 8 bytes ahead of the parameters. The longest record is 255
    // bytes, which leaves 247 for parameters; one more could not be expressed in that byte.
    const std::vector<std::uint8_t> tooMany(DeviceEventLog::kMaxParameters + 1);
    EXPECT_FALSE(roomy.Raise(1, tooMany));
    EXPECT_TRUE(roomy.Raise(1, std::span(tooMany).first(DeviceEventLog::kMaxParameters)));
    EXPECT_EQ(roomy.File(events)[6], 255);
}

TEST(DeviceEventLogTest, OnlyAReadClosedAlternatelyTakesTheRecordsItHeld)
{
    PumpingUi ui;
    platform::SetUi(&ui);
    SimulatedDevices devices(DeviceText("4760", "A", "0102030405060708"));
    CDEVFileTransfer transfer(devices, nullptr);
    // Replies reach the transfer only through this function; without it a read would wait in vain.
    devices.dispatch = [&](const DeviceMessage& m) { transfer.OnReply(m.Source(), m.Type(), m.Payload()); };
    comms::DeviceEventLog& log = devices.Device(0).Files().Events();
    // The device answers a handle's messages once it has one.
    std::vector<std::uint8_t> setHandle{1, 2, 3, 4, 5, 6, 7, 8, 0, 0x10, 0, 0};
    // The first 8 bytes repeat the id in the device's text, and the last four are its new handle,
    // 0x100000, high byte first.
    devices.SendDeviceMessage(0xFFFFFFFFu, 1, setHandle);
    ui.RunPosted();

    ASSERT_TRUE(log.Raise(40, {}));
    std::vector<std::uint8_t> file;
    std::string text;
    ASSERT_TRUE(transfer.StartRead(0x100000, file, 1, text, false, true)) << text;
    EXPECT_EQ(file.size(), 14u);
    EXPECT_EQ(log.RecordCount(), 1u) << "a plain close leaves the events";

    // This start returns before the read is over, so the loop has to run the posted work itself
    // until there is a result.
    ASSERT_TRUE(transfer.StartSystemFileRead(0x100000, 1, file));
    bool succeeded = false;
    while (!transfer.GetTransferResult(succeeded, text)) {
        ui.RunPosted();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(file.size(), 14u);
    EXPECT_EQ(log.RecordCount(), 0u);
    // The platform holds the address of a local object, which must be withdrawn before that object
    // goes.
    platform::SetUi(nullptr);
}

/// The subtypes and parameters of the records in a device's event file.
std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> Records(const comms::DeviceEventLog& log)
{
    std::size_t count = 0;
    const std::vector<std::uint8_t> file = log.File(count);
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> records;
    // A record's first byte is its whole length, so adding it leads to the next record: one with 3
    // parameters moves `at` on by 11. The mask drops that byte from the subtype, and the copy
    // starts at 8 to skip the tick, so comparisons don't depend on time.
    for (std::size_t at = DeviceEventLog::kHeaderBytes; at < file.size(); at += file[at])
        records.emplace_back(wire::GetBe32(file.data() + at) & 0xFFFFFF,
                             std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                                       file.begin() + static_cast<std::ptrdiff_t>(at + file[at])));
    return records;
}

using Record = std::pair<std::uint32_t, std::vector<std::uint8_t>>;

TEST(DeviceEventLogTest, DevicesLogTheirLoadsRestartsClipsAndFaultsAsRealOnesDo)
{
    PumpingUi ui;
    platform::SetUi(&ui);
    SimulatedDevices devices(DeviceText("4760", "Rack", "0102030405060708", "configuration = 2\n") +
                             DeviceText("4730", "Panel", "0102030405060709"));
    devices.SendDeviceMessage(0xFFFFFFFFu, 1, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0x10, 0, 0});
    // The two ids differ only in their last byte, 8 or 9, and this decides which device takes
    // which handle: the rack 0x100000, the panel 0x200000.
    devices.SendDeviceMessage(0xFFFFFFFFu, 1, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 9, 0, 0x20, 0, 0});
    ui.RunPosted();
    comms::SimulatedDevice& rack = devices.Device(0);
    comms::SimulatedDevice& panel = devices.Device(1);

    // The end of a load: the processor names the configuration it runs, the panel logs nothing.
    devices.SendDeviceMessage(0x100000, kMsgEndOfLoad, {});
    devices.SendDeviceMessage(0x200000, kMsgEndOfLoad, {});
    // The parameters are the 2 of "configuration = 2" in the rack's text, as four bytes, high byte
    // first.
    EXPECT_EQ(Records(rack.Files().Events()), (std::vector<Record>{{200, {0, 0, 0, 2}}}));
    EXPECT_TRUE(Records(panel.Files().Events()).empty());

    // What a person asks for: a clip on input 3 (once), fan 2 failed, and a restart for all.
    using Happening = comms::SimulatedDevice::Happening;
    EXPECT_TRUE(rack.Raise(Happening::Clip, 3));
    EXPECT_TRUE(rack.Raise(Happening::Fault, 2));
    devices.SendDeviceMessage(0xFFFFFFFFu, kMsgRebootAll, {});
    // Records stand in the order of the calls, and the restart keeps the earlier ones. It was sent
    // to every handle, so the panel logs its own record 100 too.
    EXPECT_EQ(Records(rack.Files().Events()), (std::vector<Record>{{200, {0, 0, 0, 2}},
                                                                   {300, {3, 0, 1}},
                                                                   {402, {2, 0, 0, 2, 2}},
                                                                   {100, {0, 0, 4, 0}}}));
    EXPECT_EQ(Records(panel.Files().Events()), (std::vector<Record>{{100, {0, 0, 4, 0}}}));
    platform::SetUi(nullptr);
}

TEST(DeviceEventLogTest, APersonRaisesEventsInTheRunningNetworkFromATerminal)
{
    // The process id keeps test runs that overlap in separate folders.
    const auto folder = std::filesystem::temp_directory_path() / ("kv_raise_" + std::to_string(::getpid()));
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied before the variable is set, since that may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
    // Builds the arguments as a command line would hold them. The pointers are gathered after the
    // insert, which may move the strings, and stay valid through Send because `words` is the
    // lambda's own copy.
    auto send = [](std::vector<std::string> words) {
        words.insert(words.begin(), {"comms", "--raise"});
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        return comms::RaiseChannel::Send(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(send({"Rack", "clip", "3"}), 1) << "no network runs";
    {
        // The network and its channel live only in this block, so that the socket can be checked
        // once they are gone.
        SimulatedDevices devices(DeviceText("4760", "Rack", "0102030405060708"));
        comms::SimulatedNetwork network(kPcHandle, devices);
        comms::NetworkDescription description;
        std::string error;
        ASSERT_TRUE(comms::NetworkDescription::Parse(DeviceText("4760", "Rack", "0102030405060708"), description, error));
        ASSERT_TRUE(network.Build(description, error));
        comms::RaiseChannel channel(network);
        ASSERT_TRUE(channel.IsListening());
        // The mask leaves only the read, write and execute bits of user, group and others to
        // compare.
        EXPECT_EQ(std::filesystem::status(comms::RaiseChannel::SocketPath()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << "only the user raises events in the user's devices";
        // No happening, an unknown one, and input 0: each is turned down by the sender with 2,
        // unlike the 1 for a network that isn't running.
        for (const auto& wrong : std::vector<std::vector<std::string>>{{"Rack"}, {"Rack", "melt"}, {"Rack", "clip", "0"}})
            EXPECT_EQ(send(wrong), 2) << wrong.back();
        EXPECT_EQ(send({"Rack", "clip", "3"}), 0);
        EXPECT_EQ(send({"Nobody", "fault"}), 0) << "sent; a name the network lacks raises nothing";
        const comms::DeviceEventLog& log = network.Devices()[0]->Files().Events();
        // A result of 0 means only that the request went out, so the record may appear later. The
        // wait ends at the first record or after about 5 seconds (500 times 10 ms).
        for (int i = 0; i < 500 && log.RecordCount() == 0; ++i)
            std::this_thread::sleep_for(10ms);
        // The same record a direct Raise of a clip on input 3 leaves.
        EXPECT_EQ(Records(log), (std::vector<Record>{{300, {3, 0, 1}}}));
    }
    EXPECT_FALSE(std::filesystem::exists(comms::RaiseChannel::SocketPath())) << "the socket goes with the network";
    saved.empty() ? ::unsetenv("XDG_STATE_HOME") : ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvalin::test
