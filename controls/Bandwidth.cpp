/*
 * Converts between a bell's bandwidth in octaves and its Q, each function undoing the other within
 * rounding.
 */
#include "controls/Bandwidth.h"

#include <cmath>

namespace korvalin::controls {

std::optional<double> QOfBandwidth(double octaves)
{
    if (!std::isfinite(octaves) || octaves <= 0.0)
        return std::nullopt;
    // One octave gives 1.4142 - 0.7071 = 0.7071, so Q is 1.414.
    const double spread = std::exp2(octaves / 2.0) - std::exp2(-octaves / 2.0);
    if (!(spread > 0.0) || !std::isfinite(spread))
        return std::nullopt; // too narrow or too wide for a double
    return 1.0 / spread;
}

std::optional<double> BandwidthOfQ(double q)
{
    if (!std::isfinite(q) || q <= 0.0)
        return std::nullopt;
    const double ratio = (std::sqrt(4.0 * q * q + 1.0) + 1.0) / (2.0 * q);
    const double octaves = std::log2(ratio * ratio);
    // A huge Q rounds the ratio to 1 and the octaves to 0.
    if (!(octaves > 0.0) || !std::isfinite(octaves))
        return std::nullopt;
    return octaves;
}

} // namespace korvalin::controls
