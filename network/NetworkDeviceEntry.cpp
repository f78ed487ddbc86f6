/*
 * Compares the devices of the design with those found on the network and sorts them into states.
 * Found records and designed devices are first turned into entries of one common form, so that
 * Compare can set them side by side and Pair can turn its result into a state. RefreshDeviceLists
 * does this for the whole network, RefreshDeviceEntry for a single entry. Entries point at the
 * designed devices, and both paths write the outcome back into those devices through TakeState, so
 * a refresh changes the design's live and present flags as well as the lists.
 */
#include "network/NetworkDeviceEntry.h"

#include "classlib/BoxDescriptorRecord.h"
#include "network/NetworkInfo.h"

namespace korvalin {

namespace {
// These are compared with the translated `deviceType` of an entry, not with the type code a device
// announces.
constexpr std::int32_t kType4760 = 0x300;
constexpr std::int32_t kType4700 = 0x303;
constexpr std::int32_t kType4760II = 0x305;
}  // namespace

NetworkDeviceEntry NetworkDeviceEntry::FromFound(const FoundDeviceRecord& record)
{
    NetworkDeviceEntry e;
    e.loadCount = record.loadCounter;
    e.configurationIndex = record.configurationIndex;
    e.parameterChecksum = record.parameterChecksum;
    e.dataCheckWord = record.dataCheckWord;
    e.path.SetDeviceName(record.NameText());
    e.deviceType = DeviceTypeOfAnnouncedCode(record.typeCode);
    e.softwareVersion = record.applicationVersion;
    e.hardwareWord = record.hardware;
    e.deviceId = record.id;
    e.requiredDesignerVersion = record.secondVersion;
    e.versionText1 = record.firstText;
    e.versionText2 = record.secondText;
    if (e.deviceType == kType4760 || e.deviceType == kType4760II) {
        e.AddOption(record.firstOption, 0);
        e.AddOption(record.secondOption, 0);
    } else if (e.deviceType == kType4700) {
        // The 4700 reports its one option as bit 0 of the hardware word.
        e.AddOption(static_cast<std::uint16_t>(e.hardwareWord & 1), 0);
        // The bit must leave the word once it is an option: a word of 0x5 gives option value 1 and
        // a remaining hardware word of 0x4.
        e.hardwareWord &= ~1u;
    }
    return e;
}

NetworkDeviceEntry NetworkDeviceEntry::FromDesign(CDEVDeviceInstance& device)
{
    NetworkDeviceEntry e;
    e.loadCount = static_cast<std::uint32_t>(device.LoadCounter);
    e.configurationIndex = static_cast<std::uint16_t>(device.CurrentConfiguration);
    e.parameterChecksum = static_cast<std::uint32_t>(device.ParameterChecksum);
    e.dataCheckWord = static_cast<std::uint32_t>(device.DataCheckWord);
    e.path = device.Path;
    e.deviceType = static_cast<std::int32_t>(device.TypeId);
    e.device = &device;
    // The device's own options, then those its type keeps for its classes (the metering of
    // the DSPs): together they are the option words the device announces. An option the
    // device holds no setting for counts with its initial value.
    if (const BoxDescriptorRecord* type = device.GetType()) {
        // Compare matches options by position, so the order in which they are added here has to
        // agree with the order FromFound uses.
        auto add = [&](const OptionDescriptorRecord& option) {
            std::uint16_t value = device.GetOptionValueFor(option);
            e.AddOption(value == CDEVOptionSetting::kNotSet ? option.InitialValue : value, option.Flags);
        };
        for (const auto& option : type->Options)
            add(*option);
        for (const auto& option : type->KeyedOptions)
            add(*option);
    }
    return e;
}

const char* DeviceListTitle(std::int32_t state)
{
    switch (state) {
    case NetworkDeviceEntry::kMatched:
        return "Everything OK:";
    case NetworkDeviceEntry::kNeedsLoad:
        return "Needs loading:";
    case NetworkDeviceEntry::kNotInDesign:
        return "Not Found in Design:";
    case NetworkDeviceEntry::kDiffers:
    case NetworkDeviceEntry::kNotOnNetwork:
        return "Not Found in Network:";
    default:
        return "";
    }
}

// Returns 0 for a match, 1 for a device that needs loading, 2 for another type, 3 for another path
// and 4 for other options. Path and type are tested first because Pair takes 2 and 3 to mean a
// different device, while 4 still means the same one.
int Compare(NetworkDeviceEntry& d, const NetworkDeviceEntry& f)
{
    if (!d.path.IsSameAs(f.path))
        return 3;
    if (d.deviceType != f.deviceType)
        return 2;
    // Equal counts also keep the index into `f.options` below within range.
    if (d.options.size() != f.options.size())
        return 4;
    for (std::size_t i = 0; i < d.options.size(); ++i) {
        const NetworkDeviceEntry::Option& mine = d.options[i];
        const NetworkDeviceEntry::Option theirs = f.options[i];
        // The flag counts from either side. With it, a design value of 2 against a found 3 passes,
        // while 3 against 2 returns 4; without it, both cases return 4.
        if ((mine.flags | theirs.flags) & NetworkDeviceEntry::kOptionMayExceed) {
            // The network must offer at least what the design asks.
            if (mine.value > theirs.value)
                return 4;
        } else if (mine.value != theirs.value) {
            return 4;
        }
    }
    // Without a configuration class the load mark and the check word are not consulted, so such a
    // device matches on path, type and options alone.
    if (!d.device || !d.device->HasConfigurationClass())
        return 0;
    // This comparison also writes: the designed device takes over the network's load counter. That
    // happens only for a device marked for loading, not when the check words below differ.
    if (d.device->NeedsLoad) {
        d.loadCount = f.loadCount;
        d.device->LoadCounter = static_cast<std::int32_t>(f.loadCount);
        return 1;
    }
    // A zero check word in the design never counts as a match, so 0 against 0 still returns 1.
    if (d.dataCheckWord != f.dataCheckWord || d.dataCheckWord == 0)
        return 1;
    return 0;
}

std::vector<NetworkDeviceEntry> BuildFoundEntries(const std::vector<FoundDeviceRecord>& found)
{
    std::vector<NetworkDeviceEntry> entries;
    entries.reserve(found.size());
    for (const FoundDeviceRecord& record : found)
        entries.push_back(NetworkDeviceEntry::FromFound(record));
    return entries;
}

std::vector<NetworkDeviceEntry> BuildDesignEntries(CDEVInfo& network)
{
    std::vector<NetworkDeviceEntry> entries;
    entries.reserve(network.GetDevices().size());
    for (CDEVDeviceInstance* device : network.GetDevices())
        entries.push_back(NetworkDeviceEntry::FromDesign(*device));
    return entries;
}

// The pointers lead into `entries` and become invalid when that vector reallocates or is
// destroyed.
std::vector<const NetworkDeviceEntry*> DeviceLists::InState(std::int32_t state) const
{
    std::vector<const NetworkDeviceEntry*> out;
    for (const NetworkDeviceEntry& e : entries)
        if (e.state == state)
            out.push_back(&e);
    return out;
}

namespace {
/// Pairs a designed entry with a found one as a refresh does: true when they are the same
/// device (both then take the state, and the designed entry what the network reported) or the
/// same device with other options; false when the found entry is another device.
bool Pair(NetworkDeviceEntry& d, NetworkDeviceEntry& f)
{
    const int result = Compare(d, f);
    if (result == 0) {
        d.state = f.state = NetworkDeviceEntry::kMatched;
        // The found entry keeps the network's checksum and configuration beside the
        // design's, and the designed entry takes the whole of it.
        f.networkChecksum = f.parameterChecksum;
        // The network's values have to be saved before the design's overwrite them below, and
        // `device` has to be set before `d = f`, or the designed entry would lose its link to the
        // design.
        f.networkConfigurationIndex = f.configurationIndex;
        f.device = d.device;
        f.parameterChecksum = d.parameterChecksum;
        f.configurationIndex = d.configurationIndex;
        d = f;
        return true;
    }
    if (result == 1) {
        d.state = f.state = NetworkDeviceEntry::kNeedsLoad;
        f.device = d.device;
        d = f;
        return true;
    }
    if (result == 4) {
        // Here the designed entry keeps its own data. The new state also takes the found entry out
        // of further pairing, so it is not listed as missing from the design.
        d.state = f.state = NetworkDeviceEntry::kDiffers;
        return true;
    }
    return false;
}

void TakeNetworkInformation(CDEVDeviceInstance& device, const NetworkDeviceEntry& e)
{
    CDEVNetworkInformation& info = device.NetworkInformation;
    info.deviceId = e.deviceId;
    device.SoftwareVersion = e.softwareVersion;
    info.requiredDesignerVersion = e.requiredDesignerVersion;
    device.HardwareWord = static_cast<std::uint16_t>(e.hardwareWord);
    info.versionText1 = e.versionText1;
    info.versionText2 = e.versionText2;
    info.present = 1;
}

/// Writes what the entry's state says into its designed device (live and present flags,
/// what the network reported).
void TakeState(const NetworkDeviceEntry& e, bool markLive)
{
    CDEVDeviceInstance* device = e.device;
    if (!device)
        return;
    switch (e.state) {
    case NetworkDeviceEntry::kMatched:
        // Saved before `Live` changes, so it holds the value from before this refresh. Without
        // `markLive`, `Live` itself stays as it was.
        device->PreviousLive = device->Live;
        if (markLive)
            device->Live = 1;
        TakeNetworkInformation(*device, e);
        break;
    case NetworkDeviceEntry::kNeedsLoad:
        TakeNetworkInformation(*device, e);
        device->Live = 0;
        break;
    case NetworkDeviceEntry::kDiffers:
        device->Live = 0;
        break;
    case NetworkDeviceEntry::kNotOnNetwork:
        device->SoftwareVersion = 0xFFFF;
        device->NetworkInformation.requiredDesignerVersion = 0xFFFF;
        device->NetworkInformation.present = 0;
        device->Live = 0;
        break;
    default:
        break;
    }
}
}  // namespace

DeviceLists RefreshDeviceLists(CDEVInfo& network, const std::vector<FoundDeviceRecord>& found, bool markLive,
                               bool online)
{
    std::vector<NetworkDeviceEntry> foundEntries = BuildFoundEntries(found);
    std::vector<NetworkDeviceEntry> designEntries = BuildDesignEntries(network);
    // The first fitting found entry wins and is then no longer unmatched, so two designed devices
    // cannot claim the same one.
    for (NetworkDeviceEntry& d : designEntries)
        for (NetworkDeviceEntry& f : foundEntries)
            if (f.state == NetworkDeviceEntry::kUnmatched && Pair(d, f))
                break;

    DeviceLists lists;
    for (NetworkDeviceEntry& d : designEntries) {
        if (d.state == NetworkDeviceEntry::kUnmatched)
            d.state = NetworkDeviceEntry::kNotOnNetwork;
        lists.entries.push_back(d);
    }
    for (NetworkDeviceEntry& f : foundEntries)
        if (f.state == NetworkDeviceEntry::kUnmatched) {
            f.state = NetworkDeviceEntry::kNotInDesign;
            lists.entries.push_back(f);
        }

    bool needsLoading = false;
    for (const NetworkDeviceEntry& e : lists.entries) {
        if (e.state == NetworkDeviceEntry::kNeedsLoad)
            needsLoading = true;
        TakeState(e, markLive);
    }
    // Only devices in the needs-loading state enable this; differing or absent ones do not.
    lists.loadAllEnabled = online && needsLoading;
    return lists;
}

bool RefreshDeviceEntry(NetworkDeviceEntry& entry, const FoundDeviceRecord& found, bool markLive)
{
    if (!entry.device)
        return false;
    NetworkDeviceEntry d = NetworkDeviceEntry::FromDesign(*entry.device);
    NetworkDeviceEntry f = NetworkDeviceEntry::FromFound(found);
    // Compare returns 2 or 3 before it writes anything, so on failure both `entry` and its device
    // are unchanged. Differing options still count as success and replace the entry.
    if (!Pair(d, f))
        return false;
    TakeState(d, markLive);
    entry = std::move(d);
    return true;
}

}  // namespace korvalin
