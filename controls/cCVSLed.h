#pragma once

#include "controls/StateControl.h"

namespace korvalin::controls {

/// @brief An indicator bound to one discrete value: a lit or an unlit lamp for the value's
/// state, nothing for a state that is neither; it takes no input.
class cCVSLed : public StateControl<mapwin::cCVSStateAttributes> {
public:
    cCVSLed();
    cCVSLed(cCVSLed& source) : cCVSAttributeBase(source), StateControl(source) {}

    int GetKind() const override;
    diagram::CDiagramItem* Duplicate() override { return new cCVSLed(*this); }
    std::int32_t GetDescriptorCode() const override { return 1; }
    std::int16_t GetDescriptorCount() const override { return 2; }

    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// "Morph" only for an LED on states 0 and 1.
    void PrepareContextMenu(uikit::MenuItem& menu) override;

private:
    /// The lamp's shape in `r` in colour `c`.
    void DrawLamp(gfx::DeviceContext& dc, const gfx::Rect& r, gfx::Colour c) const;
    void DrawLines(gfx::DeviceContext& dc, const gfx::Rect& r, gfx::Colour c) const;
};

/// The shade of a lamp colour: each channel halved.
constexpr gfx::Colour DarkShade(gfx::Colour c) { return (c >> 1) & 0x7F7F7F; }

}  // namespace korvalin::controls
