/*
 * Keeps the drawing state of a device context and builds compound operations, such as frames,
 * edges, laid-out text and tiling, from primitives that implementations supply. Mapping turns
 * logical coordinates into device pixels and back; the clip functions map their rectangles before
 * they touch the clip region, which is held in pixels. Mapping, clip and restore changes end in
 * StateReplaced so that an implementation can follow them, while tool, colour and position changes
 * only alter state_.
 */
#include "gfx/DeviceContext.h"

#include "gfx/TextLayout.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace korvalin::gfx {
namespace {

// The product is taken in double, so it cannot overflow an int: 7 scaled by 3/2 gives 10.5 and
// rounds to 11. A zero divisor leaves the value unscaled.
int Scale(int value, int num, int den)
{
    if (num == den || den == 0)
        return value;
    // Rounded, so that a mapped coordinate does not drift one way.
    return static_cast<int>(std::llround(static_cast<double>(value) * num / den));
}

}  // namespace

// The window origin comes off before scaling and the viewport origin goes on after it, unscaled.
// With window origin 100, extents 1 to 2 and viewport origin 5, x = 110 becomes 10 * 2 + 5 = 25.
Point Mapping::ToDevice(Point p) const
{
    return {Scale(p.x - windowOrigin.x, viewportExtent.cx, windowExtent.cx) + viewportOrigin.x,
            Scale(p.y - windowOrigin.y, viewportExtent.cy, windowExtent.cy) + viewportOrigin.y};
}

// Undoes ToDevice with the extents swapped, but rounding can lose detail: at half size 3 maps to 2
// and comes back as 4.
Point Mapping::ToLogical(Point p) const
{
    return {Scale(p.x - viewportOrigin.x, windowExtent.cx, viewportExtent.cx) + windowOrigin.x,
            Scale(p.y - viewportOrigin.y, windowExtent.cy, viewportExtent.cy) + windowOrigin.y};
}

// Extents of opposite sign mirror an axis and swap the corners: 10..20 becomes -10..-20, which has
// to be put back in order as -20..-10.
Rect Mapping::ToDevice(const Rect& r) const
{
    Point a = ToDevice(r.TopLeft());
    Point b = ToDevice(r.BottomRight());
    return Rect{a.x, a.y, b.x, b.y}.Normalized();
}

Rect Mapping::ToLogical(const Rect& r) const
{
    Point a = ToLogical(r.TopLeft());
    Point b = ToLogical(r.BottomRight());
    return Rect{a.x, a.y, b.x, b.y}.Normalized();
}

int Mapping::LengthToDevice(int logical) const
{
    if (logical == 0)
        return 0;
    // Without the lower limit a thin line would vanish when scaled down: 1 at a scale of 1/4
    // rounds to 0 and is returned as 1.
    int d = std::abs(Scale(logical, viewportExtent.cx, windowExtent.cx));
    return d == 0 ? 1 : d;
}

// Like the setters below, hands back the old value so that a caller can restore it by passing it
// in again. StateReplaced is not called for these.
Pen DeviceContext::SelectPen(const Pen& pen)
{
    return std::exchange(state_.pen, pen);
}

Brush DeviceContext::SelectBrush(const Brush& brush)
{
    return std::exchange(state_.brush, brush);
}

LogFont DeviceContext::SelectFont(const LogFont& font)
{
    return std::exchange(state_.font, font);
}

Colour DeviceContext::SetTextColour(Colour c)
{
    return std::exchange(state_.textColour, c);
}

Colour DeviceContext::SetBackgroundColour(Colour c)
{
    return std::exchange(state_.backgroundColour, c);
}

BackgroundMode DeviceContext::SetBackgroundMode(BackgroundMode mode)
{
    return std::exchange(state_.backgroundMode, mode);
}

RasterOp DeviceContext::SetRasterOp(RasterOp op)
{
    return std::exchange(state_.rasterOp, op);
}

FillMode DeviceContext::SetFillMode(FillMode mode)
{
    return std::exchange(state_.fillMode, mode);
}

Point DeviceContext::SetBrushOrigin(Point origin)
{
    return std::exchange(state_.brushOrigin, origin);
}

