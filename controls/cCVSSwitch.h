#pragma once

#include "controls/cCVSDiscreteControl.h"
#include "mapwin/cCVSStateAttributes.h"

namespace korvalin::controls {

/// @brief A button bound to one discrete value: a click in Operate mode toggles the value
/// between the lit and the unlit state, or holds it in the press state while the button is
/// down (momentary), or always sends the lit state (one-state).
class cCVSSwitch : public cCVSDiscreteControl, public mapwin::cCVSButtonAttributes {
public:
    cCVSSwitch();
    cCVSSwitch(cCVSSwitch& source);

    int GetKind() const override;
    diagram::CDiagramItem* Duplicate() override { return new cCVSSwitch(*this); }
    std::uint32_t GetPropertyPageMask() const override { return 0x9; }
    int GetContextMenuId() const override;
    std::int32_t GetDescriptorCode() const override { return 0; }
    std::int16_t GetDescriptorCount() const override { return IsOneState() ? 1 : 2; }

    /// The discrete base's stream, then the button look.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Sends the press state, waits for the release and sends the state the switch rests in.
    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// "Morph" only for a two-state switch on states 0 and 1.
    void PrepareContextMenu(uikit::MenuItem& menu) override;

    // The macro record and the pages carry the button look, not the discrete attributes.
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    /// The picture's notices first, then the value's.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    /// The state the switch shows lit in, and the one it shows unlit in (kAnyState: every state).
    std::int32_t LitState() const { return offState; }
    std::int32_t UnlitState() const { return onState; }
    bool IsOneState() const { return forcedOff != 0; }
    bool IsLit() const { return IsOff(); }

private:
    /// Takes the discrete state as the one to show and redraws at once.
    void Redraw();
    void TakeFaceColour() { faceColour = colour; }
};

}  // namespace korvalin::controls
