#pragma once

#include "gfx/Bitmap.h"
#include "gfx/DeviceContext.h"

namespace korvalin {

/// The tiling mode, the only one that draws.
inline constexpr int kDrawBitmapTile = 2;

/// Tiles `bitmap` over the rectangle (left, top)-(right, bottom) of `dc` with mode 2; modes 0
/// and 1 draw nothing. Tiles sit at whole multiples of the bitmap's size from the context's
/// origin, so neighbouring areas tiled separately join seamlessly; each tile is clipped to the
/// rectangle. The origin arguments do not change the result.
void DrawBitmap(const gfx::Bitmap& bitmap, gfx::DeviceContext& dc, int left, int top, int right, int bottom, int mode,
                int originX = 0, int originY = 0);

/// The picture as a disabled button shows it, greyed as a desktop greys a disabled icon: every
/// pixel but the transparent colour becomes a neutral grey by its brightness, squeezed into a
/// lighter range, so a coloured or dark glyph no longer looks as if it could be pressed while
/// it stays readable on a light grey bar.
gfx::Bitmap GreyedForDisabled(const gfx::Bitmap& picture, gfx::Colour transparent);

}  // namespace korvalin
