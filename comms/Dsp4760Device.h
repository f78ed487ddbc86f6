#pragma once

#include "comms/GatedDevice.h"

namespace korvalin::comms {

/// @brief A simulated main DSP device of type 4760; its own message handlers join here.
class Dsp4760Device : public GatedDevice<4760, 110, 113, 117> {
public:
    using GatedDevice::GatedDevice;
};

}  // namespace korvalin::comms
