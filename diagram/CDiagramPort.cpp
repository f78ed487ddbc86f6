/*
 * Draws a port's handle and its drag feedback; a focus rectangle is XORed, so repeating it at
 * lastDrag removes it before the next is drawn.
 */
#include "diagram/CDiagramPort.h"

namespace korvalin::diagram {

void CDiagramPort::DrawHandle(gfx::DeviceContext& dc, Point p)
{
    Rect r{p.x - 4, p.y - 4, p.x + 4, p.y + 4};
    dc.FillSolidRect(r, 0x808080);
    dc.DrawEdge(r, gfx::kEdgeBump, gfx::kBfRect);
}

void CDiagramPort::DrawDragHandle(gfx::DeviceContext& dc, bool first, Point p)
{
    if (!first)
        dc.DrawFocusRect(HandleSquare(lastDrag, kPortHandleSize));
    dc.DrawFocusRect(HandleSquare(p, kPortHandleSize));
    lastDrag = p;
}

}  // namespace korvalin::diagram
