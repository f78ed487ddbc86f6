// The rotary attribute set: the knob's angle maths, the drag that sticks at the arc's ends,
// and the drawing of the knob and its engraved ticks.
#include "gfx/DeviceContext.h"
#include "mapwin/AttributeFields.h"
#include "mapwin/cCVSRotaryAttributes.h"

#include <algorithm>
#include <cmath>

namespace korvalin::mapwin {

// Only the three settings come from the source; where a drag stands is not copied.
cCVSRotaryAttributes::cCVSRotaryAttributes(const cCVSRotaryAttributes& other)
    : cCVSAttributeBase(other), showScale(other.showScale), deadAngle(other.deadAngle), transparent(other.transparent)
{
}

cCVSRotaryAttributes& cCVSRotaryAttributes::operator=(const cCVSRotaryAttributes& other)
{
    showScale = other.showScale;
    deadAngle = other.deadAngle;
    transparent = other.transparent;
    return *this;
}

namespace {

// One field list serves both directions: kFromDescriptor copies the element into the set,
// kToDescriptor the set into the element. A field added here is therefore read and written alike.
template <class Set, class Element, class Copy>
void RotaryDescriptor(Set& s, Element& e, Copy copy)
{
    copy(s.showScale, e.showScale);
    copy(s.deadAngle, e.deadAngle);
    copy(s.transparent, e.rotaryTransparent);
}

// The page comes first and the set second; kLoadPage and kStorePage decide which side is written.
template <class Page, class Set, class Copy>
void RotaryPageFields(Page& p, Set& s, Copy copy)
{
    copy(p.showScale, s.showScale);
    copy(p.transparent, s.transparent);
    copy(p.deadAngle, s.deadAngle);
}

}  // namespace

void cCVSRotaryAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    RotaryDescriptor(*this, e, kFromDescriptor);
}

DialogBoxElement& cCVSRotaryAttributes::FillDescriptor(DialogBoxElement& e) const
{
    RotaryDescriptor(*this, e, kToDescriptor);
    return e;
}

void cCVSRotaryAttributes::LoadIntoPage(ControlPages& pages) const
{
    RotaryPageFields(pages.rotary, *this, kLoadPage);
}

void cCVSRotaryAttributes::StoreFromPage(const ControlPages& pages)
{
    RotaryPageFields(pages.rotary, *this, kStorePage);
}

void cCVSRotaryAttributes::Serialize(platform::Archive& ar)
{
    // The order here is the stored order, so changing it would misread designs already saved.
    SerializeFields(ar, showScale, deadAngle, transparent);
}

// ------------------------------------------------------------------------------ angles

double cCVSRotaryAttributes::Span() const
{
    // The dead angle is in degrees and the result in radians: a dead angle of 90 leaves an arc of
    // 270 degrees.
    return kRotaryTwoPi - deadAngle * kRotaryTwoPi / 360.0;
}

double cCVSRotaryAttributes::StartAngle() const
{
    // The gap is centred on straight down. With a dead angle of 90 the arc starts at 270 - 45 =
    // 225 degrees, at the lower left, and EndAngle gives 315, at the lower right. Values grow
    // clockwise, so the angle falls from the start, passes the top at 90 and wraps below zero to
    // the end.
    return kRotaryThreeHalfPi - (deadAngle * kRotaryTwoPi / 360.0) / 2.0;
}

double cCVSRotaryAttributes::EndAngle() const
{
    return kRotaryThreeHalfPi + (deadAngle * kRotaryTwoPi / 360.0) / 2.0;
}

// Maps a to the start of the arc and b to its end, also when a is the larger. A value outside the
// range gives -1, which no real result can be because negative angles are wrapped.
double cCVSRotaryAttributes::AngleOfValue(double v, double a, double b) const
{
    if (v > std::max(a, b) || v < std::min(a, b))
        return -1.0;
    // A range of one value (or a scale of one mark) has nowhere to go but the minimum.
    const double fraction = b != a ? (v - a) / (b - a) : 0.0;
    // With a dead angle of 90, the value 5 of 0 to 10 gives 225 - 270 * 0.5 = 90 degrees, straight
    // up; 10 gives -45, wrapped to 315.
    double angle = StartAngle() - Span() * fraction;
    if (angle < 0.0)
        angle += kRotaryTwoPi;
    return angle;
}

