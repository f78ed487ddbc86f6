#pragma once

#include <cstddef>
#include <cstdint>

namespace korvalin {

/// Whether the host stores numbers big-endian; settled on the first call.
bool HostIsBigEndian();

/// Copies n bytes from src to dst in reverse order; returns n.
std::size_t ReverseBytes(void* dst, const void* src, std::size_t n);

constexpr std::uint16_t SwapBytes16(std::uint16_t v)
{
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

constexpr std::uint32_t SwapBytes32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

}  // namespace korvalin
