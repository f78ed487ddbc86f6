/*
 * Builds filled bitmaps, refusing bad sizes before any pixel is allocated.
 */
#include "gfx/Bitmap.h"

#include <stdexcept>

namespace korvalin::gfx {

Bitmap::Bitmap(int width, int height, Colour fill)
{
    // Sides within the limit can still fail by area: 32768 x 32768 is 2^30, above 2^28.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > (1ull << 28))
        throw std::length_error("bitmap too large");
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), PixelOf(fill));
}

}  // namespace korvalin::gfx
