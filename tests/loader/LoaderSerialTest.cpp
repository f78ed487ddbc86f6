// Guards the loader's message layer: the queue's bound and order, message wire forms long
// enough for a record packet, ID replies that stop short, the handle formula, the port setting,
// and the hub's relays when nobody takes what arrives; then the connection against comms on an
// empty network and with a program that cannot start.
#include "loader/LoaderSession.h"
#include "loader/serial/LoaderEndpoints.h"
#include "loader/serial/endians.h"
#include "online/LinkFrame.h"
#include "platform/WireBytes.h"
#include "tests/loader/LoaderRoadSupport.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using testing::RoadFixture;

std::unique_ptr<loader::DeviceMessage> Numbered(std::uint32_t n)
{
    return std::make_unique<loader::DeviceMessage>(0, n, 256, nullptr, 0);
}

TEST(LoaderSerial, QueueKeepsTheFirstThousandInOrderAtBothEnds)
{
    loader::DeviceMessageQueue queue;
    for (std::uint32_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(queue.AddTail(Numbered(i)));
    EXPECT_FALSE(queue.AddTail(Numbered(1000)));
    EXPECT_FALSE(queue.AddHead(Numbered(1001)));
    EXPECT_EQ(queue.Count(), 1000u);
    EXPECT_EQ(queue.TakeHead()->Source(), 0u);
    EXPECT_EQ(queue.TakeTail()->Source(), 999u);
    ASSERT_TRUE(queue.AddHead(Numbered(7)));
    EXPECT_EQ(queue.TakeHead()->Source(), 7u);
    queue.RemoveAll();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.TakeHead(), nullptr);
}

TEST(LoaderSerial, ReceivedValuesKeepTheNewestThousandInOrder)
{
    cDataList values;
    auto value = [](std::uint32_t handle) {
        auto v = std::make_unique<cData>();
        const std::uint8_t byte = 1;
        v->Set(&byte, 1, handle, 0);
        return v;
    };
    for (std::uint32_t i = 0; i < cDataList::kMaxWaiting + 5; ++i)
        values.AddTail(value(i));
    EXPECT_EQ(values.GetCount(), cDataList::kMaxWaiting);
    EXPECT_EQ(values.GetAt(0)->handle, 5u);
    EXPECT_EQ(values.GetAt(cDataList::kMaxWaiting - 1)->handle, cDataList::kMaxWaiting + 4);
    // Taking the last value and the first keeps both ends right for the next append.
    values.Remove(values.GetAt(cDataList::kMaxWaiting - 1));
    values.Remove(values.GetAt(0));
    values.AddTail(value(77));
    EXPECT_EQ(values.GetCount(), cDataList::kMaxWaiting - 1);
    EXPECT_EQ(values.GetAt(0)->handle, 6u);
    EXPECT_EQ(values.GetAt(cDataList::kMaxWaiting - 2)->handle, 77u);
    values.RemoveAll();
    values.AddTail(value(9));
    EXPECT_EQ(values.GetCount(), 1u);
    EXPECT_EQ(values.GetAt(0)->handle, 9u);
}

TEST(LoaderSerial, EndpointQueuesEveryReportAsItCameAndDropsShortFrames)
{
    int told = 0;
    loader::DeviceMessageEndpoint endpoint([&] { ++told; });
    auto frame = [](std::vector<std::uint8_t> message) {
        std::vector<std::uint8_t> body(8, 0);
        body.insert(body.end(), message.begin(), message.end());
        return loader::CommsMessage(body.data(), body.size());
    };
    std::vector<std::uint8_t> report = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x11, 0x11, 0, 0, 0, 0x41, 0, 0, 0, 7, 0, 3};
    endpoint.Deliver(frame(report));
    report.back() = 4;
    endpoint.Deliver(frame(report));
    endpoint.Deliver(frame({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x11}));  // 11 bytes: no message
    EXPECT_EQ(told, 2);
    ASSERT_EQ(endpoint.Queue().Count(), 2u);
    EXPECT_EQ(endpoint.Queue().TakeHead()->Payload().back(), 3);
    EXPECT_EQ(endpoint.Queue().TakeHead()->Payload().back(), 4);
}

