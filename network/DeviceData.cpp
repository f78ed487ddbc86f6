#include "network/DeviceData.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "config/ConfigurationParts.h"
#include "model/ObjectRegistry.h"
#include "model/WireEncoding.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"
#include "platform/WireBytes.h"
#include "values/Links.h"
#include "values/PresetStores.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace korvalin {

namespace {
constexpr std::uint32_t kTwoWireDeviceType = 773;
constexpr int kControlPorts = 16;
constexpr std::size_t kNameField = 22;
constexpr std::size_t kTextFieldMinimum = 6;
constexpr std::uint32_t kPresetValueKey = 11;
constexpr std::uint16_t kPresetFormat = 8;
constexpr std::uint16_t kNoPresetForDevice = 0xFFFF;
constexpr std::int32_t kHighestNumber = 255;

void WriteByte(ByteOrderArchive& ar, std::uint8_t b)
{
    ar.Write(&b, 1);
}

/// The text, its terminator, and zeros up to six bytes in all.
void WriteTextField(ByteOrderArchive& ar, const std::string& text)
{
    ar.Write(text.data(), text.size());
    const std::size_t zeros = text.size() < kTextFieldMinimum ? kTextFieldMinimum - text.size() : 1;
    for (std::size_t n = 0; n < zeros; ++n)
        WriteByte(ar, 0);
}

/// Takes the current setting of the instance's managed value for the packet's method, when
/// there is one; otherwise the packet keeps the method's default.
void TakeCurrentValue(CDEVInfo& network, const Possession* owner, std::uint32_t methodCode, CValuePacket& packet)
{
    CCOMManagedAES24Link* value = network.FindManagedValue(owner, methodCode);
    if (auto* continuous = dynamic_cast<CCOMManagedContinuous*>(value))
        packet.SetFromDouble(continuous->law.GetValue());
    else if (auto* discrete = dynamic_cast<CCOMManagedDiscrete*>(value))
        packet.SetFromShort(static_cast<std::uint16_t>(discrete->intValue));
}

void CollectObjectValues(CDEVInfo& network, CDEVProcessingObjectInstance& object, ValuePacketList& out)
{
    const ClassDescriptor* cls = object.GetClass();
    if (!cls)
        return;
    ValuePacketList all = cls->CollectValuePackets();
    ValuePacketList kept;
    object.SelectApplicable(kept, all);
    for (auto& packet : kept) {
        const std::uint32_t contained = packet->Group;
        // A contained object of a macro is numbered from the macro's handle by its index.
        const auto offset = static_cast<std::int16_t>(cls->GetObjectIndex(contained * 65536u));
        packet->Group = static_cast<std::uint32_t>(object.Handle + offset);
        TakeCurrentValue(network, &object, contained * 65536u + packet->Code, *packet);
        out.push_back(std::move(packet));
    }
}

/// One control port of the "CP" table as the device reads it: the driven value's device,
/// address and key, then how the port drives it.
struct PortRecord {
    std::int32_t handle = 0;
    std::int32_t address = 0;
    std::uint32_t valueKey = 0;
    ControlPortRange range;

