/*
 * Tells the host's byte order and copies byte runs reversed.
 */
#include "model/ByteRoutines.h"

#include <bit>

namespace korvalin {

bool HostIsBigEndian()
{
    static const bool big = std::endian::native == std::endian::big;
    return big;
}

std::size_t ReverseBytes(void* dst, const void* src, std::size_t n)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    const auto* s = static_cast<const std::uint8_t*>(src);
    // The ranges must not overlap: a written byte could still be due for reading.
    for (std::size_t i = 0; i < n; ++i)
        d[i] = s[n - 1 - i];
    return n;
}

}  // namespace korvalin
