#include "controls/cCVSSwitch.h"

#include "controls/ValueControls.h"
#include "diagram/CDiagramItem.h"
#include "gfx/DeviceContext.h"
#include "mapwin/MapObjectTypes.h"

namespace korvalin::controls {

namespace {
/// Waits until the left button is released; the moves on the way do not matter to a switch.
void WaitForRelease()
{
    if (diagram::TrackSource* source = diagram::GetTrackSource())
        source->TrackPoints();
}
}  // namespace

cCVSSwitch::cCVSSwitch()
{
    // A switch lights in state 0 and is dark in state 1, grey when lit and red when not.
    offState = 0;
    onState = 1;
    offColour = 0xC0C0C0;
    onColour = 0xFF;
    SetRect({0, 0, 20, 20});
    TakeFaceColour();
}

cCVSSwitch::cCVSSwitch(cCVSSwitch& source)
    : cCVSAttributeBase(source), cCVSDiscreteControl(source), cCVSButtonAttributes(source)
{
}

int cCVSSwitch::GetKind() const { return mapwin::kMapSwitch; }

int cCVSSwitch::GetContextMenuId() const { return mapwin::kMenuControl; }

void cCVSSwitch::Serialize(platform::Archive& ar)
{
    cCVSDiscreteControl::Serialize(ar);
    cCVSButtonAttributes::Serialize(ar);
    TakeFaceColour();
}

void cCVSSwitch::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    cCVSStateAttributes::currentState = cCVSDiscreteAttributes::currentState;
    const gfx::Rect r = ItemRect();
    const int saved = dc.SaveState();
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    DrawStatePicture(dc, r);
    dc.RestoreState(saved);
    cCVSDiscreteControl::Draw(dc, offset);
}

void cCVSSwitch::Redraw()
{
    cCVSStateAttributes::currentState = cCVSDiscreteAttributes::currentState;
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
        WaitForRelease();
        pressed = 0;
        current = static_cast<std::int16_t>(current == UnlitState() ? LitState() : UnlitState());
        Redraw();
        SetState(current);
        return;
    }
    Redraw();
    WaitForRelease();
    cCVSStateAttributes::currentState = current;
    if (!IsOneState())
        current = static_cast<std::int16_t>(IsLit() ? UnlitState() : LitState());
    cCVSStateAttributes::currentState = current;
    pressed = 0;
    Redraw();
    SetState(IsLit() ? LitState() : UnlitState());
}

void cCVSSwitch::PrepareContextMenu(uikit::MenuItem& menu)
{
    if (!IsOneState() && LitState() == 0 && UnlitState() == 1)
        AppendMorphItem(menu);
}

void cCVSSwitch::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSControl::ApplyDescriptor(element);
    cCVSButtonAttributes::ApplyDescriptor(element);
    TakeFaceColour();
}

mapwin::DialogBoxElement& cCVSSwitch::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSControl::FillDescriptor(element);
    return cCVSButtonAttributes::FillDescriptor(element);
}

void cCVSSwitch::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSButtonAttributes::LoadIntoPage(pages, false);
}

void cCVSSwitch::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSButtonAttributes::StoreFromPage(pages, false);
    cCVSControl::StoreAttributes(pages);
    TakeFaceColour();
}

bool cCVSSwitch::OnNotify(Possession* possession, PossessionNotice& notice)
{
    return cCVSButtonAttributes::OnNotify(possession, notice) || cCVSDiscreteControl::OnNotify(possession, notice);
}

}  // namespace korvalin::controls