TEST(LoaderSerial, MessagesCarryARecordPacketWhole)
{
    std::vector<std::uint8_t> payload(4 + 261, 0xAB);
    loader::DeviceMessage message(0x00100001, 0, 12, payload.data(), payload.size());
    auto bytes = message.Bytes();
    ASSERT_EQ(bytes.size(), 12 + payload.size());
    EXPECT_EQ(wire::GetBe32(bytes.data()), 0x00100001u);
    EXPECT_EQ(wire::GetBe32(bytes.data() + 8), 12u);
    EXPECT_EQ(message.Reserved(), 0u);
    EXPECT_GT(EncodeFrame(0, kFrameDeviceMessage, bytes).size, 0u) << "the link must carry it";

    loader::DeviceMessage parsed;
    EXPECT_FALSE(parsed.Parse(bytes.data(), 11));
    ASSERT_TRUE(parsed.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(parsed.Payload().size(), payload.size());

    endians32 word(0x12345678);
    EXPECT_EQ(word.Bytes()[0], 0x12);
    EXPECT_EQ(word.Get(), 0x12345678u);
    endians16 half;
    half.SetBytes(word.Bytes());
    EXPECT_EQ(half.Get(), 0x1234);
}

TEST(LoaderSerial, IdRepliesHandlesAndPorts)
{
    std::vector<std::uint8_t> reply(46, 0);
    wire::PutBe16(reply.data(), 123);
    wire::PutBe16(reply.data() + 2, 4760);
    std::fill(reply.begin() + 4, reply.begin() + 26, 'N');  // a name filling its field, no NUL
    wire::PutBe16(reply.data() + 42, 5);
    auto record = BoxRecord::FromIdReply(reply);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name(), std::string(22, 'N'));
    EXPECT_EQ(record->version, 123);
    EXPECT_EQ(record->jumpers, 5);
    reply.resize(45);
    EXPECT_FALSE(BoxRecord::FromIdReply(reply));

    EXPECT_EQ(cSerial::HandleOf(1), 0x00000001u);
    EXPECT_EQ(cSerial::HandleOf(2), 0x00100001u);
    EXPECT_EQ(cSerial::HandleOf(15), 0xFFFFFFFFu);
    EXPECT_EQ(cSerial::HandleOf(31), 0xFFFFFFFFu);

    const std::pair<const char*, int> ports[] = {{"Com 1", 0}, {"Com 4", 3}, {"Com 3", 2}, {"", 0}, {"Com", 0}, {"Com 9", 0}};
    for (const auto& [text, index] : ports)
        EXPECT_EQ(LoaderHub::PortIndexFromText(text), index) << text;
}

TEST(LoaderSerial, HubDropsWhatNobodyTakes)
{
    platform::Profile settings("/nonexistent/Loader.ini");
    LoaderHub hub(settings, nullptr);
    auto value = std::make_unique<cData>();
    const std::uint8_t byte = 1;
    value->Set(&byte, 1, 256, 256);
    hub.OnValue(std::move(value));  // no test run: deleted
    EXPECT_TRUE(hub.Values().IsEmpty());
    hub.OnRawReply({1, 2, 3});  // no loader dialog: freed
    EXPECT_EQ(hub.FoundDevices(), nullptr);
    EXPECT_EQ(hub.SendToDevice(1, 12, &byte, 1), 0);
    EXPECT_EQ(hub.RequestIds(), nullptr);
}

TEST(LoaderSerial, HubOffersARefusedReplyAgainInItsOrder)
{
    // A loader dialog with room for a number of replies, as the session's is during a transfer.
    struct Dialog : ProgramLoaderWindow {
        std::size_t room = 8;
        std::vector<std::uint8_t> taken;  // the first byte of each reply taken
        bool StoreReply(std::vector<std::uint8_t> reply) override
        {
            if (taken.size() >= room)
                return false;
            taken.push_back(reply.front());
            return true;
        }
    } dialog;
    platform::Profile settings("/nonexistent/Loader.ini");
    LoaderHub hub(settings, nullptr);
    hub.SetLoaderWindow(&dialog);
    for (std::uint8_t i = 0; i < 12; ++i)
        hub.OnRawReply({i});
    EXPECT_EQ(dialog.taken.size(), 8u);
    EXPECT_EQ(hub.HeldReplies(), 4u) << "refused replies wait; none is dropped";

    dialog.room = 10;  // the dialog took two: the oldest waiting come first
    hub.OfferHeldReplies();
    hub.OnRawReply({12});  // a new one waits behind those still waiting
    EXPECT_EQ(hub.HeldReplies(), 3u);
    dialog.room = 100;
    hub.OfferHeldReplies();
    EXPECT_EQ(dialog.taken, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    dialog.room = 0;
    hub.OnRawReply({13});
    hub.SetLoaderWindow(nullptr);  // the dialog closed: what it never took goes
    EXPECT_EQ(hub.HeldReplies(), 0u);
}

TEST(LoaderSerial, EmptyNetworkEndsTheIdRequestOnItsLastTickWithoutAMessage)
{
    RoadFixture road("# no devices\n");
    cSerial* serial = road.hub.OpenConnection();
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(road.hub.OpenConnection(), nullptr) << "one connection at a time";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(road.hub.RequestIds(), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3100));
    EXPECT_TRUE(serial->FoundDevices().empty());
    EXPECT_TRUE(road.installed.ui.Boxes().empty());
    EXPECT_EQ(road.installed.ui.WaitCursorDepth(), 0);
}

