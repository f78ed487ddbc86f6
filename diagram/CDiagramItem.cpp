/*
 * Gives diagram items their geometry: hit testing, resizing, painting and the stored form. The
 * tracker does the arithmetic on a rectangle and a style; a rectangle item owns one and recomputes
 * its style from the selected and highlighted flags before painting. The item's rectangle is kept
 * in diagram coordinates, while drawing and dragging work on copies shifted by the scroll offset,
 * and a finished drag is shifted back. The points of a drag come from the installed track source.
 * The gradient helper at the end stands apart from this.
 */
#include "diagram/CDiagramItem.h"

#include "diagram/CDiagramModel.h"
#include "model/ArchiveText.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "uikit/ScrollView.h"

#include <algorithm>

namespace korvalin::diagram {

namespace {
// A plain pointer that is not owned: the source must stay alive while installed, since Track calls
// through it.
TrackSource* g_trackSource = nullptr;
constexpr int kCurrentDesignVersion = 46;
// Items in files from this version on begin with a marker string; in a version 9 file the four
// coordinates come first.
constexpr int kFirstMarkedVersion = 10;
}  // namespace

void SetTrackSource(TrackSource* source) { g_trackSource = source; }
TrackSource* GetTrackSource() { return g_trackSource; }

void CheckStoredCoordinate(int value)
{
    // Both limits themselves are accepted. The exception ends the load at the first bad number.
    if (value < -kMaxStoredCoordinate || value > kMaxStoredCoordinate)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         "Diagram coordinate out of range: " + std::to_string(value));
}

int DesignFileVersion(const platform::Archive& ar)
{
    // An archive without a document counts as version 46, so reading expects the marker that
    // storing puts in.
    return ar.GetDocument() ? ar.GetDocument()->GetFileVersion() : kCurrentDesignVersion;
}

// ---- tracker ----

Rect CDiagramTracker::HandleRect(int handle) const
{
    // Normalizing keeps handle 0 at the visual top left even if the sides are swapped. For a
    // rectangle 0,0 to 100,50 and size 8, an outside handle 0 starts at -8,-8, an inside one at
    // 0,0, and the top middle handle spans x 46 to 54.
    Rect r = rect.Normalized();
    int s = handleSize;
    bool outside = (style & kTrackResizeOutside) != 0;
    int x0 = outside ? r.left - s : r.left;
    int x1 = outside ? r.right : r.right - s;
    int y0 = outside ? r.top - s : r.top;
    int y1 = outside ? r.bottom : r.bottom - s;
    int xm = (r.left + r.right - s) / 2;
    int ym = (r.top + r.bottom - s) / 2;
    Point at;
    switch (handle) {
    case 0: at = {x0, y0}; break;
    case 1: at = {x1, y0}; break;
    case 2: at = {x1, y1}; break;
    case 3: at = {x0, y1}; break;
    case 4: at = {xm, y0}; break;
    case 5: at = {x1, ym}; break;
    case 6: at = {xm, y1}; break;
    default: at = {x0, ym}; break;
    }
    return Rect::FromSize(at, {s, s});
}

int CDiagramTracker::HitTest(Point p) const
{
    // Handles are tested before the middle because inside handles lie within the rectangle. In a
    // tiny rectangle where handles overlap, the corners win, having the lower numbers. Without a
    // resize style only 8 or -1 can result.
    if (style & (kTrackResizeInside | kTrackResizeOutside)) {
        for (int h = 0; h < 8; ++h)
            if (HandleRect(h).Contains(p))
                return h;
    }
    return rect.Normalized().Contains(p) ? 8 : -1;
}

void CDiagramTracker::AdjustRect(int handle, Rect& r) const
{
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    if (keepAspect == 1 && aspectX != 0 && aspectY != 0) {
        // The width that fits the height, and the height that fits the width; the union below
        // takes the larger need. With aspect 2 to 1, a 100 by 80 rectangle gives w1 = 160 and h1 =
        // 50, so a corner drag ends at 160 by 80. The products are 64-bit to avoid overflow.
        int w1 = static_cast<int>(static_cast<long long>(r.bottom - r.top) * aspectX / aspectY);
        int h1 = static_cast<int>(static_cast<long long>(r.right - r.left) * aspectY / aspectX);
        Rect a = r;
        a.right = r.left + w1;
        Rect b = r;
        b.bottom = r.top + h1;
        Rect u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
        int w = u.Width();
        int h = u.Height();
        switch (handle) {
        case 0: r.left = r.right - w; r.top = r.bottom - h; break;
        case 1: r.right = r.left + w; r.top = r.bottom - h; break;
        case 2: r.right = r.left + w; r.bottom = r.top + h; break;
        case 3: r.left = r.right - w; r.bottom = r.top + h; break;
        // A top or bottom handle sets the height, so the width follows it; the left and right
        // handles do the reverse.
        case 4: case 6: r.right = r.left + w1; break;
        case 5: case 7: r.bottom = r.top + h1; break;
        default: break;
        }
    }
    if (limitSize == 1) {
        // The limit moves the dragged edge and leaves the opposite one in place: with handle 0,
        // right at 500 and a maximum width of 200, left becomes 300.
        if (r.Width() > maxWidth) {
            if (handle == 0 || handle == 3 || handle == 7)
                r.left = r.right - maxWidth;
            else if (handle == 1 || handle == 2 || handle == 5)
                r.right = r.left + maxWidth;
        }
        if (r.Height() > maxHeight) {
            if (handle == 0 || handle == 1 || handle == 4)
                r.top = r.bottom - maxHeight;
            else if (handle == 2 || handle == 3 || handle == 6)
                r.bottom = r.top + maxHeight;
        }
    }
}

