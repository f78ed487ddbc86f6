/*
 * Ties a map control to one continuous value held elsewhere and keeps local copies of what that
 * value's law reports. Attaching a view binds the value and fills the copies through ReadLaw. User
 * input enters through SetValueFromControl, which changes the law and then sends a notice; the
 * control hears that same notice in OnNotify and reads its position again. The methods that change
 * the value look it up afresh through Value() and leave the law alone when it is null, so an
 * unbound control can still be drawn, stored and edited.
 */
#include "controls/cCVSContinuousControl.h"

#include "controls/ValueControls.h"
#include "controls/cCVSDiscreteControl.h"
#include "diagram/CDiagramModel.h"
#include "mapwin/DialogBoxElement.h"
#include "model/ByteOrderArchive.h"
#include "model/ClassId.h"
#include "model/ObjectRegistry.h"
#include "model/WireEncoding.h"
#include "values/ValueKinds.h"

namespace korvalin::controls {

// cCVSAttributeBase is a virtual base, so the most derived class has to initialise it; left out of
// the list, it would be default-constructed instead of copied.
cCVSContinuousControl::cCVSContinuousControl(cCVSContinuousControl& source)
    : cCVSAttributeBase(source), cCVSControl(source), ManagedValueRef(source), cCVSContinuousAttributes(source),
      positionMode(source.positionMode), descriptorOption(source.descriptorOption)
{
}

void cCVSContinuousControl::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    ManagedValueRef::Serialize(ar);
    cCVSContinuousAttributes::Serialize(ar);
    if (ar.IsStoring()) {
        // The option is kept as one byte, so only 0 to 255 survive storing and loading: 300 would
        // come back as 44.
        ar << static_cast<std::uint8_t>(descriptorOption);
        return;
    }
    // Both counts were read by cCVSContinuousAttributes::Serialize above. They are checked on
    // loading only, since a stream may hold any number.
    CheckMarkCount(marks, "mark count");
    CheckMarkCount(minorsPerMajor, "minor mark count");
    std::uint8_t option = 0;
    ar >> option;
    descriptorOption = option;
}

void cCVSContinuousControl::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    cCVSControl::Draw(dc, offset);
    // The overlay comes last so that it lies over the control's own drawing.
    DrawBindingOverlay(*this, *this, dc);
}

void cCVSContinuousControl::AttachView(uikit::ScrollView* v) { (void)AttachAndBind(v); }

bool cCVSContinuousControl::AttachAndBind(uikit::ScrollView* v)
{
    cCVSControl::AttachView(v);
    // A failed bind takes a control off its page (deleting it); one not on it yet (a new
    // control, bound to nothing) stays, hatched until it is bound.
    const bool onPage = owner != nullptr && owner->IndexOfItem(this) != 0;
    // onPage has to be worked out before Bind: a failed bind can end in OnValueGone, which takes
    // this object off its page and deletes it. On the path that returns false no member may be
    // read any more.
    if (Bind() == 0) {
        if (onPage)
            return false;
        visible = 0;
        return true;
    }
    CCOMManagedContinuous* value = Value();
    if (value == nullptr) {
        visible = 0;  // bound to something that is not a continuous value: shown hatched
        return true;
    }
    // The value's sendEnabled decides the first state of visible; OnEnable changes the same flag
    // later.
    visible = value->sendEnabled;
    ReadLaw();
    return true;
}

void cCVSContinuousControl::ReadLaw()
{
    if (CCOMManagedContinuous* value = Value()) {
        value->law.GetPositionRange(positionMin, positionMax);
        // current holds a position or a plain value depending on positionMode. SetValueFromControl
        // and OnNotify make the same choice, so the three have to be changed together.
        current = positionMode != 0 ? value->law.GetPosition() : value->law.GetValue();
        value->law.GetLimitRange(lowerLimit, upperLimit);
    }
}

int cCVSContinuousControl::UsesValue(const CCOMManagedAES24Link* value)
{
    // The null test comes first because an unbound control may have a null BoundValue() too, which
    // would then count as a match.
    return value != nullptr && BoundValue() == value ? 1 : 0;
}

