#pragma once

#include <cstdint>

namespace korvalin::controls {

/// @brief The analogue model of one parametric-equaliser band (a bell or a second-order shelf),
/// evaluated as a linear magnitude at any frequency in Hz so the graph draws the response the
/// device runs. Plain arithmetic: no device, value or window behind it.
///
/// The squared magnitude at x Hz is (x^4 + c1 x^2 + c0) / (x^4 + d1 x^2 + d0). A section that
/// cannot be set up (0 dB, a frequency that is not a positive finite number, a NaN from a
/// damaged file, a gain too large for a double) is marked invalid and is flat, never garbage.
class FilterSection {
public:
    enum Type : std::int32_t {
        kBell = 0,
        kHighShelf = 1,
        kLowShelf = 2,
        kBellAsymmetricCut = 3, ///< the cut's bandwidth is measured at -3 dB
        kHighShelfAsLow = 4,    ///< computes like a high shelf, outputs like a low shelf
        kLowShelfAsHigh = 5,    ///< computes like a low shelf, outputs like a high shelf
    };

    static constexpr std::int32_t kInvalidFlag = 0x01;

    explicit FilterSection(std::int32_t type = kBell) : type_(type) {}

    /// Types 0 and 3. Returns 1 when the section is valid, 0 when it became invalid (flat).
    int SetBell(double frequency, double gainDb, double q);
    /// Every other type. Returns 0 when the gain or frequency is refused, else 1 (also when the
    /// shelf comes out flat because it has no real corner).
    int SetShelf(double frequency, double gainDb, double slope);
    /// Linear magnitude at `frequency` Hz; 1.0 when bypassed, invalid or not computable.
    double Magnitude(double frequency) const;

    bool IsBell() const { return type_ == kBell || type_ == kBellAsymmetricCut; }
    bool IsValid() const { return (flags_ & kInvalidFlag) == 0; }

    std::int32_t Type() const { return type_; }
    void SetType(std::int32_t type) { type_ = type; }
    bool Bypassed() const { return bypass_ != 0; }
    void SetBypass(bool bypass) { bypass_ = bypass ? 1 : 0; }
    /// The Q of a bell or the slope factor S of a shelf, as clamped.
    double QOrSlope() const { return qOrSlope_; }
    double Frequency() const { return frequency_; }
    double Gain() const { return gainDb_; }
    void SetBellQLimits(double minimum, double maximum)
    {
        bellQMinimum_ = minimum;
        bellQMaximum_ = maximum;
    }

private:
    /// Stores the settings (Q or slope clamped) and says whether the maths can take them; a
    /// section that cannot is marked invalid.
    bool StoreSettings(double frequency, double gainDb, double qOrSlope, double minimum, double maximum);
    void MarkInvalid() { flags_ |= kInvalidFlag; }

    double shelfSlopeMaximum_ = 1.5;
    double shelfSlopeMinimum_ = 0.35;
    double g_ = 1.0;
    double c1_ = 0.0, c0_ = 0.0;
    double d1_ = 0.0, d0_ = 0.0;
    double qOrSlope_ = 0.0;
    double gainDb_ = 0.0;
    double frequency_ = 0.0;
    std::int32_t flags_ = 0x7F; // a new section is flat until set up
    std::int32_t bypass_ = 0;
    double bellQMaximum_ = 30.0;
    double bellQMinimum_ = 0.1;
    std::int32_t type_;
};

} // namespace korvalin::controls
