#pragma once

#include "gfx/GfxTypes.h"
#include "mapwin/ControlPages.h"
#include "mapwin/DialogBoxElement.h"
#include "platform/Archive.h"

#include <cstdint>

namespace korvalin::gfx {
class DeviceContext;
}

namespace korvalin::mapwin {

/// @brief The one base every attribute set of a control shares (virtually): the hook a
/// control runs when its property sheet is cancelled.
class cCVSAttributeBase {
public:
    virtual ~cCVSAttributeBase() = default;
    virtual void PropertiesCancelled() {}
};

/// Sides of a control's edge (the DrawEdge side bits).
enum BorderSides : std::int32_t { kSideLeft = 1, kSideTop = 2, kSideRight = 4, kSideBottom = 8 };

/// The edge styles of the General page's list, by list index: none, bump, etched, raised,
/// sunken (DrawEdge edge types). -1 when the style is not one of them.
int EdgeStyleListIndex(std::int32_t style);
/// The style of a list index; -1 for an index outside the list.
std::int32_t EdgeStyleOfListIndex(int index);

/// @brief The border and background of every map control and of layout items.
class cCVSBorderAttributes : public virtual cCVSAttributeBase {
public:
    cCVSBorderAttributes() = default;
    cCVSBorderAttributes(const cCVSBorderAttributes&) = default;
    cCVSBorderAttributes& operator=(const cCVSBorderAttributes&) = default;

    virtual void ApplyDescriptor(const DialogBoxElement& element);
    virtual DialogBoxElement& FillDescriptor(DialogBoxElement& element) const;
    virtual void StoreFromPage(const ControlPages& pages);
    virtual void LoadIntoPage(ControlPages& pages) const;
    /// int32 sides, transparent, edge style, border setting, colour.
    virtual void Serialize(platform::Archive& ar);
    /// Fills the rectangle with the colour unless transparent.
    virtual void DrawBackground(gfx::DeviceContext& dc, const gfx::Rect& r) const;
    virtual void DrawEdges(gfx::DeviceContext& dc, const gfx::Rect& r) const;

    std::int32_t sides = 0xF;
    std::int32_t edgeStyle = 5;
    std::int32_t transparent = 0;
    gfx::Colour colour = 0xC0C0C0;
    std::int32_t borderSetting = 1;
};

}  // namespace korvalin::mapwin
