#pragma once

#include <cstdint>
#include <vector>

namespace korvalin {

/// @brief What a device of the design asks of the link to the device network: going offline
/// when its loaded state becomes stale, and sending it a message. The online layer installs
/// one (SetDeviceLink); without one the design is offline and nothing is sent.
class CDEVDeviceLink {
public:
    virtual ~CDEVDeviceLink() = default;
    /// Takes the designer offline (nothing when it is offline already).
    virtual void GoOffline() = 0;
    /// Sends a device message of that type from one network handle to another; false when it
    /// could not be sent (offline).
    virtual bool SendDeviceMessage(std::uint16_t type, std::uint32_t from, std::uint32_t to,
                                   const std::vector<std::uint8_t>& payload) = 0;
};

/// The program's link; null while none is installed.
CDEVDeviceLink* GetDeviceLink();
void SetDeviceLink(CDEVDeviceLink* link);

}  // namespace korvalin
