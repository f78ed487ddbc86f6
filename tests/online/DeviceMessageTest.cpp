// Guards the byte form of link messages: big-endian header words, the 256-byte payload limit
// of constructors and parsing, the raw message's 256-byte limit, and a run of messages built
// straight as the frames the messages make one by one.
#include "online/DeviceMessage.h"
#include "online/DeviceMessageRun.h"
#include "online/DeviceMessageTypes.h"
#include "online/LinkFrame.h"

#include <gtest/gtest.h>
#include <vector>
#include <set>

using namespace korvalin;

TEST(DeviceMessage, WireFormIsBigEndianHeaderThenPayload)
{
    const std::uint8_t payload[] = {0xFA, 0x00};
    DeviceMessage message(0x00100005, 0x00100000, 0x01000010, payload, sizeof payload);
    auto bytes = message.Bytes();
    // Destination, source and type take four bytes each, high byte first, so the payload starts at
    // offset 12 and its two bytes make 14 in total.
    const std::vector<std::uint8_t> expected = {0x00, 0x10, 0x00, 0x05, 0x00, 0x10, 0x00, 0x00,
                                                0x01, 0x00, 0x00, 0x10, 0xFA, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(message.Kind(), 1);

    DeviceMessage back;
    ASSERT_TRUE(back.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(back.Destination(), 0x00100005u);
    EXPECT_EQ(back.Source(), 0x00100000u);
    EXPECT_EQ(back.Type(), 0x01000010u);
    EXPECT_EQ(back.Payload().size(), 2u);
}

TEST(DeviceMessage, ParseLimits)
{
    struct Case {
        std::size_t count;
        bool parses;
        std::size_t payload;
    };
    // The header needs 12 bytes, so 11 fail and 12 give an empty payload. 267 is 12 + 255, the
    // longest payload kept. At 268 the payload would be 256 bytes: parsing still succeeds and the
    // header is read, but the payload is left empty, not cut to 255.
    const Case cases[] = {{11, false, 0}, {12, true, 0}, {267, true, 255}, {268, true, 0}, {600, true, 0}};
    std::vector<std::uint8_t> input(600, 0x5A);
    for (const auto& c : cases) {
        DeviceMessage message;
        EXPECT_EQ(message.Parse(input.data(), c.count), c.parses) << c.count;
        EXPECT_EQ(message.Payload().size(), c.payload) << c.count;
        if (c.parses) {
            EXPECT_EQ(message.Type(), 0x5A5A5A5Au);
        }
    }
}

TEST(DeviceMessage, PayloadOf256OrMoreIsRefused)
{
    // One byte over the limit refuses the payload as a whole: the constructor leaves it empty,
    // while SetPayload keeps the one already there.
    std::vector<std::uint8_t> big(256, 1);
    DeviceMessage tooBig(1, 2, 3, big.data(), big.size());
    EXPECT_TRUE(tooBig.Payload().empty());

    DeviceMessage full(1, 2, 3, big.data(), 255);
    EXPECT_EQ(full.Bytes().size(), 267u);
    full.SetPayload(big.data(), 256);  // unchanged
    EXPECT_EQ(full.Payload().size(), 255u);
    // The largest device message makes the largest frame to the process: L = 275.
    EncodedFrame frame = EncodeFrame(0, kFrameDeviceMessage, full.Bytes());
    // 277 is 2 length bytes, 8 bytes for the two words and the 267-byte wire form. L leaves out
    // its own two bytes, hence 275, stored low byte first as 0x13 0x01.
    EXPECT_EQ(frame.size, 277u);
    EXPECT_EQ(frame.bytes[0] | (frame.bytes[1] << 8), 275);

    // A raw message may hold exactly 256 bytes, unlike a device message's payload. Kind tells the
    // two apart: 0 here, 1 for a device message.
    std::vector<std::uint8_t> raw(257, 0);
    EXPECT_TRUE(CommsMessage(raw.data(), 257).Bytes().empty());
    EXPECT_EQ(CommsMessage(raw.data(), 256).Bytes().size(), 256u);
    EXPECT_EQ(CommsMessage(raw.data(), 4).Kind(), 0);
}

TEST(DeviceMessage, StopMessageFrameBytes)
{
    const std::uint8_t zero[4] = {};
    EncodedFrame frame = EncodeFrame(0, kFrameRawMessage, CommsMessage(zero, 4).Bytes());
    // The length 0x0C is 12: 8 for the two words and 4 for the zeros. The words are endpoint 0 and
    // frame type 1, low byte first, in contrast to the big-endian header inside a device message.
    const std::vector<std::uint8_t> expected = {0x0C, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(frame.bytes.begin(), frame.bytes.begin() + frame.size), expected);
}

TEST(DeviceMessageRun, HoldsTheFramesTheMessagesMakeOneByOneInOrder)
{
    const std::uint8_t word[] = {0xFA, 0x00};
    const std::uint8_t dword[] = {1, 2, 3, 4};
    const std::vector<std::uint8_t> longest(255, 0x11);
    // Payloads of 2, 4, 0 and 255 bytes cover the empty and the longest case. With 22 bytes in
    // front of the payload the frames take 24, 26, 22 and 277 bytes, 349 in the run.
    const std::vector<DeviceMessage> messages = {
        DeviceMessage(0x00100005, 0x00100000, 0x01000010, word, sizeof word),
        DeviceMessage(0x00100006, 0x00100000, 0x02000011, dword, sizeof dword),
        DeviceMessage(0x00100007, 0x00100000, 0x00000040, nullptr, 0),
        DeviceMessage(0x00100008, 0x00100000, 0x00000041, longest.data(), longest.size()),
    };
    DeviceMessageRun run;
    std::vector<std::uint8_t> oneByOne;
    for (const DeviceMessage& message : messages) {
        ASSERT_TRUE(run.Append(message.Destination(), message.Source(), message.Type(), message.Payload()));
        EncodedFrame frame = EncodeFrame(0, kFrameDeviceMessage, message.Bytes());
        oneByOne.insert(oneByOne.end(), frame.bytes.begin(), frame.bytes.begin() + static_cast<long>(frame.size));
    }
    // A payload longer than a device message holds is refused and leaves the run as it was.
    std::vector<std::uint8_t> tooLong(256, 0x22);
    EXPECT_FALSE(run.Append(1, 2, 3, tooLong));
    // Checked after the refusal, so that a partly written frame would show in the count or the
    // bytes.
    EXPECT_EQ(run.Count(), messages.size());
    EXPECT_EQ(std::vector<std::uint8_t>(run.Frames().begin(), run.Frames().end()), oneByOne);

    std::vector<DeviceMessage> back;
    run.ForEachMessage([&](const DeviceMessage& message) { back.push_back(message); });
    ASSERT_EQ(back.size(), messages.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        const auto bytes = back[i].Bytes();
        const auto expected = messages[i].Bytes();
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                  std::vector<std::uint8_t>(expected.begin(), expected.end()))
            << i;
    }
}

TEST(DeviceMessageTypes, WhichIncomingMessagesAreForTheDesigner)
{
    constexpr std::uint32_t pc = 0x100000;
    struct Case {
        std::uint32_t destination;
        std::uint32_t type;
        bool accepted;
    };
    // An announcement counts on the PC's own handle but not on broadcast, while a value report is
    // taken from broadcast too. The stop address lets the stop message through but no value
    // report.
    const Case cases[] = {
        {pc, kMsgAnnouncement, true},        {kBroadcastHandle, kMsgAnnouncement, false},
        {kBroadcastHandle, kMsgValueReport, true}, {0x200000, kMsgValueReport, false},
        {kStopAddress, kMsgStopLink, true},  {kStopAddress, kMsgValueReport, false},
    };
    for (const auto& c : cases) {
        DeviceMessage message(c.destination, 5, c.type, nullptr, 0);
        EXPECT_EQ(IsForDesigner(message, pc), c.accepted) << c.destination << " " << c.type;
    }
    EXPECT_TRUE(IsValueKeyType(0x01000870));
    EXPECT_TRUE(IsValueKeyType(0x80010010));
    EXPECT_FALSE(IsValueKeyType(kMsgStopLink));
    EXPECT_FALSE(DeviceMessageTypeTable().empty());
}

TEST(DeviceMessageTypes, TheTableHoldsEveryRowAndTheRoutingRulesHoldForEachIncomingType)
{
    using D = MessageDirection;
    // The direction is part of the key because a number can have a row each way: 0, 1 and 5 are in
    // both lists. The comparison below fails on a missing row and on an extra one, so a change to
    // the table needs the same change here.
    std::set<std::pair<std::uint32_t, D>> expected;
    for (std::uint32_t t : {0, 1, 5, 6, 7, 8, 11, 13, 17, 22, 23, 31, 32, 34, 38, 39, 40, 41, 43, 46, 48, 52, 53, 64,
                            65, 100})
        expected.insert({t, D::Out});
    std::vector<std::uint32_t> incoming = {0, 1, 2, 5, 8, 9, 10, 11, 12, 51, 256};
    for (std::uint32_t t = 34; t <= 48; ++t)
        incoming.push_back(t);
    for (std::uint32_t t : incoming)
        expected.insert({t, D::In});
    std::set<std::pair<std::uint32_t, D>> table;
    for (const DeviceMessageTypeInfo& row : DeviceMessageTypeTable()) {
        // The set would swallow a repeated pair and still compare equal, so the insert itself is
        // checked.
        EXPECT_TRUE(table.insert({row.type, row.direction}).second) << "row twice: " << row.type;
        EXPECT_FALSE(IsValueKeyType(row.type)) << row.type << " must not be taken for a value set";
        EXPECT_NE(row.meaning, nullptr);
    }
    EXPECT_EQ(table, expected);

    constexpr std::uint32_t pc = 0x100000;
    for (std::uint32_t type : incoming) {
        auto accepted = [&](std::uint32_t destination) {
            return IsForDesigner(DeviceMessage(destination, 7, type, nullptr, 0), pc);
        };
        EXPECT_TRUE(accepted(pc)) << type;
        EXPECT_EQ(accepted(kBroadcastHandle), type != kMsgAnnouncement) << type;
        EXPECT_EQ(accepted(kStopAddress), type == kMsgStopLink) << type;
        EXPECT_FALSE(accepted(pc + 1)) << type;
    }

    struct KeyCase {
        std::uint32_t type;
        bool valueKey;
    };
    // The rows fit a test for bits 0x01000000, 0x02000000 or 0x80000000. 0x04000010 and 0x40000010
    // show that those other bits do not count, and 0x41000010 that an extra one does no harm.
    const KeyCase keys[] = {
        {0x01000870, true},  {0x02000010, true},  {0x03000010, true}, {0x00000870, false},
        {0x04000010, false}, {0x80000001, true},  {0x40000010, false}, {0x41000010, true},
    };
    for (const KeyCase& k : keys)
        EXPECT_EQ(IsValueKeyType(k.type), k.valueKey) << std::hex << k.type;
}
