#pragma once

namespace korvalin {

/// Registers the global presets' classes and installs the documents' preset maker.
void RegisterPresetClasses();

}  // namespace korvalin
