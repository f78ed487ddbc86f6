/*
 * Draws a slider and turns presses, drags and timer ticks on it into values. One layout function
 * places the parts from the rectangle and the settings, and painting, hit tests and dragging share
 * it, so what is seen and what is hit agree. A press starts tracking, either as a drag of the
 * thumb or as paging toward the pointer. Moves and ticks then change the current position and send
 * it, and the release sends it a last time; without a press before them they do nothing.
 */
#include "controls/cCVSFader.h"

#include "gfx/DeviceContext.h"
#include "gfx/DrawingTools.h"
#include "mapwin/ControlPages.h"
#include "model/Possession.h"
#include "platform/Archive.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvalin::controls {
namespace {

constexpr gfx::Colour kTrackingGrey = 0x808080;

// The thumb is longer across the travel than along it. When the side across is under 22 pixels,
// that dimension becomes the side less 4: a vertical fader 18 wide gets a thumb 14 wide.
gfx::Size ThumbSize(const gfx::Rect& r, bool vertical, bool small)
{
    gfx::Size s = vertical ? (small ? gfx::Size{15, 12} : gfx::Size{20, 15}) : (small ? gfx::Size{12, 15} : gfx::Size{15, 20});
    if (vertical && r.Width() < 22)
        s.cx = r.Width() - 4;
    if (!vertical && r.Height() < 22)
        s.cy = r.Height() - 4;
    return s;
}

/// How far along the travel a position lies, in pixels; an empty range puts it at the start and a
/// position outside the range (a device may report one) at the nearer end.
int Offset(const FaderGeometry& g, int t)
{
    if (g.maximum == g.minimum)
        return 0;
    const double lo = std::min(g.minimum, g.maximum), hi = std::max(g.minimum, g.maximum);
    const double c = std::clamp(g.current, lo, hi);
    // A reversed range works too, since both differences change sign: from 100 down to 0 with 75
    // current and 200 pixels, (75 - 100) * 200 / (0 - 100) gives 50.
    return static_cast<int>((c - g.minimum) * t / (g.maximum - g.minimum));
}

// A black line with a white one a pixel below and to the right looks cut into the surface. The
// white line goes one pixel past the given points, so callers must leave room for it at the right
// and bottom.
void Etch(gfx::DeviceContext& dc, gfx::Point a, gfx::Point b)
{
    dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
    dc.MoveTo(a);
    dc.LineTo(b);
    dc.SelectPen(gfx::Pen::Solid(gfx::kWhite));
    dc.MoveTo({a.x + 1, a.y + 1});
    dc.LineTo({b.x + 1, b.y + 1});
}

}  // namespace

// The mark spacing is cut to whole pixels first and the groove is made an exact multiple of it, so
// the marks span the groove from end to end; leftover pixels are split between both ends. For 30
// by 160, vertical, normal thumb and 11 marks, the spacing is (160 - 15 - 4) / 10 = 14 and the
// groove runs from 10 to 150. Position 50 of 0 to 100 then puts the thumb's top at 10 + 140 - 7 -
// 70 = 73.
FaderLayout LayoutFader(const gfx::Rect& r, const FaderGeometry& g)
{
    const auto [w, h] = ThumbSize(r, g.vertical, g.smallThumb);
    const int a = r.left, b = r.top, c = r.right, d = r.bottom;
    const int gaps = std::max(g.marks, 2) - 1;
    // With a scale on one side only, the thumb moves to the opposite side to leave it room; with
    // both or neither it sits in the middle.
    const bool centred = g.scaleTopLeft == g.scaleBottomRight;
    FaderLayout l;
    if (g.vertical) {
        const int left = centred ? a + (c - w - a) / 2 : g.scaleTopLeft ? c - w - 1 : a + 2;
        l.majorLength = c - (a + w + 4);
        l.spacing = (d - h - b - 4) / gaps;
        l.length = l.spacing * gaps;
        l.travel = {left, b + (d - b - h - l.length) / 2, left + w, 0};
        l.travel.bottom = l.travel.top + h + l.length;
        l.groove = {left + (w - 4) / 2, b + (d - b - l.length) / 2, 0, 0};
        l.groove.right = l.groove.left + 4;
        l.groove.bottom = l.groove.top + l.length;
        const int top = l.groove.top + l.length - h / 2 - Offset(g, l.length);
        // An empty range shows the thumb at the top of the groove; its offset of 0 alone would put
        // it at the bottom.
        l.thumb = {left, g.maximum != g.minimum ? top : l.groove.top - h / 2, left + w, 0};
        l.thumb.bottom = l.thumb.top + h;
    } else {
        const int top = centred ? b + (d - h - b) / 2 : g.scaleTopLeft ? d - h - 1 : b + 1;
        l.majorLength = d - (b + h + 4);
        l.spacing = (c - w - a - 4) / gaps;
        l.length = l.spacing * gaps;
        l.travel = {a + (c - w - l.length - a) / 2, top, 0, top + h};
        l.travel.right = l.travel.left + w + l.length;
        l.groove = {a + (c - l.length - a) / 2, top + (h - 4) / 2, 0, 0};
        l.groove.right = l.groove.left + l.length;
        l.groove.bottom = l.groove.top + 4;
        l.thumb = {l.groove.left + Offset(g, l.length) - w / 2, top, 0, top + h};
        l.thumb.right = l.thumb.left + w;
    }
    // A centred thumb splits the free width between two sides. At 30 wide, the normal thumb leaves
    // 30 - 24 = 6, halved to 3, which is under the limit below, so no marks appear; the small
    // thumb leaves 11, halved to 5.
    if (centred)
        l.majorLength /= 2;
    if (l.majorLength < 4)
        l.majorLength = 0;
    l.minorLength = l.majorLength * 3 / 4;
    return l;
}