CCOMManagedAES24Link* cCVSContinuousControl::GetBoundValue() { return Value(); }

CCOMManagedContinuous* cCVSContinuousControl::Value() const { return dynamic_cast<CCOMManagedContinuous*>(BoundValue()); }

void cCVSContinuousControl::PrepareContextMenu(uikit::MenuItem& menu) { AppendMorphItem(menu); }

std::int32_t cCVSContinuousControl::GetLawType()
{
    // The value is looked up by identity in the registry and not through Value(), so the answer
    // does not wait for the control to be bound. 0 covers no registry, no such value and one that
    // is not continuous.
    ObjectRegistry* registry = GetRegistry();
    auto* value = registry ? dynamic_cast<CCOMManagedContinuous*>(registry->Find(*this)) : nullptr;
    return value != nullptr ? value->law.GetLawType() : 0;
}

void cCVSContinuousControl::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    WriteValueControlRecord(*this, *this, builder, ar, {0, GetDescriptorCode(), false, 0, {}});
}

void cCVSContinuousControl::CollectBoundValues(mapwin::BoundValueList& list)
{
    ObjectRegistry* registry = GetRegistry();
    auto* value = registry ? dynamic_cast<CCOMManagedAES24Link*>(registry->Find(*this)) : nullptr;
    if (value != nullptr && value->GetClassId() != kClassIdSwitchableContinuous)
        mapwin::AddBoundValue(list, value);
}

void cCVSContinuousControl::AdjustPanelEntry(CDEVParameterRef& entry, CDEVParameterRef*)
{
    if (CCOMManagedContinuous* value = Value(); value != nullptr && value->panelFormat == 5)
        entry.words[7] = 11;
}

void cCVSContinuousControl::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSControl::ApplyDescriptor(element);
    cCVSContinuousAttributes::ApplyDescriptor(element);
    descriptorOption = element.descriptorOption;
}

mapwin::DialogBoxElement& cCVSContinuousControl::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSControl::FillDescriptor(element);
    cCVSContinuousAttributes::FillDescriptor(element);
    element.descriptorOption = descriptorOption;
    return element;
}

namespace {
constexpr std::uint32_t kContinuousPage = 0x2;
}

mapwin::ValueForm ValueFormOf(const CCOMManagedContinuous& value)
{
    mapwin::ValueForm form;
    form.withUnits = true;
    switch (value.GetDataType()) {
    case kWireDecibels:
        form.domain = mapwin::kDomainGain;
        form.units = mapwin::kUnitsDecibels;
        form.decimalPlaces = 1;
        break;
    case kWireSeconds:
        // A value in seconds whose panelFormat equals kDomainDelay is written as a delay, and its
        // panelVariant then picks the units; otherwise it is a time in seconds.
        form.domain = value.panelFormat == mapwin::kDomainDelay ? mapwin::kDomainDelay : mapwin::kDomainTime;
        form.units = form.domain == mapwin::kDomainDelay ? std::int32_t{value.panelVariant}
                                                          : std::int32_t{mapwin::kUnitsSeconds};
        break;
    case kWireHertz:
        form.domain = mapwin::kDomainFrequency;
        form.units = mapwin::kUnitsHertz;
        break;
    case kWireInteger:
        form.decimalPlaces = 0;
        form.sign = false;
        form.engineering = false;
        break;
    // Types not listed keep the defaults of ValueForm, with just withUnits set.
    default: break;
    }
    return form;
}

void cCVSContinuousControl::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    // The law's limits may have moved since the control was bound, so the copies are refreshed
    // before the page is filled. They are a cache, hence the const_cast in a const method.
    auto* self = const_cast<cCVSContinuousControl*>(this);
    if (CCOMManagedContinuous* value = Value())
        value->law.GetLimitRange(self->lowerLimit, self->upperLimit);
    if (GetPropertyPageMask() & kContinuousPage) {
        // A control without a value has no limits: "Min :" and "Max :" stay disabled unless a
        // bound control of the selection fills them.
        const CCOMManagedContinuous* value = Value();
        if (value)
            cCVSContinuousAttributes::LoadIntoPage(pages);
        else
            cCVSContinuousAttributes::LoadMarksIntoPage(pages);
        // Nor has it a form of its own: a selection mixing it with bound ones shows plain numbers.
        pages.continuous.valueForm.Load(value ? ValueFormOf(*value) : mapwin::ValueForm{});
        if (value)
            pages.continuous.current.Load(value->law.GetValue());
    }
}

