#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvalin {

/// @brief What the network last reported about a designed device: written by the
/// reconciliation of designed and found devices, and by the devices' own messages.
struct CDEVNetworkInformation {
    /// The serial number the device announced.
    std::array<std::uint8_t, 8> deviceId{};
    /// The designer version (times 100) the device asks for; 0xFFFF when not on the network.
    std::uint16_t requiredDesignerVersion = 0xFFFF;
    std::string versionText1;
    std::string versionText2;
    /// Set while the device was found on the network at the last refresh.
    std::int32_t present = 0;
    /// Set between a "not responding" message and a "responding again" message.
    std::int32_t notResponding = 0;
};

}  // namespace korvalin