int DeviceContext::SaveState()
{
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreState(int level)
{
    int depth = static_cast<int>(saved_.size());
    // With three saves, -1 gives 3 + 1 - 1 = 3, the last one, and -3 gives 1. Level 0 fails the
    // range check below.
    int target = level < 0 ? depth + 1 + level : level;
    if (target < 1 || target > depth)
        return false;
    state_ = saved_[static_cast<std::size_t>(target - 1)];
    // The restored entry goes too, so each save can be restored once. The copy above has to come
    // first.
    saved_.resize(static_cast<std::size_t>(target - 1));
    StateReplaced();
    return true;
}

void DeviceContext::SetMapping(const Mapping& mapping)
{
    state_.mapping = mapping;
    // Window extents are the divisors in ToDevice, so the stored mapping keeps them non-zero.
    if (state_.mapping.windowExtent.cx == 0)
        state_.mapping.windowExtent.cx = 1;
    if (state_.mapping.windowExtent.cy == 0)
        state_.mapping.windowExtent.cy = 1;
    StateReplaced();
}

// Changes a copy and goes through SetMapping, so that an override of it and StateReplaced see an
// origin change too.
Point DeviceContext::SetViewportOrigin(Point origin)
{
    Mapping m = state_.mapping;
    Point old = m.viewportOrigin;
    m.viewportOrigin = origin;
    SetMapping(m);
    return old;
}

Point DeviceContext::SetWindowOrigin(Point origin)
{
    Mapping m = state_.mapping;
    Point old = m.windowOrigin;
    m.windowOrigin = origin;
    SetMapping(m);
    return old;
}

void DeviceContext::SelectClipRegion(const Region* deviceRegion)
{
    if (deviceRegion)
        state_.clip = *deviceRegion;
    else
        state_.clip.reset();
    StateReplaced();
}

void DeviceContext::IntersectClipRect(const Rect& r)
{
    Rect device = state_.mapping.ToDevice(r.Normalized());
    // No region stands for the whole device, so the device bounds become the region to cut from,
    // here and in ExcludeClipRect.
    if (!state_.clip)
        state_.clip = Region(DeviceBounds());
    state_.clip->Intersect(device);
    StateReplaced();
}

void DeviceContext::ExcludeClipRect(const Rect& r)
{
    Rect device = state_.mapping.ToDevice(r.Normalized());
    if (!state_.clip)
        state_.clip = Region(DeviceBounds());
    state_.clip->Subtract(device);
    StateReplaced();
}

Rect DeviceContext::GetClipBox() const
{
    Rect device = state_.clip ? state_.clip->Bounds() : DeviceBounds();
    return state_.mapping.ToLogical(device);
}

bool DeviceContext::RectVisible(const Rect& r) const
{
    Rect device = state_.mapping.ToDevice(r.Normalized());
    if (state_.clip)
        return state_.clip->Intersects(device);
    return !device.Intersect(DeviceBounds()).IsEmpty();
}

Point DeviceContext::MoveTo(Point p)
{
    return std::exchange(state_.position, p);
}

void DeviceContext::FrameRect(const Rect& r, const Brush& brush)
{
    if (r.IsEmpty())
        return;
    FillRect({r.left, r.top, r.right, r.top + 1}, brush);
    FillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    // The side strips leave out the first and last row, which already hold the corners: for (0, 0,
    // 10, 5) the top is row 0, the bottom row 4 and the sides rows 1 to 3.
    FillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush);
    FillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush);
}

