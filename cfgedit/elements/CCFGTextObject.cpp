#include "cfgedit/elements/CCFGTextObject.h"

#include "model/ArchiveText.h"

namespace korvalin {

CCFGTextObject::CCFGTextObject() : CCFGBorderedElement({0, 0, 100, 50})
{
    colour = 0xFFFFFF;
}

CCFGTextObject::CCFGTextObject(CCFGTextObject& source)
    : cCVSAttributeBase(), CCFGBorderedElement(source), cCVSTextAttributes(source), Text(source.Text), AutoSize(false)
{
}

void CCFGTextObject::Serialize(platform::Archive& ar)
{
    CCFGBorderedElement::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    SerializeCountedString(ar, Text);
    AutoSize = false;
}

void CCFGTextObject::LoadAttributes(mapwin::ControlPages& pages) const
{
    CCFGBorderedElement::LoadAttributes(pages);
    cCVSTextAttributes::LoadIntoPage(pages);
}

void CCFGTextObject::StoreAttributes(const mapwin::ControlPages& pages)
{
    CCFGBorderedElement::StoreAttributes(pages);
    cCVSTextAttributes::StoreFromPage(pages);
}

void CCFGTextObject::Draw(gfx::DeviceContext& dc, gfx::Point offset)
{
    const gfx::Rect r = ViewRect(offset);
    const int saved = dc.SaveState();
    DrawBackground(dc, r);
    DrawText(dc, Text, r.Inflate(-1, -1));
    DrawEdges(dc, r);
    dc.RestoreState(saved);
    CCFGBorderedElement::Draw(dc, offset);
}

void CCFGTextObject::EndEdit(const std::string& text, gfx::DeviceContext& measure)
{
    DeleteFont();
    if (AutoSize && !text.empty()) {
        const gfx::LogFont old = measure.SelectFont(font);
        const gfx::Size extent = measure.GetTextExtent(text);
        measure.SelectFont(old);
        gfx::Rect r = tracker.rect;
        r.right = r.left + extent.cx + 5;
        r.bottom = r.top + extent.cy + 5;
        SetRect(r);
    }
    AutoSize = false;
    Text = text;
}

}  // namespace korvalin
