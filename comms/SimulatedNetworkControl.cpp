/*
 * Runs timed work, simulation commands and raised events under the mutex that ReceiveWire also
 * takes, so the devices serve one of them at a time. Control picks its device by id, Raise by
 * name.
 */
#include "comms/SimulatedNetwork.h"
#include "comms/SimulationCommands.h"

#include <algorithm>

namespace korvalin::comms {

void SimulatedNetwork::Tick(std::chrono::steady_clock::time_point now)
{
    std::lock_guard lock(mutex_);
    for (auto& device : devices_)
        device->Tick(now, context_);
}

void SimulatedNetwork::Control(std::span<const std::uint8_t> command)
{
    if (!IsSimulationCommand(command))
        return;
    std::lock_guard lock(mutex_);
    // The arguments start at byte 12, so the command must hold at least 12 bytes.
    auto id = command.subspan(4, 8);
    for (auto& device : devices_)
        if (std::equal(id.begin(), id.end(), device->Settings().id.begin())) {
            device->Control(command[3], command.subspan(12), context_);
            break;
        }
}

bool SimulatedNetwork::Raise(const std::string& deviceName, SimulatedDevice::Happening happening, std::uint8_t channel)
{
    std::lock_guard lock(mutex_);
    for (auto& device : devices_)
        if (device->Settings().name == deviceName)
            return device->Raise(happening, channel);
    return false;
}

}  // namespace korvalin::comms
