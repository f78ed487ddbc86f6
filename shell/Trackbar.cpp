/*
 * Draws a slider and turns mouse positions and keys into values in its range. Mouse and keyboard
 * input both go through UserMoves, which relies on SetPosition to clamp and repaint, then reports
 * a real change. XOf and PositionAt are inverse mappings and must keep the same margin and span,
 * or the thumb would drift from the cursor.
 */
#include "shell/Trackbar.h"

#include "gfx/DeviceContext.h"

#include <algorithm>
#include <cmath>

namespace korvalin {

namespace {
// The keys a trackbar answers (virtual key codes).
enum Key : int { kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40 };
}  // namespace

void CTrackbar::SetPosition(int position)
{
    // The range must not be reversed: std::clamp needs low_ <= high_.
    const int kept = std::clamp(position, low_, high_);
    if (kept != position_) {
        position_ = kept;
        InvalidateAll();
    }
}

void CTrackbar::UserMoves(int position)
{
    const int before = position_;
    SetPosition(position);
    // Compares the clamped result, so dragging on past an end reports nothing more.
    if (position_ != before && onChanged)
        onChanged(position_);
}

int CTrackbar::XOf(int position) const
{
    const gfx::Rect client = ClientRect();
    const int span = std::max(1, client.Width() - 2 * kMargin);
    // With a width of 114 the span is 100, so 25 in a range of 0 to 50 lies at 7 + 50 = 57. The
    // lower bounds of 1 avoid dividing by zero.
    return client.left + kMargin +
           static_cast<int>(std::lround(static_cast<double>(position - low_) * span / std::max(1, high_ - low_)));
}

int CTrackbar::PositionAt(int x) const
{
    const gfx::Rect client = ClientRect();
    const int span = std::max(1, client.Width() - 2 * kMargin);
    const double share = static_cast<double>(x - client.left - kMargin) / span;
    // May fall outside the range during a drag; UserMoves clamps it.
    return low_ + static_cast<int>(std::lround(share * (high_ - low_)));
}

gfx::Rect CTrackbar::ThumbRect() const
{
    const gfx::Rect client = ClientRect();
    const int x = XOf(position_);
    return {x - kThumbWidth / 2, client.top + 2, x + kThumbWidth / 2, client.top + client.Height() * 2 / 3};
}

void CTrackbar::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect client = ClientRect();
    dc.FillSolidRect(client, gfx::GetSystemColour(gfx::SystemColour::Face));
    const int mid = client.top + client.Height() / 3;
    gfx::Rect channel{XOf(low_), mid - 2, XOf(high_), mid + 2};
    dc.DrawEdge(channel, gfx::kEdgeSunken, gfx::kBfRect);
    // At least 1, or the tick loop would not end on a range under 10.
    const int step = std::max(1, (high_ - low_) / 10);
    dc.SelectPen(gfx::Pen::Solid(gfx::GetSystemColour(gfx::SystemColour::WindowText)));
    for (int p = low_; p <= high_; p += step) {
        dc.MoveTo({XOf(p), client.bottom - 5});
        dc.LineTo({XOf(p), client.bottom - 1});
    }
    gfx::Rect thumb = ThumbRect();
    dc.FillSolidRect(thumb, gfx::GetSystemColour(gfx::SystemColour::Face));
    dc.DrawEdge(thumb, gfx::kEdgeRaised, gfx::kBfRect);
}

void CTrackbar::OnLButtonDown(unsigned, gfx::Point p)
{
    // Capture keeps the drag going when the cursor leaves the control.
    SetCapture();
    UserMoves(PositionAt(p.x));
}

void CTrackbar::OnMouseMove(unsigned, gfx::Point p)
{
    if (HasCapture())
        UserMoves(PositionAt(p.x));
}

void CTrackbar::OnLButtonUp(unsigned, gfx::Point)
{
    if (HasCapture())
        ReleaseCapture();
}

bool CTrackbar::OnKeyDown(int key, unsigned)
{
    // A fifth of the range, but at least 1 so that short ranges still move.
    const int page = std::max(1, (high_ - low_) / 5);
    switch (key) {
    case kLeft: case kUp: UserMoves(position_ - 1); return true;
    case kRight: case kDown: UserMoves(position_ + 1); return true;
    case kPageUp: UserMoves(position_ - page); return true;
    case kPageDown: UserMoves(position_ + page); return true;
    case kHome: UserMoves(low_); return true;
    case kEnd: UserMoves(high_); return true;
    default: return false;
    }
}

}  // namespace korvalin
