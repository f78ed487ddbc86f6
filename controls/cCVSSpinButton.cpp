/*
 * Steps a bound continuous value on a press, repeats while the press is held and settles the value
 * on release. The press takes the first step itself, then parks multiplier at -1 so that the timer
 * handler has two rounds of ticks to count before it repeats. Mouse moves only flip pressed, which
 * the timer handler checks before counting. Press and timer both go through Step, which does
 * nothing without a bound value.
 */
#include "controls/cCVSSpinButton.h"

#include "model/CurrentDocument.h"
#include "model/ValueLaw.h"
#include "platform/Archive.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"
#include "values/ValueKinds.h"
#include "platform/NumberCast.h"

#include <algorithm>
#include <cmath>

namespace korvalin::controls {
namespace {
constexpr int kFirstVersionWithSpare = 9;
}  // namespace

cCVSSpinButton::cCVSSpinButton(cCVSSpinButton& source)
    : cCVSAttributeBase(source), ContinuousButton(source), increment(source.increment),
      wholeIncrement(source.wholeIncrement), stepInPositions(source.stepInPositions)
{
    forcedOff = 1;
}

void cCVSSpinButton::Serialize(platform::Archive& ar)
{
    ContinuousButton::Serialize(ar);
    if (ar.IsStoring()) {
        ar << wholeIncrement << increment << stepInPositions << spare;
        return;
    }
    ar >> wholeIncrement >> increment >> stepInPositions;
    // An older file leaves spare as it was, which is -1 on a new button.
    if (DesignFileVersion(ar) >= kFirstVersionWithSpare)
        ar >> spare;
}

void cCVSSpinButton::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    DrawFace(dc);
    cCVSControl::Draw(dc, offset);
}

void cCVSSpinButton::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    ContinuousButton::ApplyDescriptor(element);
    increment = element.spinStep;
    // Step reads only increment; wholeIncrement is refreshed here because the stream carries both.
    wholeIncrement = platform::TruncateTo<std::int32_t>(increment);
    stepInPositions = element.spinStepsPositions;
}

mapwin::DialogBoxElement& cCVSSpinButton::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    ContinuousButton::FillDescriptor(element);
    element.spinStep = increment;
    element.spinStepsPositions = stepInPositions;
    return element;
}

void cCVSSpinButton::Step()
{
    CCOMManagedContinuous* value = Value();
    if (value == nullptr)
        return;
    ValueLaw& law = value->law;
    if (stepInPositions != 0) {
        // With increment 10 and multiplier 3, a frequency law moves by 10 and any other law by 30.
        double p = law.GetPosition() + (law.GetLawType() == kLawFreq ? increment : multiplier * increment);
        law.ApplyTopDetent(p, increment > 0 ? 1 : increment < 0 ? -1 : 0);
        law.SetPosition(p);
    } else {
        law.SetValue(law.GetValue() + multiplier * increment);
    }
    NotifyValueChanged();
}

void cCVSSpinButton::OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point)
{
    Hold(kPressPeriod);
    pressed = 1;
    Invalidate();
    multiplier = 1;
    Step();
    // Ten 50 ms ticks bring this to 0 and ten more to 1, so the first repeat comes about a second
    // after the press.
    multiplier = -1;
    ticks_ = 0;
}

void cCVSSpinButton::OnOperateDblClk(unsigned flags, gfx::Point p, gfx::Point offset)
{
    OnOperateLButtonDown(flags, p, offset);
}

void cCVSSpinButton::OnOperateMouseMove(unsigned, gfx::Point p)
{
    const std::int16_t over = ItemRect().Contains(p) ? 1 : 0;
    if (over != pressed) {
        pressed = over;
        Invalidate();
    }
}

void cCVSSpinButton::OnOperateTimer(int id)
{
    // Leaving before the count keeps ticks_ and multiplier while the pointer is off the button, so
    // the repeat resumes at the size it had reached.
    if (!IsOperateTracking() || id != kTimerId || pressed == 0)
        return;
    if (++ticks_ == kTicksPerMultiplier) {
        ticks_ = 0;
        if (multiplier == 0 && view != nullptr && view->Host() != nullptr)
            view->Host()->SetTimer(kTimerId, kRepeatPeriod);
        multiplier = std::min(multiplier + 1, kMaxMultiplier);
    }
    if (multiplier > 0)
        Step();
}

void cCVSSpinButton::OnOperateLButtonUp(unsigned, gfx::Point)
{
    if (!IsOperateTracking())
        return;
    pressed = 0;
    Invalidate();
    if (CCOMManagedContinuous* value = Value()) {
        value->law.SnapToStep();
        NotifyValueChanged();
    }
    LetGo();
}

}  // namespace korvalin::controls
