/*
 * Shows a number as text and lets the user type a new one over it. BeginEdit opens an edit box on
 * the field's text, and the box hands the typed text to EndEdit, which either passes the parsed
 * number on as the control's value or restores what stood before. Both ends work on the inherited
 * text and value.
 */
#include "controls/cCVSEditControl.h"

#include "controls/cCVSInPlaceEdit.h"
#include "values/ManagedValue.h"
#include "values/ValueKinds.h"

namespace korvalin::controls {

cCVSEditControl::cCVSEditControl()
{
    SetRect({0, 0, 100, 50});
    colour = 0xFFFFFF;
    transparent = 1;
    domain = mapwin::kDomainDelay;
    units = mapwin::kUnitsSeconds;
}

void cCVSEditControl::Serialize(platform::Archive& ar)
{
    // The three parts must stay in this order, since they are read back in the sequence in which
    // they were written.
    cCVSContinuousControl::Serialize(ar);
    cCVSNumericAttributes::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
}

void cCVSEditControl::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    DrawFace(dc, false);
    cCVSContinuousControl::Draw(dc, offset);
}

void cCVSEditControl::AttachView(uikit::ScrollView* v)
{
    if (!AttachAndBind(v))
        return;  // its value was gone: the control has left its page and is deleted
    if (CCOMManagedContinuous* bound = Value())
        bound->panelVariant = static_cast<std::int8_t>(units);
}

void cCVSEditControl::AdjustPanelEntry(CDEVParameterRef& entry, CDEVParameterRef*)
{
    CCOMManagedContinuous* bound = Value();
    if (bound == nullptr || bound->panelFormat != 5)
        return;
    // Only entries of format 5 get this far; units other than the three distances take code 11.
    switch (units) {
    case mapwin::kUnitsInches: entry.words[7] = 12; break;
    case mapwin::kUnitsFeet: entry.words[7] = 13; break;
    case mapwin::kUnitsMetres: entry.words[7] = 14; break;
    default: entry.words[7] = 11; break;
    }
}

void cCVSEditControl::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSContinuousControl::StoreAttributes(pages);
    StoreTextPages(pages);
}

void cCVSEditControl::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSContinuousControl::LoadAttributes(pages);
    LoadTextPages(pages);
}

void cCVSEditControl::BeginEdit(gfx::Point scrollOffset)
{
    if (Value() == nullptr)
        return;  // bound to nothing: there is no value to type
    const gfx::Rect r = ItemRect().Inflate(-1, -1).Offset(-scrollOffset.x, -scrollOffset.y).Inflate(-1, -1);
    // The callback holds this control's address, so the box must not outlive the control.
    OpenInPlaceEdit(*this, view, text, r, kEditStyleSingleLine, textColour,
                    [this](const std::string& typed) { EndEdit(typed); });
}

void cCVSEditControl::EndEdit(const std::string& typed)
{
    DeleteFont();
    // Parsing works on the members themselves, so both are kept to undo a failed attempt; without
    // the copies the field would go on showing the unreadable text.
    const std::string oldText = text;
    const double oldValue = value;
    text = typed;
    if (ParseValueWithUnits() != 0) {
        SetValueFromControl(value, true);
        ValueText();  // what the law made of it, formatted
    } else {
        text = oldText;
        value = oldValue;
    }
    EndInPlaceEdit();  // the box goes; nothing of it is touched afterwards
    Invalidate();
}

}  // namespace korvalin::controls
