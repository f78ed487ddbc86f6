#pragma once

#include "comms/GatedDevice.h"

namespace korvalin::comms {

/// @brief A simulated DSP device of type 4780; its own message handlers join here.
class Dsp4780Device : public GatedDevice<4780, 0, 0, 0> {
public:
    using GatedDevice::GatedDevice;
};

}  // namespace korvalin::comms