// The inverse of AngleOfValue, for angles from 0 to a full turn.
double cCVSRotaryAttributes::ValueOfAngle(double angle, double a, double b) const
{
    const double g = StartAngle();
    const double f = EndAngle();
    const double span = Span();
    // A dead angle of 360 or more leaves no arc, and the divisions below would fail.
    if (span <= 0.0)
        return a;
    if (angle <= g)
        return a + (b - a) * (g - angle) / span;
    // Inside the gap the half left of straight down belongs to a and the half right of it to b.
    if (angle < f)
        return angle < kRotaryThreeHalfPi ? a : b;
    // Past the wrap the way from the start is counted through zero: 315 degrees gives (360 - 315 +
    // 225) / 270 = 1, which is b.
    return a + (b - a) * (kRotaryTwoPi - angle + g) / span;
}

double cCVSRotaryAttributes::AngleOfPoint(gfx::Point p, gfx::Point c)
{
    // Screen y grows downwards, so it is subtracted the other way round to make angles run
    // counter-clockwise with 90 degrees at the top.
    double angle = std::atan2(static_cast<double>(c.y - p.y), static_cast<double>(p.x - c.x));
    if (angle < 0.0)
        angle += kRotaryTwoPi;
    return angle;
}

// The way travelled clockwise from the start: 0 there and Span() at the end. Inside the gap the
// result is negative (270 degrees gives 225 - 270 = -45), which is how TrackDrag recognises the
// gap.
double cCVSRotaryAttributes::ArcPosition(double angle) const
{
    return angle >= EndAngle() ? kRotaryTwoPi - angle + StartAngle() : StartAngle() - angle;
}

// -------------------------------------------------------------------------------- drag

void cCVSRotaryAttributes::BeginDrag(double grab, double value)
{
    // Both arguments are angles. Keeping their difference stops the knob from jumping to the
    // pointer: grabbed at 100 degrees with the knob at 90, a pointer at 120 turns it to 110.
    grabOffset_ = grab - value;
    dragState_ = kRotaryFree;
    arcPosition_ = lastFreeArcPosition_ = ArcPosition(value);
    if (arcPosition_ <= 0.0) {
        arcPosition_ = lastFreeArcPosition_ = 0.0;
        dragState_ = kRotaryAtMinimum;
    }
    if (arcPosition_ >= Span()) {
        arcPosition_ = lastFreeArcPosition_ = Span();
        dragState_ = kRotaryAtMaximum;
    }
}

// Answers true with the knob's new angle in out. On false the knob is held at an end and out is
// not written, so the caller has to keep the angle it had.
bool cCVSRotaryAttributes::TrackDrag(double pointer, double& out)
{
    const double angle = pointer - grabOffset_;
    const double p = ArcPosition(angle);
    const double span = Span();
    if (p <= 0.0) {
        // The pointer is in the gap: the knob goes to the end it was nearer when it was last
        // free, so a knob turned past its maximum stays at the maximum.
        if (lastFreeArcPosition_ < span / 2.0) {
            // Storing the end's own position as the last free one makes further moves within the
            // gap choose the same end again. With an arc of 270 degrees the choice turns at 135.
            dragState_ = kRotaryAtMinimum;
            out = StartAngle();
            arcPosition_ = lastFreeArcPosition_ = 0.0;
        } else {
            dragState_ = kRotaryAtMaximum;
            out = EndAngle();
            arcPosition_ = lastFreeArcPosition_ = span;
        }
        return true;
    }
    // A held knob lets go only once the pointer is back in the half of the arc it is held at.
    if (dragState_ == kRotaryAtMinimum && p < span / 2.0)
        dragState_ = kRotaryFree;
    else if (dragState_ == kRotaryAtMaximum && p >= span / 2.0)
        dragState_ = kRotaryFree;
    if (dragState_ != kRotaryFree)
        return false;
    arcPosition_ = lastFreeArcPosition_ = p;
    out = angle;
    return true;
}

// ----------------------------------------------------------------------------- drawing