// The inverse of the thumb placement, measured from the groove's bottom on a vertical fader
// because y grows downward. With a groove from 10 to 150 and a range of 0 to 100, y = 45 gives 100
// * 105 / 140 = 75. The result keeps its fraction.
double FaderPositionAt(const FaderLayout& l, bool vertical, double minimum, double maximum, gfx::Point p)
{
    const int span = vertical ? l.groove.bottom - l.groove.top : l.groove.right - l.groove.left;
    if (span == 0)
        return minimum;
    const int along = vertical ? l.groove.bottom - p.y : p.x - l.groove.left;
    const double v = minimum + (maximum - minimum) * along / span;
    return std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
}

cCVSFader::cCVSFader() { SetRect({0, 0, 30, 160}); }

// The attribute base is a virtual one, so the most derived class has to initialise it; left out
// here, its part of the source would not be copied.
cCVSFader::cCVSFader(cCVSFader& source)
    : cCVSAttributeBase(source), cCVSContinuousControl(source), forceSmall(source.forceSmall), shape(source.shape),
      slot(source.slot), trolley(source.trolley), scaleTopLeft(source.scaleTopLeft),
      scaleBottomRight(source.scaleBottomRight)
{
}

void cCVSFader::Serialize(platform::Archive& ar)
{
    cCVSContinuousControl::Serialize(ar);
    // Both branches must name the same fields in the same order, or a stored fader loads with its
    // settings mixed up.
    if (ar.IsStoring())
        ar << slot << trolley << scaleTopLeft << scaleBottomRight << forceSmall << shape;
    else
        ar >> slot >> trolley >> scaleTopLeft >> scaleBottomRight >> forceSmall >> shape;
}

void cCVSFader::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSContinuousControl::ApplyDescriptor(element);
    slot = element.faderSlot;
    trolley = element.faderTrolley;
    scaleTopLeft = element.faderScaleTopLeft;
    scaleBottomRight = element.faderScaleBottomRight;
    shape = element.faderShape;
}

mapwin::DialogBoxElement& cCVSFader::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSContinuousControl::FillDescriptor(element);
    element.faderSlot = slot;
    element.faderTrolley = trolley;
    element.faderScaleTopLeft = scaleTopLeft;
    element.faderScaleBottomRight = scaleBottomRight;
    element.faderShape = shape;
    return element;
}

void cCVSFader::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSContinuousControl::LoadAttributes(pages);
    mapwin::FaderPage& p = pages.fader;
    // Orientation has no field of its own: it lives in the inherited borderSetting, where nonzero
    // means vertical.
    p.orientation.Load(borderSetting);
    p.slot.Load(slot);
    p.trolley.Load(trolley);
    p.smallButton.Load(forceSmall);
    p.scaleTopLeft.Load(scaleTopLeft);
    p.scaleBottomRight.Load(scaleBottomRight);
    p.buttonShape.Load(shape);
}

void cCVSFader::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSContinuousControl::StoreAttributes(pages);
    const mapwin::FaderPage& p = pages.fader;
    p.orientation.Store(borderSetting);
    p.slot.Store(slot);
    p.trolley.Store(trolley);
    p.smallButton.Store(forceSmall);
    p.scaleTopLeft.Store(scaleTopLeft);
    p.scaleBottomRight.Store(scaleBottomRight);
    p.buttonShape.Store(shape);
}

FaderLayout cCVSFader::Layout() const
{
    gfx::Rect r;
    const_cast<cCVSFader*>(this)->GetRect(r);
    // The geometry is filled by position, so this order must follow the fields of FaderGeometry.
    // Reading forceSmall directly keeps the layout independent of an earlier Draw.
    return LayoutFader(r, {IsVertical(), forceSmall != 0, scaleTopLeft != 0, scaleBottomRight != 0, marks, positionMin,
                           positionMax, current});
}

