// Guards the simulated device's side of the loader in-process: its flash behaves as flash
// (erased sectors read 0xFF, programming only clears bits, so data written where nothing was
// erased comes out wrong and is counted), broken packets get their acknowledge codes, replies
// carry the unit type and serial number, and script answers go in turn after unasked reports.
#include "comms/LoaderResponder.h"
#include "loader/LoaderSession.h"
#include "platform/WireBytes.h"

#include <gtest/gtest.h>

namespace korvalin::comms {
namespace {

struct Sent {
    std::uint32_t type;
    std::vector<std::uint8_t> payload;
};

class Responder : public ::testing::Test {
protected:
    /// Sends one frame and returns the frame bytes of the reply (after its count word).
    std::vector<std::uint8_t> Frame(std::vector<std::uint8_t> frame)
    {
        std::vector<std::uint8_t> payload(4);
        wire::PutLe32(payload.data(), static_cast<std::uint32_t>(frame.size()));
        payload.insert(payload.end(), frame.begin(), frame.end());
        sent.clear();
        responder.OnLoaderFrame(payload, send);
        if (sent.empty())
            return {};
        EXPECT_EQ(sent.back().type, 12u);
        EXPECT_EQ(wire::GetLe32(sent.back().payload.data()), sent.back().payload.size() - 4);
        return {sent.back().payload.begin() + 4, sent.back().payload.end()};
    }
    static std::vector<std::uint8_t> Packet(std::vector<std::uint8_t> counted, char type = '2')
    {
        unsigned sum = 0;
        for (auto b : counted)
            sum += b;
        sum += static_cast<unsigned>(counted.size() + 1);
        std::vector<std::uint8_t> packet = {0xF0, 0x1A, 'S', static_cast<std::uint8_t>(type),
                                            static_cast<std::uint8_t>(counted.size() + 1)};
        packet.insert(packet.end(), counted.begin(), counted.end());
        packet.push_back(static_cast<std::uint8_t>(255 - (sum & 0xFF)));
        packet.push_back(0xF7);
        return packet;
    }

    LoaderBehaviour Behaviour()
    {
        LoaderBehaviour behaviour;
        EXPECT_TRUE(ApplyLoaderKey(behaviour, "answer", "0x300 256 1"));
        EXPECT_TRUE(ApplyLoaderKey(behaviour, "answer", "0x300 256 2"));
        EXPECT_TRUE(ApplyLoaderKey(behaviour, "unsolicited", "0x41 7 412"));
        EXPECT_FALSE(ApplyLoaderKey(behaviour, "answer", "0x300"));
        EXPECT_FALSE(ApplyLoaderKey(behaviour, "nak", "lots"));
        EXPECT_FALSE(ApplyLoaderKey(behaviour, "colour", "1"));
        return behaviour;
    }

    std::vector<Sent> sent;
    LoaderResponder::Send send = [this](std::uint32_t type, const std::vector<std::uint8_t>& payload) {
        sent.push_back({type, payload});
    };
    LoaderResponder responder{Behaviour(), 4760, {0x4B, 0x56, 0xF7, 1, 2, 3, 4, 5}};
};

TEST_F(Responder, SearchSerialEraseAndProgramLikeFlash)
{
    EXPECT_EQ(Frame({0xF0, 0x06, 0x01, 0xF7}), (std::vector<std::uint8_t>{0xF0, 0x06, 2, 47, 60, 0, 0xF7}));
    auto serial = Frame({0xF0, 0x06, 0x40, 0xF7});
    EXPECT_EQ(serial, (std::vector<std::uint8_t>{0xF0, 0x06, 0x41, 0xF7, 1, 2, 3, 4, 5, 0xF7}));
    // The loader takes the whole frame although a serial byte is 0xF7.
    EXPECT_EQ(LoaderSession::FrameLength(serial.data(), serial.size()), 10u);
    EXPECT_EQ(Frame({0xF0, 0x1B, 0xF7}), (std::vector<std::uint8_t>{0xF0, 0x19, 0, 0xF7}));
    EXPECT_EQ(Frame({0xF0, 0x18, 5, 0xF7})[2], 0);
    EXPECT_TRUE(responder.SectorErased(5));

    // Sector 5 (0x20000) was erased: programmed as sent. Sector 6 was not: bits only clear.
    EXPECT_EQ(Frame(Packet({0x02, 0x00, 0x00, 0xA5, 0x5A}))[2], 0);
    EXPECT_EQ(responder.Flash()[0x20000], 0xA5);
    EXPECT_EQ(responder.Flash()[0x20001], 0x5A);
    EXPECT_EQ(responder.Flash()[0x20002], 0xFF);
    EXPECT_EQ(Frame(Packet({0x03, 0x00, 0x00, 0xA5}))[2], 0);
    EXPECT_EQ(responder.Flash()[0x30000], 0x00);
    EXPECT_EQ(responder.UnerasedWrites(), 1u);

    auto badChecksum = Packet({0x02, 0x00, 0x10, 0x11});
    badChecksum[badChecksum.size() - 2] ^= 1;
    EXPECT_EQ(Frame(badChecksum)[2], 3);
    auto shortCount = Packet({0x02, 0x00, 0x10, 0x11});
    shortCount[4] += 1;
    EXPECT_EQ(Frame(shortCount)[2], 2);
    EXPECT_EQ(responder.Flash()[0x20010], 0xFF) << "a refused packet programs nothing";

    LoaderResponder::Send none = [](std::uint32_t, const std::vector<std::uint8_t>&) {};
    EXPECT_FALSE(responder.OnScriptMessage(0x301, none));
}

TEST_F(Responder, ScriptAnswersInTurnAfterUnaskedReports)
{
    for (std::uint8_t expected : {1, 2, 2}) {
        sent.clear();
        ASSERT_TRUE(responder.OnScriptMessage(0x300, send));
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].type, 0x1111u);
        EXPECT_EQ(wire::GetBe32(sent[0].payload.data()), 0x41u);
        EXPECT_EQ(wire::GetBe16(sent[0].payload.data() + 8), 412);
        EXPECT_EQ(sent[1].type, 256u);
        EXPECT_EQ(sent[1].payload, std::vector<std::uint8_t>{expected});
    }
}

}  // namespace
}  // namespace korvalin::comms
