/*
 * Tiles a bitmap over a rectangle on a grid fixed at the coordinate origin, so areas painted
 * separately join without a seam.
 */
#include "app/widgets/DrawBitmap.h"

namespace korvalin {

namespace {
// Rounds down to a multiple of `step`, also for negative values.
int FloorTo(int value, int step)
{
    int q = value / step;
    // Division truncates towards zero: -5 by 16 gives 0, lowered here to -1, so the result is -16.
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
            // With 16-wide tiles and left 20, the tile at 16 shows its columns 4 to 16.
            gfx::Rect src = part.Offset(-x, -y);
            dc.DrawBitmap(bitmap, part, src);
        }
    }
}

}  // namespace korvalin
