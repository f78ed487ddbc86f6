#pragma once

#include "controls/ContinuousButton.h"

namespace korvalin::controls {

/// @brief The map-window push button (object type 31): a momentary button that sets its
/// continuous value to one fixed value, its press value, when the mouse button comes up
/// (wherever the mouse is then).
class cCVSPushButton : public ContinuousButton {
public:
    cCVSPushButton() { positionMode = 0; }
    cCVSPushButton(cCVSPushButton& source);

    int GetKind() const override { return mapwin::kMapPushButton; }
    std::int32_t GetDescriptorCode() const override { return 0; }
    std::uint32_t GetPropertyPageMask() const override { return 0x9; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSPushButton(*this); }

    /// The button's stream, then the press value as a double.
    void Serialize(platform::Archive& ar) override;
    /// Always shows state 0, sunk while pressed.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// The border, the look and the press value; an item's button is always one-state.
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;

    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// Sends the press value, always (the final send notifies even an unchanged value).
    void OnOperateLButtonUp(unsigned flags, gfx::Point p) override;

    double pressValue = 0.0;

protected:
    bool UsesMonostatePage() const override { return false; }
};

}  // namespace korvalin::controls
