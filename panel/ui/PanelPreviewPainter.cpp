/*
 * Draws a preview bitmap through a QPainter, turning each clear bit into a 2 x 2 square and
 * skipping set bits.
 */
#include "panel/ui/PanelPreviewPainter.h"

namespace korvalin::panel::ui {

void PaintPreview(QPainter& painter, const PreviewBlit& blit, QColor colour)
{
    for (int y = 0; y < blit.height; ++y)
        for (int x = 0; x < blit.width; ++x)
            if (!PreviewRenderer::Bit(blit.bitmap, x, y))
                painter.fillRect(blit.x + 2 * x, blit.y + 2 * y, 2, 2, colour);
}

}  // namespace korvalin::panel::ui