void cCVSFader::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    gfx::Rect r;
    GetRect(r);
    // Painting runs from back to front: the thumb comes after groove and marks so that it covers
    // them.
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    smallThumb = forceSmall;
    const FaderLayout l = Layout();
    if (slot) {
        gfx::Rect t = l.travel;
        dc.DrawEdge(t, gfx::kEdgeSunken, gfx::kBfRect);
    }
    if (trolley) {
        gfx::Rect g = l.groove;
        dc.DrawEdge(g, gfx::kEdgeSunken, gfx::kBfRect);
    }
    DrawMarks(dc, l);
    DrawThumb(dc, l);
    cCVSContinuousControl::Draw(dc, offset);
}

void cCVSFader::DrawMarks(gfx::DeviceContext& dc, const FaderLayout& l) const
{
    gfx::Rect r;
    const_cast<cCVSFader*>(this)->GetRect(r);
    // With no minors per major every mark is a major one.
    const int period = std::max<int>(minorsPerMajor, 1);
    const int n = std::max<int>(marks, 2);
    for (int i = 0; i < n; ++i) {
        // The remainder is negative before firstMajor but still 0 at whole periods, so majors
        // continue on both sides of it: with firstMajor 7 and period 5, marks 2 and 7 are major.
        const int m = (i - firstMajor) % period;
        const int len = m == 0 ? l.majorLength : l.minorLength;
        if (len == 0)
            continue;  // a side too narrow for marks shows none
        if (IsVertical()) {
            const int y = l.groove.bottom - i * l.spacing;
            if (scaleTopLeft)
                Etch(dc, {r.left + 1, y}, {r.left + 1 + len, y});
            if (scaleBottomRight)
                Etch(dc, {r.right - 2 - len, y}, {r.right - 2, y});
        } else {
            const int x = l.groove.right - i * l.spacing;
            if (scaleTopLeft)
                Etch(dc, {x, r.top + 1}, {x, r.top + 1 + len});
            if (scaleBottomRight)
                Etch(dc, {x, r.bottom - 2 - len}, {x, r.bottom - 2});
        }
    }
}

void cCVSFader::DrawThumb(gfx::DeviceContext& dc, const FaderLayout& l) const
{
    // Shape 0 is a raised block, 1 and 2 are funnels facing opposite ways, and 3 to 6 are
    // triangles pointing left, right, up and down. Another number draws no thumb, though its
    // rectangle still takes presses.
    if (shape < 0 || shape > 6)
        return;
    const gfx::Colour fill = tracking ? kTrackingGrey : colour;
    const int L = l.thumb.left + 2, T = l.thumb.top + 2, R = l.thumb.right - 1, B = l.thumb.bottom - 1;
    dc.SelectBrush(gfx::Brush::Solid(fill));
    if (shape == 0) {
        gfx::Rect face{L + 1, T + 1, R - 1, B - 1};
        dc.FillRect(face, gfx::Brush::Solid(fill));
        dc.DrawEdge(face, gfx::kEdgeRaised, gfx::kBfRect);
        if (IsVertical())
            Etch(dc, {L + 1, (T + B) / 2}, {R - 1, (T + B) / 2});
        else
            Etch(dc, {(L + R) / 2, T + 1}, {(L + R) / 2, B - 1});
        return;
    }
    if (shape >= 3) {
        std::array<gfx::Point, 3> tri;
        switch (shape) {
            case 3: tri = {{{L, (T + B) / 2}, {R, T}, {R, B}}}; break;
            case 4: tri = {{{R, (T + B) / 2}, {L, T}, {L, B}}}; break;
            case 5: tri = {{{(L + R) / 2, T}, {L, B}, {R, B}}}; break;
            default: tri = {{{(L + R) / 2, B}, {L, T}, {R, T}}}; break;
        }
        dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
        dc.Polygon(tri);
        return;
    }
    std::array<gfx::Point, 6> p;
    gfx::Point lineFrom, lineTo;
    if (IsVertical()) {
        const int d = (2 * L + R) / 3, m = (L + 2 * R) / 3 + 1;
        // The funnel narrows from full width to its middle third over two thirds of the height,
        // then runs on as a straight stem. For L = 7, R = 24, T = 145 and B = 157, shape 1 has its
        // stem between x = 12 and 19, starting at y = 153.
        const int e = shape == 1 ? (T + 2 * B) / 3 : (B + 2 * T) / 3;
        const int wide = shape == 1 ? T : B, stem = shape == 1 ? B : T;
        p = {{{L, wide}, {R, wide}, {m, e}, {m, stem}, {d, stem}, {d, e}}};
        lineFrom = {d, e};
        lineTo = {m, e};
    } else {
        const int f = (T + 2 * B) / 3 + 1, g = (2 * T + B) / 3;
        const int d = shape == 1 ? (2 * L + R) / 3 : (L + 2 * R) / 3;
        const int wide = shape == 1 ? R : L, stem = shape == 1 ? L : R;
        p = {{{wide, T}, {wide, B}, {d, f}, {stem, f}, {stem, g}, {d, g}}};
        lineFrom = {d, g};
        lineTo = {d, f};
    }
    dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
    dc.Polygon(p);
    // The white copy, moved up and left, covers all but the lower right rim of the black one,
    // which gives the relief.
    for (auto& q : p)
        q = {q.x - 1, q.y - 1};
    dc.SelectPen(gfx::Pen::Solid(gfx::kWhite));
    dc.Polygon(p);
    dc.MoveTo(lineFrom);
    dc.LineTo(lineTo);
}

