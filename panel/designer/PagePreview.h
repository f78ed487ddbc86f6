#pragma once

#include "gfx/DeviceContext.h"
#include "network/DevicePage.h"
#include "panel/PanelSimulator.h"

namespace korvalin {

/// Paints the page as the panel shows it, in designer units from `origin` (the LCD's top-left
/// corner): the framed title, the key labels and icons with their bars, and the value text,
/// with the panel's own font and icons at twice their size.
void DrawPreview(const CDEVPage& page, gfx::DeviceContext& dc, gfx::Point origin, panel::PanelSimulator& previews);

/// Darkens the preview's dark pixels, each as a 2 x 2 square, leaving the rest as it was.
void DrawPreviewBlit(gfx::DeviceContext& dc, const panel::PreviewBlit& blit);

}  // namespace korvalin
