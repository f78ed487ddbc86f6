#pragma once

#include "gfx/GfxTypes.h"

#include <cstdint>
#include <vector>

namespace korvalin::gfx {

/// A pixel as bitmaps hold it: 0xAARRGGBB, alpha always 0xFF (the layout a raster image of the
/// host uses, so the host draws a bitmap without copying it).
using Pixel = std::uint32_t;

constexpr Pixel PixelOf(Colour c)
{
    return 0xFF000000u | (static_cast<Pixel>(RedOf(c)) << 16) | (static_cast<Pixel>(GreenOf(c)) << 8) |
           static_cast<Pixel>(BlueOf(c));
}
constexpr Colour ColourOf(Pixel p)
{
    return Rgb(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
}

/// @brief A device-independent picture in memory: 32-bit pixels, rows top-down. What device
/// contexts draw (plain, stretched, tiled, with a transparent colour) and what pattern brushes
/// repeat. A monochrome bitmap (one made from a two-colour image) draws its black pixels in the
/// text colour and its white ones in the background colour when used as a pattern.
class Bitmap {
public:
    /// Largest width or height accepted; larger pictures are refused rather than allocated.
    static constexpr int kMaxSide = 32768;

    Bitmap() = default;
    /// A bitmap filled with `fill`; throws std::length_error beyond kMaxSide or 256 M pixels.
    Bitmap(int width, int height, Colour fill = kBlack);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Size GetSize() const { return {width_, height_}; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    bool IsNull() const { return width_ == 0 || height_ == 0; }

    Colour GetPixel(int x, int y) const { return ColourOf(pixels_[Index(x, y)]); }
    void SetPixel(int x, int y, Colour c) { pixels_[Index(x, y)] = PixelOf(c); }
    const Pixel* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    Pixel* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const Pixel* Data() const { return pixels_.data(); }
    Pixel* Data() { return pixels_.data(); }

    bool IsMonochrome() const { return monochrome_; }
    void SetMonochrome(bool on) { monochrome_ = on; }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

    int width_ = 0;
    int height_ = 0;
    bool monochrome_ = false;
    std::vector<Pixel> pixels_;
};

}  // namespace korvalin::gfx
