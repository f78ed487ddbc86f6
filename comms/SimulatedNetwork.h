#pragma once

#include "comms/NetworkDescription.h"
#include "comms/SimulatedDevice.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace korvalin::comms {

/// @brief The devices behind the communications process: a message to every device reaches
/// each of them, a message to a handle reaches the device whose range holds it.
class SimulatedNetwork {
public:
    SimulatedNetwork(std::uint32_t pcHandle, Outbox& outbox);

    /// Builds the devices of a description; false with `error` for an unknown device type.
    bool Build(const NetworkDescription& description, std::string& error);
    void Add(std::unique_ptr<SimulatedDevice> device);
    /// Hands a message from the program to the devices it is addressed to.
    void Receive(const DeviceMessage& message);
    /// The same for a message's wire form as it came; a loader frame keeps its whole payload.
    void ReceiveWire(std::span<const std::uint8_t> bytes);

    const std::vector<std::unique_ptr<SimulatedDevice>>& Devices() const { return devices_; }

    /// The devices' timed work (held replies, periodic reports); from any thread.
    void Tick(std::chrono::steady_clock::time_point now);
    /// A simulation command of a raw frame, for the device it names; from any thread.
    /// The device of that name logs the event (see RaiseChannel); false when there is none.
    bool Raise(const std::string& deviceName, SimulatedDevice::Happening happening, std::uint8_t channel);
    void Control(std::span<const std::uint8_t> command);

private:
    // The frames of the program and the ticker take turns with the devices.
    std::mutex mutex_;
    DeviceContext context_;
    std::vector<std::unique_ptr<SimulatedDevice>> devices_;
};

}  // namespace korvalin::comms
