// The device's load files and a configuration's download image, byte for byte.

#include "network/DeviceData.h"
#include "config/ConfigurationParts.h"
#include "model/WireEncoding.h"
#include "platform/WireBytes.h"
#include "tests/network/NetworkFixture.h"
#include "values/ManagedValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korvalin::test {
namespace {

std::string Hex(const ByteBlock& bytes)
{
    std::string out;
    char b[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(b, sizeof b, "%02x", byte);
        out += b;
    }
    return out;
}

// In the value block a word packet takes eight bytes: a key made of 01 and the code, then the
// value in the upper half of a 32-bit word. Code 3 with value 0x0033 is written 01000003 00330000.
std::unique_ptr<CValuePacket> Word(std::uint32_t group, std::uint32_t code, std::uint16_t value)
{
    auto p = std::make_unique<CWordValuePacket>();
    p->Group = group;
    p->Code = code;
    p->Value = value;
    return p;
}

// The length counts what follows it: the ffffffff marker (4) and the group count (2), then for
// each group its number (4), its packet count (2) and 8 bytes a packet. Groups 2 and 0x80000000
// take 14 bytes each and group 5 takes 22, so 6 + 14 + 22 + 14 = 56, or 0x38. The packets go in
// unsorted, both by group and within group 5.
TEST(DeviceDataBytes, ValueBlockSortsByUnsignedGroupThenKey)
{
    ValuePacketList packets;
    packets.push_back(Word(5, 3, 0x0033));
    packets.push_back(Word(5, 1, 0x0011));
    packets.push_back(Word(0x80000000u, 1, 0x00FF));  // above every signed group
    packets.push_back(Word(2, 9, 0x0099));
    const ByteBlock bytes = WriteBlock([&](ByteOrderArchive& ar) { WriteValueBlock(ar, packets); });
    EXPECT_EQ(Hex(bytes),
              "4446" "00000038" "ffffffff" "0003"
              "00000002" "0001" "01000009" "00990000"
              "00000005" "0002" "01000001" "00110000" "01000003" "00330000"
              "80000000" "0001" "01000001" "00ff0000");
    // No packets still give a block, of length 6: the marker and a group count of 0.
    ValuePacketList none;
    EXPECT_EQ(Hex(WriteBlock([&](ByteOrderArchive& ar) { WriteValueBlock(ar, none); })), "444600000006ffffffff0000");
}

TEST(DeviceDataBytes, EndMarkerCheckWordAndCrc)
{
    EXPECT_EQ(Hex(WriteBlock([](ByteOrderArchive& ar) { WriteImageEnd(ar); })), "2a2a00000000");
    // The check word is the sum of the bytes, and it wraps: 64 * 255 + 65 = 16385 comes out as 1,
    // which is 16384 less.
    ByteBlock sum(64, 0xFF);  // 16320
    sum.push_back(65);        // 16385
    EXPECT_EQ(ComputeImageCheckWord(sum), 1);
    const std::string check = "123456789";
    EXPECT_EQ(ComputeFileCrc16(ByteBlock(check.begin(), check.end())), 0xBB3D);  // CRC-16/ARC
    EXPECT_EQ(ComputeFileCrc16(ByteBlock{}), 0);
}

TEST(DeviceDataBytes, EmptyPresetsSection)
{
    // Even with nothing to store the section counts one block, the presets' own, whose length 2
    // covers just its count of 0 presets. That makes 2 + 2 + 2 = 6 bytes.
    std::vector<DesignPresetImage> presets;
    std::vector<LocalStoreImage> stores;
    EXPECT_EQ(Hex(WriteBlock([&](ByteOrderArchive& ar) { WritePresetsSection(ar, presets, stores); })),
              "4c50" "00000006" "0001" "0002" "0000");
}

TEST(DeviceDataBytes, PresetsSectionWithAPresetForTheDeviceOneWithoutAndAStore)
{
    // presets[1] is left without values and so becomes the bare word ffff. The preset block is 2 +
    // (2 + 28) + (2 + 2) = 36 bytes, 0x24; the store's is 2 + 2 + 12 = 16, 0x10. With the count of
    // blocks and a length word before each, the section has 2 + 2 + 36 + 2 + 16 = 58 bytes, 0x3a.
    std::vector<DesignPresetImage> presets(2);
    presets[0].number = 7;
    presets[0].values.emplace();
    presets[0].values->push_back(Word(1, 2, 3));
    std::vector<LocalStoreImage> stores(1);
    stores[0].states.resize(1);
    EXPECT_EQ(Hex(WriteBlock([&](ByteOrderArchive& ar) { WritePresetsSection(ar, presets, stores); })),
              "4c50" "0000003a" "0002"
              "0024" "0002"
              "001c" "0007" "444600000014ffffffff0001" "00000001" "0001" "01000002" "00030000"
              "0002" "ffff"
              "0010" "0001" "000c" "444600000006ffffffff0000");
}

TEST(DeviceDataBytes, TypeInformationIsTheSameFixedTable)
{
    const ByteBlock ti = WriteBlock([](ByteOrderArchive& ar) { WriteTypeInformation(ar); });
    // Tag, length, reserved word, the first entry ("Hz", "kHz", 2, 0, 0, 13010, 13010, 43010,
    // 43010, "OUT", "OUT"), and the end marker.
    EXPECT_EQ(Hex(ByteBlock(ti.begin(), ti.begin() + 52)),
              "5449" + Hex({static_cast<std::uint8_t>((ti.size() - 6) >> 24), static_cast<std::uint8_t>((ti.size() - 6) >> 16),
                            static_cast<std::uint8_t>((ti.size() - 6) >> 8), static_cast<std::uint8_t>(ti.size() - 6)}) +
                  "0000" "487a00000000" "6b487a000000" "02" "00" "0000" "000032d2" "000032d2" "0000a802" "0000a802"
                  "4f5554000000" "4f5554000000");
    EXPECT_EQ(ti[ti.size() - 2], '*');
    EXPECT_EQ(ti[ti.size() - 1], '*');
    // 22 entries of four 6-byte texts ("INF:1" and "Notch" fit too), 4 bytes and 16 bytes of
    // values: 44 bytes each.
    EXPECT_EQ(ti.size(), 2u + 4 + 2 + 22 * 44 + 2);
}

TEST(DeviceDataBytes, ControlSystemNumbering)
{
    // Channels given in the input are claimed first, across buttons and bar states alike: 3 by the
    // first button and 1 by the first bar state. The rest then take the lowest free ones in order,
    // so the second button gets 2 and the second bar state 4.
    std::vector<AmxControl> controls(4);
    controls[0].kind = 17;  // two preset buttons on channel 3: the later one moves
    controls[0].channel = 3;
    controls[0].presetIndex = 2;
    controls[1].kind = 17;
    controls[1].channel = 3;
    controls[2].kind = 5;  // a fader with level 300 keeps it and claims nothing
    controls[2].level = 300;
    controls[3].kind = 24;  // a bar with two states, one numbered 1
    controls[3].states = {{1, 1, 0}, {-1, 1, 1}};
    std::int32_t counters[5];
    EXPECT_EQ(CollectAmxControls(controls, counters), 4);
    EXPECT_EQ(controls[1].channel, 2);
    EXPECT_EQ(controls[3].states[1].channel, 4);
    EXPECT_EQ(controls[2].level, 300);
    EXPECT_EQ(std::vector<std::int32_t>(counters, counters + 5), (std::vector<std::int32_t>{1, 2, 0, 2, 0}));
    const ByteBlock ax = WriteBlock([&](ByteOrderArchive& ar) { WriteAmxSection(ar, controls); });
    // Five records from four controls, as the bar writes one for each of its two states: 2 + 4 + 2
    // + 160 = 168 bytes, and the length a2 is 168 - 6 = 162.
    EXPECT_EQ(ax.size(), 2u + 4 + 2 + 5 * 32);
    // The first preset button: -1, -1, type 3, channel 3, key 11, format 8, preset index 2.
    EXPECT_EQ(Hex(ByteBlock(ax.begin(), ax.begin() + 40)),
              "4158000000a20005" "ffffffff" "ffffffff" "03" "03" "0000000b" "0008" "00000002" "0000" "0000" "00000000"
              "00000000");

    // One control more than there are levels: index 254 gets the last level, 255, and index 255
    // gets none.
    std::vector<AmxControl> levels(256);
    for (auto& c : levels)
        c.kind = 4;
    CollectAmxControls(levels, counters);
    EXPECT_EQ(levels[254].level, 255);
    EXPECT_EQ(levels[255].level, -1);  // every level is taken: it stays unnumbered
    const ByteBlock all = WriteBlock([&](ByteOrderArchive& ar) { WriteAmxSection(ar, levels); });
    // Skips the 8-byte header and 255 records; byte 9 of a record holds its channel or level
    // number, and -1 in one byte reads FF.
    EXPECT_EQ(all[8 + 255 * 32 + 9], 0xFF);
}

class DeviceImageTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        device = network->CreateDevice(kProcessor, CAES24Path("Net", "U1", ""));
        ASSERT_NE(device, nullptr);
        configuration = device->Configurations.front().get();
        ASSERT_NE(network->AddProcessingObject(kGain, configuration, device), nullptr);
    }

    CDEVDeviceInstance* device = nullptr;
    CDEVConfigurationInstance* configuration = nullptr;
    DeviceDataSources sources;
};

