#pragma once

#include "classlib/CAES24Path.h"
#include "online/FoundDeviceRecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;
class CDEVInfo;

/// @brief The two ends of a cable between devices, for the kit list: `first` is the end at the
/// output port, `second` the end at the input port. Both are empty when made.
struct CAES24PathPair {
    CAES24Path first;
    CAES24Path second;
};

/// @brief One device in the network window's lists: a device found on the network or one of
/// the design, with what the two are compared by.
class NetworkDeviceEntry {
public:
    /// States of an entry and the list it is shown in.
    enum State : std::int32_t {
        kMatched = 0,       ///< "Everything OK:"
        kNeedsLoad = 1,     ///< "Needs loading:"
        kDiffers = 2,       ///< "Not Found in Network:"
        kNotInDesign = 3,   ///< "Not Found in Design:"
        kNotOnNetwork = 4,  ///< "Not Found in Network:"
        kUnmatched = 5,     ///< only while a refresh runs
    };

    /// One option setting: its value, and flags whose bit 1 lets the network offer more.
    struct Option {
        std::uint16_t value = 0;
        std::uint16_t flags = 0;
    };
    static constexpr std::uint16_t kOptionMayExceed = 2;

    NetworkDeviceEntry() = default;
    virtual ~NetworkDeviceEntry() = default;
    NetworkDeviceEntry(const NetworkDeviceEntry&) = default;
    NetworkDeviceEntry& operator=(const NetworkDeviceEntry&) = default;

    /// The entry of a device found on the network.
    static NetworkDeviceEntry FromFound(const FoundDeviceRecord& record);
    /// The entry of a device of the design.
    static NetworkDeviceEntry FromDesign(CDEVDeviceInstance& device);

    void AddOption(std::uint16_t value, std::uint16_t flags) { options.push_back({value, flags}); }

    std::uint32_t loadCount = 0;
    std::uint16_t configurationIndex = 0;
    std::uint32_t parameterChecksum = 0;
    std::uint32_t dataCheckWord = 0;
    CAES24Path path;
    std::int32_t deviceType = 0;
    std::uint16_t softwareVersion = 0;
    std::uint32_t hardwareWord = 0;
    std::array<std::uint8_t, 8> deviceId{};
    std::int32_t state = kUnmatched;
    std::vector<Option> options;
    CDEVDeviceInstance* device = nullptr;
    std::uint16_t requiredDesignerVersion = 0;
    std::string versionText1;
    std::string versionText2;
    std::uint32_t networkChecksum = 0;
    std::uint16_t networkConfigurationIndex = 0;
};

/// The title of the list an entry of that state is shown in. Only tests call it.
const char* DeviceListTitle(std::int32_t state);

/// Compares a designed entry with a found one: 0 same device and loaded, 1 same device that
/// needs loading (the designed entry and its device take the network's load counter), 2 other
/// device type, 3 other path, 4 the options differ.
int Compare(NetworkDeviceEntry& design, const NetworkDeviceEntry& found);

std::vector<NetworkDeviceEntry> BuildFoundEntries(const std::vector<FoundDeviceRecord>& found);
std::vector<NetworkDeviceEntry> BuildDesignEntries(CDEVInfo& network);

/// @brief What a refresh of the network window's lists gives: every entry in the window's
/// order (the designed devices, then the found devices the design lacks).
struct DeviceLists {
    std::vector<NetworkDeviceEntry> entries;
    /// "Load All" is offered: online and at least one device needs loading.
    bool loadAllEnabled = false;
    /// The entries of one state, in order. Only tests call it.
    std::vector<const NetworkDeviceEntry*> InState(std::int32_t state) const;
};

/// Matches the design's devices with the found ones and writes what the network reported into
/// the design's devices (network information, live and present flags). With `markLive` the
/// matched devices become live.
DeviceLists RefreshDeviceLists(CDEVInfo& network, const std::vector<FoundDeviceRecord>& found, bool markLive,
                               bool online);
/// Matches one listed designed device again with the found device `found` it was listed with,
/// as RefreshDeviceLists would, writing the outcome into `entry` and the device: after a load
/// only that device's state changes, and matching every device again costs the whole network.
/// False (nothing changed) when `entry` has no designed device or `found` is another device.
bool RefreshDeviceEntry(NetworkDeviceEntry& entry, const FoundDeviceRecord& found, bool markLive);

}  // namespace korvalin