    void Write(ByteOrderArchive& ar) const
    {
        ar.WriteLong(static_cast<std::uint32_t>(handle));
        ar.WriteLong(static_cast<std::uint32_t>(address));
        ar.WriteLong(valueKey);
        ar.WriteShort(static_cast<std::uint16_t>(range.code));
        ar.WriteLong(static_cast<std::uint32_t>(range.offset));
        ar.WriteShort(static_cast<std::uint16_t>(range.low));
        ar.WriteShort(static_cast<std::uint16_t>(range.high));
        ar.WriteLong(RealToFloatBits(range.realLow));
        ar.WriteLong(RealToFloatBits(range.realHigh));
    }
};

/// Port item kinds the "CP" writer tells apart; every other kind drives a bound value.
enum PortItemKind : std::int32_t {
    kPortStep = 1,
    kPortStepper = 5,
    kPortDesignPreset = 7,
    kPortPresetState = 9,
    kPortNothing = 11,
    kPortPresetSequence = 12,
    kPortCounter = 13,
};
/// Script commands a preset sequence is made of.
constexpr std::int32_t kScriptPresetState = 1;
constexpr std::int32_t kScriptDesignPreset = 2;
/// Codes of the records that recall presets rather than drive a value.
constexpr std::int32_t kCodeRecallList = 24;
constexpr std::int32_t kCodeRecallState = 8;
constexpr std::int32_t kCodeStep = 2;
constexpr std::int32_t kCodeStepper = 1;
constexpr std::int32_t kCodeCounter = 25;

/// The record recalls presets: no value, no device.
void MakeRecallRecord(PortRecord& r, std::int32_t code)
{
    r.range.code = code;
    r.handle = -1;
    r.address = -1;
    r.valueKey = kPresetValueKey;
}

/// Appends `entries` to the list and makes the record recall them in order.
void RecallList(PortRecord& r, std::vector<std::int32_t>& list, const std::vector<std::int32_t>& entries)
{
    MakeRecallRecord(r, kCodeRecallList);
    r.range.low = 0;
    r.range.high = kHighestNumber;
    r.range.offset = static_cast<std::int32_t>(list.size()) * 65536 + static_cast<std::int32_t>(entries.size());
    list.insert(list.end(), entries.begin(), entries.end());
}

cLocalPresetStore* FindPresetStore(ObjectRegistry& registry, const Identity& identity)
{
    return dynamic_cast<cLocalPresetStore*>(registry.Find(identity));
}

/// Applies one port item to its port's record (later items of a port overwrite earlier ones).
void ApplyPortItem(CDEVInfo& network, const cCCPPortItem& item, PortRecord& r, std::vector<std::int32_t>& list)
{
    ObjectRegistry& registry = network.Registry();
    ControlPortRange& range = r.range;
    switch (item.Type) {
    case kPortDesignPreset:
        RecallList(r, list, {network.GetPresetIndex(item.Name), -1});
        return;
    case kPortPresetState:
        MakeRecallRecord(r, kCodeRecallState);
        if (cLocalPresetStore* store = FindPresetStore(registry, item.Value))
            range.offset = store->GetStateKey(item.Name);
        return;
    case kPortNothing:
        return;
    case kPortPresetSequence: {
        std::vector<std::int32_t> entries;
        for (const auto& info : item.ScriptInfos) {
            if (info->Kind == kScriptPresetState) {
                cLocalPresetStore* store = FindPresetStore(registry, info->Target);
                const bool has = store && info->Argument >= 0 &&
                                 static_cast<std::size_t>(info->Argument) < store->GetStates().size();
                entries.push_back(has ? store->MakeStateKey(info->Argument) : -1);
            } else if (info->Kind == kScriptDesignPreset) {
                entries.push_back(network.GetPresetIndex(info->Target.GetName()));
            }
        }
        if (entries.empty())
            return;
        if (item.DeadState)
            entries.push_back(-1);
        RecallList(r, list, entries);
        return;
    }
    default:
        break;
    }
    auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(item.Value));
    if (!value)
        return;
    r.handle = value->GetOwningDeviceAddress();
    r.address = value->parameterAddress;
    value->GetControlPortRange(item.Type, item.Argument, range);
    r.valueKey = value->GetValueKey();
    if (item.Type == kPortStep && item.Argument >= 0) {
        range.code = kCodeStep;
        range.offset = item.Argument;
    }
    if (item.Type == kPortStepper || item.Type == kPortCounter)
        range.offset = item.Argument < 0 ? 1 : item.Argument;
    if (item.Type == kPortCounter)
        range.code = kCodeCounter;
    if (item.Type == kPortStepper) {
        range.code = kCodeStepper;
        range.offset *= 65536;
    } else if (range.code != kCodeRecallState) {
        range.offset *= 65536;
    }
}

/// The "CP" control-port table: one record per port, built from the configuration's port
/// items in list order, then the list of presets the recall records refer to.
void WriteControlPortSection(CDEVInfo& network, const CDEVDeviceInstance& device,
                             const CDEVConfigurationInstance& configuration, ByteOrderArchive& ar)
{
    WriteTag(ar, "CP");
    ArchiveSection section;
    section.Begin(ar);
    if (device.TypeId == kTwoWireDeviceType)
        ar.WriteShort(configuration.TwoWire ? 1 : 0);
    std::vector<std::int32_t> list;
    for (int port = 0; port < kControlPorts; ++port) {
        PortRecord record;
        for (const auto& item : configuration.PortItems)
            if (item->GetSlot() == port)
                ApplyPortItem(network, *item, record, list);
        record.Write(ar);
    }
    ar.WriteShort(static_cast<std::uint16_t>(list.size()));
    for (std::int32_t entry : list)
        ar.WriteLong(static_cast<std::uint32_t>(entry));
    section.End();
}

