// Guards the whole road through our own comms process: a device search answered by every
// simulated device, handles and names acknowledged, endpoints numbered 0, 1, 2 on every
// start, runs of messages gathered or built as one arriving whole and in order, and a stop
// that leaves no process behind.
#include "LinkTestSupport.h"

#include "comms/SimulationCommands.h"
#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"
#include "platform/NamedEvent.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::test;
using namespace std::chrono_literals;

namespace {
constexpr std::uint32_t kPc = 0x100000;

void Send(std::uint32_t destination, std::uint32_t type, const std::vector<std::uint8_t>& payload, std::uint32_t source = kPc)
{
    DeviceMessage message(destination, source, type, payload.data(), payload.size());
    EXPECT_TRUE(CommsEndpoint::Route(CommsEndpoint::kLinkId, message));
}

std::vector<std::uint8_t> DeviceId(std::uint8_t last)
{
    return {0x4B, 0x56, 0, 0, 0, 0, 0, last};
}

std::string AnnouncedName(const DeviceMessage& announcement)
{
    const auto* name = reinterpret_cast<const char*>(announcement.Payload().data() + 4);
    return std::string(name, strnlen(name, 22));
}

class CommsLink : public ::testing::Test {
protected:
    void SetUp() override { host.session = &session; }

    std::vector<DeviceMessage> WaitFor(std::uint32_t type, std::size_t count)
    {
        std::vector<DeviceMessage> found;
        PumpUntil(installed.ui, [&] {
            for (auto& message : host.received)
                if (message.Type() == type)
                    found.push_back(message);
            std::erase_if(host.received, [&](const DeviceMessage& m) { return m.Type() == type; });
            return found.size() >= count;
        });
        return found;
    }

    InstalledUi installed;
    TestHost host;
    CommsSession session{host};
};
}  // namespace

TEST_F(CommsLink, SearchSetHandleSetNameAndStop)
{
    // "Comms" from the empty profile is found beside the running program.
    ASSERT_TRUE(session.StartComms());
    EXPECT_EQ(session.CommandLine().Text(), "Comms  38400 2 0x100000");
    EXPECT_EQ(host.Profile().GetString("Communications", "Port1"), "Comms");
    ASSERT_NE(session.Client(), nullptr);
    EXPECT_EQ(session.Client()->Id(), 2);
    EXPECT_EQ(host.started, 1);
    EXPECT_TRUE(session.LogOpen());
    EXPECT_TRUE(std::ifstream(session.LogPath()).good());
    const pid_t child = session.Client()->ProcessId();
    // The link's events carry its own prefix in front of the base names.
    const std::string eventName = session.Client()->EventPrefix() + "m_pKVtoCOMMSDataRead";
    EXPECT_NE(session.Client()->EventPrefix(), "");
    EXPECT_NE(platform::NamedEvent::Open(eventName), nullptr);

    Send(kBroadcastHandle, kMsgSearch, {});
    auto announcements = WaitFor(kMsgAnnouncement, 4);
    ASSERT_EQ(announcements.size(), 4u);
    std::vector<std::string> names;
    for (auto& announcement : announcements) {
        EXPECT_EQ(announcement.Destination(), kPc);
        ASSERT_GE(announcement.Payload().size(), 72u);
        names.push_back(AnnouncedName(announcement));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Foyer DSP", "Lobby Panel", "Stage DSP", "Studio DSP"}));
    auto stage = std::find_if(announcements.begin(), announcements.end(),
                              [](const DeviceMessage& m) { return AnnouncedName(m) == "Stage DSP"; });
    const std::uint8_t* fields = stage->Payload().data();
    EXPECT_EQ(wire::GetBe16(fields), 146);        // software version
    EXPECT_EQ(wire::GetBe16(fields + 2), 4760);   // type code
    EXPECT_TRUE(std::equal(fields + 26, fields + 34, DeviceId(1).begin()));

    // Give the stage DSP handle 1; its acknowledgement comes from its new handle.
    auto setHandle = DeviceId(1);
    setHandle.insert(setHandle.end(), {0, 0, 0, 1});
    Send(kBroadcastHandle, kMsgSetHandle, setHandle);
    auto acks = WaitFor(kMsgHandleAck, 1);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].Source(), 1u);

    // Rename it and search again: the new name is announced.
    auto setName = DeviceId(1);
    setName.resize(8 + 32, 0);
    std::memcpy(setName.data() + 8, "Balcony DSP", 11);
    Send(kBroadcastHandle, kMsgSetName, setName);
    ASSERT_EQ(WaitFor(kMsgHandleAck, 1).size(), 1u);
    Send(kBroadcastHandle, kMsgSearch, {});
    announcements = WaitFor(kMsgAnnouncement, 4);
    EXPECT_TRUE(std::any_of(announcements.begin(), announcements.end(),
                            [](const DeviceMessage& m) { return AnnouncedName(m) == "Balcony DSP"; }));

    session.StopComms();
    EXPECT_FALSE(session.IsOnline());
    EXPECT_EQ(session.Queue(), nullptr);
    EXPECT_EQ(host.stopped, 1);
    EXPECT_EQ(host.viewUpdates, 1);
    EXPECT_TRUE(ProcessGone(child));
    EXPECT_EQ(platform::NamedEvent::Open(eventName), nullptr);
    EXPECT_TRUE(installed.ui.Boxes().empty());
}

