#pragma once

#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSTextAttributes.h"

#include <string>

namespace korvalin::controls {

/// @brief A label on a map page (object type 9): lines of text in the control's font, colour
/// and justification on an optional background. A double click in Design mode edits the text
/// in place; in operate mode it takes no mouse.
class cCVSTextObject : public mapwin::cCVSControl, public mapwin::cCVSTextAttributes {
public:
    /// 100 by 50, no edge, unfilled white, operate-disabled.
    cCVSTextObject();
    cCVSTextObject(cCVSTextObject& source)
        : cCVSAttributeBase(source), cCVSControl(source), cCVSTextAttributes(source), text(source.text)
    {
    }

    int GetKind() const override { return mapwin::kMapTextObject; }
    std::uint32_t GetPropertyPageMask() const override { return 0x11; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSTextObject(*this); }

    /// The control part, the text attributes, the text as a counted string.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Record 18: length, rectangle, the text's string number, attributes, a 32-bit 0.
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;

    /// Edits the text (Design mode only; the view sends a double click on the one selected object).
    void OnOperateDblClk(unsigned, gfx::Point, gfx::Point offset) override { EditText(offset); }
    /// Opens a several-line edit box over the label: Enter makes a new line, leaving the box ends.
    void EditText(gfx::Point scrollOffset);
    /// The edit ended: the label takes the text as typed.
    void EndEditText(const std::string& typed);

    std::string text;
};

}  // namespace korvalin::controls
