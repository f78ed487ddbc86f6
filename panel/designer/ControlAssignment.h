#pragma once

#include "network/DevicePage.h"

namespace korvalin {

namespace mapwin {
class cCVSControl;
}

/// Whether a map control may become a key's action: a suitable kind whose value (when it has
/// one) has a method on its device.
bool IsControlAssignable(mapwin::cCVSControl& control);

/// Makes key `index` of the page act on the control by the page's own rules: continuous
/// controls put their value on the encoder, combo boxes and switches step or toggle its states,
/// a parameter-preset bar recalls its store's current state. Other controls change nothing.
/// The device is marked changed in every case.
void AssignControl(CDEVPage& page, int index, mapwin::cCVSControl& control);

}  // namespace korvalin
