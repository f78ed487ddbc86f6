#pragma once

#include "panel/PanelFace.h"
#include "panel/PreviewRenderer.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace korvalin::panel {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

/// @brief The few drawing operations the simulator's face needs. A host implements them on its
/// painter; the project's shared device context can stand in for it once it is there.
class PanelCanvas {
public:
    virtual ~PanelCanvas() = default;
    virtual void FillRect(const FaceRect& r, Rgb colour) = 0;
    virtual void FrameRect(const FaceRect& r, Rgb colour, int width) = 0;
    virtual void FillEllipse(const FaceRect& r, Rgb colour) = 0;
    virtual void Ellipse(const FaceRect& r, Rgb colour, int width) = 0;
    virtual void Polyline(const std::vector<std::pair<int, int>>& points, Rgb colour, int width) = 0;
    virtual void Text(const FaceRect& r, std::string_view text, Rgb colour) = 0;
    /// The top-left `width` x `height` pixels of a 128 x 64 monochrome bitmap (bit 7 leftmost,
    /// top row first) stretched over `dest`: 1 bits in `one`, 0 bits in `zero`.
    virtual void MonoImage(const FaceRect& dest, const PreviewBitmap& bits, int width, int height, Rgb one,
                           Rgb zero) = 0;
};

class PanelSimulator;

/// Paints the simulator's face: the panel with its keys (the held one pressed), the knob with
/// its notches at the knob's angle, the end button and the LCD in its current colours.
void PaintPanelFace(PanelCanvas& canvas, PanelSimulator& simulator);

}  // namespace korvalin::panel
