#pragma once

#include "mapwin/ManagedValueRef.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSValueAttributes.h"

namespace korvalin {
class CCOMManagedContinuous;
}

namespace korvalin::controls {

/// How the value writes itself: its wire type's unit (decibels, seconds, hertz, else a plain
/// scalar), a delay in the distance units an edit control chose for it.
mapwin::ValueForm ValueFormOf(const CCOMManagedContinuous& value);

/// @brief The base of every map control that shows or sets one continuous value (fader,
/// rotary, push button, meter, edit control, spin button, text meter). It binds the value
/// when its page is shown, keeps copies of the law's range, position and limits for drawing,
/// changes the value through SetValueFromControl and follows the value's notices.
class cCVSContinuousControl : public mapwin::cCVSControl,
                              public mapwin::ManagedValueRef,
                              public mapwin::cCVSContinuousAttributes {
public:
    using mapwin::cCVSControl::GetKind;

    cCVSContinuousControl() = default;
    /// Copies the binding's identity, the marks, the position mode and the descriptor option.
    cCVSContinuousControl(cCVSContinuousControl& source);

    /// The control part, the value's identity, three int16 mark settings, one byte of
    /// descriptor option.
    void Serialize(platform::Archive& ar) override;
    /// The base drawing; in Design mode the link marker; keeps a reported value subscribed.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Binds the value and copies its law's range, position and limits; a control whose value
    /// is gone removes itself from its page.
    void AttachView(uikit::ScrollView* view) override;

    int ValidateBinding(const mapwin::DialogBoxElement& element) override { return MatchesRecord(element); }
    int UsesValue(const CCOMManagedAES24Link* value) override;
    CCOMManagedAES24Link* GetBoundValue() override;
    int GetValueKind() const override { return mapwin::kValueKindContinuous; }
    /// Adds "Morph".
    void PrepareContextMenu(uikit::MenuItem& menu) override;
    std::int32_t GetLawType() override;
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    void BindFromList(mapwin::IdentityCursor& cursor) override { AssignFromCursor(cursor); }
    /// The bound value, unless it is a switchable value (whose targets are bound instead).
    void CollectBoundValues(mapwin::BoundValueList& list) override;
    /// A value shown in format 5 makes the panel entry's format word 11.
    void AdjustPanelEntry(CDEVParameterRef& entry, CDEVParameterRef* second) override;
    /// The dialog item code of the control in a macro descriptor.
    virtual std::int32_t GetDescriptorCode() const = 0;

    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    /// With the continuous page in the control's mask, its fields first; then the border;
    /// then the limits go to the law, and what the law made of them comes back.
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;

    /// The one way a continuous control changes its value: unchanged positions send nothing
    /// unless final; a final value snaps to the law's step and always goes out.
    void SetValueFromControl(double v, bool final);
    /// The value's default, sent as a change.
    void ResetToDefault();
    /// 4 and 6 re-read the position (redrawing an unselected control), 772 redraws.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    /// The bound value when it is continuous, else null.
    CCOMManagedContinuous* Value() const;
    /// Where a position lies between the position range's ends (0 to 1); 0 for an empty range.
    /// Only tests call it.
    double PositionFraction(double position) const;
    /// The position at a fraction of the range. Only tests call it.
    double PositionAtFraction(double fraction) const;

    std::int32_t positionMode = 1;
    std::int32_t descriptorOption = 0;

protected:
    /// The value is gone: the control leaves its page (and is deleted).
    void OnValueGone() override { RemoveSelf(); }
    void OnEnable(int enable) override;
    /// What AttachView does; false when the control's value was gone and the control has
    /// left its page and been deleted, so that nothing may touch it any more.
    [[nodiscard]] bool AttachAndBind(uikit::ScrollView* view);
    /// Copies position range, position and limits from the law.
    void ReadLaw();
    /// Tells the bound value (and so its device and every control showing it) that its law's
    /// value changed.
    void NotifyValueChanged();
};

}  // namespace korvalin::controls