TEST_F(DeviceImageTest, GoldenImageOfASmallDesign)
{
    // A 4760II (base handle 1) with one gain object (handle 2) and the compiler's image given.
    configuration->CompiledImage = {'D', 'V', 0, 0, 0, 2, 0xAB, 0xCD};
    // The compiled part is a whole section by itself, tag DV and length 2, and is copied
    // unchanged; building the download image adds the other sections, the end marker and the check
    // word after it.
    ASSERT_TRUE(BuildDownloadImage(*network, *device, *configuration, sources));
    const ByteBlock& image = configuration->DownloadImage;
    // Each section's length counts the bytes after it. For CP, 0x1e4 is 484: the wiring word (2),
    // 16 records of 30 bytes, which are 60 hex digits each, and the entry count (2). For DF, 0x42
    // is 66: marker and group count (6), then two groups of 4 + 2 + 3 * 8 = 30 bytes.
    std::string expected = "445600000002abcd";  // the compiled image, as it came
    // "CP": the 4760II's wiring word (two-wire), 16 unused ports, no list entries.
    expected += "4350000001e4" "0001" + std::string(16 * 60, '0') + "0000";
    expected += "415800000002" "0000";  // "AX": no control-system page
    expected += "495200000002" "0000";  // "IR": no links
    // "DF": the device's input values at its base handle, then the gain object's at its handle.
    expected += "444600000042" "ffffffff" "0002"
                "00000001" "0003" "0100000100000000" "0100000200000000" "0100000300000000"
                "00000002" "0003" "0100000100000000" "0100000200000000" "0100000300000000";
    expected += "2a2a00000000";  // end marker
    // The sum of all bytes before it, end marker included, is 2558 or 0x09fe; that is below 16384,
    // so nothing wraps.
    expected += "09fe";          // check word
    EXPECT_EQ(Hex(image), expected);
    EXPECT_EQ(ComputeImageCheckWord(ByteBlock(image.begin(), image.end() - 2)), 0x09fe);
}