TEST_F(CommsLink, DrainStopsAtARefusalOrWhenTheDispatcherStopsTheLink)
{
    host.autoDrain = false;
    ASSERT_TRUE(session.StartComms());
    Send(kBroadcastHandle, kMsgSearch, {});
    ASSERT_TRUE(PumpUntil(installed.ui, [&] { return session.Queue()->Count() == 4; }));
    EXPECT_TRUE(session.MessagesPosted());

    EXPECT_EQ(session.DrainDeviceMessages([](const DeviceMessage&) { return false; }, true), 1);
    EXPECT_FALSE(session.MessagesPosted());
    EXPECT_EQ(session.Queue()->Count(), 3u);
    // A dispatcher that stops the link (as a stop-link message does) ends the drain at once.
    EXPECT_EQ(session.DrainDeviceMessages(
                  [&](const DeviceMessage&) {
                      session.StopComms();
                      return true;
                  },
                  false),
              1);
    EXPECT_FALSE(session.IsOnline());
}

TEST_F(CommsLink, RestartRenumbersEndpointsAndOfflineRoutesGoNowhere)
{
    // Offline, a route finds no endpoint: nothing happens, and the sender hears it.
    const DeviceMessage search(kBroadcastHandle, kPc, kMsgSearch, nullptr, 0);
    EXPECT_FALSE(CommsEndpoint::Route(CommsEndpoint::kLinkId, search));
    EXPECT_FALSE(session.IsOnline());

    host.Profile().WriteString("Communications", "Port1", KORVALIN_COMMS_PATH);
    ASSERT_TRUE(session.StartComms());
    const pid_t first = session.Client()->ProcessId();
    ASSERT_TRUE(session.StartComms());  // stops the running link first
    EXPECT_TRUE(ProcessGone(first));
    EXPECT_EQ(session.Client()->Id(), 2);
    EXPECT_EQ(host.started, 2);
    EXPECT_EQ(host.stopped, 1);
    EXPECT_NE(session.Client()->ProcessId(), first);

    // A killed comms ends the link with the error report; the designer works on offline.
    const pid_t second = session.Client()->ProcessId();
    ::kill(second, SIGKILL);
    ASSERT_TRUE(PumpUntil(installed.ui, [&] { return !session.IsOnline(); }));
    ASSERT_EQ(installed.ui.Boxes().size(), 1u);
    EXPECT_EQ(installed.ui.Boxes()[0].text, "The link to the devices was lost. The designer is now offline.");
    EXPECT_TRUE(ProcessGone(second));
}