void WriteAssociationSection(const CDEVConfigurationInstance& configuration, const std::vector<CLNKAssociation*>& links,
                             std::int32_t deviceAddress, ByteOrderArchive& ar)
{
    WriteTag(ar, "IR");
    ArchiveSection section;
    section.Begin(ar);
    std::uint16_t n = 0;
    ArchiveCount count;
    count.Begin(ar, n);
    std::int32_t number = configuration.AssociationBase;
    for (CLNKAssociation* link : links) {
        if (!link->IsInAddressRange(configuration.HandleBase, configuration.HandleCount, deviceAddress))
            continue;
        link->associationNumber = number++;
        ++n;
        link->WriteDownloadRecord(ar);
    }
    count.End();
    section.End();
}

struct TypeFormat {
    const char* unit;
    const char* largerUnit;
    std::uint8_t decimals;
    std::uint8_t sign;
    std::uint16_t domain;
    std::int32_t bottom, lowest, highest, top;
    const char* bottomText;
    const char* topText;
};

// Entry 16 repeats entry 11.
const TypeFormat kTypeFormats[22] = {
    {"Hz", "kHz", 2, 0, 0, 13010, 13010, 43010, 43010, "OUT", "OUT"},
    {"dB", "", 1, 1, 1, -32768, -25600, 2560, 2560, "-INF", "OUT"},
    {"dBu", "", 1, 1, 1, -25600, -25600, 4864, 32767, "OUT", "OUT"},
    {"dB", "", 1, 1, 1, -25600, -25600, 2560, 2560, "OUT", "OUT"},
    {"dBu", "", 1, 1, 1, -25600, -25600, 2560, 2560, "OUT", "OUT"},
    {"Oct", "", 2, 0, 1, 13, 13, 768, 768, "OUT", "OUT"},
    {"", "", 0, 0, 7, 0, 0, 1, 1, "OUT", "OUT"},
    {"", "", 0, 0, 7, 0, 0, 1, 1, "OUT", "OUT"},
    {":1", "", 1, 0, 1, 1, 1, 5120, 32767, "OUT", "INF:1"},
    {":1", "", 2, 0, 1, 1, 1, 100, 100, "OUT", "INF:1"},
    {"ms", "s", 2, 0, 2, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"ms", "s", 3, 0, 3, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"\"", "", 2, 0, 4, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"'", "", 3, 0, 5, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"m", "km", 3, 0, 6, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"ms", "s", 2, 0, 2, 0, 0, 32000000, 32000000, "OUT", "OUT"},
    {"", "", 0, 0, 8, 0, 0, 255, 255, "OUT", "OUT"},
    {"", "", 0, 0, 7, 0, 0, 30000, 30000, "OUT", "OUT"},
    {"dB", "", 1, 1, 1, -32768, -3840, 2560, 5120, "Notch", "OUT"},
    {"", "", 2, 0, 1, 0, 0, 512, 512, "", ""},
    {"dB", "", 1, 1, 1, -32768, -20480, 2560, 2560, "-INF", "OUT"},
    {"\x88", "", 0, 0, 8, 0, 0, 255, 255, "OUT", "OUT"},
};

struct NumberTable {
    std::array<bool, kHighestNumber + 1> used{};

    void Claim(std::int32_t& number)
    {
        if (number < 1 || number > kHighestNumber)
            return;
        if (used[static_cast<std::size_t>(number)])
            number = -1;
        else
            used[static_cast<std::size_t>(number)] = true;
    }
    void Assign(std::int32_t& number)
    {
        if (number != -1)
            return;
        for (std::int32_t n = 1; n <= kHighestNumber; ++n)
            if (!used[static_cast<std::size_t>(n)]) {
                used[static_cast<std::size_t>(n)] = true;
                number = n;
                return;
            }
    }
    std::int32_t Highest() const
    {
        for (std::int32_t n = kHighestNumber; n >= 1; --n)
            if (used[static_cast<std::size_t>(n)])
                return n;
        return 1;
    }
};


