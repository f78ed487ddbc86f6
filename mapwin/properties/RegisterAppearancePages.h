#pragma once

#include "mapwin/ControlPages.h"
#include "uikit/PropertySheet.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace korvalin::mapwin {

/// Makes the page of one mask bit over the sheet's page fields.
using PropertyPageMaker = std::function<std::unique_ptr<uikit::PropertyPage>(ControlPages&)>;

/// The makers of the appearance pages by mask bit: Text 0x10, Fader 0x40, Meter 0x80, Rotary
/// 0x100, Bitmap 0x200, Scale 0x800, Parametric EQ 0x1000, Crossover 0x2000.
void RegisterAppearancePages();
/// The maker registered for `bit`, or null.
const PropertyPageMaker* FindAppearancePageMaker(std::uint32_t bit);

}  // namespace korvalin::mapwin
