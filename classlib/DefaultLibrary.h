#pragma once

#include <cstdint>
#include <vector>

namespace korvalin {

/// The file name of the shipped default library in the program directory.
inline constexpr const char* kDefaultLibraryFileName = "KORVALIN.KDI";

/// The bytes of the shipped default class library: the processor type, the DSP primitives,
/// the device types of the family with their configurations, and the processing-object
/// classes with their implementations. The same bytes every time.
std::vector<std::uint8_t> BuildDefaultLibrary();

}  // namespace korvalin