void WriteAmxRecord(ByteOrderArchive& ar, const AmxControl& control, std::uint8_t type, std::int32_t number,
                    std::uint16_t format)
{
    ar.WriteLong(static_cast<std::uint32_t>(control.deviceHandle));
    ar.WriteLong(static_cast<std::uint32_t>(control.valueHandle));
    WriteByte(ar, type);
    WriteByte(ar, static_cast<std::uint8_t>(number & 0xFF));
    ar.WriteLong(control.valueKey);
    ar.WriteShort(format);
    const ControlDescription& d = control.description;
    if (format == kPresetFormat) {
        ar.WriteLong(d.value);
    } else {
        ar.WriteShort(static_cast<std::uint16_t>(d.value));
        ar.WriteShort(0);
    }
    ar.WriteShort(d.word1);
    ar.WriteShort(d.word2);
    ar.WriteLong(d.long1);
    ar.WriteLong(d.long2);
}

void WritePresetRecord(ByteOrderArchive& ar, std::int32_t channel, std::uint32_t value)
{
    AmxControl preset;
    preset.deviceHandle = -1;
    preset.valueHandle = -1;
    preset.valueKey = kPresetValueKey;
    preset.description.value = value;
    WriteAmxRecord(ar, preset, 3, channel, kPresetFormat);
}
}  // namespace

void WriteValueBlock(ByteOrderArchive& ar, ValuePacketList& packets)
{
    std::stable_sort(packets.begin(), packets.end(), [](const auto& a, const auto& b) {
        if (a->Group != b->Group)
            return a->Group < b->Group;
        return a->GetKey() < b->GetKey();
    });
    WriteTag(ar, "DF");
    ArchiveSection section;
    section.Begin(ar);
    ar.WriteLong(0xFFFFFFFFu);
    std::uint16_t groups = 0;
    ArchiveCount groupCount;
    groupCount.Begin(ar, groups);
    for (std::size_t i = 0; i < packets.size();) {
        const std::uint32_t group = packets[i]->Group;
        ar.WriteLong(group);
        std::uint16_t items = 0;
        ArchiveCount itemCount;
        itemCount.Begin(ar, items);
        for (; i < packets.size() && packets[i]->Group == group; ++i, ++items)
            packets[i]->WriteItem(ar);
        itemCount.End();
        ++groups;
    }
    groupCount.End();
    section.End();
}

void WriteImageEnd(ByteOrderArchive& ar)
{
    WriteTag(ar, "**");
    ar.WriteLong(0);
}

std::uint16_t ComputeImageCheckWord(const ByteBlock& bytes)
{
    std::uint32_t s = 0;
    for (std::uint8_t b : bytes)
        s = (s + b) & 0x3FFF;
    return static_cast<std::uint16_t>(s);
}

void WriteTypeInformation(ByteOrderArchive& ar)
{
    WriteTag(ar, "TI");
    ArchiveSection section;
    section.Begin(ar);
    ar.WriteShort(0);
    for (const TypeFormat& f : kTypeFormats) {
        WriteTextField(ar, f.unit);
        WriteTextField(ar, f.largerUnit);
        WriteByte(ar, f.decimals);
        WriteByte(ar, f.sign);
        ar.WriteShort(f.domain);
        for (std::int32_t v : {f.bottom, f.lowest, f.highest, f.top})
            ar.WriteLong(static_cast<std::uint32_t>(v));
        WriteTextField(ar, f.bottomText);
        WriteTextField(ar, f.topText);
    }
    WriteTag(ar, "**");
    section.End();
}

