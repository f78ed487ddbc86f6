#pragma once

namespace korvalin::mapwin {

/// Registers the makers of the appearance pages with the page set, by mask bit: Text 0x10,
/// Fader 0x40, Meter 0x80, Rotary 0x100, Bitmap 0x200, Scale 0x800, Parametric EQ 0x1000,
/// Crossover 0x2000.
void RegisterAppearancePages();

}  // namespace korvalin::mapwin