// Slots 0 to 15 are split into bank and port by eights: slot 9 is bank 1, port 1. The reference
// stays good when more items are added, since the list holds pointers to them.
cCCPPortItem& AddPortItem(CDEVConfigurationInstance& configuration, std::int32_t type, std::int32_t slot)
{
    auto item = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
    item->Type = type;
    item->Bank = slot / 8;
    item->Port = slot % 8;
    configuration.PortItems.push_back(std::move(item));
    return *configuration.PortItems.back();
}

// The number 0x5EED turns up in no expected entry; the index written for a preset is the one the
// preset source gives for its name.
void AddScriptInfo(cCCPPortItem& item, std::int32_t kind, const std::string& target, std::int32_t argument)
{
    auto info = std::make_unique<cCVSScriptInfo>();
    info->kind = kind;
    info->target.SetNameAndNumber(0x5EED, target);
    info->argument = argument;
    item.ScriptInfos.push_back(std::move(info));
}

TEST_F(DeviceImageTest, ControlPortRecordsComeFromThePortItems)
{
    CDEVProcessingObjectInstance* gain = configuration->GetProcessingObjects().front();
    CCOMManagedAES24Link* level = network->FindManagedValue(gain, 1);
    CCOMManagedAES24Link* other = network->FindManagedValue(gain, 2);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(other, nullptr);
    network->SetPresetIndexSource([](const std::string& name) { return name == "Show" ? 4 : 0; });
    AddPortItem(*configuration, 2, 0).Value = level->GetIdentity();
    AddPortItem(*configuration, 7, 3).Name = "Show";
    cCCPPortItem& step = AddPortItem(*configuration, 1, 5);
    step.Value = other->GetIdentity();
    step.Argument = 3;
    // Port 9 gets 4 for Show, -1 for the store that cannot be found and -1 for the dead state; the
    // link adds nothing, which leaves three entries.
    cCCPPortItem& sequence = AddPortItem(*configuration, 12, 9);
    AddScriptInfo(sequence, 2, "Show", 0);
    AddScriptInfo(sequence, 1, "No such store", 0);
    AddScriptInfo(sequence, 3, "A link", 0);  // not a preset: no entry
    sequence.DeadState = true;
    AddPortItem(*configuration, 11, 15);
    AddPortItem(*configuration, 13, 15).Value = other->GetIdentity();  // the later item of a port wins

    configuration->CompiledImage = {'D', 'V', 0, 0, 0, 0};
    ASSERT_TRUE(BuildDownloadImage(*network, *device, *configuration, sources));
    const std::uint8_t* cp = configuration->DownloadImage.data() + 6;
    ASSERT_EQ(std::string(cp, cp + 2), "CP");
    const std::uint8_t* records = cp + 6 + 2;  // tag, length, the wiring word
    struct Record {
        std::int32_t handle, address;
        std::uint32_t key;
        std::uint16_t code;
        std::int32_t offset;
        std::int16_t low, high;
        double realLow, realHigh;
    };
    // Reads one 30-byte record, big-endian: 4 + 4 + 4 + 2 + 4 + 2 + 2 + 4 + 4. The two limits at
    // the end are 32-bit floats, converted for the comparison.
    auto record = [&](int port) {
        const std::uint8_t* r = records + port * 30;
        return Record{static_cast<std::int32_t>(wire::GetBe32(r)),
                      static_cast<std::int32_t>(wire::GetBe32(r + 4)),
                      wire::GetBe32(r + 8),
                      wire::GetBe16(r + 12),
                      static_cast<std::int32_t>(wire::GetBe32(r + 14)),
                      static_cast<std::int16_t>(wire::GetBe16(r + 18)),
                      static_cast<std::int16_t>(wire::GetBe16(r + 20)),
                      FloatToReal(wire::GetBe32(r + 22)),
                      FloatToReal(wire::GetBe32(r + 26))};
    };

    // A value port: the value's device, address and key, its range, the offset shifted up.
    ControlPortRange range;
    level->GetControlPortRange(2, -1, range);
    const Record port0 = record(0);
    EXPECT_EQ(port0.handle, static_cast<std::int32_t>(device->BaseHandle));
    EXPECT_EQ(port0.address, level->parameterAddress);
    EXPECT_EQ(port0.key, level->GetValueKey());
    EXPECT_EQ(port0.code, range.code);
    EXPECT_EQ(port0.offset, range.offset * 65536);
    EXPECT_EQ(port0.low, range.low);
    EXPECT_EQ(port0.high, range.high);
    EXPECT_DOUBLE_EQ(port0.realLow, range.realLow);
    EXPECT_DOUBLE_EQ(port0.realHigh, range.realHigh);

    struct Expected {
        int port;
        std::int32_t handle, address;
        std::uint32_t key;
        std::uint16_t code;
        std::int32_t offset;
    };
    const std::int32_t base = static_cast<std::int32_t>(device->BaseHandle);
    // For ports that play from the list, the offset packs the first entry into the upper 16 bits
    // and the number of entries into the lower: port 9 starts at entry 2 with three entries, 2 *
    // 65536 + 3. Handle and address are -1 there, since no value is addressed. Step and counter
    // ports keep their step in the upper half; a port without an item has zeros in all of these
    // fields.
    const Expected cases[] = {
        {3, -1, -1, 11, 24, 0 * 65536 + 2},                                     // design preset: entries 0-1
        {5, base, other->parameterAddress, other->GetValueKey(), 2, 3 * 65536},  // step by 3
        {9, -1, -1, 11, 24, 2 * 65536 + 3},                                     // sequence: entries 2-4
        {15, base, other->parameterAddress, other->GetValueKey(), 25, 1 * 65536},  // counter by 1
        {1, 0, 0, 0, 0, 0},                                                       // no item
    };
    for (const Expected& c : cases) {
        const Record r = record(c.port);
        EXPECT_EQ(r.handle, c.handle) << c.port;
        EXPECT_EQ(r.address, c.address) << c.port;
        EXPECT_EQ(r.key, c.key) << c.port;
        EXPECT_EQ(r.code, c.code) << c.port;
        EXPECT_EQ(r.offset, c.offset) << c.port;
    }
    EXPECT_EQ(record(3).high, 255);

    // The list: the preset "Show" and its end, then the sequence with the lost store and the
    // dead state.
    const std::uint8_t* list = records + 16 * 30;
    // The list follows the 16 records: a 16-bit count, then 32-bit entries in order of port. Port
    // 3 owns 4 and -1; port 9 owns 4, -1 and -1.
    ASSERT_EQ(wire::GetBe16(list), 5);
    const std::int32_t entries[] = {4, -1, 4, -1, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<std::int32_t>(wire::GetBe32(list + 2 + 4 * i)), entries[i]) << i;
    EXPECT_EQ(wire::GetBe32(cp + 2), 2u + 16 * 30 + 2 + 5 * 4);
}

