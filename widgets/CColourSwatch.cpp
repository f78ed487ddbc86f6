#include "widgets/CColourSwatch.h"

namespace korvalin {

void CColourSwatch::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect r = ClientRect();
    if (hasColour) {
        dc.FillSolidRect(r, colour);
        return;
    }
    dc.FillSolidRect(r, gfx::kBlack);
    gfx::Pen old = dc.SelectPen(gfx::Pen::Solid(gfx::kWhite));
    // Lines leave out their last pixel: each runs one pixel past the opposite corner.
    dc.MoveTo({r.left, r.top});
    dc.LineTo({r.right, r.bottom});
    dc.MoveTo({r.left, r.bottom - 1});
    dc.LineTo({r.right, r.top - 1});
    dc.SelectPen(old);
}

}  // namespace korvalin
