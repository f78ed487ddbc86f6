#pragma once

#include "controls/FilterSection.h"
#include "gfx/GfxTypes.h"

#include <span>

namespace korvalin::gfx {
class DeviceContext;
}

namespace korvalin::controls {

/// @brief The axes of an equaliser graph's plot: a linear dB axis (maximum at the top) and a
/// logarithmic frequency axis, with pixel conversions both ways. Pixels are limited to
/// -32000..32000 so a deep notch or an extreme range stays within what drawing calls accept.
class ResponsePlot {
public:
    /// Valid when maxDb > minDb and top < bottom; an invalid range leaves the axis unset.
    bool SetGainRange(double maxDb, double minDb, int top, int bottom);
    /// A bound below 1 Hz becomes 1 Hz (lower) or 2 Hz (upper); valid when lower < upper and
    /// left < right.
    bool SetFrequencyRange(double lower, double upper, int left, int right);
    bool IsValid() const { return gainValid_ && frequencyValid_; }

    /// A gain that is not a number takes the 0 dB line.
    int PixelOfGain(double db) const;
    /// A frequency that is not positive takes the left limit.
    int PixelOfFrequency(double hz) const;
    double GainOfPixel(int y) const { return (y - gainOffset_) / gainScale_; }
    double FrequencyOfPixel(int x) const;

private:
    double gainScale_ = 1.0, gainOffset_ = 0.0;
    double frequencyScale_ = 1.0, frequencyOffset_ = 0.0;
    bool gainValid_ = false, frequencyValid_ = false;
};

/// The combined response of `sections` (the product of their magnitudes) in dB at `hz`.
double CombinedResponseDb(std::span<const FilterSection> sections, double hz);

/// Draws the combined response column by column from `left` to `right` - 1 with the selected
/// pen: a column level with the previous one sets a pixel in `colour`, else a vertical line
/// joins the two. Nothing is drawn on an invalid plot.
void DrawResponseCurve(gfx::DeviceContext& dc, const ResponsePlot& plot, int left, int right,
                       std::span<const FilterSection> sections, gfx::Colour colour);

} // namespace korvalin::controls
