#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korvalin::comms {

/// @brief Commands a test (or a person at the simulated devices) gives one simulated device,
/// sent to `comms` as a raw frame: "SIM", the command letter, the device's 8-byte id, then the
/// command's big-endian arguments. `comms` ignores raw frames that are not stop messages or
/// commands.
enum SimulationCommand : std::uint8_t {
    kSimSetValue = 'V',      ///< handle, key, 2 or 4 value bytes: the device changes a value itself
    kSimStorePreset = 'S',   ///< word (group << 16 | index): keeps every value as that preset
    kSimRecallPreset = 'P',  ///< word: recalls a preset at the device and tells the PC (type 11)
    kSimLeave = 'L',         ///< the device leaves the network (the PC hears type 8)
    kSimRejoin = 'J',        ///< the device is back (type 9)
    kSimError = 'E',         ///< 16-bit code, two 32-bit words: the device reports an error
    kSimLoseReplies = 'X',   ///< reply type, count: the next replies of that type are lost
    kSimBusy = 'B',          ///< milliseconds: replies are held back that long (0 ends it)
    kSimNetworkChanged = 'N',  ///< the network tells the PC it changed (type 10)
    kSimLogEvent = 'G',      ///< event subtype (low 24 bits), parameter bytes: the device logs an event
};

/// The raw frame payload of a command for the device with that id. Only tests call it.
std::vector<std::uint8_t> MakeSimulationCommand(SimulationCommand command, const std::array<std::uint8_t, 8>& id,
                                                std::span<const std::uint8_t> arguments = {});
/// Whether a raw frame payload is a simulation command.
bool IsSimulationCommand(std::span<const std::uint8_t> payload);

}  // namespace korvalin::comms
