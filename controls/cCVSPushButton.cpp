/*
 * Sends one fixed number to its continuous value per click: the mouse going down only sinks the
 * button, and the release sends pressValue and then lets go. The button keeps no on-off state, so
 * Draw resets the state to 0 before it paints the face.
 */
#include "controls/cCVSPushButton.h"

#include "model/Possession.h"
#include "platform/Archive.h"

namespace korvalin::controls {

// The virtual base is initialised here because C++ leaves that to the most derived class.
// positionMode is set again after the copy, so it is 0 whatever the source held.
cCVSPushButton::cCVSPushButton(cCVSPushButton& source)
    : cCVSAttributeBase(source), ContinuousButton(source), pressValue(source.pressValue)
{
    positionMode = 0;
}

void cCVSPushButton::Serialize(platform::Archive& ar)
{
    ContinuousButton::Serialize(ar);
    if (ar.IsStoring())
        ar << pressValue;
    else
        ar >> pressValue;
}

void cCVSPushButton::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    currentState = 0;
    DrawFace(dc);
    cCVSContinuousControl::Draw(dc, offset);
}

void cCVSPushButton::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSControl::ApplyDescriptor(element);
    cCVSButtonAttributes::ApplyDescriptor(element);
    pressValue = element.pushValue;
    forcedOff = 1;
    TakeFaceColour();
}

mapwin::DialogBoxElement& cCVSPushButton::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSControl::FillDescriptor(element);
    cCVSButtonAttributes::FillDescriptor(element);
    element.pushValue = pressValue;
    return element;
}

void cCVSPushButton::OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point)
{
    Hold(0);
    pressed = 1;
    Invalidate();
}

void cCVSPushButton::OnOperateLButtonUp(unsigned, gfx::Point)
{
    if (!IsOperateTracking())
        return;
    pressed = 0;
    Invalidate();
    SetValueFromControl(pressValue, true);
    LetGo();
}

}  // namespace korvalin::controls