TEST_F(DeviceImageTest, ImageSizeLimitIsInclusiveAndAnOversizedImageIsNeverKept)
{
    configuration->CompiledImage = {'D', 'V', 0, 0, 0, 0};
    ASSERT_TRUE(BuildDownloadImage(*network, *device, *configuration, sources));
    // Everything but the 6 compiled bytes. This rest does not change with the compiled image, so
    // kMaxDownloadImage - rest compiled bytes fill the limit exactly and one more exceeds it.
    const std::size_t rest = configuration->DownloadImage.size() - 6;
    configuration->CompiledImage.assign(kMaxDownloadImage - rest, 0x11);
    ASSERT_TRUE(BuildDownloadImage(*network, *device, *configuration, sources));
    EXPECT_EQ(configuration->DownloadImage.size(), kMaxDownloadImage);

    // Cleared first, so that the 1 checked below can only come from the refusal.
    device->NeedsCompile = 0;
    configuration->CompiledImage.assign(kMaxDownloadImage - rest + 1, 0x11);
    EXPECT_FALSE(BuildDownloadImage(*network, *device, *configuration, sources));
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Configuration \"Default\" is too large for the device");
    EXPECT_TRUE(configuration->DownloadImage.empty());
    EXPECT_TRUE(configuration->CompiledImage.empty());
    EXPECT_EQ(device->NeedsCompile, 1);

    // The refusal emptied the compiled image, so a second build has nothing to start from and
    // fails with another message.
    EXPECT_FALSE(BuildDownloadImage(*network, *device, *configuration, sources));
    EXPECT_EQ(ui.Boxes().back().text, "Internal error");
}

