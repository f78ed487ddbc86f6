/*
 * Draws a knob and turns mouse drags into positions between positionMin and positionMax. A drag
 * runs from BeginTracking through TrackMove to EndTracking: moves change only current and the
 * picture, while timer ticks send current on to the value, so fast mouse movement does not flood
 * it. The tracking flag gates moves, ticks and the end of the drag, and also decides whether Draw
 * shows the read-out. The drag method is one setting shared by all knobs and is looked up again at
 * each move.
 */
#include "controls/cCVSRotary.h"

#include "gfx/DeviceContext.h"
#include "gfx/DrawingTools.h"
#include "mapwin/ControlPages.h"
#include "mapwin/DialogBoxElement.h"
#include "model/CurrentDocument.h"
#include "platform/Archive.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cstdio>

namespace korvalin::controls {
namespace {

constexpr int kFirstVersionWithShowValue = 16;

// Holds the plain number, so a value outside the enum can be stored; TrackMove's switch then
// matches no case and the knob stays put.
int& DragMethod()
{
    static int method = kRotaryHorizontal;
    return method;
}

}  // namespace

RotaryDragMethod GetRotaryDragMethod() { return static_cast<RotaryDragMethod>(DragMethod()); }
void SetRotaryDragMethod(int method) { DragMethod() = method; }

std::string RotaryReadOut(double value)
{
    // Exactly -100 still prints as "-100.0"; only values below it become "-INF".
    if (value < -100.0)
        return "-INF";
    char text[32];
    std::snprintf(text, sizeof text, "%0.01f", value);
    return text;
}

cCVSRotary::cCVSRotary()
{
    SetRect({0, 0, 30, 30});
    // A knob stays round: resizing keeps the rectangle square.
    tracker.aspectX = tracker.aspectY = 30;
    tracker.keepAspect = 1;
}

cCVSRotary::cCVSRotary(cCVSRotary& source)
    : cCVSAttributeBase(source), cCVSContinuousControl(source), cCVSRotaryAttributes(source),
      showValue(source.showValue)
{
}

void cCVSRotary::Serialize(platform::Archive& ar)
{
    cCVSContinuousControl::Serialize(ar);
    cCVSRotaryAttributes::Serialize(ar);
    // An older design has no such field, and reading one would take bytes that belong to whatever
    // follows. showValue then keeps the value it had, which is 1 in a new knob.
    if (ar.IsStoring())
        ar << showValue;
    else if (DesignFileVersion(ar) >= kFirstVersionWithShowValue)
        ar >> showValue;
}

void cCVSRotary::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSContinuousControl::ApplyDescriptor(element);
    cCVSRotaryAttributes::ApplyDescriptor(element);
    showValue = element.showValue;
}

mapwin::DialogBoxElement& cCVSRotary::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSContinuousControl::FillDescriptor(element);
    cCVSRotaryAttributes::FillDescriptor(element);
    element.showValue = showValue;
    return element;
}

void cCVSRotary::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSContinuousControl::LoadAttributes(pages);
    cCVSRotaryAttributes::LoadIntoPage(pages);
}

void cCVSRotary::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSContinuousControl::StoreAttributes(pages);
    cCVSRotaryAttributes::StoreFromPage(pages);
}

