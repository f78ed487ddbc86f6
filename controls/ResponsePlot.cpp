/*
 * Converts gains and frequencies to pixels and draws the combined curve of a chain of filter
 * sections, one pixel column at a time. Both range setters must have succeeded before
 * DrawResponseCurve draws. For each column the x becomes a frequency, the sections' magnitudes
 * there are multiplied and turned into dB, and the dB become a y.
 */
#include "controls/ResponsePlot.h"

#include "gfx/DeviceContext.h"

#include <cmath>

namespace korvalin::controls {
namespace {

constexpr double kPixelLimit = 32000.0;

int LimitedPixel(double position)
{
    // Converting NaN or an out-of-range double to int is undefined, so both are dealt with before
    // the cast. NaN needs its own test because fmin would drop it and return the limit.
    if (std::isnan(position))
        return 0;
    return static_cast<int>(std::fmax(-kPixelLimit, std::fmin(kPixelLimit, position)));
}

} // namespace

bool ResponsePlot::SetGainRange(double maxDb, double minDb, int top, int bottom)
{
    // A refused range clears the flag but leaves the previous scale and offset in place.
    gainValid_ = maxDb > minDb && top < bottom && std::isfinite(maxDb) && std::isfinite(minDb);
    if (gainValid_) {
        // For +20 to -20 dB over rows 0 to 200 the scale is -200 / 40 = -5 and the offset 100, so
        // 20 dB falls on row 0 and -20 dB on row 200.
        gainScale_ = (top - bottom) / (maxDb - minDb);
        gainOffset_ = ((top + bottom) - (maxDb + minDb) * gainScale_) / 2.0;
    }
    return gainValid_;
}

bool ResponsePlot::SetFrequencyRange(double lower, double upper, int left, int right)
{
    // NaN bounds fail the comparisons below and leave the axis unset.
    if (lower < 1.0)
        lower = 1.0;
    // 2 rather than 1, so that a lower bound raised to 1 still leaves a range of some width.
    if (upper < 1.0)
        upper = 2.0;
    const double logLower = std::log10(lower);
    const double logUpper = std::log10(upper);
    frequencyValid_ = logLower < logUpper && left < right && std::isfinite(logUpper);
    if (frequencyValid_) {
        // For 10 to 1000 Hz over columns 0 to 200 the scale is 100 and the offset -100, which puts
        // 100 Hz at column 100.
        frequencyScale_ = (left - right) / (logLower - logUpper);
        frequencyOffset_ = ((right + left) - (logLower + logUpper) * frequencyScale_) / 2.0;
    }
    return frequencyValid_;
}

int ResponsePlot::PixelOfGain(double db) const
{
    if (std::isnan(db))
        db = 0.0;
    // The cast cuts off the fraction, so the added half rounds a positive position to the nearest
    // row.
    return LimitedPixel(db * gainScale_ + gainOffset_ + 0.5);
}

int ResponsePlot::PixelOfFrequency(double hz) const
{
    if (!(hz > 0.0))
        return LimitedPixel(-kPixelLimit);
    return LimitedPixel(std::log10(hz) * frequencyScale_ + frequencyOffset_);
}

double ResponsePlot::FrequencyOfPixel(int x) const
{
    return std::pow(10.0, (x - frequencyOffset_) / frequencyScale_);
}

double CombinedResponseDb(std::span<const FilterSection> sections, double hz)
{
    // The devices evaluate in single precision; the curve follows them.
    const double at = static_cast<float>(hz);
    // Without sections the product stays 1 and the curve is a flat 0 dB line.
    double product = 1.0;
    for (const FilterSection& section : sections)
        product *= section.Magnitude(at);
    return 20.0 * std::log10(product);
}

void DrawResponseCurve(gfx::DeviceContext& dc, const ResponsePlot& plot, int left, int right,
                       std::span<const FilterSection> sections, gfx::Colour colour)
{
    if (!plot.IsValid())
        return;
    int previous = 0;
    for (int x = left; x < right; ++x) {
        const int y = plot.PixelOfGain(CombinedResponseDb(sections, plot.FrequencyOfPixel(x)));
        // The first column has no predecessor: it only places the pen and gives the next column a
        // row to compare with.
        if (x == left) {
            dc.MoveTo({x, y});
        } else if (y == previous) {
            dc.SetPixel({x, y}, colour);
        } else {
            // The line runs within this column back to the previous row, so a steep slope leaves
            // no gap.
            dc.MoveTo({x, y});
            dc.LineTo({x, previous});
        }
        previous = y;
    }
}

} // namespace korvalin::controls
