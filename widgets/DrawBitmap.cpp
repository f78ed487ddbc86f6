#include "widgets/DrawBitmap.h"

namespace korvalin {

namespace {
// Rounds down to a multiple of `step`, also for negative values.
int FloorTo(int value, int step)
{
    int q = value / step;
    if (value % step != 0 && value < 0)
        --q;
    return q * step;
}
}  // namespace

void DrawBitmap(const gfx::Bitmap& bitmap, gfx::DeviceContext& dc, int left, int top, int right, int bottom, int mode,
                int, int)
{
    if (mode != kDrawBitmapTile || bitmap.IsNull() || right <= left || bottom <= top)
        return;
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    const gfx::Rect area{left, top, right, bottom};
    for (int y = FloorTo(top, h); y < bottom; y += h) {
        for (int x = FloorTo(left, w); x < right; x += w) {
            gfx::Rect part = gfx::Rect{x, y, x + w, y + h}.Intersect(area);
            if (part.IsEmpty())
                continue;
            gfx::Rect src = part.Offset(-x, -y);
            dc.DrawBitmap(bitmap, part, src);
        }
    }
}

gfx::Bitmap GreyedForDisabled(const gfx::Bitmap& picture, gfx::Colour transparent)
{
    // Black ink comes out mid grey and white paper near white: lighter than enabled ink, darker
    // than the bar's face, with the picture's shading kept.
    constexpr int kDarkest = 96;
    constexpr int kLightest = 240;
    gfx::Bitmap greyed = picture;
    transparent = gfx::RgbOnly(transparent);
    for (int y = 0; y < greyed.Height(); ++y)
        for (int x = 0; x < greyed.Width(); ++x) {
            const gfx::Colour c = greyed.GetPixel(x, y);
            if (c == transparent)
                continue;
            const int brightness = (77 * gfx::RedOf(c) + 150 * gfx::GreenOf(c) + 28 * gfx::BlueOf(c)) / 255;
            const int level = kDarkest + brightness * (kLightest - kDarkest) / 255;
            greyed.SetPixel(x, y, gfx::Rgb(level, level, level));
        }
    return greyed;
}

}  // namespace korvalin
