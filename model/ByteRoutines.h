/*
 * Swaps the bytes of fixed-width integers: 0x1234 becomes 0x3412.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvalin {

constexpr std::uint16_t SwapBytes16(std::uint16_t v)
{
    // The cast drops the bits above 16 that promotion to int keeps.
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

constexpr std::uint32_t SwapBytes32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

}  // namespace korvalin
