// Guards the incoming queue: value reports for one value merge into the first one queued,
// nothing else merges, the queue stops at 1000, and its consumer is called only when it turns
// from empty to non-empty.
#include "online/DeviceMessageEndpoint.h"
#include "online/DeviceMessageTypes.h"
#include "online/LinkFrame.h"
#include "platform/WireBytes.h"

#include <gtest/gtest.h>
#include <vector>

using namespace korvalin;

namespace {
std::vector<std::uint8_t> Report(std::uint32_t handle, std::uint32_t key, std::uint16_t value)
{
    std::vector<std::uint8_t> payload(10);
    wire::PutBe32(payload.data(), handle);
    wire::PutBe32(payload.data() + 4, key);
    wire::PutBe16(payload.data() + 8, value);
    return payload;
}

// A frame body as the reader hands it to endpoint 0: the two words, then the wire form.
CommsMessage Frame(std::uint32_t type, const std::vector<std::uint8_t>& payload)
{
    DeviceMessage message(0x100000, 1, type, payload.data(), payload.size());
    auto wireForm = message.Bytes();
    std::vector<std::uint8_t> body(kFrameWordsBytes, 0);
    body.insert(body.end(), wireForm.begin(), wireForm.end());
    return CommsMessage(body.data(), body.size());
}

std::uint16_t ValueOf(const DeviceMessage& report)
{
    return wire::GetBe16(report.Payload().data() + 8);
}

class QueueTest : public ::testing::Test {
protected:
    int posts = 0;
    DeviceMessageEndpoint endpoint{[this] { ++posts; }};
    DeviceMessageQueue& queue = endpoint.Queue();
};
}  // namespace

TEST_F(QueueTest, ReportsForOneValueMergeAtTheFirstPlace)
{
    endpoint.Deliver(Frame(kMsgValueReport, Report(7, 0x01000010, 1)));
    endpoint.Deliver(Frame(kMsgHandleAck, {}));
    endpoint.Deliver(Frame(kMsgValueReport, Report(7, 0x01000010, 2)));  // merges
    endpoint.Deliver(Frame(kMsgValueReport, Report(7, 0x01000011, 3)));  // other key: stays
    EXPECT_EQ(posts, 1);
    ASSERT_EQ(queue.Count(), 3u);
    auto first = queue.Pop();
    EXPECT_EQ(first->Type(), kMsgValueReport);
    EXPECT_EQ(ValueOf(*first), 2);
    EXPECT_EQ(queue.Pop()->Type(), kMsgHandleAck);
    EXPECT_EQ(ValueOf(*queue.Pop()), 3);

    // Empty again: the next message calls the consumer once more.
    endpoint.Deliver(Frame(kMsgHandleAck, {}));
    EXPECT_EQ(posts, 2);
}

TEST_F(QueueTest, ReportBehindAnotherMessageIsAppendedWithoutPost)
{
    endpoint.Deliver(Frame(kMsgHandleAck, {}));
    endpoint.Deliver(Frame(kMsgValueReport, Report(7, 1, 1)));
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_EQ(posts, 1);
}

TEST_F(QueueTest, ShortReportsNeverMerge)
{
    const std::vector<std::uint8_t> shortReport = {0, 0, 0, 7};
    endpoint.Deliver(Frame(kMsgValueReport, shortReport));
    endpoint.Deliver(Frame(kMsgValueReport, shortReport));
    endpoint.Deliver(Frame(kMsgValueReport, Report(7, 1, 1)));
    EXPECT_EQ(queue.Count(), 3u);
}

TEST_F(QueueTest, FullQueueDropsNewMessagesButStillMerges)
{
    endpoint.Deliver(Frame(kMsgValueReport, Report(9, 9, 1)));
    for (int i = 1; i < 1000; ++i)
        endpoint.Deliver(Frame(kMsgHandleAck, {}));
    ASSERT_EQ(queue.Count(), 1000u);
    endpoint.Deliver(Frame(kMsgNotResponding, {}));  // the 1001st is lost
    endpoint.Deliver(Frame(kMsgValueReport, Report(9, 9, 5)));
    EXPECT_EQ(queue.Count(), 1000u);
    EXPECT_EQ(ValueOf(*queue.Pop()), 5);
    int notResponding = 0;
    while (auto message = queue.Pop())
        notResponding += message->Type() == kMsgNotResponding;
    EXPECT_EQ(notResponding, 0);
}

TEST_F(QueueTest, FramesTooShortForADeviceMessageAreDropped)
{
    std::vector<std::uint8_t> body(kFrameWordsBytes + 11, 0);
    endpoint.Deliver(CommsMessage(body.data(), body.size()));
    endpoint.Deliver(CommsMessage(body.data(), 4));
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(posts, 0);
}