Rect CDiagramTracker::Resized(int handle, Point start, Point p, const Rect& from) const
{
    // Works from the given starting rectangle rather than the last result, so rounding and limits
    // do not build up over a drag.
    Rect r = from;
    int dx = p.x - start.x;
    int dy = p.y - start.y;
    bool left = handle == 0 || handle == 3 || handle == 7;
    bool right = handle == 1 || handle == 2 || handle == 5;
    bool top = handle == 0 || handle == 1 || handle == 4;
    bool bottom = handle == 2 || handle == 3 || handle == 6;
    if (handle == 8) {
        r = r.Offset(dx, dy);
    } else {
        if (left) r.left += dx;
        if (right) r.right += dx;
        if (top) r.top += dy;
        if (bottom) r.bottom += dy;
    }
    AdjustRect(handle, r);
    // The tracker's own minimum size, kept at the edge that is not being dragged.
    if (r.Width() < minSize.cx) {
        // With right at 200 and the default minimum of 16, a left edge dragged to 195 is put back
        // to 184.
        if (left) r.left = r.right - minSize.cx; else r.right = r.left + minSize.cx;
    }
    if (r.Height() < minSize.cy) {
        if (top) r.top = r.bottom - minSize.cy; else r.bottom = r.top + minSize.cy;
    }
    return r;
}

void CDiagramTracker::Draw(gfx::DeviceContext& dc) const
{
    Rect r = rect.Normalized();
    if (style & (kTrackSolidLine | kTrackDottedLine)) {
        gfx::Pen old = dc.SelectPen(gfx::Pen::Styled(style & kTrackSolidLine ? gfx::PenStyle::Solid : gfx::PenStyle::Dot, gfx::kBlack));
        gfx::Brush oldBrush = dc.SelectBrush(gfx::Brush::None());
        dc.Rectangle(r);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(old);
    }
    if (style & kTrackHatchedBorder) {
        // Four strips that do not overlap surround the rectangle, leaving its inside unpainted;
        // with size 8 they are 7 wide.
        Rect outer = r.Inflate(handleSize - 1, handleSize - 1);
        gfx::Brush hatch = gfx::Brush::Hatched(gfx::HatchStyle::BDiagonal, gfx::kBlack);
        dc.FillRect({outer.left, outer.top, outer.right, r.top}, hatch);
        dc.FillRect({outer.left, r.bottom, outer.right, outer.bottom}, hatch);
        dc.FillRect({outer.left, r.top, r.left, r.bottom}, hatch);
        dc.FillRect({r.right, r.top, outer.right, r.bottom}, hatch);
    }
    if (style & (kTrackResizeInside | kTrackResizeOutside)) {
        for (int h = 0; h < 8; ++h)
            dc.FillSolidRect(HandleRect(h), gfx::kBlack);
    }
}

// ---- item ----

CDiagramItem::~CDiagramItem()
{
    // A handle of it held down ends as an escape (see CDiagramRectItem::Track).
    platform::ModalWatch::Gone(this, loopAge_, "diagram item");
}

void CDiagramItem::GetRect(Rect& r)
{
    // A display rectangle may include room for selection marks, so both flags are cleared for the
    // call and then put back.
    int s = selected;
    int h = highlighted;
    selected = 0;
    highlighted = 0;
    GetDisplayRect(r);
    selected = s;
    highlighted = h;
}

void CDiagramItem::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        std::string magic = "Magic";
        SerializeCountedString(ar, magic);
        Rect r = ItemRect();
        // The order is top, left, bottom, right, unlike the Rect constructor, and the reading side
        // must keep it.
        ar << std::int32_t{r.top} << std::int32_t{r.left} << std::int32_t{r.bottom} << std::int32_t{r.right};
        return;
    }
    if (DesignFileVersion(ar) >= kFirstMarkedVersion) {
        std::string magic;
        SerializeCountedString(ar, magic);
        // A wrong marker means the stream is out of step, so reading stops before the numbers are
        // taken as coordinates.
        if (magic != "Magic") {
            platform::Ui().MessageBox(platform::kCorruptFileText, platform::kMbOk);
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, platform::kCorruptFileText);
        }
    }
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    ar >> top >> left >> bottom >> right;
    // All four are checked before SetRect, so a bad value leaves the item's rectangle unchanged.
    for (int v : {top, left, bottom, right})
        CheckStoredCoordinate(v);
    SetRect({left, top, right, bottom});
}

