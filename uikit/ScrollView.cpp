/*
 * Keeps a scroll position inside a document that may be larger than the client area. Size changes
 * and line steps all go through ScrollToPosition, which clamps against MaxPosition and alone
 * writes position_. Painting turns that position into a negative viewport origin, while the
 * optional mark stays in client coordinates.
 */
#include "uikit/ScrollView.h"

#include <algorithm>

namespace korvalin::uikit {

void ScrollView::SetScrollSizes(gfx::Size total, gfx::Size page, gfx::Size line)
{
    total_ = {std::max(0, total.cx), std::max(0, total.cy)};
    page_ = page;
    line_ = line;
    // A smaller document may leave the old position beyond its end.
    ScrollToPosition(position_);
    // ScrollToPosition returns early when the position stays, so the host is told here that the
    // sizes changed.
    if (Host())
        Host()->ScrollStateChanged();
}

gfx::Size ScrollView::PageSize() const
{
    // With a total width of 2000 and no page given, the page step is 200 and LineSize then yields
    // 20. The floor of 1 keeps a step from becoming zero in a tiny or empty document.
    return {page_.cx > 0 ? page_.cx : std::max(1, total_.cx / 10), page_.cy > 0 ? page_.cy : std::max(1, total_.cy / 10)};
}

gfx::Size ScrollView::LineSize() const
{
    gfx::Size page = PageSize();
    return {line_.cx > 0 ? line_.cx : std::max(1, page.cx / 10), line_.cy > 0 ? line_.cy : std::max(1, page.cy / 10)};
}

gfx::Point ScrollView::MaxPosition() const
{
    gfx::Rect client = ClientRect();
    // A 1000-wide document in a 300-wide client gives 700. The floor of 0 covers a document
    // smaller than its window and keeps the bounds of std::clamp in order.
    return {std::max(0, total_.cx - client.Width()), std::max(0, total_.cy - client.Height())};
}

void ScrollView::ScrollToPosition(gfx::Point p)
{
    gfx::Point max = MaxPosition();
    gfx::Point clamped{std::clamp(p.x, 0, max.x), std::clamp(p.y, 0, max.y)};
    if (clamped == position_)
        return;
    position_ = clamped;
    InvalidateAll();
    if (Host())
        Host()->ScrollStateChanged();
}

void ScrollView::ScrollByLines(int dx, int dy)
{
    gfx::Size line = LineSize();
    ScrollToPosition({position_.x + dx * line.cx, position_.y + dy * line.cy});
}

void ScrollView::PrepareDC(gfx::DeviceContext& dc) const
{
    dc.SetViewportOrigin({-position_.x, -position_.y});
}

void ScrollView::OnPaint(gfx::DeviceContext& dc)
{
    int saved = dc.SaveState();
    PrepareDC(dc);
    OnDraw(dc);
    dc.RestoreState(saved);
    // The mark is filled after the restore because its rectangle is in client coordinates and must
    // not move with the document.
    if (mark_)
        dc.FillSolidRect(mark_->first, mark_->second);
}

void ScrollView::SetMark(const gfx::Rect& client, gfx::Colour colour)
{
    // A moved mark needs its old place repainted too; a mere change of colour is covered by the
    // second Invalidate.
    if (mark_ && mark_->first != client)
        Invalidate(mark_->first);
    mark_ = std::make_pair(client, colour);
    Invalidate(client);
}

void ScrollView::ClearMark()
{
    if (!mark_)
        return;
    Invalidate(mark_->first);
    mark_.reset();
}

void ScrollView::OnSize(gfx::Size)
{
    // A larger window may show past the end at the old position.
    ScrollToPosition(position_);
    if (Host())
        Host()->ScrollStateChanged();
}

}  // namespace korvalin::uikit
