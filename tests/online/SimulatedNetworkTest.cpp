// Guards our simulated devices: the announcement layout with its version-gated fields, the
// answers to set handle and set name only from the device addressed by id, value echoes, and
// the network description's errors.
#include "comms/NetworkDescription.h"
#include "comms/SimulatedNetwork.h"
#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::comms;

namespace {
// Appends each message the network sends to a list that nothing clears, so an index into sent
// counts on through the steps of one test.
struct RecordingOutbox : Outbox {
    void Send(const DeviceMessage& message) override { sent.push_back(message); }
    std::vector<DeviceMessage> sent;
};

// The two devices sit on different sides of the announcement's gates. The first writes its version
// in decimal, 109, and the second in hex, 0x68, which is 104. The second name has 33 characters so
// that it has to be cut, and only the second device turns echo on.
const char kNetwork[] = R"(
[device]
type = 4760
name = Old DSP
id = 0000000000000001
version = 109
designer = 150
[device]
type = 4780
name = A name much longer than the field
id = 0000000000000002
version = 0x68
designer = 150
configuration = 3
loadcounter = 9
text1 = First
echo = 1
)";

class Network : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test's body, so no test runs against a network
    // that was only half built.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(NetworkDescription::Parse(kNetwork, description, error)) << error;
        ASSERT_TRUE(network.Build(description, error)) << error;
    }

    NetworkDescription description;
    RecordingOutbox outbox;
    // Must stay declared after outbox: members are constructed in order of declaration, and the
    // network is handed the outbox when it is constructed.
    SimulatedNetwork network{0x200, outbox};
};
}  // namespace

TEST_F(Network, AnnouncementsCarryTheFieldsTheirVersionHas)
{
    network.Receive(DeviceMessage(kBroadcastHandle, 0x200, kMsgSearch, nullptr, 0));
    // Fatal, because the lines below index both answers. They come in the order of the
    // description, so sent[0] is the 4760.
    ASSERT_EQ(outbox.sent.size(), 2u);
    const std::uint8_t* old = outbox.sent[0].Payload().data();
    const std::uint8_t* recent = outbox.sent[1].Payload().data();
    EXPECT_EQ(outbox.sent[0].Destination(), 0x200u);
    EXPECT_EQ(wire::GetBe16(old + 2), 4760);
    EXPECT_EQ(wire::GetBe16(recent + 2), 0x305) << "type 4780 is the device type 0x305";
    EXPECT_EQ(wire::GetBe16(old + 44), 0);    // 4760 below 1.10: no designer version
    // This device's version, 104, is lower than the 109 of the 4760 that gets a zero here, so the
    // gate depends on the type and not on the version number alone.
    EXPECT_EQ(wire::GetBe16(recent + 44), 150);
    EXPECT_EQ(wire::GetBe16(recent + 46), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(recent + 48), "First");
    EXPECT_EQ(wire::GetBe16(recent + 70), 9);
    EXPECT_EQ(recent[4 + 21], 0);  // the name field always ends in NUL
}

TEST_F(Network, SetHandleAndNameAnswerOnlyTheDeviceWithThatId)
{
    // Eight bytes of id, here 2, then the new handle, both with the high byte first: 00 10 00 01
    // is 0x100001.
    std::uint8_t setHandle[12] = {0, 0, 0, 0, 0, 0, 0, 2, 0x00, 0x10, 0x00, 0x01};
    network.Receive(DeviceMessage(kBroadcastHandle, 0x200, kMsgSetHandle, setHandle, sizeof setHandle));
    ASSERT_EQ(outbox.sent.size(), 1u);
    EXPECT_EQ(outbox.sent[0].Type(), kMsgHandleAck);
    EXPECT_EQ(outbox.sent[0].Source(), 0x100001u);
    // 0x1FFFFF differs from the assigned 0x100001 only in its low 20 bits and still belongs to the
    // device; 0x200001 differs above them and does not.
    EXPECT_TRUE(network.Devices()[1]->OwnsHandle(0x1FFFFF));
    EXPECT_FALSE(network.Devices()[1]->OwnsHandle(0x200001));

    std::uint8_t setName[40] = {0, 0, 0, 0, 0, 0, 0, 2};
    // The rest of the 40 bytes stays zero from the initialiser, which ends the name after its
    // seven letters.
    std::memcpy(setName + 8, "Renamed", 7);
    network.Receive(DeviceMessage(kBroadcastHandle, 0x200, kMsgSetName, setName, sizeof setName));
    EXPECT_EQ(network.Devices()[1]->Settings().name, "Renamed");
    EXPECT_EQ(network.Devices()[0]->Settings().name, "Old DSP");

    // A value set to a handle of the device is kept and, with echo on, reported back.
    std::uint8_t value[2] = {0xFA, 0x00};
    // Relies on the handle set above: 0x100005 reaches the second device only because it now owns
    // that range.
    network.Receive(DeviceMessage(0x100005, 0x200, 0x01000010, value, 2));
    EXPECT_EQ(network.Devices()[1]->Value(0x100005, 0x01000010).size(), 2u);
    ASSERT_EQ(outbox.sent.size(), 3u);
    EXPECT_EQ(outbox.sent[2].Type(), kMsgValueReport);
    EXPECT_EQ(wire::GetBe32(outbox.sent[2].Payload().data()), 0x100005u);
    // The report is eight bytes longer than the two-byte value it carries, and it starts with the
    // handle, high byte first.
    EXPECT_EQ(outbox.sent[2].Payload().size(), 10u);
}

TEST(NetworkDescription, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"type = 4760\n", "line 1"},
        {"[device]\nid = 12\n", "line 2"},
        {"[device]\nversion = 70000\n", "line 2"},
        {"[device]\ncolour = red\n", "line 2"},
    };
    for (const auto& c : cases) {
        NetworkDescription description;
        std::string error;
        EXPECT_FALSE(NetworkDescription::Parse(c.text, description, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    NetworkDescription fallback;
    std::string error;
    ASSERT_TRUE(NetworkDescription::Parse(NetworkDescription::DefaultText(), fallback, error));
    EXPECT_EQ(fallback.devices.size(), 4u);

    NetworkDescription unknown;
    // An unknown type is accepted by Parse and refused only by Build, so a caller has to check
    // both results.
    ASSERT_TRUE(NetworkDescription::Parse("[device]\ntype = 1234\n", unknown, error));
    RecordingOutbox outbox;
    SimulatedNetwork network(0, outbox);
    EXPECT_FALSE(network.Build(unknown, error));
}
