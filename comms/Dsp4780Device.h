#pragma once

#include "comms/GatedDevice.h"

namespace korvalin::comms {

/// @brief A simulated DSP device of the type called both "4780" and "4760II": device type 773
/// (0x305), which it announces, so that the designer finds it in the library under that box.
/// A network description names it "type = 4780" or "type = 0x305". Its own message handlers
/// join here.
class Dsp4780Device : public GatedDevice<0x305, 0, 0, 0> {
public:
    using GatedDevice::GatedDevice;
};

}  // namespace korvalin::comms
