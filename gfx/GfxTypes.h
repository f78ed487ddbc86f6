#pragma once

#include <algorithm>
#include <cstdint>

// Geometry and colour values shared by every drawing in the programs. Coordinates are whole
// pixels in the logical space of a device context; rectangles exclude their right and bottom
// edges, as the stored designs and the drawing code expect.
namespace korvalin::gfx {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

/// @brief A rectangle from (left, top) up to but not including (right, bottom).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const Rect&, const Rect&) = default;

    static Rect FromSize(Point p, Size s) { return {p.x, p.y, p.x + s.cx, p.y + s.cy}; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    Point TopLeft() const { return {left, top}; }
    Point BottomRight() const { return {right, bottom}; }
    Point Centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect Offset(Point d) const { return Offset(d.x, d.y); }
    Rect Inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    /// The same rectangle with left <= right and top <= bottom.
    Rect Normalized() const
    {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    }
    /// The common part; an empty rectangle (all zero) when there is none.
    Rect Intersect(const Rect& o) const
    {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        return r.IsEmpty() ? Rect{} : r;
    }
    /// The smallest rectangle holding both; an empty one adds nothing.
    Rect Union(const Rect& o) const
    {
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
};

/// A colour as designs store it: 0x00BBGGRR (red in the low byte).
using Colour = std::uint32_t;

constexpr Colour Rgb(int r, int g, int b)
{
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }
/// Drops the palette flags of the high byte (palette-relative colours draw as their RGB).
constexpr Colour RgbOnly(Colour c) { return c & 0x00FFFFFF; }

constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;

/// The desktop's system colours that 3-D edges and focus marks use.
enum class SystemColour {
    Face,        // button face, 0xC0C0C0
    Highlight,   // 3-D highlight, white
    Light,       // 3-D light, 0xDFDFDF
    Shadow,      // button shadow, 0x808080
    DarkShadow,  // 3-D dark shadow, black
    Window,      // window background, white
    WindowText,  // black
};
Colour GetSystemColour(SystemColour which);

}  // namespace korvalin::gfx
