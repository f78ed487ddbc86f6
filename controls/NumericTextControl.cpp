/*
 * Shows a bound value as formatted text and repaints only when that text changes. Descriptor and
 * page calls go to the base parts in a fixed order. DrawFace records the text it is about to show
 * in shownText_, and OnNotify compares a freshly formatted text with it, so the two methods depend
 * on each other through that field.
 */
#include "controls/NumericTextControl.h"

#include "gfx/DeviceContext.h"
#include "values/ValueKinds.h"

namespace korvalin::controls {

void NumericTextControl::ApplyDescriptor(const mapwin::DialogBoxElement& e)
{
    cCVSContinuousControl::ApplyDescriptor(e);
    cCVSTextAttributes::ApplyDescriptor(e);
    cCVSNumericAttributes::ApplyDescriptor(e);
}

mapwin::DialogBoxElement& NumericTextControl::FillDescriptor(mapwin::DialogBoxElement& e) const
{
    cCVSContinuousControl::FillDescriptor(e);
    cCVSTextAttributes::FillDescriptor(e);
    return cCVSNumericAttributes::FillDescriptor(e);
}

std::string NumericTextControl::ValueText()
{
    // More than a read: it overwrites the inherited value and has it formatted anew before the
    // text is returned.
    if (CCOMManagedContinuous* bound = Value()) {
        value = bound->law.GetValue();
        FormatValueWithUnits();
    }
    return text;
}

void NumericTextControl::DrawFace(gfx::DeviceContext& dc, bool edgeFirst)
{
    gfx::Rect r;
    GetRect(r);
    shownText_ = ValueText();
    // The saved state is restored at the end, so what the drawing steps change in the context does
    // not reach the caller.
    const int saved = dc.SaveState();
    DrawBackground(dc, r);
    if (edgeFirst)
        DrawEdges(dc, r);
    // Bound to nothing there is no value to show: the face alone, under the hatch every control
    // bound to nothing draws, rather than the text of a value nobody set.
    if (!text.empty() && Value() != nullptr)
        DrawText(dc, text, r.Inflate(-3, -3));
    if (!edgeFirst)
        DrawEdges(dc, r);
    dc.RestoreState(saved);
}

bool NumericTextControl::OnNotify(Possession* possession, PossessionNotice& notice)
{
    const bool newValue = notice.kind == kNoticeSetValue || notice.kind == kNoticeValueChanged;
    // The null test matters when nothing is bound: a null sender would otherwise equal the null
    // binding and count as its value.
    if (!newValue || possession == nullptr || possession != static_cast<Possession*>(BoundValue()))
        return cCVSContinuousControl::OnNotify(possession, notice);
    if (CCOMManagedContinuous* bound = Value())
        current = positionMode != 0 ? bound->law.GetPosition() : bound->law.GetValue();
    // If 1.231 and 1.234 both format as 1.23, nothing is redrawn. A selected control is not
    // redrawn either, and shownText_ keeps the old text, so a later notice still finds the
    // difference.
    if (ValueText() != shownText_ && selected == 0)
        Invalidate();
    return true;
}

void NumericTextControl::StoreTextPages(const mapwin::ControlPages& pages)
{
    cCVSTextAttributes::StoreFromPage(pages);
    cCVSNumericAttributes::StoreFromPage(pages);
    Invalidate();
}

void NumericTextControl::LoadTextPages(mapwin::ControlPages& pages) const
{
    cCVSTextAttributes::LoadIntoPage(pages);
    cCVSNumericAttributes::LoadIntoPage(pages);
}

}  // namespace korvalin::controls
