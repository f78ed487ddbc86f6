#pragma once

#include "cfgedit/elements/CCFGBorderedElement.h"
#include "mapwin/cCVSTextAttributes.h"

#include <string>

namespace korvalin {

/// @brief A free text of the layout in the map controls' text settings. A new text takes the
/// size of its first non-empty text once, when that first edit ends.
class CCFGTextObject : public CCFGBorderedElement, public mapwin::cCVSTextAttributes {
public:
    static constexpr int kKind = 8;
    /// The General and Text pages.
    static constexpr unsigned kPageMask = 0x11;

    /// (0, 0) to (100, 50) on white, auto-sizing.
    CCFGTextObject();
    CCFGTextObject(CCFGTextObject& source);

    /// The border's record, the text attributes' record, then the text as a counted string.
    /// Storing and loading end the auto-size.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kKind; }
    void Draw(gfx::DeviceContext& dc, gfx::Point offset) override;
    CDiagramItem* Duplicate() override { return new CCFGTextObject(*this); }
    unsigned PageMask() const override { return kPageMask; }
    /// The General page (border) and the Text page (text settings).
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    /// The in-place edit ended with `text`; the first non-empty text sizes the element to its
    /// extent in `measure` (the view's context) plus 5 pixels each way: its widest line by all
    /// its lines, so that a text of several lines shows every one.
    void EndEdit(const std::string& text, gfx::DeviceContext& measure);

    std::string Text;
    bool AutoSize = true;
};

}  // namespace korvalin
