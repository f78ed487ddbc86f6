/*
 * Implements the layout's free text: its stored record, its property pages, its drawing and the
 * end of its in-place edit. EndEdit takes over the typed text and, while AutoSize is set, first
 * fits the rectangle to it using LinesExtent. That fitting happens at most once, since ending an
 * edit, serializing and duplicating clear the flag.
 */
#include "cfgedit/elements/CCFGTextObject.h"

#include "model/ArchiveText.h"

#include <algorithm>

namespace korvalin {

namespace {

/// The extent of a text of several lines (Enter starts a new line in its edit): the widest line
/// by the lines' heights together, so that no typed line is cut off.
gfx::Size LinesExtent(gfx::DeviceContext& dc, const std::string& text)
{
    gfx::Size total{0, 0};
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An empty line is measured as a space to get its height but adds no width. "a\n\nbc"
        // therefore counts three line heights, and a trailing newline adds one more.
        const gfx::Size extent = dc.GetTextExtent(line.empty() ? " " : line);
        total.cx = std::max(total.cx, line.empty() ? 0 : extent.cx);
        total.cy += extent.cy;
        if (end == std::string::npos)
            return total;
        start = end + 1;
    }
}

}  // namespace

CCFGTextObject::CCFGTextObject() : CCFGBorderedElement({0, 0, 100, 50})
{
    colour = 0xFFFFFF;
}

// The duplicate keeps the source's rectangle, even if the source would still fit itself to its
// text.
CCFGTextObject::CCFGTextObject(CCFGTextObject& source)
    : cCVSAttributeBase(), CCFGBorderedElement(source), cCVSTextAttributes(source), Text(source.Text), AutoSize(false)
{
}

void CCFGTextObject::Serialize(platform::Archive& ar)
{
    CCFGBorderedElement::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    SerializeCountedString(ar, Text);
    // The flag is not part of the record and is cleared on storing as well as on loading.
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
    // The text area is one unit smaller on each side, and the edges are drawn after it so that
    // they stay on top.
    DrawText(dc, Text, r.Inflate(-1, -1));
    DrawEdges(dc, r);
    dc.RestoreState(saved);
    CCFGBorderedElement::Draw(dc, offset);
}

void CCFGTextObject::EndEdit(const std::string& text, gfx::DeviceContext& measure)
{
    DeleteFont();
    if (AutoSize && !text.empty()) {
        // The text's own font is selected only for measuring; the caller's context gets its
        // previous font back.
        const gfx::LogFont old = measure.SelectFont(font);
        const gfx::Size extent = LinesExtent(measure, text);
        measure.SelectFont(old);
        gfx::Rect r = tracker.rect;
        // The top left corner stays and 5 units are added each way: an extent of 80 by 32 gives a
        // rectangle of 85 by 37.
        r.right = r.left + extent.cx + 5;
        r.bottom = r.top + extent.cy + 5;
        SetRect(r);
    }
    // Cleared even when the text was empty and nothing was fitted, so a later edit keeps the
    // rectangle.
    AutoSize = false;
    Text = text;
}

}  // namespace korvalin
