#include "cfgedit/elements/CCFGBorderedElement.h"

namespace korvalin {

CCFGBorderedElement::CCFGBorderedElement(const gfx::Rect& r) : CDiagramRectItem(r)
{
    sides = 0;
    transparent = 1;
}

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

}  // namespace korvalin
