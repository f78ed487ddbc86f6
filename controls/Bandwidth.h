#pragma once

#include <optional>

namespace korvalin::controls {

/// The Q of a bell whose bandwidth is `octaves`: 1 / (2^(N/2) - 2^(-N/2)). Nothing for a
/// bandwidth that is not a positive finite number (it has no Q).
std::optional<double> QOfBandwidth(double octaves);

/// The bandwidth in octaves of a bell of quality `q`: log2(((sqrt(4 Q^2 + 1) + 1) / (2 Q))^2).
/// Nothing for a Q that is not a positive finite number.
std::optional<double> BandwidthOfQ(double q);

} // namespace korvalin::controls