TEST_F(DeviceImageTest, DeviceFilesOfALoad)
{
    configuration->CompiledImage = {'D', 'V', 0, 0, 0, 0};
    ASSERT_NE(device->AddConfiguration("A configuration named far too long"), nullptr);
    device->Configurations[1]->CompiledImage = {'D', 'V', 0, 0, 0, 0};
    GenerateDeviceData(*network, *device, sources);
    const CDEVDeviceData& data = DeviceDataOf(*device);
    EXPECT_TRUE(data.imagesBuilt);
    // "Default" and 15 zero bytes; a longer name is cut to 21 characters and its terminator.
    EXPECT_EQ(Hex(*data.configurationNames),
              "0002" "44656661756c74" + std::string(30, '0') + "4120636f6e66696775726174696f6e206e616d6564" "00");
    EXPECT_EQ(Hex(*data.pageCount), "0000");
    // A device with pages tells the count of them, whoever compiles their images.
    device->Pages.push_back(std::make_unique<CDEVPage>());
    device->Pages.push_back(std::make_unique<CDEVPage>());
    GenerateDeviceData(*network, *device, sources);
    EXPECT_EQ(Hex(*DeviceDataOf(*device).pageCount), "0002");
    device->Pages.clear();
    GenerateDeviceData(*network, *device, sources);
    EXPECT_EQ(Hex(*DeviceDataOf(*device).eventFilter), "4649" "00000028" "00000000" "0100" "2104" + std::string(64, '0'));
    // missing is set to true first to show that the call clears it. The flag tells two null
    // results apart: index 2 is no configuration at all, while after DiscardDeviceData index 0
    // exists but has no image, and the flag comes back true.
    bool missing = true;
    EXPECT_NE(GetConfigurationImage(*device, 1, missing), nullptr);
    EXPECT_EQ(GetConfigurationImage(*device, 2, missing), nullptr);
    EXPECT_FALSE(missing);

    ASSERT_TRUE(BuildParametersFile(*network, *device, sources));
    const ByteBlock& parameters = *DeviceDataOf(*device).parameterValues;
    EXPECT_EQ(Hex(ByteBlock(parameters.end() - 6, parameters.end())), "2a2a00000000");
    UpdateParameterChecksum(*network, *device, sources);
    EXPECT_EQ(device->ParameterChecksum, ComputeFileCrc16(*DeviceDataOf(*device).parameterValues));

    DiscardDeviceData(*device);
    EXPECT_TRUE(configuration->DownloadImage.empty());
    EXPECT_EQ(GetConfigurationImage(*device, 0, missing), nullptr);
    EXPECT_TRUE(missing);
}