TEST(LoaderSerial, ErrorReportOfTheProcessIsShownWhileConnected)
{
    RoadFixture road("[device]\ntype = 1234\nname = Odd\nid = 4B56000000000001\n");
    road.hub.serialWaits.readyWait = std::chrono::milliseconds(0);
    cSerial* serial = road.hub.OpenConnection();
    ASSERT_NE(serial, nullptr);
    EXPECT_TRUE(serial->PumpUntil(cSerial::Clock::now() + std::chrono::seconds(10),
                                  [&] { return !road.installed.ui.Boxes().empty(); }));
    ASSERT_EQ(road.installed.ui.Boxes().size(), 1u);
    EXPECT_EQ(road.installed.ui.Boxes()[0].text, "Could not start comms.");
}

TEST(LoaderSerial, AWaitEndsAtOnceWhenTheCommsProcessDies)
{
    testing::InstalledPumpingUi installed;
    ::setenv("KORVALIN_TEST_CHILD_MODE", "crash", 1);  // dies at the first frame it reads
    platform::Profile settings("/nonexistent/Loader.ini");
    LoaderHub hub(settings, nullptr, KORVALIN_MISBEHAVING_COMMS_PATH);
    cSerial* serial = hub.OpenConnection();
    ::unsetenv("KORVALIN_TEST_CHILD_MODE");
    ASSERT_NE(serial, nullptr);
    ASSERT_TRUE(serial->HasLink());
    const std::uint8_t byte = 0;
    EXPECT_EQ(serial->SendToDevice(1, cSerial::kTypeLoaderFrame, &byte, 1), 1);
    // A reply that cannot come is not waited for: far sooner than the deadline, the wait fails.
    const auto start = cSerial::Clock::now();
    EXPECT_FALSE(serial->PumpUntil(start + std::chrono::minutes(5), [] { return false; }));
    EXPECT_LT(cSerial::Clock::now() - start, std::chrono::minutes(1));
    EXPECT_TRUE(serial->LinkLost());
    hub.EndConnection();
}

TEST(LoaderSerial, ProgramThatCannotStartIsReported)
{
    testing::InstalledPumpingUi installed;
    platform::Profile settings("/nonexistent/Loader.ini");
    LoaderHub hub(settings, nullptr, "/nonexistent/comms");
    ASSERT_NE(hub.OpenConnection(), nullptr);
    ASSERT_EQ(installed.ui.Boxes().size(), 1u);
    EXPECT_EQ(installed.ui.Boxes()[0].text, "Could not start comms.");
    hub.EndConnection();
}

}  // namespace
}  // namespace korvalin

namespace korvalin {
namespace {

TEST(LoaderSessionOffline, ProgressEstimatesTheTimeLeftAndRepliesAreFramed)
{
    testing::InstalledPumpingUi installed;
    platform::Profile settings("/nonexistent/Loader.ini");
    LoaderHub hub(settings, nullptr);
    LoaderSession session(hub, settings);
    auto now = std::chrono::steady_clock::time_point{};
    session.clock = [&] { return now; };
    session.Progress(0);  // the first report only starts the clock
    EXPECT_EQ(session.TimeLeftText(), "0:00");
    now += std::chrono::milliseconds(5900);
    session.Progress(10);
    EXPECT_EQ(session.TimeLeftText(), "0:53");
    EXPECT_EQ(session.PercentText(), "10");
    now += std::chrono::milliseconds(100000);
    session.Progress(10);  // unchanged percent: nothing changes
    EXPECT_EQ(session.TimeLeftText(), "0:53");

    const struct {
        std::vector<std::uint8_t> bytes;
        std::size_t length;
    } frames[] = {
        {{0xF0, 0x19, 0x00, 0xF7}, 4},
        {{0xF7, 0x19, 0x00, 0xF7}, 4},           // a 0xF7 in the first byte is no end
        {{0xF0, 0x06, 0x41, 0xF7, 1, 0xF7}, 6},  // nor one inside the frame
        {{0xF0, 0x06, 0x41}, 3},                 // no end at all: every byte
    };
    for (const auto& f : frames)
        EXPECT_EQ(LoaderSession::FrameLength(f.bytes.data(), f.bytes.size()), f.length);

    // Outside a transfer nobody waits for a reply: it is taken and freed.
    EXPECT_TRUE(session.StoreReply({4, 0, 0, 0, 0xF0, 0x19, 0, 0xF7}));
    std::uint8_t buffer[50];
    EXPECT_EQ(session.Receive(buffer, sizeof buffer), 0u);
}

}  // namespace
}  // namespace korvalin
