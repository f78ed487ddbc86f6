#pragma once

#include "controls/StateControl.h"

namespace korvalin::controls {

/// @brief A button bound to one discrete value: a click in Operate mode toggles the value
/// between the lit and the unlit state, or holds it in the press state while the button is
/// down (momentary), or always sends the lit state (one-state).
class cCVSSwitch : public StateControl<mapwin::cCVSButtonAttributes> {
public:
    cCVSSwitch();
    cCVSSwitch(cCVSSwitch& source) : cCVSAttributeBase(source), StateControl(source) {}

    int GetKind() const override;
    diagram::CDiagramItem* Duplicate() override { return new cCVSSwitch(*this); }
    std::int32_t GetDescriptorCode() const override { return 0; }
    std::int16_t GetDescriptorCount() const override { return IsOneState() ? 1 : 2; }

    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Sends the press state, waits for the release and sends the state the switch rests in.
    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// "Morph" only for a two-state switch on states 0 and 1.
    void PrepareContextMenu(uikit::MenuItem& menu) override;

private:
    /// Shows the value's state at once.
    void Redraw();
    /// The face takes the control's fill colour.
    void OnLookChanged() override { faceColour = colour; }
};

}  // namespace korvalin::controls
