#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvalin::mapwin {

// Parameters use five reals for states that are not numbers; each is compared exactly.
inline constexpr double kValueNotch = -1.7e307;
inline constexpr double kValueMinusInfinity = -1.7e308;
inline constexpr double kValueInfinity = 1.7e308;
inline constexpr double kValueAuto = 1.7e306;
inline constexpr double kValueOut = 1.7e307;

/// The text of a special value ("Notch", "-INF", "INF", "AUTO", "OUT"), or null.
const char* SpecialValueText(double value);
/// The special value a word names, compared without regard to case.
std::optional<double> SpecialValueOfText(std::string_view text);

/// What a number stands for; decides which unit suffixes a typed value may carry.
enum ValueDomain : std::int32_t {
    kDomainTime = 0,
    kDomainDistance = 1,
    kDomainFrequency = 2,
    kDomainGain = 3,
    kDomainScalar = 4,
    kDomainDelay = 5,
};

/// Units of a numeric display; 7 to 11 are used by parameters but not offered on the page.
enum ValueUnits : std::int32_t {
    kUnitsSeconds = 0,
    kUnitsInches = 1,
    kUnitsFeet = 2,
    kUnitsMetres = 3,
    kUnitsHertz = 4,
    kUnitsDecibels = 5,
    kUnitsScalar = 6,
    kUnitsOctaves = 7,
    kUnitsDbu = 8,
    kUnitsDbv = 9,
    kUnitsRatio = 10,
    kUnitsDegrees = 11,
};

/// Sound travels this many metres a second; the Delay domain shows seconds as a distance.
inline constexpr double kSpeedOfSound = 343.37189;
inline constexpr double kInchesPerMetre = 39.37007874;
inline constexpr double kFeetPerMetre = kInchesPerMetre / 12.0;

/// @brief The settings a value is shown with: the numeric attribute set's fields.
struct ValueTextFormat {
    double value = 0.0;
    bool sign = true;
    std::string layout = "#-#u#.#d#m#U";
    char decimalPoint = '.';
    int decimalPlaces = 2;
    char escape = '#';
    std::int32_t domain = kDomainScalar;
    std::int32_t units = kUnitsScalar;
    bool engineering = true;
};

/// The value as text: its special word, the engineering form laid out by the template, or the
/// plain form, with the unit suffix. Values too small for the femto prefix show in femto.
std::string FormatValueWithUnits(const ValueTextFormat& format);

/// @brief How a bound value writes itself: every setting of ValueTextFormat but the value.
/// The default is no form of its own: a plain number box's six decimals.
struct ValueForm {
    bool withUnits = false;
    std::int32_t domain = kDomainScalar;
    std::int32_t units = kUnitsScalar;
    int decimalPlaces = 2;
    bool sign = true;
    bool engineering = true;
    bool operator==(const ValueForm&) const = default;
};

/// The value as that form writes it, without the padding of a fixed-width display; a plain
/// form gives the number box's "%.6f".
std::string FormatValueInForm(double value, const ValueForm& form);
/// What the user typed into a box of that form: a plain form reads any number, a form with
/// units also reads its prefixes and units (see ParseValueWithUnits). None when unreadable.
std::optional<double> ParseValueInForm(std::string_view text, const ValueForm& form);

/// @brief One row of the unit suffixes a typed value may end with.
struct UnitsSuffix {
    std::int32_t domain = 0;
    std::int32_t units = 0;
    bool prefixAllowed = false;
};
/// The suffix the text starts with: the text up to its first space (at most 10 characters),
/// compared exactly with each suffix in order; none when nothing matches.
std::optional<UnitsSuffix> MatchUnitsSuffix(std::string_view text);

/// Reads what the user typed into a display of that domain and units: a special word, or a
/// number with an optional engineering prefix (which may stand for the decimal point, "2k5")
/// and unit suffix. A distance typed into a Delay display comes back as seconds. None when
/// the text cannot be read or its units belong to another domain.
std::optional<double> ParseValueWithUnits(std::string_view text, std::int32_t domain, std::int32_t units);

// The number boxes of the property pages read at most 19 characters and never fail: text
// that is not a number reads as 0, or as its leading numeric part.
inline constexpr std::size_t kNumericEditReadLength = 19;
std::string NumericEditTextOfInt(std::int32_t value);
/// As the C library's atoi reads it, held to the 32-bit range.
std::int32_t NumericEditIntOfText(std::string_view text);
/// A special value's word, else "%.6f".
std::string NumericEditTextOfReal(double value);
/// "Notch" (exactly), the other special words (any case), else as atof reads it; a text that
/// reads as infinity or not-a-number is 0.
double NumericEditRealOfText(std::string_view text);

}  // namespace korvalin::mapwin
