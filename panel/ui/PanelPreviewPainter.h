#pragma once

#include "panel/PanelSimulator.h"

#include <QColor>
#include <QPainter>

namespace korvalin::panel::ui {

/// Draws a text or icon preview onto a page drawing: its dark pixels, doubled, in `colour`;
/// everything else is left as it was (the effect of an AND blit of the preview bitmap).
void PaintPreview(QPainter& painter, const PreviewBlit& blit, QColor colour = Qt::black);

}  // namespace korvalin::panel::ui
