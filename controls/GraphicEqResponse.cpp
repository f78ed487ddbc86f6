/*
 * Computes the combined dB curve of a graphic equaliser from the gain of each band and one shared
 * sharpness. Gains are kept as linear amounts above unity, split into boosts and cuts, so a flat
 * band holds zero in both and drops out of the sums. ResponseDb works on what SetGain and
 * SetSharpnessValue stored, and gives nothing until a usable sharpness has been set.
 */
#include "controls/GraphicEqResponse.h"

#include <cmath>
#include <cstddef>

namespace korvalin::controls {

GraphicEqResponse::GraphicEqResponse(int bandCount)
    : centres_(static_cast<std::size_t>(bandCount > 0 ? bandCount : 0)),
      boost_(centres_.size(), 0.0),
      cut_(centres_.size(), 0.0)
{
    // Bands per octave: 15 bands give 1.5, so centre 3 lies at 25 x 2^(3 / 1.5) = 100 Hz. With no
    // bands this is 0, but the loop that divides by it does not run.
    const double octaveFraction = static_cast<double>(centres_.size()) / 10.0;
    const double first = centres_.size() == 10 ? 31.0 : 25.0;
    for (std::size_t i = 0; i < centres_.size(); ++i)
        centres_[i] = first * std::pow(2.0, static_cast<double>(i) / octaveFraction);
}

double GraphicEqResponse::LowestFrequency() const
{
    switch (BandCount()) {
    case 10:
        return 23.4;
    case 15:
        return 17.13;
    default:
        return 15.07;
    }
}

bool GraphicEqResponse::SetGain(int band, double gainDb)
{
    if (band < 0 || band >= BandCount() || !std::isfinite(gainDb))
        return false;
    const auto i = static_cast<std::size_t>(band);
    // Both entries are written on each call, so a band that goes from boost to cut loses its old
    // boost. +6 dB stores about 0.995 here and 0 in the cut.
    boost_[i] = gainDb > 0.0 ? std::pow(10.0, gainDb / 20.0) - 1.0 : 0.0;
    cut_[i] = gainDb < 0.0 ? std::pow(10.0, -gainDb / 20.0) - 1.0 : 0.0;
    return true;
}

void GraphicEqResponse::SetSharpnessValue(double value)
{
    sharpness_ = static_cast<double>(BandCount()) / 10.0 * value * 1.33;
}

double GraphicEqResponse::BandWeight(double ratio, double sharpness)
{
    // With sharpness 1 and ratio 2, x is 2 and detune is -3, so the weight is 4 / (9 + 4), about
    // 0.31.
    const double x = ratio / sharpness;
    const double detune = 1.0 - ratio * ratio;
    return x * x / (detune * detune + x * x);
}

std::optional<double> GraphicEqResponse::ResponseDb(double frequency) const
{
    if (!std::isfinite(sharpness_) || sharpness_ == 0.0 || !std::isfinite(frequency) || frequency <= 0.0)
        return std::nullopt;
    // The even and the odd bands each sum their weighted boosts and cuts; the two groups
    // multiply, so neighbouring bands do not simply pile up.
    double boostProduct = 1.0;
    double cutProduct = 1.0;
    for (std::size_t parity = 0; parity < 2; ++parity) {
        double boost = 0.0;
        double cut = 0.0;
        for (std::size_t i = parity; i < centres_.size(); i += 2) {
            if (boost_[i] == 0.0 && cut_[i] == 0.0)
                continue;
            const double weight = BandWeight(frequency / centres_[i], sharpness_);
            boost += boost_[i] * weight;
            cut += cut_[i] * weight;
        }
        boostProduct *= 1.0 + boost;
        cutProduct *= 1.0 + cut;
    }
    // A single band at +6 dB, asked at its own centre, has weight 1: 1.995 / 1 gives 6 dB back.
    return 20.0 * std::log10(boostProduct / cutProduct);
}

} // namespace korvalin::controls
