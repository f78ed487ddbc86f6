// Guards the reading of device announcements: the version gates decide which fields exist,
// and a short announcement is never read past its end.
#include "comms/SimulatedDevice.h"
#include "online/FoundDeviceRecord.h"
#include "platform/WireBytes.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using namespace korvalin;

namespace {

// Fills the same fields whatever the type and version, so one that reads as empty was held back by
// the parser's gates. The id takes bytes 26 to 33, which makes id[7] 0xA7.
std::vector<std::uint8_t> Announcement(std::uint16_t type, std::uint16_t version)
{
    std::vector<std::uint8_t> p(72, 0);
    wire::PutBe16(p.data(), version);
    wire::PutBe16(p.data() + 2, type);
    std::memcpy(p.data() + 4, "Stage Left", 10);
    for (int i = 0; i < 8; ++i)
        p[26 + i] = static_cast<std::uint8_t>(0xA0 + i);
    wire::PutBe16(p.data() + 34, 0x1234);
    wire::PutBe16(p.data() + 44, 121);
    wire::PutBe16(p.data() + 46, 3);
    std::memcpy(p.data() + 48, "Show A", 6);
    std::memcpy(p.data() + 60, "Rev 2", 5);
    wire::PutBe16(p.data() + 70, 42);
    return p;
}

TEST(FoundDeviceRecord, VersionGatesSelectFields)
{
    struct Case {
        std::uint16_t type, version;
        std::uint16_t secondVersion;
        std::uint16_t configuration;
        const char* firstText;
        std::uint32_t loadCounter;
    };
    // For 4760, version 109 leaves the second version at its fallback of 100, 112 reads 121 from
    // the bytes, 113 adds configuration and first text, and 117 the load counter. Gates differ by
    // type: 4780 has the load counter at 100 already.
    const Case cases[] = {
        {4760, 109, 100, 0, "", 0},
        {4760, 112, 121, 0, "", 0},  // gate A met, B and C not
        {4760, 113, 121, 3, "Show A", 0},
        {4760, 117, 121, 3, "Show A", 42},
        {4700, 103, 121, 3, "Show A", 0},
        {4730, 100, 121, 3, "Show A", 0},  // a panel never has the load counter
        {4780, 100, 121, 3, "Show A", 42},
        {0x305, 100, 121, 3, "Show A", 42},  // the same type announcing its box number
    };
    for (const auto& c : cases) {
        auto r = ParseAnnouncement(Announcement(c.type, c.version));
        ASSERT_TRUE(r) << c.type << "/" << c.version;
        // Name, id and check word have no gate here: they are expected even for 4760 at 109.
        EXPECT_EQ(r->NameText(), "Stage Left");
        EXPECT_EQ(r->id[7], 0xA7);
        EXPECT_EQ(r->dataCheckWord, 0x1234);
        EXPECT_EQ(r->secondVersion, c.secondVersion) << c.type << "/" << c.version;
        EXPECT_EQ(r->configurationIndex, c.configuration) << c.type << "/" << c.version;
        EXPECT_EQ(r->firstText, c.firstText) << c.type << "/" << c.version;
        EXPECT_EQ(r->loadCounter, c.loadCounter) << c.type << "/" << c.version;
    }
}

TEST(FoundDeviceRecord, AnnouncedCodesNameTheLibrarysDeviceTypes)
{
    // -1 means no type. 0xA005 gives 0x405, 0xA006 nothing, and 0xA014 goes on at 0x406. 0x305 is
    // accepted as its own number but 0x300 is not, although 4760 maps to it.
    const std::pair<std::uint16_t, std::int32_t> cases[] = {
        {4700, 0x303},   {4730, 0x304},   {4760, 0x300},   {4780, 0x305},  {0x305, 0x305}, {0xA000, 0x400},
        {0xA005, 0x405}, {0xA006, -1},    {0xA014, 0x406}, {0xA015, 0x407}, {0x300, -1},    {4761, -1},
    };
    for (auto [code, type] : cases)
        EXPECT_EQ(DeviceTypeOfAnnouncedCode(code), type) << code;
}

TEST(FoundDeviceRecord, ShortAnnouncements)
{
    auto full = Announcement(4780, 120);
    EXPECT_FALSE(ParseAnnouncement(std::span(full).first(29)));
    // 30 bytes are enough to count; what the device did not send reads as nothing.
    std::vector<std::uint8_t> shortOne(full.begin(), full.begin() + 30);
    auto r = ParseAnnouncement(shortOne);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id[3], 0xA3);
    EXPECT_EQ(r->id[4], 0) << "bytes 30-33 were not sent";
    EXPECT_EQ(r->loadCounter, 0u);
    EXPECT_EQ(r->firstText, "");
}

TEST(FoundDeviceRecord, ReadsTheSimulatedDevicesAnnouncement)
{
    comms::DeviceSettings settings;
    // Version 118 lies above 117, where the gate table shows a 4760 with its load counter, so the
    // 7 set below must come through.
    settings.typeCode = 4760;
    settings.version = 118;
    settings.name = "Foyer";
    settings.loadCounter = 7;
    auto device = comms::MakeSimulatedDevice(settings);
    ASSERT_TRUE(device);
    auto r = ParseAnnouncement(device->Announcement());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->NameText(), "Foyer");
    EXPECT_EQ(r->typeCode, 4760);
    EXPECT_EQ(r->loadCounter, 7u);
}

}  // namespace
