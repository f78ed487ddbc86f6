#pragma once

#include "diagram/DiagramConstants.h"
#include "gfx/DeviceContext.h"

namespace korvalin::diagram {

/// @brief A connection point of an item: its place inside the item, its document position
/// (kept by the model) and how many wire ends lie on it after the last tidy-up.
class CDiagramPort {
public:
    CDiagramPort(int xOffset, int yOffset) : xOffset(xOffset), yOffset(yOffset) {}
    virtual ~CDiagramPort() = default;
    /// The grey 8 x 8 square with a bump edge centred on `p`.
    virtual void DrawHandle(gfx::DeviceContext& dc, Point p);
    /// Focus square at `p`; erases the last one first unless `first`.
    void DrawDragHandle(gfx::DeviceContext& dc, bool first, Point p);

    Point Position() const { return {x, y}; }

    int xOffset = 0;
    int yOffset = 0;
    int x = 0;
    int y = 0;
    int wireEndCount = 0;
    Point lastDrag;
};

}  // namespace korvalin::diagram
