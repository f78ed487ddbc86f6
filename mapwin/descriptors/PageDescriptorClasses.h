#pragma once

namespace korvalin {

/// Makes the map views' Morph command work through the descriptor layer.
void RegisterPageDescriptorClasses();

}  // namespace korvalin