void DeviceContext::DrawEdge(Rect& r, unsigned edge, unsigned flags)
{
    // Each of the outer and inner borders is one pixel: its top-left and bottom-right colours.
    auto draw = [&](Rect& at, Colour topLeft, Colour bottomRight) {
        if (at.IsEmpty())
            return;
        if (flags & kBfTop)
            FillSolidRect({at.left, at.top, at.right, at.top + 1}, topLeft);
        if (flags & kBfLeft)
            FillSolidRect({at.left, at.top, at.left + 1, at.bottom}, topLeft);
        // Drawn after the top and left, so the shared top-right and bottom-left corners take the
        // bottom-right colour.
        if (flags & kBfBottom)
            FillSolidRect({at.left, at.bottom - 1, at.right, at.bottom}, bottomRight);
        if (flags & kBfRight)
            FillSolidRect({at.right - 1, at.top, at.right, at.bottom}, bottomRight);
        // Moves in only on the sides that were drawn, so the inner border sits against the outer
        // one. With kBfTop alone the rectangle loses one row and keeps its width.
        at = {at.left + ((flags & kBfLeft) ? 1 : 0), at.top + ((flags & kBfTop) ? 1 : 0),
              at.right - ((flags & kBfRight) ? 1 : 0), at.bottom - ((flags & kBfBottom) ? 1 : 0)};
    };
    const Colour light = GetSystemColour(SystemColour::Light);
    const Colour highlight = GetSystemColour(SystemColour::Highlight);
    const Colour shadow = GetSystemColour(SystemColour::Shadow);
    const Colour dark = GetSystemColour(SystemColour::DarkShadow);
    Rect inside = r;
    // Mono takes precedence over flat, and in both raised and sunken look alike. Only the last
    // branch tells them apart, and there raised wins when both bits are set.
    if (flags & kBfMono) {
        if (edge & (kBdrRaisedOuter | kBdrSunkenOuter))
            draw(inside, kBlack, kBlack);
        if (edge & (kBdrRaisedInner | kBdrSunkenInner))
            draw(inside, GetSystemColour(SystemColour::Window), GetSystemColour(SystemColour::Window));
    } else if (flags & kBfFlat) {
        if (edge & (kBdrRaisedOuter | kBdrSunkenOuter))
            draw(inside, shadow, shadow);
        if (edge & (kBdrRaisedInner | kBdrSunkenInner))
            draw(inside, GetSystemColour(SystemColour::Face), GetSystemColour(SystemColour::Face));
    } else {
        if (edge & kBdrRaisedOuter)
            draw(inside, light, dark);
        else if (edge & kBdrSunkenOuter)
            draw(inside, shadow, highlight);
        if (edge & kBdrRaisedInner)
            draw(inside, highlight, shadow);
        else if (edge & kBdrSunkenInner)
            draw(inside, dark, light);
    }
    if ((flags & kBfMiddle) && !inside.IsEmpty())
        FillSolidRect(inside, GetSystemColour(SystemColour::Face));
    if (flags & kBfAdjust)
        r = inside;
}

void DeviceContext::TextOut(Point p, std::string_view text)
{
    DrawTextRun(p, text, nullptr);
}

int DeviceContext::DrawText(std::string_view text, Rect& r, unsigned flags)
{
    TextMetrics m = GetTextMetrics();
    int lineHeight = m.height + ((flags & kDtExternalLeading) ? m.externalLeading : 0);
    // Widths come from GetTextExtent, so the font must be selected before the call, for measuring
    // as well as for drawing.
    TextLayoutResult layout = LayoutText(
        text, r, flags, [this](std::string_view s) { return GetTextExtent(s).cx; }, lineHeight);
    if (flags & kDtCalcRect) {
        r = layout.bounds;
        return layout.height;
    }
    const Rect* clip = (flags & kDtNoClip) ? nullptr : &r;
    for (const TextLine& line : layout.lines)
        if (!line.text.empty())
            DrawTextRun(line.at, line.text, clip);
    return layout.height;
}

void DeviceContext::TileBitmap(const Bitmap& bitmap, const Rect& dest, Point origin)
{
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    if (w <= 0 || h <= 0 || dest.IsEmpty())
        return;
    // Plain division truncates towards zero and would start too far right when dest begins left of
    // the origin. With w = 8, origin 10 and dest.left 3, floorDiv(-7, 8) is -1 and the first tile
    // starts at 2.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    int startX = origin.x + floorDiv(dest.left - origin.x, w) * w;
    int startY = origin.y + floorDiv(dest.top - origin.y, h) * h;
    for (int y = startY; y < dest.bottom; y += h) {
        for (int x = startX; x < dest.right; x += w) {
            Rect tile{x, y, x + w, y + h};
            Rect part = tile.Intersect(dest);
            if (part.IsEmpty())
                continue;
            // The part of the tile inside dest, shifted by the tile's corner, is also the source,
            // so nothing is stretched: in the example above, 3..10 comes from bitmap columns 1..8.
            DrawBitmap(bitmap, part, part.Offset(-x, -y));
        }
    }
}

}  // namespace korvalin::gfx