void cCVSContinuousControl::StoreAttributes(const mapwin::ControlPages& pages)
{
    // Only limits the user typed reach the law: the law's first limits also narrow its ranges
    // and may change its curve, so a sheet closed by OK untouched must not set any.
    const bool limitsTyped = (GetPropertyPageMask() & kContinuousPage) != 0 &&
                             (pages.continuous.lowerLimit.Changed() || pages.continuous.upperLimit.Changed());
    // The page's fields go into the members first; the limits among them are handed to the law
    // further down.
    if (GetPropertyPageMask() & kContinuousPage)
        cCVSContinuousAttributes::StoreFromPage(pages);
    cCVSControl::StoreAttributes(pages);
    if (CCOMManagedContinuous* value = Value(); value != nullptr && limitsTyped) {
        // The law corrects limits it cannot take; the control keeps what the law made of them.
        value->law.SetLimits(lowerLimit, upperLimit);
        value->law.GetLimitRange(lowerLimit, upperLimit);
    }
}

void cCVSContinuousControl::SetValueFromControl(double v, bool final)
{
    CCOMManagedContinuous* value = Value();
    if (value == nullptr)
        return;
    ValueLaw& law = value->law;
    if (positionMode != 0) {
        // A drag that reports the same position twice stops here and sends nothing the second
        // time. A final call goes on even when nothing moved, because it still has to snap and be
        // sent.
        if (law.GetPosition() == v && !final)
            return;
        law.SetPosition(v);
        if (final)
            law.SnapToStep();
        // Read back instead of taken from v, as the law may have changed the number, by snapping
        // for one.
        current = law.GetPosition();
    } else {
        if (law.GetValue() == v && !final)
            return;
        law.SetValue(v);
        if (final)
            law.SnapToStep();
        current = law.GetValue();
    }
    NotifyValueChanged();
}

void cCVSContinuousControl::NotifyValueChanged()
{
    CCOMManagedContinuous* value = Value();
    if (value == nullptr)
        return;
    PossessionValueNotice changed(kNoticeValueChanged, 0);
    changed.isReal = 1;
    // The notice carries the law's value even in position mode, so receivers get one kind of
    // number whatever the sender's positionMode.
    changed.realValue = value->law.GetValue();
    SendNotice(changed);  // this control hears it too and redraws at the law's position
}

void cCVSContinuousControl::ResetToDefault()
{
    CCOMManagedContinuous* value = Value();
    if (value == nullptr)
        return;
    // current is not set here; it follows when the notice sent below comes back to OnNotify.
    value->LoadDefaultValue();
    NotifyValueChanged();
}

bool cCVSContinuousControl::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // Only current is read again on a value notice; the copied range and limits stay as ReadLaw
    // left them.
    return FollowValueNotice(*this, *this, possession, notice, [this] {
        if (CCOMManagedContinuous* value = Value())
            current = positionMode != 0 ? value->law.GetPosition() : value->law.GetValue();
    });
}

void cCVSContinuousControl::OnEnable(int enable)
{
    visible = enable != 0 ? 1 : 0;
    Invalidate();
}

double cCVSContinuousControl::PositionFraction(double position) const
{
    const double span = positionMax - positionMin;
    // With a range of -60 to 12, position -24 gives 36 / 72 = 0.5. The test avoids a division by
    // zero when both ends are equal. Positions outside the range are not clamped and give
    // fractions below 0 or above 1.
    return span != 0.0 ? (position - positionMin) / span : 0.0;
}

double cCVSContinuousControl::PositionAtFraction(double fraction) const
{
    // The inverse of PositionFraction: for -60 to 12, a fraction of 0.25 gives -60 + 0.25 * 72 =
    // -42.
    return positionMin + fraction * (positionMax - positionMin);
}

}  // namespace korvalin::controls
