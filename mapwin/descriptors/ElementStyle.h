#pragma once

#include "classlib/ControlStyle.h"
#include "mapwin/DialogBoxElement.h"

namespace korvalin::mapwin {

/// The style fields of a class-library element put into the settings a map control takes
/// (ApplyDescriptor). Fields the style does not carry keep what `element` holds.
void ApplyStyle(const ControlStyle& style, DialogBoxElement& element);

/// The style a control's settings (FillDescriptor) are written with; properties the element
/// does not carry keep their defaults, so they are not written.
ControlStyle StyleOf(const DialogBoxElement& element);

}  // namespace korvalin::mapwin
