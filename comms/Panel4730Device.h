#pragma once

#include "comms/GatedDevice.h"

namespace korvalin::comms {

/// @brief A simulated remote control panel of type 4730; its own message handlers join here.
class Panel4730Device : public GatedDevice<4730, 0, 0, 0xFFFF> {
public:
    using GatedDevice::GatedDevice;
};

}  // namespace korvalin::comms
