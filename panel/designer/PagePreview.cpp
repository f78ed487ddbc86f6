/*
 * Paints a page as the panel would show it: the title first, then each key's label, icon and bar,
 * and the value text last. DrawPreview works out the rectangles in designer units, the simulator
 * renders text or an icon into a blit, and DrawPreviewBlit doubles it onto the target. Blits are
 * combined with AND, so drawing one over another adds dark pixels and does not erase.
 */
#include "panel/designer/PagePreview.h"

#include "gfx/Bitmap.h"
#include "model/Possession.h"
#include "panel/designer/PageEditing.h"

namespace korvalin {

namespace {

/// The height of a key's icon strip, towards the middle of the LCD.
constexpr int kIconStrip = 14;
/// A bottom-row label starts this far above the key's bottom.
constexpr int kBottomLabelRise = 36;

panel::FaceRect Face(const PageRect& r, gfx::Point origin)
{
    return {r[0] + origin.x, r[1] + origin.y, r[2] + origin.x, r[3] + origin.y};
}

bool Labelled(std::int32_t kind)
{
    return kind == kKeyPage || kind == kKeyPageAndPreset || kind == kKeyEncoderValue || kind == kKeyDiscrete ||
           kind == kKeyStoreList || kind == kKeyPreset;
}

}  // namespace

void DrawPreviewBlit(gfx::DeviceContext& dc, const panel::PreviewBlit& blit)
{
    if (blit.width <= 0 || blit.height <= 0)
        return;
    // Starting from white matters, because AND with white leaves the target as it is; just the
    // dark pixels are written.
    gfx::Bitmap doubled(blit.width * 2, blit.height * 2, gfx::kWhite);
    for (int y = 0; y < blit.height; ++y)
        for (int x = 0; x < blit.width; ++x)
            if (!panel::PreviewRenderer::Bit(blit.bitmap, x, y))
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        doubled.SetPixel(2 * x + dx, 2 * y + dy, gfx::kBlack);
    dc.DrawBitmap(doubled, {blit.x, blit.y, blit.x + doubled.Width(), blit.y + doubled.Height()}, doubled.Bounds(),
                  gfx::BlitOp::SrcAnd);
}

void DrawPreview(const CDEVPage& page, gfx::DeviceContext& dc, gfx::Point origin, panel::PanelSimulator& previews)
{
    // The title, framed, centred in its height and a little in from the left.
    PageRect title = page.TitleRect;
    const panel::PreviewSize size = previews.MeasureTextPreview(page.Title, true);
    const int spare = (title[3] - title[1]) - size.height;
    // The title is moved, not resized: with 10 units to spare both edges go down by 5. Text that
    // is too high stays at the top.
    if (spare > 0) {
        title[1] += spare / 2;
        title[3] += spare / 2;
    }
    title[0] += 2;
    title[2] += 2;
    DrawPreviewBlit(dc, previews.TextPreview(Face(title, origin), page.Title, true));

    for (std::size_t i = 0; i < page.Keys.size(); ++i) {
        const CDEVPageKey& key = page.Keys[i];
        // The row is read from the geometry: a key whose top is not 0 counts as bottom row.
        const bool bottomRow = key.Rect[1] != 0;
        if (Labelled(key.Kind)) {
            PageRect label = key.Rect;
            if (bottomRow)
                label[1] = label[3] - kBottomLabelRise;
            panel::FaceRect r = Face(label, origin);
            r.top += 1;
            r.left += 4;
            DrawPreviewBlit(dc, previews.TextPreview(r, key.Label, false));
        }
        const int icon = GetIconCode(key, bottomRow);
        if (icon >= 0xFF)
            continue;
        panel::FaceRect strip = Face(key.Rect, origin);
        panel::FaceRect bar = strip;
        // The strip lies on the key's inner edge and the bar spans the remaining height. With a
        // zero origin, a top key from 0 to 60 gets its strip at 46 to 60 and its bar at 0 to 46.
        if (bottomRow) {
            strip.bottom = strip.top + kIconStrip;
            bar.top += kIconStrip;
        } else {
            strip.top = strip.bottom - kIconStrip;
            bar.bottom -= kIconStrip;
        }
        DrawPreviewBlit(dc, previews.IconPreview(strip, icon));
        dc.FillRect({bar.left, bar.top, bar.left + 2, bar.bottom}, gfx::Brush::Solid(gfx::kBlack));
    }
    DrawPreviewBlit(dc, previews.TextPreview(Face(page.ValueRect, origin), page.ValueText, false));
}

}  // namespace korvalin
