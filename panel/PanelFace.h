#pragma once

namespace korvalin::panel {

/// @brief A rectangle of the simulator's face in window pixels; right and bottom exclusive.
struct FaceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

/// @brief The geometry of the simulated panel's face: the LCD at twice its size, six keys, the
/// encoder knob and the button that ends the simulation.
struct PanelFace {
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 397;
    static constexpr FaceRect kLcd{68, 104, 324, 232};
    static constexpr int kKnobRegion = 6;
    static constexpr int kEndRegion = 7;
    static constexpr int kRegionCount = 8;
    static constexpr int kKnobCentreX = 416;
    static constexpr int kKnobCentreY = 168;
    static constexpr FaceRect kRegions[kRegionCount] = {
        {87, 25, 137, 75},    {173, 25, 223, 75},   {259, 25, 309, 75},
        {87, 263, 137, 313},  {173, 263, 223, 313}, {259, 263, 309, 313},
        {373, 125, 463, 215},  // knob
        {370, 220, 460, 270},  // end button
    };
};

}  // namespace korvalin::panel
