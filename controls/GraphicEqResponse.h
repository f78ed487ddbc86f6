#pragma once

#include <optional>
#include <vector>

namespace korvalin::controls {

/// @brief The overall magnitude response of a graphic equaliser of n bands (10, 15 or 30), as
/// its graph draws it: each band a second-order band-pass weight around its centre, boosts and
/// cuts summed within the even and the odd bands and the two groups multiplied.
///
/// Each graph keeps its own band spacing and sharpness, so graphs of different band counts on
/// one page do not bend each other's curves.
class GraphicEqResponse {
public:
    explicit GraphicEqResponse(int bandCount);

    int BandCount() const { return static_cast<int>(centres_.size()); }
    /// Octaves from 31 Hz for 10 bands, 2/3 octaves (15) or third octaves (30) from 25 Hz.
    const std::vector<double>& Centres() const { return centres_; }
    /// The left end of the graph's log-frequency axis; the right end is kHighestFrequency.
    double LowestFrequency() const;
    static constexpr double kHighestFrequency = 24000.0;

    /// Takes a band's gain in dB; a gain that is not a finite number is refused (false) and
    /// the band keeps its previous gain.
    bool SetGain(int band, double gainDb);
    /// Takes the sharpness value v of the processing object: k = (n / 10) x v x 1.33.
    void SetSharpnessValue(double value);
    double Sharpness() const { return sharpness_; }

    /// The response in dB at `frequency` Hz, or nothing when no usable curve exists (sharpness
    /// 0 or not a finite number, or a frequency that is not positive and finite).
    std::optional<double> ResponseDb(double frequency) const;

    /// The real part of (j r/k) / (r^2 - 1 + j r/k): 1 at the centre (r = 1), falling off on
    /// both sides, narrower for larger k. Requires r > 0 and a finite non-zero k.
    static double BandWeight(double ratio, double sharpness);

private:
    std::vector<double> centres_;
    std::vector<double> boost_; // 10^(gain/20) - 1 for a boost, else 0
    std::vector<double> cut_;   // 10^(-gain/20) - 1 for a cut, else 0
    double sharpness_ = 0.0;    // no curve until the sharpness value arrives
};

} // namespace korvalin::controls
