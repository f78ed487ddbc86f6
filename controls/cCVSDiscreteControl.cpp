/*
 * Ties a map control to one discrete value and keeps a local copy of its state count and state for
 * drawing and storage. AttachView binds the value and takes the first copy, and OnNotify refreshes
 * it. SetState goes the other way, writing to the value itself and then sending a notice. Most
 * methods reach the value through Value(), which is null when there is nothing discrete to work
 * on.
 */
#include "controls/cCVSDiscreteControl.h"

#include "controls/ValueControls.h"
#include "model/ByteOrderArchive.h"
#include "model/ObjectRegistry.h"
#include "values/ValueKinds.h"

namespace korvalin::controls {

cCVSDiscreteControl::cCVSDiscreteControl(cCVSDiscreteControl& source)
    : cCVSAttributeBase(source), cCVSControl(source), ManagedValueRef(source), cCVSDiscreteAttributes(source)
{
}

void cCVSDiscreteControl::Serialize(platform::Archive& ar)
{
    // The order of the parts is the stored format: changing it would make existing archives
    // unreadable.
    cCVSControl::Serialize(ar);
    ManagedValueRef::Serialize(ar);
    cCVSDiscreteAttributes::Serialize(ar);
    // Only a count read from an archive needs this check.
    if (ar.IsLoading())
        CheckMarkCount(marks, "state count");
}

void cCVSDiscreteControl::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    cCVSControl::Draw(dc, offset);
    DrawBindingOverlay(*this, *this, dc);
}

void cCVSDiscreteControl::AttachView(uikit::ScrollView* v)
{
    cCVSControl::AttachView(v);
    // Cleared before binding because both early returns leave it as it stands; below, only a
    // discrete value's sendEnabled can set it again.
    visible = 0;
    if (Bind() == 0)
        return;  // the control has left its page
    CCOMManagedDiscrete* value = Value();
    if (value == nullptr)
        return;  // bound to something that is not a discrete value: shown hatched
    visible = value->sendEnabled;
    marks = static_cast<std::int16_t>(value->stateCount);
    currentState = static_cast<std::int16_t>(value->intValue);
    // With 4 marks a state of 5 becomes 0, while 4 is kept.
    if (currentState > marks)
        currentState = 0;
}

int cCVSDiscreteControl::UsesValue(const CCOMManagedAES24Link* value)
{
    // Without the null test, a null argument would match a control that has no bound value.
    return value != nullptr && BoundValue() == value ? 1 : 0;
}

CCOMManagedAES24Link* cCVSDiscreteControl::GetBoundValue() { return Value(); }

// The cast gives null both for no value and for a value of another kind, so callers need just one
// test.
CCOMManagedDiscrete* cCVSDiscreteControl::Value() const { return dynamic_cast<CCOMManagedDiscrete*>(BoundValue()); }

void cCVSDiscreteControl::PrepareContextMenu(uikit::MenuItem& menu) { AppendMorphItem(menu); }

void cCVSDiscreteControl::WriteDescriptorExtras(ByteOrderArchive& ar, mapwin::MapMacroBuilder&) { ar.WriteShort(0); }

void cCVSDiscreteControl::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    WriteValueControlRecord(*this, *this, builder, ar,
                            {1, GetDescriptorCode(), true, GetDescriptorCount(), [&] { WriteDescriptorExtras(ar, builder); }});
}

void cCVSDiscreteControl::CollectBoundValues(mapwin::BoundValueList& list)
{
    // Looks the value up by the control's stored identity instead of using BoundValue(), so the
    // result does not depend on an earlier Bind().
    ObjectRegistry* registry = GetRegistry();
    mapwin::AddBoundValue(list, registry ? dynamic_cast<CCOMManagedAES24Link*>(registry->Find(*this)) : nullptr);
}

void cCVSDiscreteControl::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    // StoreAttributes tests the same bit, so a control without the discrete page neither fills it
    // nor reads it back.
    constexpr std::uint32_t kDiscretePage = 0x4;
    if (GetPropertyPageMask() & kDiscretePage)
        cCVSDiscreteAttributes::LoadIntoPage(pages);
}

void cCVSDiscreteControl::StoreAttributes(const mapwin::ControlPages& pages)
{
    constexpr std::uint32_t kDiscretePage = 0x4;
    if (GetPropertyPageMask() & kDiscretePage)
        cCVSDiscreteAttributes::StoreFromPage(pages);
    cCVSControl::StoreAttributes(pages);
}

void cCVSDiscreteControl::SetState(int state)
{
    CCOMManagedDiscrete* value = Value();
    if (value == nullptr)
        return;
    // Written before the notice goes out, so a receiver that reads the value sees the new state.
    // The state is not compared with the count here; that is up to the caller.
    value->intValue = state;
    PossessionValueNotice changed(kNoticeValueChanged, state);
    SendNotice(changed);
}

bool cCVSDiscreteControl::OnNotify(Possession* possession, PossessionNotice& notice)
{
    return FollowValueNotice(*this, *this, possession, notice, [this] {
        // Looked up again for each notice: if the value is no longer there, the last copied state
        // stays.
        if (CCOMManagedDiscrete* value = Value()) {
            marks = static_cast<std::int16_t>(value->stateCount);
            currentState = static_cast<std::int16_t>(value->intValue);
        }
    });
}

void cCVSDiscreteControl::SetValueShown(int shown)
{
    visible = shown != 0 ? 1 : 0;
    Invalidate();
}

}  // namespace korvalin::controls
