/*
 * Builds the simulated devices from a description and routes the program's messages to them by
 * destination handle. ReceiveWire takes the mutex, looks at the header and either hands a loader
 * frame on unparsed or parses the bytes and goes on to Receive. Each device call gets the shared
 * context_, made from the PC handle and the outbox.
 */
#include "comms/SimulatedNetwork.h"

#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"

namespace korvalin::comms {

SimulatedNetwork::SimulatedNetwork(std::uint32_t pcHandle, Outbox& outbox) : context_{pcHandle, outbox}
{
}

// Stops at the first unknown type; devices made before it stay in the network.
bool SimulatedNetwork::Build(const NetworkDescription& description, std::string& error)
{
    for (const auto& settings : description.devices) {
        auto device = MakeSimulatedDevice(settings);
        if (!device) {
            error = "unknown device type " + std::to_string(settings.typeCode);
            return false;
        }
        Add(std::move(device));
    }
    return true;
}

void SimulatedNetwork::Add(std::unique_ptr<SimulatedDevice> device)
{
    devices_.push_back(std::move(device));
}

void SimulatedNetwork::ReceiveWire(std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    constexpr std::uint32_t kLoaderFrame = 12;
    // The type word at byte 8 is tested before parsing, so the payload is passed on untouched.
    if (bytes.size() >= DeviceMessage::kHeaderBytes && wire::GetBe32(bytes.data() + 8) == kLoaderFrame) {
        const std::uint32_t destination = wire::GetBe32(bytes.data());
        for (auto& device : devices_) {
            if (destination == kBroadcastHandle || device->OwnsHandle(destination)) {
                device->ReceiveLoaderFrame(bytes.subspan(DeviceMessage::kHeaderBytes), context_);
                if (destination != kBroadcastHandle)
                    break;
            }
        }
        return;
    }
    DeviceMessage message;
    if (message.Parse(bytes.data(), bytes.size()))
        Receive(message);
}

// Takes no lock: ReceiveWire calls it with the non-recursive mutex_ already held.
void SimulatedNetwork::Receive(const DeviceMessage& message)
{
    for (auto& device : devices_) {
        if (message.Destination() == kBroadcastHandle) {
            device->Receive(message, context_);
        } else if (device->OwnsHandle(message.Destination())) {
            device->Receive(message, context_);
            break;
        }
    }
}

}  // namespace korvalin::comms