std::int32_t CollectAmxControls(std::vector<AmxControl>& controls, std::int32_t counters[5])
{
    std::fill(counters, counters + 5, 0);
    NumberTable levels, channels;
    for (AmxControl& c : controls) {
        switch (c.kind) {
        case 4: case 5: case 12:
            ++counters[0];
            levels.Claim(c.level);
            break;
        case 13:
            if (c.items.empty()) {
                c.items.assign(static_cast<std::size_t>(std::max(c.stateCount, 0)), -1);
                c.level = -1;
            }
            for (std::int32_t& item : c.items) {
                ++counters[1];
                channels.Claim(item);
            }
            break;
        case 14:
            ++counters[1];
            channels.Claim(c.channel);
            break;
        case 17:
            ++counters[3];
            channels.Claim(c.channel);
            break;
        case 20:
            ++counters[4];
            c.level = -1;
            channels.Claim(c.channel);
            break;
        case 24:
            for (AmxControl::BarState& state : c.states) {
                ++counters[1];
                channels.Claim(state.channel);
            }
            break;
        default:
            break;
        }
    }
    for (AmxControl& c : controls) {
        switch (c.kind) {
        case 4: case 5: case 12:
            levels.Assign(c.level);
            break;
        case 13:
            for (std::int32_t& item : c.items)
                channels.Assign(item);
            if (c.level == -1 && !c.items.empty())
                c.level = c.items.front();
            break;
        case 14: case 17:
            channels.Assign(c.channel);
            break;
        case 20:
            channels.Assign(c.channel);
            if (c.secondNumber == -1)
                c.secondNumber = c.channel;
            break;
        case 24:
            for (AmxControl::BarState& state : c.states)
                channels.Assign(state.channel);
            break;
        default:
            break;
        }
    }
    return channels.Highest();
}

void WriteAmxSection(ByteOrderArchive& ar, const std::vector<AmxControl>& controls)
{
    WriteTag(ar, "AX");
    ArchiveSection section;
    section.Begin(ar);
    // The count is of the records written: every item of a multi-state control carries its own
    // channel, so each gets a record, and a bar state left without a number gets none.
    std::uint16_t records = 0;
    ArchiveCount count;
    count.Begin(ar, records);
    for (const AmxControl& c : controls) {
        const std::uint16_t format = c.description.format;
        switch (c.kind) {
        case 4: case 5: case 12:
            WriteAmxRecord(ar, c, 5, c.level, format);
            ++records;
            break;
        case 13:
            for (std::int32_t item : c.items) {
                WriteAmxRecord(ar, c, 6, item, 1);
                ++records;
            }
            break;
        case 14:
            WriteAmxRecord(ar, c, 1, c.channel, 1);
            ++records;
            break;
        case 20:
            WriteAmxRecord(ar, c, 4, c.secondNumber, format);
            ++records;
            break;
        case 17:
            WritePresetRecord(ar, c.channel, static_cast<std::uint32_t>(c.presetIndex));
            ++records;
            break;
        case 24:
            for (const AmxControl::BarState& state : c.states)
                if (state.channel != -1) {
                    WritePresetRecord(ar, state.channel,
                                      (std::uint32_t{state.storeNumber} << 16) | state.stateIndex);
                    ++records;
                }
            break;
        default:
            break;
        }
    }
    count.End();
    section.End();
}

void WritePresetsSection(ByteOrderArchive& ar, std::vector<DesignPresetImage>& designPresets,
                         std::vector<LocalStoreImage>& localStores)
{
    WriteTag(ar, "LP");
    ArchiveSection section;
    section.Begin(ar);
    ar.WriteShort(static_cast<std::uint16_t>(localStores.size() + 1));
    {
        RecordLength16 record;
        record.Begin(ar);
        ar.WriteShort(static_cast<std::uint16_t>(designPresets.size()));
        for (DesignPresetImage& preset : designPresets) {
            RecordLength16 presetRecord;
            presetRecord.Begin(ar);
            if (preset.values) {
                ar.WriteShort(preset.number);
                WriteValueBlock(ar, *preset.values);
            } else {
                ar.WriteShort(kNoPresetForDevice);
            }
            presetRecord.End();
        }
        record.End();
    }
    for (LocalStoreImage& store : localStores) {
        RecordLength16 record;
        record.Begin(ar);
        ar.WriteShort(static_cast<std::uint16_t>(store.states.size()));
        for (ValuePacketList& state : store.states) {
            RecordLength16 stateRecord;
            stateRecord.Begin(ar);
            WriteValueBlock(ar, state);
            stateRecord.End();
        }
        record.End();
    }
    section.End();
}

