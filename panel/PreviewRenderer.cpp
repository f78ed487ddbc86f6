/*
 * Draws texts and icons into a 128 x 64 preview bitmap by flipping bits, and reports the size they
 * take. For text, the printer calls back into `ToggleColumn`, which writes through `target_` and
 * records the rightmost lit column in `maxX_`; both are set before printing starts.
 */
#include "panel/PreviewRenderer.h"

#include "panel/PanelFont.h"
#include "panel/PanelIcons.h"

#include <algorithm>

namespace korvalin::panel {

void PreviewRenderer::Toggle(PreviewBitmap& bitmap, int x, int y)
{
    if (x < 0 || x > 127 || y < 0 || y > 63)
        return;
    bitmap[y * 16 + x / 8] ^= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

bool PreviewRenderer::Bit(const PreviewBitmap& bitmap, int x, int y)
{
    if (x < 0 || x > 127 || y < 0 || y > 63)
        return false;
    return (bitmap[y * 16 + x / 8] & (0x80 >> (x % 8))) != 0;
}

void PreviewRenderer::ToggleColumn(int x, int y, std::uint8_t column)
{
    for (int k = 0; k < 8; ++k)
        if ((column >> k) & 1) {
            Toggle(*target_, x, y + k);
            if (x <= 127 && y + k >= 0 && y + k <= 63)
                maxX_ = std::max(maxX_, x);
        }
}

PreviewSize PreviewRenderer::RenderTextPreview(std::string_view text, PreviewBitmap& bitmap, bool framed)
{
    target_ = &bitmap;
    maxX_ = 0;
    const int origin = framed ? 1 : 0;
    printer_.PrintLiteral(origin, origin, text);
    // The count stops at the first NUL or '^', where the printer stops too, so later newlines add
    // no height.
    const int lastLineY = origin + PanelFont::kLinePitch * static_cast<int>(std::count(text.begin(),
        std::find_if(text.begin(), text.end(), [](char c) { return c == 0 || c == '^'; }), '\n'));
    PreviewSize size{maxX_ + 2, lastLineY + (framed ? 9 : 8)};
    // Flipping the whole box turns the text's 0 bits back to 1 and the background to 0, so framed
    // text comes out inverted.
    if (framed)
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                Toggle(bitmap, x, y);
    target_ = nullptr;
    return size;
}

PreviewSize PreviewRenderer::RenderIconPreview(int icon, PreviewBitmap& bitmap)
{
    for (int y = 0; y < PanelIcons::kHeight; ++y)
        for (int x = 0; x < PanelIcons::kWidth; ++x)
            if (PanelIcons::Pixel(icon, x, y))
                Toggle(bitmap, x, y);
    return {PanelIcons::kWidth, PanelIcons::kHeight};
}

}  // namespace korvalin::panel
