#pragma once

namespace korvalin {

/// Registers the map controls' object type ids with the map-object factory. The continuous
/// and discrete bases are abstract; each control registers here as it is built.
void RegisterControlClasses();

}  // namespace korvalin
