#pragma once

#include "diagram/CDiagramItem.h"
#include "mapwin/cCVSBorderAttributes.h"

#include <vector>

namespace korvalin {

/// @brief The common base of the layout's free texts and pictures: a rectangle with the map
/// controls' border and background settings. Never made on its own.
class CCFGBorderedElement : public diagram::CDiagramRectItem, public mapwin::cCVSBorderAttributes {
public:
    static constexpr int kKind = 7;

    /// No edge sides, transparent.
    explicit CCFGBorderedElement(const gfx::Rect& r = {});
    CCFGBorderedElement(CCFGBorderedElement& source);

    /// The rectangle item's record, then the border's.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kKind; }
    /// The selection frame only.
    void Draw(gfx::DeviceContext& dc, gfx::Point offset) override;
    void AttachView(uikit::ScrollView* view) override { view_ = view; }
    /// The property pages the element shows (map-object page mask).
    virtual unsigned PageMask() const { return 0; }
    /// Moves the element's settings into the pages and takes them back (the border's here).
    virtual void LoadAttributes(mapwin::ControlPages& pages) const { LoadIntoPage(pages); }
    virtual void StoreAttributes(const mapwin::ControlPages& pages) { StoreFromPage(pages); }

protected:
    /// The rectangle in view coordinates.
    gfx::Rect ViewRect(gfx::Point offset) const { return tracker.rect.Offset(-offset.x, -offset.y); }
    uikit::ScrollView* view_ = nullptr;
};

/// "Object Properties" over the pages every one of `elements` shows (the AND of their masks):
/// each loads its settings into the shared pages and, on OK, stores them back. False when
/// cancelled, when there is nothing to show or no window to show it in.
bool ShowElementProperties(const std::vector<CCFGBorderedElement*>& elements);

}  // namespace korvalin