int CDiagramItem::IndexOfPort(const CDiagramPort* port) const
{
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i].get() == port)
            return static_cast<int>(i) + 1;
    return 0;
}

CDiagramPort* CDiagramItem::PortAt(int position) const
{
    if (position < 1 || position > static_cast<int>(ports.size()))
        return nullptr;
    return ports[static_cast<std::size_t>(position - 1)].get();
}

// ---- rectangle item ----

CDiagramRectItem::CDiagramRectItem(CDiagramRectItem& source)
{
    tracker.aspectX = source.tracker.aspectX;
    tracker.aspectY = source.tracker.aspectY;
    tracker.keepAspect = source.tracker.keepAspect;
    tracker.limitSize = source.tracker.limitSize;
    tracker.maxWidth = source.tracker.maxWidth;
    tracker.maxHeight = source.tracker.maxHeight;
    tracker.minSize = source.tracker.minSize;
    // Goes through the virtual GetRect, which is why the source cannot be const.
    tracker.rect = source.ItemRect();
}

void CDiagramRectItem::Serialize(platform::Archive& ar)
{
    // The base part holds the rectangle, so only the eight sizing numbers follow it, in a fixed
    // order.
    CDiagramItem::Serialize(ar);
    CDiagramTracker& t = tracker;
    if (ar.IsStoring()) {
        ar << std::int32_t{t.aspectX} << std::int32_t{t.aspectY} << std::int32_t{t.keepAspect} << std::int32_t{t.limitSize}
           << std::int32_t{t.maxWidth} << std::int32_t{t.maxHeight} << std::int32_t{t.minSize.cx} << std::int32_t{t.minSize.cy};
        return;
    }
    // Reading into an array first means that a bad number among the eight leaves the sizing rules
    // as they were.
    std::int32_t v[8] = {};
    for (auto& x : v) {
        ar >> x;
        CheckStoredCoordinate(x);
    }
    t.aspectX = v[0];
    t.aspectY = v[1];
    t.keepAspect = v[2];
    t.limitSize = v[3];
    t.maxWidth = v[4];
    t.maxHeight = v[5];
    t.minSize = {v[6], v[7]};
}

void CDiagramRectItem::UpdateTrackerStyle()
{
    // The flags are plain fields that others set directly, so the style must be derived again
    // before use. With the default styles, selected gives 4, and selected with highlighted gives
    // 20.
    tracker.style = baseStyle | (selected ? selectedStyle : 0u) | (highlighted ? highlightedStyle : 0u);
}

void CDiagramRectItem::GetDisplayRect(Rect& r)
{
    UpdateTrackerStyle();
    r = tracker.rect;
    // The hatched border reaches handleSize - 1 beyond the rectangle, so this margin covers it.
    if (selected)
        r = r.Inflate(tracker.handleSize, tracker.handleSize);
}

void CDiagramRectItem::Draw(gfx::DeviceContext& dc, Point offset)
{
    UpdateTrackerStyle();
    // A copy takes the shifted rectangle and the printing style, leaving the item's own tracker
    // unchanged.
    CDiagramTracker t = tracker;
    // Paper shows the item, never the handles the user edits it with.
    if (dc.IsPrinting())
        t.style = baseStyle;
    if (t.style == 0)
        return;
    t.rect = tracker.rect.Offset(-offset.x, -offset.y);
    // The hatch origin moves with the scroll offset, so the pattern stays joined when only part of
    // the view is repainted.
    Point oldOrigin = dc.SetBrushOrigin({-offset.x, -offset.y});
    gfx::Pen oldPen = dc.SelectPen(gfx::Pen::Solid(gfx::kBlack, 0));
    gfx::Colour oldBack = dc.SetBackgroundColour(gfx::kWhite);
    t.Draw(dc);
    dc.SetBackgroundColour(oldBack);
    dc.SelectPen(oldPen);
    dc.SetBrushOrigin(oldOrigin);
}

