#include "comms/SimulatedNetwork.h"

#include "online/DeviceMessageTypes.h"

namespace korvalin::comms {

SimulatedNetwork::SimulatedNetwork(std::uint32_t pcHandle, Outbox& outbox) : context_{pcHandle, outbox}
{
}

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