void CollectDeviceValues(CDEVInfo& network, CDEVDeviceInstance& device, ValuePacketList& out)
{
    if (!device.Type)
        return;
    ValuePacketList all = device.Type->CollectValuePackets();
    ValuePacketList kept;
    device.SelectApplicable(kept, all);
    for (auto& packet : kept) {
        packet->Group += device.BaseHandle;
        TakeCurrentValue(network, &device, packet->Code, *packet);
        out.push_back(std::move(packet));
    }
}

ValuePacketList CollectDownloadValues(CDEVInfo& network, CDEVDeviceInstance& device,
                                      CDEVConfigurationInstance& configuration,
                                      const std::vector<CLNKAssociation*>& links)
{
    ValuePacketList packets;
    for (CDEVProcessingObjectInstance* object : configuration.GetProcessingObjects())
        CollectObjectValues(network, *object, packets);
    CollectDeviceValues(network, device, packets);
    for (CLNKAssociation* link : links)
        if (link->IsInAddressRange(configuration.HandleBase, configuration.HandleCount,
                                   static_cast<std::int32_t>(device.BaseHandle)))
            packets.push_back(link->MakeEnabledPacket());
    return packets;
}

bool BuildDownloadImage(CDEVInfo& network, CDEVDeviceInstance& device, CDEVConfigurationInstance& configuration,
                        DeviceDataSources& sources)
{
    if (configuration.CompiledImage.empty()) {
        platform::Ui().MessageBox("Internal error");
        return false;
    }
    ByteBlock image = WriteBlock([&](ByteOrderArchive& ar) {
        ar.Write(configuration.CompiledImage.data(), configuration.CompiledImage.size());
        WriteControlPortSection(network, device, configuration, ar);
        std::vector<AmxControl>& controls = sources.amxControls;
        std::int32_t counters[5];
        CollectAmxControls(controls, counters);
        WriteAmxSection(ar, controls);
        WriteAssociationSection(configuration, sources.links, static_cast<std::int32_t>(device.BaseHandle), ar);
        ValuePacketList values = CollectDownloadValues(network, device, configuration, sources.links);
        WriteValueBlock(ar, values);
        WriteImageEnd(ar);
    });
    const std::uint16_t check = ComputeImageCheckWord(image);
    image.push_back(static_cast<std::uint8_t>(check >> 8));
    image.push_back(static_cast<std::uint8_t>(check & 0xFF));
    if (image.size() > kMaxDownloadImage) {
        char text[160];
        std::snprintf(text, sizeof text, "Configuration \"%s\" is too large for the device",
                      configuration.Name.c_str());
        platform::Ui().MessageBox(text);
        configuration.DiscardDownloadImage();
        configuration.InvalidateImages();
        return false;
    }
    configuration.DownloadImage = std::move(image);
    return true;
}

std::vector<cLocalPresetStore*> NumberParameterPresetStores(ObjectRegistry& registry)
{
    struct {
        std::vector<cLocalPresetStore*> items;
        void AddTail(Possession* p)
        {
            if (auto* store = dynamic_cast<cLocalPresetStore*>(p))
                items.push_back(store);
        }
    } stores;
    registry.CollectByClassId(kClassIdLocalPresetStore, stores);
    std::int16_t number = 0;
    for (cLocalPresetStore* store : stores.items)
        store->storeId = ++number;
    return std::move(stores.items);
}

std::vector<LocalStoreImage> CollectLocalStoreImages(const std::vector<cLocalPresetStore*>& stores,
                                                     const CDEVDeviceInstance& device)
{
    const std::uint32_t lowest = device.BaseHandle;
    const std::uint32_t highest = lowest + (CDEVDeviceInstance::kHandleRange - 1);
    std::vector<LocalStoreImage> images;
    images.reserve(stores.size());
    for (cLocalPresetStore* store : stores) {
        LocalStoreImage& image = images.emplace_back();
        for (cLocalPreset* state : store->GetStates()) {
            ValuePacketList values = state->CollectValuePackets();
            std::erase_if(values, [&](const auto& packet) { return packet->Group < lowest || packet->Group > highest; });
            image.states.push_back(std::move(values));
        }
    }
    return images;
}

CDEVDeviceData& DeviceDataOf(CDEVDeviceInstance& device)
{
    if (!device.LoadData)
        device.LoadData = std::make_unique<CDEVDeviceData>();
    return *device.LoadData;
}

