#pragma once

#include "controls/NumericTextControl.h"

namespace korvalin::controls {

/// @brief The text meter (object type 8): one continuous value shown as formatted text, the
/// read-only twin of the edit control. It keeps a value its device reports subscribed while it
/// is drawn, so a polled value shown only as text keeps coming.
class cCVSTextMeter : public NumericTextControl {
public:
    /// 50 by 20.
    cCVSTextMeter();
    cCVSTextMeter(cCVSTextMeter& source) : cCVSAttributeBase(source), NumericTextControl(source) {}

    int GetKind() const override { return mapwin::kMapTextMeter; }
    std::int32_t GetDescriptorCode() const override { return 260; }
    std::uint32_t GetPropertyPageMask() const override { return 0x8011; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSTextMeter(*this); }

    /// The continuous form, the text attributes, then the numeric template as a counted
    /// string. Domain, units, places and sign are not part of it: a text meter read back shows
    /// them at their defaults.
    void Serialize(platform::Archive& ar) override;
    /// Background and edge, the text, the control's marks; no link marker.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// The General, "Text" and "Numeric" pages; the limits are not the text meter's.
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
};

}  // namespace korvalin::controls
