#pragma once

#include "comms/GatedDevice.h"

namespace korvalin::comms {

/// @brief A simulated DSP device of type 4700; its own message handlers join here.
class Dsp4700Device : public GatedDevice<4700, 102, 103, 107> {
public:
    using GatedDevice::GatedDevice;
};

}  // namespace korvalin::comms
