#pragma once

#include "platform/NumberCast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Numbers read from a metafile (coordinates, sizes, font heights) may lie anywhere in int's
// range: sums, differences and scaled values made of them are worked out wide and kept inside
// int's range rather than overflowing.
namespace korvalin::gfx::detail {

/// The nearest int.
constexpr int SaturateToInt(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// The nearest int to a scaled coordinate; 0 for NaN.
inline int RoundToInt(double value) { return platform::RoundTo<int>(value); }

/// The size of a signed extent (a font height may be negative); the least int has none of its own.
constexpr int Magnitude(int value) { return SaturateToInt(value < 0 ? -std::int64_t{value} : value); }

/// Right minus left (bottom minus top) of a rectangle read from a file.
constexpr int Extent(int from, int to) { return SaturateToInt(std::int64_t{to} - from); }

}  // namespace korvalin::gfx::detail