// A lost link is dead at once: with waits far longer than any machine is slow, a write to it
// fails without waiting for the process to read, and its teardown makes no pauses for a
// process that is gone; the user is told once.
TEST_F(CommsLink, ALostLinkRefusesWritesAtOnceAndGoesWithoutWaiting)
{
    constexpr std::chrono::milliseconds kLong = 20s;
    struct RetirePause {
        ~RetirePause() { CommsEndpoint::SetRetirePause(before); }
        std::chrono::milliseconds before = CommsEndpoint::SetRetirePause(20s);
    } longPauses;
    LinkOptions options;
    options.frameWait = kLong;
    options.exitGrace = kLong;
    CommsSession slow{host, options};
    host.session = &slow;
    ASSERT_TRUE(slow.StartComms());

    const auto killed = std::chrono::steady_clock::now();
    ::kill(slow.Client()->ProcessId(), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return slow.Client()->Lost(); }));
    const DeviceMessage search(kBroadcastHandle, kPc, kMsgSearch, nullptr, 0);
    EXPECT_FALSE(CommsEndpoint::Route(CommsEndpoint::kLinkId, search));
    ASSERT_TRUE(PumpUntil(installed.ui, [&] { return !slow.IsOnline(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, kLong / 2) << "a write or the teardown waited";
    ASSERT_EQ(installed.ui.Boxes().size(), 1u);
    EXPECT_EQ(installed.ui.Boxes()[0].text, "The link to the devices was lost. The designer is now offline.");
    EXPECT_EQ(host.stopped, 1);
}

TEST_F(CommsLink, StopTakesTheLinkDownAndStartNeedsADesign)
{
    host.pcHandle.reset();
    EXPECT_FALSE(session.StartComms());
    EXPECT_FALSE(session.IsOnline());

    EXPECT_TRUE(session.StartCommandState().enabled);
    EXPECT_FALSE(session.StopCommandState().enabled);
    EXPECT_TRUE(session.StopCommandState().checked);
    EXPECT_TRUE(session.IndicatorShown(kIndicatorOffline));
    host.pcHandle = kPc;
    ASSERT_TRUE(session.StartComms());
    EXPECT_FALSE(session.StartCommandState().enabled);
    EXPECT_TRUE(session.StartCommandState().checked);
    EXPECT_TRUE(session.StopCommandState().enabled);
    EXPECT_TRUE(session.IndicatorShown(kIndicatorOnline));
    EXPECT_FALSE(session.IndicatorShown(kIndicatorOffline));
    session.StopComms();
    EXPECT_FALSE(session.IsOnline());
    EXPECT_TRUE(session.IndicatorShown(kIndicatorOffline));
}

TEST_F(CommsLink, AFrameTooLongForTheDesignerIsNotSentAndTheLinkStaysUp)
{
    // An echo of a long value would be a frame longer than the designer takes, which it treats
    // as a broken link: the process must not send it.
    ScratchFolder folder;
    const std::string network = folder.Path() + "/network.txt";
    std::ofstream(network) << "[device]\ntype = 4780\nname = Echo\nid = 4B56000000000009\nversion = 104\necho = 1\n";
    ::setenv("KORVALIN_COMMS_NETWORK", network.c_str(), 1);
    const bool started = session.StartComms();
    ::unsetenv("KORVALIN_COMMS_NETWORK");
    ASSERT_TRUE(started);

    auto setHandle = DeviceId(9);
    setHandle.insert(setHandle.end(), {0, 0, 0, 1});
    Send(kBroadcastHandle, kMsgSetHandle, setHandle);
    ASSERT_EQ(WaitFor(kMsgHandleAck, 1).size(), 1u);

    Send(1, 0x01000010, std::vector<std::uint8_t>(240, 0x55));
    Send(1, 0x01000011, {1, 2});
    auto reports = WaitFor(kMsgValueReport, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(wire::GetBe32(reports[0].Payload().data() + 4), 0x01000011u);
    installed.ui.RunPosted();
    EXPECT_TRUE(session.IsOnline());
    EXPECT_TRUE(installed.ui.Boxes().empty());
    session.StopComms();
}

TEST_F(CommsLink, GatheredWritesReachEveryDeviceInOrderAndADeviceLeavingAmongThemIsHeard)
{
    // Three devices that answer every value set with a report of it.
    ScratchFolder folder;
    const std::string network = folder.Path() + "/network.txt";
    {
        std::ofstream out(network);
        for (int d = 1; d <= 3; ++d)
            out << "[device]\ntype = 4780\nname = Echo " << d << "\nid = 4B5600000000000" << d << "\necho = 1\n";
    }
    ::setenv("KORVALIN_COMMS_NETWORK", network.c_str(), 1);
    const bool started = session.StartComms();
    ::unsetenv("KORVALIN_COMMS_NETWORK");
    ASSERT_TRUE(started);
    // Handles a device range apart: device d answers at d << 24.
    for (std::uint8_t d = 1; d <= 3; ++d) {
        auto setHandle = DeviceId(d);
        setHandle.insert(setHandle.end(), {d, 0, 0, 0});
        Send(kBroadcastHandle, kMsgSetHandle, setHandle);
    }
    ASSERT_EQ(WaitFor(kMsgHandleAck, 3).size(), 3u);

    // Each device's run of sets is more than one write holds; every set arrives, in order,
    // whether the messages are gathered one by one or handed to the link as one run, also when
    // comms stops meanwhile for longer than the link waits for a write to be read (a busy
    // machine): the link says what it did not take, and the sender offers it again.
    constexpr std::uint32_t kSets = 200;
    auto sets = [](std::uint32_t device, std::uint32_t i) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(device), static_cast<std::uint8_t>(i)};
    };
    auto offer = [](const std::function<bool()>& route) { EXPECT_TRUE(WaitUntil(route)) << "never taken"; };
    const std::pair<const char*, std::function<void(std::uint32_t)>> ways[] = {
        {"gathered",
         [&](std::uint32_t d) {
             GatheredLinkWrites together;
             for (std::uint32_t i = 0; i < kSets; ++i) {
                 const std::vector<std::uint8_t> payload = sets(d, i);
                 const DeviceMessage message(d << 24, kPc, 0x01000000 + i, payload.data(), payload.size());
                 offer([&] { return CommsEndpoint::Route(CommsEndpoint::kLinkId, message); });
             }
             offer([&] { return together.Write(); });
         }},
        {"run",
         [&](std::uint32_t d) {
             DeviceMessageRun run;
             for (std::uint32_t i = 0; i < kSets; ++i)
                 run.Append(d << 24, kPc, 0x01000000 + i, sets(d, i));
             std::size_t at = 0;
             offer([&] { return CommsEndpoint::RouteRun(CommsEndpoint::kLinkId, run, at); });
         }},
    };
    const pid_t comms = session.Client()->ProcessId();
    std::vector<DeviceMessage> reports;
    for (const auto pause : {0ms, 1300ms, 2500ms})
        for (const auto& [way, send] : ways) {
            const std::string what = std::string(way) + ", comms stopped " + std::to_string(pause.count()) + " ms";
            std::thread freeze;
            if (pause > 0ms) {
                ASSERT_EQ(::kill(comms, SIGSTOP), 0);
                freeze = std::thread([comms, pause] {
                    std::this_thread::sleep_for(pause);
                    ::kill(comms, SIGCONT);
                });
            }
            for (std::uint32_t d = 1; d <= 3; ++d)
                send(d);
            if (freeze.joinable())
                freeze.join();
            reports = WaitFor(kMsgValueReport, 3 * kSets);
            ASSERT_EQ(reports.size(), 3 * kSets) << what;
            std::map<std::uint32_t, std::uint32_t> next;
            for (const DeviceMessage& report : reports) {
                const std::uint32_t d = report.Source() >> 24;
                const std::uint8_t* payload = report.Payload().data();
                ASSERT_EQ(report.Payload().size(), 10u) << what;
                const std::uint32_t i = next[d]++;
                EXPECT_EQ(wire::GetBe32(payload + 4), 0x01000000 + i) << what << ", device " << d;
                EXPECT_EQ(std::vector<std::uint8_t>(payload + 8, payload + 10), sets(d, i)) << what << ", device " << d;
            }
            EXPECT_EQ(next, (std::map<std::uint32_t, std::uint32_t>{{1, kSets}, {2, kSets}, {3, kSets}})) << what;
        }

    // A device that leaves the network in the middle of a gathered run: the designer hears it
    // has gone, it takes nothing after, and the device after it still takes its value.
    {
        const GatheredLinkWrites together;
        Send(2u << 24, 0x02000001, {0, 1});
        const auto leave = comms::MakeSimulationCommand(comms::kSimLeave, {0x4B, 0x56, 0, 0, 0, 0, 0, 2});
        EXPECT_TRUE(CommsEndpoint::Route(CommsEndpoint::kLinkId, CommsMessage(leave.data(), leave.size())));
        Send(2u << 24, 0x02000002, {0, 2});
        Send(3u << 24, 0x02000003, {0, 3});
    }
    auto gone = WaitFor(kMsgNotResponding, 1);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].Source(), 2u << 24);
    reports = WaitFor(kMsgValueReport, 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(wire::GetBe32(reports[0].Payload().data() + 4), 0x02000001u);
    EXPECT_EQ(wire::GetBe32(reports[1].Payload().data() + 4), 0x02000003u);
    // The link is whole: the device that stayed still answers a write of its own.
    Send(3u << 24, 0x02000004, {0, 4});
    reports = WaitFor(kMsgValueReport, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Source(), 3u << 24);
    session.StopComms();
}
