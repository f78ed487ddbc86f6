#include "controls/cCVSSwitch.h"

#include "controls/ValueControls.h"
#include "gfx/DeviceContext.h"
#include "mapwin/MapObjectTypes.h"
#include "model/Possession.h"

namespace korvalin::controls {

cCVSSwitch::cCVSSwitch()
{
    SetRect({0, 0, 20, 20});
    OnLookChanged();
}

int cCVSSwitch::GetKind() const { return mapwin::kMapSwitch; }

void cCVSSwitch::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    DrawButtonFace(*this, TakeShownState(), dc);
    cCVSDiscreteControl::Draw(dc, offset);
}

void cCVSSwitch::Redraw()
{
    TakeShownState();
    Invalidate();
}

void cCVSSwitch::OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point)
{
    std::int16_t& current = cCVSDiscreteAttributes::currentState;
    pressed = 1;
    if (momentary != 0) {
        // A momentary switch has no resting face of its own: it shows what it sends.
        forcedOff = 0;
        current = static_cast<std::int16_t>(invert != 0 ? LitState() : UnlitState());
        Redraw();
        SetState(current);
        // Ended as an escape, the press is taken back all the same: the device is not left
        // holding the pressed state.
        if (WaitForRelease(*this) == PressEnd::ControlGone)
            return;
        pressed = 0;
        current = static_cast<std::int16_t>(current == UnlitState() ? LitState() : UnlitState());
        Redraw();
        SetState(current);
        return;
    }
    Redraw();
    const PressEnd end = WaitForRelease(*this);
    if (end == PressEnd::ControlGone)
        return;
    if (end == PressEnd::Released && !IsOneState())
        current = static_cast<std::int16_t>(IsLit() ? UnlitState() : LitState());
    pressed = 0;
    Redraw();
    if (end == PressEnd::Released)
        SetState(IsLit() ? LitState() : UnlitState());
}

void cCVSSwitch::PrepareContextMenu(uikit::MenuItem& menu)
{
    if (!IsOneState() && LitState() == 0 && UnlitState() == 1)
        AppendMorphItem(menu);
}

}  // namespace korvalin::controls