void CDiagramRectItem::DrawDragFrame(gfx::DeviceContext& dc, Point offset)
{
    Rect frame = tracker.rect.Inflate(tracker.handleSize - 1, tracker.handleSize - 1).Offset(-offset.x, -offset.y);
    auto xorFrame = [&](const Rect& r) {
        gfx::RasterOp old = dc.SetRasterOp(gfx::RasterOp::XorPen);
        int t = tracker.handleSize - 1;
        // Inverting the same pixels twice restores them, so a second call on a frame erases it.
        // The side strips leave out the corners, which would otherwise be inverted twice and
        // vanish.
        dc.PatBlt({r.left, r.top, r.right, r.top + t}, gfx::PatternOp::DstInvert);
        dc.PatBlt({r.left, r.bottom - t, r.right, r.bottom}, gfx::PatternOp::DstInvert);
        dc.PatBlt({r.left, r.top + t, r.left + t, r.bottom - t}, gfx::PatternOp::DstInvert);
        dc.PatBlt({r.right - t, r.top + t, r.right, r.bottom - t}, gfx::PatternOp::DstInvert);
        dc.SetRasterOp(old);
    };
    // On the first draw there is no earlier frame to erase. The flag is only read here; the caller
    // has to clear it.
    if (!firstDraw)
        xorFrame(lastDragFrame);
    xorFrame(frame);
    lastDragFrame = frame;
}

bool CDiagramRectItem::HitHandle(Point p, Point offset)
{
    UpdateTrackerStyle();
    return tracker.HitTest(p + offset) != 8;
}

void CDiagramRectItem::Track(uikit::ScrollView*, Point p, Point offset)
{
    CDiagramTracker t = tracker;
    t.style = tracker.style | kTrackHatchedBorder;
    // The pointer arrives in client coordinates, so the copy is shifted to match; the offset is
    // added back when the result is stored.
    t.rect = tracker.rect.Offset(-offset.x, -offset.y);
    int handle = t.HitTest(p);
    Rect r = t.rect;
    if (g_trackSource != nullptr && handle >= 0) {
        // The item may go while its handle is held: then nothing of it is touched after. A
        // wait ended as an escape leaves an empty path, which changes nothing.
        platform::ModalWatch watch({static_cast<const CDiagramItem*>(this)});
        const std::vector<Point> path = g_trackSource->TrackPoints();
        if (watch.Lost())
            return;
        for (Point q : path)
            r = t.Resized(handle, p, q, t.rect);
    }
    SetRect(r.Offset(offset.x, offset.y));
    selected = 1;
    UpdateTrackerStyle();
}

void CDiagramRectItem::SetCursorAt(uikit::ScrollView* view, Point p, Point)
{
    UpdateTrackerStyle();
    int cursor = kCursorNormal;
    switch (tracker.HitTest(p)) {
    case 0: case 2: cursor = kCursorSizeNWSE; break;
    case 1: case 3: cursor = kCursorSizeNESW; break;
    case 4: case 6: cursor = kCursorSizeNS; break;
    case 5: case 7: cursor = kCursorSizeWE; break;
    // The middle shows the move cursor only on a selected item.
    case 8: cursor = selected ? kCursorMove : kCursorNormal; break;
    default: break;
    }
    if (view != nullptr && view->Host() != nullptr)
        view->Host()->SetCursor(cursor);
}

// The new item takes just the rectangle; sizing rules and styles start at their defaults.
CDiagramItem* CDiagramRectItem::Duplicate() { return new CDiagramRectItem(ItemRect()); }

void DrawGradientBar(gfx::DeviceContext& dc, const Rect& r, gfx::Colour colour, int fromPercent, int toPercent)
{
    int n = std::min(r.Height(), 100);
    // An empty or inverted rectangle paints nothing, which also keeps the divisions by n away from
    // zero.
    if (n <= 0)
        return;
    int red = gfx::RedOf(colour), green = gfx::GreenOf(colour), blue = gfx::BlueOf(colour);
    float f = static_cast<float>(fromPercent) / 100.0f;
    float step = static_cast<float>(toPercent) / 100.0f - f;
    // Each band stretches over its share of the rectangle, as the one-pixel-wide ramp would.
    for (int i = 0; i < n; ++i) {
        // Band i uses the brightness at its start, so the final band stops just short of the
        // target: from 100 to 50 percent in 100 bands it ends at 50.5.
        float t = f + static_cast<float>(i) * step / static_cast<float>(n);
        gfx::Colour c = gfx::Rgb(static_cast<int>(static_cast<float>(red) * t), static_cast<int>(static_cast<float>(green) * t),
                                 static_cast<int>(static_cast<float>(blue) * t));
        // One band's end is the next one's start, so no gaps appear. At height 250, the first band
        // covers rows 0 to 2 and the second 2 to 5, end rows excluded.
        int y0 = r.top + static_cast<int>(static_cast<long long>(i) * r.Height() / n);
        int y1 = r.top + static_cast<int>(static_cast<long long>(i + 1) * r.Height() / n);
        if (y1 > y0)
            dc.FillSolidRect({r.left, y0, r.right, y1}, c);
    }
}

}  // namespace korvalin::diagram