void cCVSRotaryAttributes::DrawTick(gfx::DeviceContext& dc, double r1, double r2, double angle, int cx, int cy)
{
    // The sine is subtracted below because screen y grows downwards.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const gfx::Point from{cx + static_cast<int>(r1 * c), cy - static_cast<int>(r1 * s)};
    const gfx::Point to{cx + static_cast<int>(r2 * c), cy - static_cast<int>(r2 * s)};
    const gfx::Pen previous = dc.SelectPen(gfx::Pen::Solid(gfx::kWhite));
    dc.MoveTo(from);
    dc.LineTo(to);
    // The black line up and left of the white one makes the tick look engraved.
    dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
    dc.MoveTo({from.x - 1, from.y - 1});
    dc.LineTo({to.x - 1, to.y - 1});
    // Only the first SelectPen's answer was kept, so this puts back the caller's pen and not the
    // white one.
    dc.SelectPen(previous);
}

// With a scale shown, r is shrunk in place, so the caller gets back the rectangle of the knob
// without its ticks.
void cCVSRotaryAttributes::DrawKnob(gfx::DeviceContext& dc, gfx::Rect& r, int marks, int firstMajor, int minorsPerMajor,
                                    gfx::Colour knobColour) const
{
    constexpr gfx::Colour kLightGrey = 0xC0C0C0, kDarkGrey = 0x808080;
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;

    if (showScale != 0) {
        // A width of 80 gives a margin of 10 and a knob radius of 30; minor ticks then reach from
        // 30 to 35 and major ones from 30 to 40.
        const int margin = r.Width() / 8;
        r.left += margin;
        r.top += margin;
        r.right -= margin;
        r.bottom -= margin;
        const double radius = r.Width() / 2.0;
        // Counts the minor marks left before the next major one. With firstMajor 0 and
        // minorsPerMajor 5, marks 0, 5 and 10 are major and four minor ones stand between each
        // two.
        int countdown = firstMajor;
        for (int i = 0; i < marks; ++i) {
            const double angle = AngleOfValue(i, 0, marks - 1);
            if (countdown != 0) {
                DrawTick(dc, radius, radius + margin / 2, angle, cx, cy);
                --countdown;
            } else {
                DrawTick(dc, radius, radius + margin, angle, cx, cy);
                countdown = minorsPerMajor - 1;
            }
        }
    }

    const gfx::Pen previousPen = dc.SelectPen(dc.IsPrinting() ? gfx::Pen::Solid(gfx::kBlack, 0) : gfx::Pen::None());
    const gfx::Brush previousBrush = dc.SelectBrush(gfx::Brush::Solid(kLightGrey));
    // A transparent knob loses only its body; the ticks above are drawn all the same.
    if (transparent == 0) {
        const int w = r.Width(), h = r.Height();
        // Lit from the top left: the upper-left half light with a white rim, the lower-right
        // half dark with a black rim.
        dc.Pie(r, {r.right, r.top}, {r.left, r.bottom});
        // The white wedge is narrower than the grey half beneath it, so grey remains at both its
        // ends and softens the change. The order of the pies matters, as each covers part of the
        // one before.
        dc.SelectBrush(gfx::Brush::Solid(gfx::kWhite));
        dc.Pie(r, {r.right - w / 4, r.top}, {r.left, r.bottom - h / 4});
        dc.SelectBrush(gfx::Brush::Solid(kDarkGrey));
        dc.Pie(r, {r.left, r.bottom}, {r.right, r.top});
        dc.SelectBrush(gfx::Brush::Solid(gfx::kBlack));
        dc.Pie(r, {r.left + w / 4, r.bottom}, {r.right, r.top + h / 4});
        // The rim is a tenth of the width but at most 5 pixels: 4 for a width of 40, 5 for 80. The
        // disc drawn next covers the middle of the pies and leaves only this rim.
        const int d = std::min(w / 10, 5);
        dc.SelectBrush(gfx::Brush::Solid(knobColour));
        dc.Ellipse({r.left + d, r.top + d, r.right - d, r.bottom - d});
    }
    dc.SelectBrush(previousBrush);
    dc.SelectPen(previousPen);
}

}  // namespace korvalin::mapwin