// A press level with the thumb but beside it gives 0, so no paging follows.
int cCVSFader::PagingDirection(gfx::Point p) const
{
    const gfx::Rect t = Layout().thumb;
    // A vertical fader pages toward a press above (+1) or below (-1) the thumb; a horizontal one
    // toward a press to the right (+1) or left (-1) of it.
    if (IsVertical())
        return p.y < t.top ? 1 : p.y > t.bottom ? -1 : 0;
    return p.x > t.right ? 1 : p.x < t.left ? -1 : 0;
}

void cCVSFader::OnOperateLButtonDown(unsigned, gfx::Point p, gfx::Point offset)
{
    BeginTracking({p.x + offset.x, p.y + offset.y}, ControlClockNow());
}

void cCVSFader::OnOperateDblClk(unsigned flags, gfx::Point, gfx::Point)
{
    if (flags & uikit::kMkShift)
        ResetToDefault();
}

void cCVSFader::BeginTracking(gfx::Point p, std::int64_t now)
{
    point_ = p;
    direction_ = 0;
    // Starting at -1 delays the repeat. Counting timer ticks, the multiplier rises every 10 ticks
    // of 50 ms: it is 0 after half a second and 1 after a second, when paging starts to repeat,
    // then 2 and 3 positions a tick after 1.5 and 2 seconds.
    multiplier_ = -1;
    ticks_ = 0;
    tracking = 1;
    if (view != nullptr && view->Host() != nullptr) {
        view->Host()->SetCapture();
        view->Host()->SetTimer(kTimerId, kTimerPeriod);
    }
    Invalidate();
    dragging_ = Layout().thumb.Contains(p);
    if (!dragging_) {
        direction_ = PagingDirection(p);
        // The first step lands on a whole position: from 42.7, a press above a vertical thumb
        // gives 43 and one below gives 41.
        current = std::trunc(current) + direction_;
        SetValueFromControl(current, false);
    }
    lastSend_ = now;
}

void cCVSFader::TrackMove(gfx::Point p, unsigned keyFlags, std::int64_t now)
{
    if (!tracking)
        return;
    point_ = p;
    if (dragging_) {
        // This is the position that puts the thumb's centre under the pointer, so a thumb gripped
        // off centre shifts to it on the first move.
        current = FaderPositionAt(Layout(), IsVertical(), positionMin, positionMax, p);
        Invalidate();
    }
    // Only the sending is spaced out. A position held back here goes out with the next timer tick,
    // even if the pointer rests, or at the latest on release.
    if (now - lastSend_ < kSendInterval)
        return;
    TrackTick(keyFlags, now);
}

void cCVSFader::TrackTick(unsigned id, std::int64_t now)
{
    if (!tracking)
        return;
    lastSend_ = now;
    if (dragging_) {
        SetValueFromControl(current, false);
        return;
    }
    // Once the thumb has reached the pointer, paging stops for the rest of this press, since only
    // BeginTracking sets a direction again.
    if (Layout().thumb.Contains(point_))
        direction_ = 0;
    if (id == kTimerId && ++ticks_ == kTicksPerMultiplier) {
        ticks_ = 0;
        multiplier_ = std::min(multiplier_ + 1, kMaxMultiplier);
    }
    if (multiplier_ > 0) {
        current += direction_ * multiplier_;
        SetValueFromControl(current, false);
        Invalidate();
    }
}

void cCVSFader::EndTracking()
{
    if (!tracking)
        return;
    // Tracking is cleared before the capture is released, so a call that comes back in here during
    // the release returns at once and the final value is sent a single time.
    tracking = 0;
    SetValueFromControl(current, true);
    Invalidate();
    if (view != nullptr && view->Host() != nullptr) {
        view->Host()->KillTimer(kTimerId);
        view->Host()->ReleaseCapture();
    }
}

}  // namespace korvalin::controls
