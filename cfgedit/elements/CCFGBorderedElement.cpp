/*
 * Provides what the layout's texts and pictures share, namely their stored record, border defaults
 * and selection frame, and runs one property sheet over several elements.
 */
#include "cfgedit/elements/CCFGBorderedElement.h"

#include "mapwin/MapWindowServices.h"

namespace korvalin {

CCFGBorderedElement::CCFGBorderedElement(const gfx::Rect& r) : CDiagramRectItem(r)
{
    sides = 0;
    transparent = 1;
}

// The attribute base is virtual, so each most derived class initialises it itself. `view_` is not
// copied: a duplicate has no view until it is attached.
CCFGBorderedElement::CCFGBorderedElement(CCFGBorderedElement& source)
    : cCVSAttributeBase(), CDiagramRectItem(source), cCVSBorderAttributes(source)
{
}

void CCFGBorderedElement::Serialize(platform::Archive& ar)
{
    CDiagramRectItem::Serialize(ar);
    cCVSBorderAttributes::Serialize(ar);
}

void CCFGBorderedElement::Draw(gfx::DeviceContext& dc, gfx::Point offset)
{
    CDiagramRectItem::Draw(dc, offset);
}

bool ShowElementProperties(const std::vector<CCFGBorderedElement*>& elements)
{
    mapwin::MapWindowServices* services = mapwin::GetMapWindowServices();
    if (services == nullptr || elements.empty())
        return false;
    std::uint32_t mask = 0xFFFFFFFFu;
    mapwin::ControlPages pages;
    // Example: a metafile picture (0x1) together with a bitmap picture (0x201) gives 0x1, so the
    // page only the bitmap has is not offered.
    for (const CCFGBorderedElement* element : elements) {
        mask &= element->PageMask();
        element->LoadAttributes(pages);
    }
    if (!services->RunPropertySheet("Object Properties", mask, pages)) {
        for (CCFGBorderedElement* element : elements)
            element->PropertiesCancelled();
        return false;
    }
    for (CCFGBorderedElement* element : elements)
        element->StoreAttributes(pages);
    return true;
}

}  // namespace korvalin