TEST_F(DeviceImageTest, TheLinkStartingGivesEveryDeviceTheChecksumOfItsParameterValuesFromTheDesign)
{
    // Records which devices the network asks sources for; the exact comparison below also catches
    // a device asked for twice.
    std::vector<const CDEVDeviceInstance*> asked;
    network->SetDataSources([&asked](CDEVDeviceInstance& of) {
        asked.push_back(&of);
        return DeviceDataSources{};
    });
    device->ParameterChecksum = 0xFFFF;
    network->OnCommsStarted();
    EXPECT_EQ(asked, (std::vector<const CDEVDeviceInstance*>{device}));
    ASSERT_TRUE(DeviceDataOf(*device).parameterValues);
    EXPECT_EQ(device->ParameterChecksum, ComputeFileCrc16(*DeviceDataOf(*device).parameterValues));
    EXPECT_NE(device->ParameterChecksum, 0xFFFF);
}

TEST_F(DeviceImageTest, AProcessingDevicesConfigurationsAreOfflineWhileTheLinkIsDown)
{
    CDEVDeviceInstance* panel = network->CreateDevice(kPanel, CAES24Path("Net", "Panel", ""));
    ASSERT_NE(panel, nullptr);
    auto offline = [](const CDEVDeviceInstance& d) {
        std::vector<bool> flags;
        for (const auto& c : d.Configurations)
            flags.push_back(c->Offline);
        return flags;
    };
    // Whole vectors are compared, so every configuration of the device has to agree. Two empty
    // vectors would also be equal, hence the check that there is at least one.
    const std::vector<bool> all(device->Configurations.size(), true), none(device->Configurations.size(), false);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(offline(*device), all) << "a new design is offline";
    network->OnCommsStarted();
    EXPECT_EQ(offline(*device), none);
    // A panel runs no program: its configurations do not follow the link.
    for (auto& c : panel->Configurations)
        c->Offline = false;
    // The panel's flags were just set to false by hand, so if stopping the link touched them the
    // last check would show it.
    network->OnCommsStopped();
    EXPECT_EQ(offline(*device), all);
    EXPECT_EQ(offline(*panel), std::vector<bool>(panel->Configurations.size(), false));
}

}  // namespace
}  // namespace korvalin::test