void DiscardDeviceData(CDEVDeviceInstance& device)
{
    for (auto& configuration : device.Configurations)
        configuration->DiscardDownloadImage();
    device.LoadData.reset();
}

void GenerateDeviceData(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources)
{
    DiscardDeviceData(device);
    CDEVDeviceData& data = DeviceDataOf(device);
    data.imagesBuilt = true;
    if (device.Type && (device.Type->DescriptorFlags & 1))
        for (auto& configuration : device.Configurations)
            if (!BuildDownloadImage(network, device, *configuration, sources))
                data.imagesBuilt = false;
    data.eventFilter = WriteBlock([&](ByteOrderArchive& ar) {
        WriteTag(ar, "FI");
        ArchiveSection section;
        section.Begin(ar);
        ar.WriteLong(0);
        device.EventFilter.WriteDownloadChunks(ar);
        section.End();
    });
    data.configurationNames = WriteBlock([&](ByteOrderArchive& ar) {
        ar.WriteShort(static_cast<std::uint16_t>(device.Configurations.size()));
        for (auto& configuration : device.Configurations) {
            // Names are cut to the field, keeping one terminating zero byte.
            std::array<char, kNameField> field{};
            std::memcpy(field.data(), configuration->Name.data(), std::min(configuration->Name.size(), kNameField - 1));
            ar.Write(field.data(), field.size());
        }
    });
    data.pageCount =
        WriteBlock([&](ByteOrderArchive& ar) { ar.WriteShort(static_cast<std::uint16_t>(device.Pages.size())); });
}

const ByteBlock& BuildPresetsSection(CDEVDeviceInstance& device, DeviceDataSources& sources)
{
    CDEVDeviceData& data = DeviceDataOf(device);
    data.presets = WriteBlock(
        [&](ByteOrderArchive& ar) { WritePresetsSection(ar, sources.designPresets, sources.localStores); });
    return *data.presets;
}

bool BuildParametersFile(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources)
{
    CDEVDeviceData& data = DeviceDataOf(device);
    data.parameterValues.reset();
    CDEVConfigurationInstance* current = device.GetCurrentConfiguration();
    if (!current)
        return false;
    data.parameterValues = WriteBlock([&](ByteOrderArchive& ar) {
        ValuePacketList values = CollectDownloadValues(network, device, *current, sources.links);
        WriteValueBlock(ar, values);
        WriteImageEnd(ar);
    });
    return true;
}

void UpdateParameterChecksum(CDEVInfo& network, CDEVDeviceInstance& device, DeviceDataSources& sources)
{
    BuildParametersFile(network, device, sources);
    const CDEVDeviceData& data = DeviceDataOf(device);
    device.ParameterChecksum = data.parameterValues ? ComputeFileCrc16(*data.parameterValues) : 0;
    SetConfigurationsOffline(device, false);
}

void SetConfigurationsOffline(CDEVDeviceInstance& device, bool offline)
{
    if (!device.Type || !(device.Type->DescriptorFlags & 1))
        return;
    for (auto& configuration : device.Configurations)
        configuration->Offline = offline;
}

const ByteBlock* GetConfigurationImage(CDEVDeviceInstance& device, std::size_t index, bool& missing)
{
    missing = false;
    if (index >= device.Configurations.size())
        return nullptr;
    const ByteBlock& image = device.Configurations[index]->DownloadImage;
    if (image.empty()) {
        missing = true;
        return nullptr;
    }
    return &image;
}

int ConvertPacketValue(double value, int dataType, std::uint16_t& word, std::uint32_t& dword)
{
    if (dataType < kWireDecibels || dataType > kWireInteger)
        return -1;
    const std::uint32_t code = EncodeWireValue(dataType, value);
    if (WireWidthCode(dataType) == 2) {
        dword = code;
        return 2;
    }
    word = static_cast<std::uint16_t>(code);
    return 1;
}

int WordPacketValue(std::uint16_t value, std::uint16_t& word)
{
    word = value;
    return 1;
}

std::uint16_t ComputeFileCrc16(const std::uint8_t* bytes, std::size_t count)
{
    return wire::Crc16Arc(bytes, count);
}

}  // namespace korvalin