gfx::Point cCVSRotary::Centre()
{
    const gfx::Rect r = ItemRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

double cCVSRotary::PointerAngle() const
{
    // The ends may be given in reverse, and std::clamp needs its lower bound first, hence min and
    // max. AngleOfValue gets the ends as they are, which keeps the direction of turn. With a range
    // of 0 to 100 and current at 120, the pointer stands at 100 and current itself is unchanged.
    const double c = std::clamp(current, std::min(positionMin, positionMax), std::max(positionMin, positionMax));
    return AngleOfValue(c, positionMin, positionMax);
}

void cCVSRotary::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    const int saved = dc.SaveState();
    dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
    dc.SelectBrush(gfx::Brush::Solid(gfx::kBlack));
    const gfx::Rect whole = ItemRect();
    DrawBackground(dc, whole);
    DrawEdges(dc, whole);
    gfx::Rect knob = whole;
    DrawKnob(dc, knob, marks, firstMajor, minorsPerMajor, colour);
    const int w = knob.Width();
    // The pointer is sized and centred on the knob rectangle as DrawKnob leaves it: at a width of
    // 30 it reaches 15 - 3 = 12 from the centre. The read-out below uses the whole item rectangle
    // instead.
    DrawTick(dc, 0, w / 2 - w / 10, PointerAngle(), (knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2);
    if (tracking != 0 && showValue != 0) {
        if (CCOMManagedContinuous* value = Value()) {
            dc.SelectFont(gfx::LogFont::FromPoints("Arial", 8));
            dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
            gfx::Rect text = whole;
            // Without single-line layout the vertical centring does not apply: the read-out
            // sits at the top of the knob, clear of the pointer's hub.
            dc.DrawText(RotaryReadOut(value->law.GetValue()), text, gfx::kDtCenter | gfx::kDtVCenter);
        }
    }
    dc.RestoreState(saved);
    cCVSContinuousControl::Draw(dc, offset);
}

void cCVSRotary::OnOperateLButtonDown(unsigned, gfx::Point p, gfx::Point offset)
{
    BeginTracking({p.x + offset.x, p.y + offset.y});
}

void cCVSRotary::OnOperateDblClk(unsigned flags, gfx::Point, gfx::Point)
{
    if (flags & uikit::kMkShift)
        ResetToDefault();
}

void cCVSRotary::BeginTracking(gfx::Point p)
{
    last_ = p;
    // The knob is grabbed where it is drawn, on the nearer stop for a position outside the range.
    BeginDrag(AngleOfPoint(p, Centre()), PointerAngle());
    tracking = 1;
    // Without a window the drag still starts, but no timer runs, so the value is sent only when
    // the drag ends.
    if (view != nullptr && view->Host() != nullptr) {
        view->Host()->SetCapture();
        view->Host()->SetTimer(kTimerId, kTimerPeriod);
    }
    Invalidate();
}

void cCVSRotary::TrackMove(gfx::Point p)
{
    if (tracking == 0)
        return;
    const double lo = std::min(positionMin, positionMax), hi = std::max(positionMin, positionMax);
    // Signed on purpose: with reversed ends a move to the right lowers current, towards
    // positionMax.
    const double range = positionMax - positionMin;
    switch (GetRotaryDragMethod()) {
    // With a range of 0 to 100, 15 pixels to the right add 100 * 15 / 150 = 10. The vertical case
    // subtracts because y grows downwards, so 20 pixels up also add 10.
    case kRotaryHorizontal: current = std::clamp(current + range * (p.x - last_.x) / kHorizontalPixels, lo, hi); break;
    case kRotaryVertical: current = std::clamp(current - range * (p.y - last_.y) / kVerticalPixels, lo, hi); break;
    case kRotaryAngular:
        if (double angle = 0; TrackDrag(AngleOfPoint(p, Centre()), angle))
            current = std::clamp(ValueOfAngle(angle, positionMin, positionMax), lo, hi);
        break;
    }
    // Updated even when current is held at a stop, so turning back takes effect at once instead of
    // first making up the overshoot.
    last_ = p;
    Invalidate();
}

void cCVSRotary::TrackTick(int id)
{
    if (tracking != 0 && id == kTimerId)
        SetValueFromControl(current, false);
}

void cCVSRotary::EndTracking()
{
    if (tracking == 0)
        return;
    // Sends the last position even if no tick came after the last move. The tracking test above
    // makes a second call do nothing.
    SetValueFromControl(current, true);
    Invalidate();
    if (view != nullptr && view->Host() != nullptr) {
        view->Host()->KillTimer(kTimerId);
        view->Host()->ReleaseCapture();
    }
    tracking = 0;
    Invalidate();
}

}  // namespace korvalin::controls
