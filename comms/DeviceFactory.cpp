/*
 * Turns the type code in a device's settings into the matching simulated device, which the caller
 * then owns.
 */
#include "comms/Dsp4700Device.h"
#include "comms/Dsp4760Device.h"
#include "comms/Dsp4780Device.h"
#include "comms/Panel4730Device.h"

namespace korvalin::comms {

std::unique_ptr<SimulatedDevice> MakeSimulatedDevice(const DeviceSettings& settings)
{
    switch (settings.typeCode) {
    case Dsp4760Device::kTypeCode:
        return std::make_unique<Dsp4760Device>(settings);
    case Dsp4700Device::kTypeCode:
        return std::make_unique<Dsp4700Device>(settings);
    case Panel4730Device::kTypeCode:
        return std::make_unique<Panel4730Device>(settings);
    case Dsp4780Device::kTypeCode:
        return std::make_unique<Dsp4780Device>(settings);
    default:
        // An unknown type code gives null, not a default device, so the caller must check the
        // result before using it.
        return nullptr;
    }
}

}  // namespace korvalin::comms
