#pragma once

#include "diagram/CDiagramItem.h"
#include "mapwin/cCVSBorderAttributes.h"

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

protected:
    /// The rectangle in view coordinates.
    gfx::Rect ViewRect(gfx::Point offset) const { return tracker.rect.Offset(-offset.x, -offset.y); }
    uikit::ScrollView* view_ = nullptr;
};

}  // namespace korvalin
