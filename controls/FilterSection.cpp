#include "controls/FilterSection.h"

#include <cmath>

namespace korvalin::controls {
namespace {

// NaN passes every comparison, so a damaged Q or slope would survive a plain clamp: it takes
// the lower limit instead, and the caller refuses the section.
double ClampOrMinimum(double value, double minimum, double maximum)
{
    if (std::isnan(value) || value < minimum)
        return minimum;
    return value > maximum ? maximum : value;
}

} // namespace

bool FilterSection::StoreSettings(double frequency, double gainDb, double qOrSlope, double minimum,
                                  double maximum)
{
    qOrSlope_ = ClampOrMinimum(qOrSlope, minimum, maximum);
    frequency_ = frequency;
    gainDb_ = gainDb;
    // The maths takes a positive finite frequency, a finite non-zero gain and a real Q or slope.
    const bool computable = std::isfinite(frequency) && frequency > 0.0 && std::isfinite(gainDb) &&
                            gainDb != 0.0 && !std::isnan(qOrSlope);
    if (!computable)
        MarkInvalid();
    return computable;
}

int FilterSection::SetBell(double frequency, double gainDb, double q)
{
    if (!StoreSettings(frequency, gainDb, q, bellQMinimum_, bellQMaximum_))
        return 0;
    const double g = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double G = g * g;
    // The power ratio at which the bandwidth is measured.
    double p = g;
    if (gainDb > 6.0)
        p = G * 0.5;
    else if (gainDb <= -6.0)
        p = type_ == kBellAsymmetricCut ? 2.0 : G * 0.5;
    if (!std::isfinite(G) || p <= 1.0 || G <= p) {
        MarkInvalid();
        return 0;
    }
    g_ = g;
    const double t = (p - 1.0) / (G - p) / (4.0 * qOrSlope_ * qOrSlope_);
    const double v = G * t;
    const double f2 = frequency * frequency;
    c0_ = d0_ = f2 * f2;
    const double boost = f2 * (4.0 * v - 2.0);
    const double flat = f2 * (4.0 * t - 2.0);
    // A cut is the exact inverse of the boost of the same size.
    c1_ = gainDb > 0.0 ? boost : flat;
    d1_ = gainDb > 0.0 ? flat : boost;
    flags_ &= ~kInvalidFlag;
    return 1;
}

int FilterSection::SetShelf(double frequency, double gainDb, double slope)
{
    if (!StoreSettings(frequency, gainDb, slope, shelfSlopeMinimum_, shelfSlopeMaximum_))
        return 0;
    const double k = 1.0 / (qOrSlope_ * qOrSlope_) - 2.0;
    const double g = std::pow(10.0, gainDb / 20.0);
    const double G = g * g;
    // A gain so small that g rounds to 1 would divide by r = 0 below; one too large overflows.
    if (g == 1.0 || !std::isfinite(G) || G == 0.0) {
        MarkInvalid();
        return 1;
    }
    // The ratio the shelf reaches at its corner: half its gain in dB up to 6.02 dB, 3 dB
    // short of the plateau beyond.
    const bool computesAsHigh = type_ == kHighShelf || type_ == kHighShelfAsLow;
    double q = 1.0 / g;
    if (g > 2.0)
        q = computesAsHigh ? 2.0 / G : 0.5;
    else if (g <= 0.5)
        q = computesAsHigh ? 0.5 / G : 2.0;
    const double r = q - 1.0;
    const double s = g * q - 1.0;
    const double u = G * q - 1.0;
    const double f2 = frequency * frequency;
    const double D = k * k * s * s - 4.0 * u * r;
    if (!(D > 0.0)) {
        MarkInvalid();
        return 1;
    }
    const double w = gainDb >= 0.0 ? -std::sqrt(D) : std::sqrt(D);
    const double m = f2 / (2.0 * r * g) * (w - k * s);
    const double n = m * g;
    if (!std::isfinite(m) || m <= 0.0) {
        MarkInvalid();
        return 1;
    }
    g_ = g;
    c0_ = n * n;
    d0_ = m * m;
    c1_ = n * k;
    d1_ = m * k;
    flags_ &= ~kInvalidFlag;
    return 1;
}

double FilterSection::Magnitude(double frequency) const
{
    if (bypass_ != 0 || !IsValid())
        return 1.0;
    const double a = frequency * frequency;
    const double numerator = a * (a + c1_) + c0_;
    const double denominator = a * (a + d1_) + d0_;
    const double b = numerator / denominator;
    if (!(b > 0.0) || !std::isfinite(b))
        return 1.0;
    if (type_ == kHighShelf || type_ == kLowShelfAsHigh)
        return g_ / std::sqrt(b);
    return std::sqrt(b);
}

} // namespace korvalin::controls
