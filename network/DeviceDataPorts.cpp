// The "CP" control-port table and the "IR" association section of a configuration's download
// image.
#include "network/DeviceData.h"

#include "config/ConfigurationParts.h"
#include "model/ObjectRegistry.h"
#include "model/WireEncoding.h"
#include "network/detail/DeviceDataWriters.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "values/Links.h"
#include "values/ManagedValue.h"
#include "values/PresetStores.h"

#include <algorithm>

namespace korvalin {

using detail::kHighestNumber;
using detail::kPresetValueKey;

namespace {

// Turns a configuration's port items and association links into two tagged sections of a download
// archive. Each control port starts from a fresh record, takes the items of its slot in list
// order, and is written at once. Items that recall presets also append to one list shared by the
// ports, which follows the records because it is complete only after the last port. The
// association half numbers the links that fall in the configuration's range as it writes them.
constexpr std::uint32_t kTwoWireDeviceType = 773;
constexpr int kControlPorts = 16;

/// One control port of the "CP" table as the device reads it: the driven value's device,
/// address and key, then how the port drives it.
struct PortRecord {
    std::int32_t handle = 0;
    std::int32_t address = 0;
    std::uint32_t valueKey = 0;
    ControlPortRange range;

    // Fields go out in a fixed order, 30 bytes a port. The casts keep the bit pattern, so a handle
    // of -1 is written as 0xFFFFFFFF, while code, low and high keep only their lower 16 bits.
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
    // The upper half holds the position where these entries start and the lower half their count,
    // so it must be computed before the insert. With 2 entries already listed and 3 to add, it is
    // 2 * 65536 + 3 = 131075.
    r.range.offset = static_cast<std::int32_t>(list.size()) * 65536 + static_cast<std::int32_t>(entries.size());
    list.insert(list.end(), entries.begin(), entries.end());
}

// Null when the identity leads to an object of another class, so callers test the result.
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
        // The closing -1 is counted as an entry, so the count half of the offset is 2 here.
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
            if (info->kind == kScriptPresetState) {
                cLocalPresetStore* store = FindPresetStore(registry, info->target);
                // A missing store or an index outside its states still yields an entry, -1, so the
                // steps after it keep their places in the sequence.
                const bool has = store && info->argument >= 0 &&
                                 static_cast<std::size_t>(info->argument) < store->GetStates().size();
                entries.push_back(has ? store->MakeStateKey(info->argument) : -1);
            } else if (info->kind == kScriptDesignPreset) {
                entries.push_back(network.GetPresetIndex(info->target.GetName()));
            }
        }
        // Tested before the dead state is added: a sequence without usable commands leaves the
        // record as it was instead of recalling a lone -1.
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
    // An item whose value is not found, or is of another class, changes nothing in the record.
    auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(item.Value));
    if (!value)
        return;
    r.handle = value->GetOwningDeviceAddress();
    r.address = value->parameterAddress;
    // Runs before the kind-specific lines below, which replace the code or offset it leaves in the
    // range.
    value->GetControlPortRange(item.Type, item.Argument, range);
    r.valueKey = value->GetValueKey();
    // A negative argument keeps the code and offset the value supplied.
    if (item.Type == kPortStep && item.Argument >= 0) {
        range.code = kCodeStep;
        range.offset = item.Argument;
    }
    // A negative argument counts as 1, but 0 stays 0.
    if (item.Type == kPortStepper || item.Type == kPortCounter)
        range.offset = item.Argument < 0 ? 1 : item.Argument;
    if (item.Type == kPortCounter)
        range.code = kCodeCounter;
    if (item.Type == kPortStepper) {
        range.code = kCodeStepper;
        range.offset *= 65536;
    } else if (range.code != kCodeRecallState) {
        // Moves the offset into the upper 16 bits, so a step of 3 becomes 196608. Code 8 is left
        // out, its offset staying whole like the state key stored for a preset state.
        range.offset *= 65536;
    }
}

}  // namespace

namespace detail {

void WriteControlPortSection(CDEVInfo& network, const CDEVDeviceInstance& device,
                             const CDEVConfigurationInstance& configuration, ByteOrderArchive& ar)
{
    WriteTag(ar, "CP");
    ArchiveSection section;
    section.Begin(ar);
    // Only this device type has the extra word, which shifts the port records behind it by two
    // bytes.
    if (device.TypeId == kTwoWireDeviceType)
        ar.WriteShort(configuration.TwoWire ? 1 : 0);
    std::vector<std::int32_t> list;
    for (int port = 0; port < kControlPorts; ++port) {
        // A port without items still gets its record, with handle, address and key 0, so a port's
        // position in the table is its number.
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
    // Numbers run on only over the links written: with base 100 and the second of three links out
    // of range, the others get 100 and 101.
    std::int32_t number = configuration.AssociationBase;
    for (CLNKAssociation* link : links) {
        if (!link->IsInAddressRange(configuration.HandleBase, configuration.HandleCount, deviceAddress))
            continue;
        // The number stays on the link afterwards, so a link in range of several configurations
        // carries the one from the section written last.
        link->associationNumber = number++;
        ++n;
        link->WriteDownloadRecord(ar);
    }
    // Closed after the loop, when n has its final value, and before the section that encloses it.
    count.End();
    section.End();
}

}  // namespace detail

}  // namespace korvalin
