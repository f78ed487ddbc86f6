#pragma once

#include "controls/NumericTextControl.h"

namespace korvalin::controls {

/// @brief The numeric entry field (object type 21): shows its value as text and, in operate
/// mode, opens an edit box over itself on a press; the typed text, read in the field's domain
/// and units, becomes the value through the law. Text that cannot be read changes nothing.
class cCVSEditControl : public NumericTextControl {
public:
    /// 100 by 50, white but unfilled, delay in seconds.
    cCVSEditControl();
    cCVSEditControl(cCVSEditControl& source) : cCVSAttributeBase(source), NumericTextControl(source) {}

    int GetKind() const override { return mapwin::kMapEditControl; }
    std::int32_t GetDescriptorCode() const override { return 263; }
    std::uint32_t GetPropertyPageMask() const override { return 0x8011; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSEditControl(*this); }

    /// The continuous form, the numeric attributes, the text attributes.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Binds, then shows the value on remote panels in the field's units.
    void AttachView(uikit::ScrollView* view) override;
    /// Distances on a remote panel in the field's units: 12 inches, 13 feet, 14 metres.
    void AdjustPanelEntry(CDEVParameterRef& entry, CDEVParameterRef* second) override;
    /// The limits, then the "Text" and "Numeric" pages.
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;

    /// Opens the edit box (operate mode).
    void OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point offset) override { BeginEdit(offset); }
    /// Opens the edit box over the field, less a pixel and its edge, holding the value's text.
    void BeginEdit(gfx::Point scrollOffset);
    /// The edit ended with `typed`: a readable value goes to the law (clamped and snapped) and
    /// out, and the field shows the law's value; anything else puts the old text back.
    void EndEdit(const std::string& typed);
};

}  // namespace korvalin::controls
