#pragma once

#include "mapwin/ManagedValueRef.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSValueAttributes.h"

namespace korvalin {
class CCOMManagedDiscrete;
}

namespace korvalin::controls {

/// @brief The base of the map controls that show and set one discrete value (switch, LED,
/// combo box). It mirrors the value's state count and state so an unbound control still draws,
/// follows the value's notices and stores itself.
class cCVSDiscreteControl : public mapwin::cCVSControl,
                            public mapwin::ManagedValueRef,
                            public mapwin::cCVSDiscreteAttributes {
public:
    using mapwin::cCVSControl::GetKind;

    cCVSDiscreteControl() = default;
    cCVSDiscreteControl(cCVSDiscreteControl& source);

    /// The control part, the value's identity, int16 current state, int16 number of marks.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Binds the value and copies its state count and state (a state above the count
    /// becomes 0); a control whose value is gone removes itself from its page.
    void AttachView(uikit::ScrollView* view) override;

    int ValidateBinding(const mapwin::DialogBoxElement& element) override { return MatchesRecord(element); }
    int UsesValue(const CCOMManagedAES24Link* value) override;
    CCOMManagedAES24Link* GetBoundValue() override;
    int GetValueKind() const override { return mapwin::kValueKindDiscrete; }
    void PrepareContextMenu(uikit::MenuItem& menu) override;
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    void BindFromList(mapwin::IdentityCursor& cursor) override { AssignFromCursor(cursor); }
    void CollectBoundValues(mapwin::BoundValueList& list) override;

    /// Switch 0, LED 1, combo box 64.
    virtual std::int32_t GetDescriptorCode() const = 0;
    /// The number of state names the descriptor carries.
    virtual std::int16_t GetDescriptorCount() const = 0;
    /// What follows the record's fixed part: a 16-bit 0 (the combo box writes its names).
    virtual void WriteDescriptorExtras(ByteOrderArchive& ar, mapwin::MapMacroBuilder& builder);

    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    /// Sets the value's state and sends it as a change.
    void SetState(int state);
    /// 4 and 6 copy the state count and state (redrawing an unselected control), 772 redraws.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    CCOMManagedDiscrete* Value() const;

protected:
    void OnValueGone() override { RemoveSelf(); }
    /// Shows or hides the control with its value.
    void OnEnable(int enable) override { SetValueShown(enable); }
    virtual void SetValueShown(int shown);
};

}  // namespace korvalin::controls
