/*
 * Turns numeric values into display text and typed text back into values. Formatting replaces a
 * value that equals a special one by its word; otherwise it writes an engineering form with a
 * power-of-ten prefix, or a plain fixed-point form. Parsing tries the same words first, then reads
 * sign, digits, prefix and units suffix, and yields no value for text it refuses. A delay is held
 * in seconds, so a distance unit is multiplied in on the way out and divided out on the way in.
 * The "InForm" pair picks between this units-aware route and the plain numeric edit functions. The
 * tables are constant and no state is kept between calls.
 */
#include "mapwin/ValueText.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace korvalin::mapwin {
namespace {

// One table serves both directions: formatting looks up by exact value, parsing by word without
// regard to case.
struct Special {
    double value;
    const char* text;
};
constexpr std::array<Special, 5> kSpecials{{
    {kValueNotch, "Notch"},
    {kValueMinusInfinity, "-INF"},
    {kValueInfinity, "INF"},
    {kValueAuto, "AUTO"},
    {kValueOut, "OUT"},
}};

// The rows must stay in rising order of power, because EngineeringText keeps the last row that
// still fits.
struct Prefix {
    char letter;
    int power;
};
// "." stands for no prefix; in typed text it is also the decimal point.
constexpr std::array<Prefix, 10> kPrefixes{{
    {'f', -15}, {'p', -12}, {'n', -9}, {'u', -6}, {'m', -3}, {'.', 0}, {'k', 3}, {'M', 6}, {'G', 9}, {'T', 12},
}};

// The letter's case matters: 'm' is -3 and 'M' is 6. The '\0' that the parser reads at the end of
// its text matches no row.
const Prefix* FindPrefix(char c)
{
    for (const Prefix& p : kPrefixes)
        if (p.letter == c)
            return &p;
    return nullptr;
}

constexpr char kDegreeSign = '\xBA';  // code page 1252, as design files and parameters carry it

// prefixAllowed is checked when parsing, so "1kHz" is read and "1kdB" is refused.
struct SuffixRow {
    std::string_view text;
    bool prefixAllowed;
    std::int32_t domain;
    std::int32_t units;
};
// Rows are compared as whole strings, so "dB" cannot shadow "dBu" whatever their order. The empty
// row lets a bare number through as a scalar, which then takes the caller's domain and units. The
// degree sign is a single char with no terminator, so its view is given an explicit length.
constexpr std::array<SuffixRow, 12> kSuffixes{{
    {"Oct", false, 6, kUnitsOctaves},
    {"", true, kDomainScalar, kUnitsScalar},
    {std::string_view(&kDegreeSign, 1), true, kDomainScalar, kUnitsScalar},
    {"s", true, kDomainTime, kUnitsSeconds},
    {"\"", false, kDomainDistance, kUnitsInches},
    {"'", false, kDomainDistance, kUnitsFeet},
    {"m", true, kDomainDistance, kUnitsMetres},
    {"Hz", true, kDomainFrequency, kUnitsHertz},
    {"dB", false, kDomainGain, kUnitsDecibels},
    {"dBu", false, kDomainGain, kUnitsDbu},
    {"dBV", false, kDomainGain, kUnitsDbv},
    {":1", false, kDomainGain, kUnitsRatio},
}};

std::string_view EngineeringSuffix(std::int32_t units)
{
    switch (units) {
    case kUnitsSeconds: return "s";
    case kUnitsMetres: return "m";
    case kUnitsHertz: return "Hz";
    default: return "";
    }
}

std::string_view PlainSuffix(std::int32_t units)
{
    switch (units) {
    case kUnitsSeconds: return "s";
    case kUnitsInches: return "\"";
    case kUnitsFeet: return "'";
    case kUnitsHertz: return "Hz";
    case kUnitsDecibels: return "dB";
    case kUnitsOctaves: return "Oct";
    case kUnitsDbu: return "dBu";
    case kUnitsDegrees: return std::string_view(&kDegreeSign, 1);
    default: return "";
    }
}

/// Which units may show a sign and the engineering form, whatever the display's flags say.
void ApplyUnitsRules(std::int32_t units, bool& sign, bool& engineering)
{
    // The flags are only ever cleared here; a sign or engineering form the caller did not ask for
    // is never switched on.
    switch (units) {
    case kUnitsSeconds:
    case kUnitsHertz: sign = false; break;
    case kUnitsInches:
    case kUnitsFeet:
    case kUnitsOctaves:
    case kUnitsRatio:
    case kUnitsDegrees:
    case 12: sign = engineering = false; break;
    case kUnitsDecibels:
    case kUnitsDbu:
    case kUnitsDbv: engineering = false; break;
    default: break;  // metres, scalar and codes above 12 keep both flags
    }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // toupper needs a value in unsigned char range; a plain char above 127, such as the degree
    // sign, may be negative.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}


/// The delay of a distance the sound travels, in seconds (and back).
double DistancePerSecond(std::int32_t units)
{
    // Multiplying seconds by this factor gives the distance, and dividing a distance by it gives
    // seconds. Other units get 1.0, which leaves the value as it is.
    switch (units) {
    case kUnitsInches: return kInchesPerMetre * kSpeedOfSound;
    case kUnitsFeet: return kSpeedOfSound * kFeetPerMetre;
    case kUnitsMetres: return kSpeedOfSound;
    default: return 1.0;
    }
}

std::string EngineeringText(const ValueTextFormat& f, double v, double unconverted, bool sign)
{
    // Truncation toward zero keeps values between 0.1 and 1 free of a prefix: 0.5 has log10 of
    // about -0.3, giving 0, while 0.05 gives -1 and is shown as 50 with 'm'. Zero is handled apart
    // because it has no logarithm.
    int e = v == 0.0 ? 0 : static_cast<int>(std::trunc(std::log10(std::fabs(v))));
    // A delay under one second is held to the 'm' prefix, however small: 0.5 shows as 500 and
    // 0.00002 as 0.02.
    if (f.domain == kDomainDelay && f.units == kUnitsSeconds && unconverted < 1.0)
        e = -1;
    const Prefix* prefix = &kPrefixes.front();  // below the femto prefix: shown in femto
    for (const Prefix& p : kPrefixes)
        if (p.power <= e)
            prefix = &p;
    // At most nine places keep the scaled fraction within an int and within the 16-byte buffer
    // below.
    const int places = std::clamp(f.decimalPlaces, 0, 9);
    const double decimalScale = std::pow(10.0, places);
    const double q = v / std::pow(10.0, prefix->power);
    double integer = std::trunc(std::fabs(q));
    double digits = std::trunc(std::fabs(q - std::trunc(q)) * decimalScale + 0.5);
    // Rounding the fraction can carry into the integer. With three places, 1.9996 gives digits of
    // 1000, which become integer 2 and digits 000. With no places the scale is 1, so this carry is
    // what rounds 2.6 to 3.
    if (digits >= decimalScale) {
        integer += 1.0;
        digits = std::fmod(digits, decimalScale);
    }

    std::string out;
    // The layout is copied through, except that the escape character and the code after it are
    // replaced by a piece of the number. With '%' as the escape and '.' as the point, "%u%.%d
    // %m%U" turns 1500 Hz at three places into "  1.500 kHz". An unknown code writes nothing.
    for (std::size_t i = 0; i < f.layout.size(); ++i) {
        if (f.layout[i] != f.escape) {
            out += f.layout[i];
            continue;
        }
        // An escape at the very end has no code after it and is dropped.
        if (++i == f.layout.size())
            break;
        switch (f.layout[i]) {
        case '-':
            if (sign)
                out += v >= 0.0 ? '+' : '-';
            break;
        case '.': out += f.decimalPoint; break;
        case 'u': {
            // Three places; a larger integer part shows its last three digits.
            const auto shown = static_cast<int>(integer >= 1000.0 ? std::fmod(integer, 1000.0) : integer);
            char text[8];
            std::snprintf(text, sizeof text, integer >= 1000.0 ? "%03d" : "%3d", shown);
            out += text;
            break;
        }
        case 'd':
            if (places > 0) {
                char text[16];
                std::snprintf(text, sizeof text, "%0*d", places, static_cast<int>(digits));
                out += text;
            }
            break;
        // A space stands in for the missing prefix, so the text keeps its width.
        case 'm': out += prefix->letter == '.' ? ' ' : prefix->letter; break;
        case 'U': out += EngineeringSuffix(f.units); break;
        default: break;
        }
    }
    return out;
}

std::string PlainText(const ValueTextFormat& f, double v, bool sign)
{
    const int places = std::clamp(f.decimalPlaces, 0, 9);
    // The first call only measures, since a large double can need hundreds of digits. The second
    // writes its terminator over the string's own.
    const int length = std::snprintf(nullptr, 0, "%3.*f", places, std::fabs(v));
    std::string number(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::snprintf(number.data(), number.size() + 1, "%3.*f", places, std::fabs(v));
    std::string out = sign ? std::string(v < 0.0 ? "- " : "+ ") + number + " " : number + " ";
    out += PlainSuffix(f.units);
    return out;
}

/// A special word or exactly one number, as a plain number box takes it.
bool IsNumberText(std::string_view text)
{
    if (SpecialValueOfText(text))
        return true;
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    if (b == e)
        return false;
    // strtod needs a terminated string, which a view does not promise.
    const std::string trimmed(text.substr(b, e - b));
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would otherwise
    // refuse a good number.
    errno = 0;
    std::strtod(trimmed.c_str(), &end);
    // The number must fill the whole trimmed text: "12" passes, "12 3" and "12x" do not.
    return end == trimmed.c_str() + trimmed.size() && errno != ERANGE;
}

}  // namespace

const char* SpecialValueText(double value)
{
    // The comparison is exact, so a value merely close to a special one is formatted as a number,
    // and a NaN matches nothing.
    for (const Special& s : kSpecials)
        if (s.value == value)
            return s.text;
    return nullptr;
}

std::optional<double> SpecialValueOfText(std::string_view text)
{
    for (const Special& s : kSpecials)
        if (EqualsIgnoringCase(text, s.text))
            return s.value;
    return std::nullopt;
}

std::string FormatValueWithUnits(const ValueTextFormat& f)
{
    bool sign = f.sign;
    bool engineering = f.engineering;
    ApplyUnitsRules(f.units, sign, engineering);
    double v = f.value;
    // Only delays are converted. The range test relies on the inch, foot and metre codes lying
    // together.
    if (f.domain == kDomainDelay && f.units >= kUnitsInches && f.units <= kUnitsMetres)
        v *= DistancePerSecond(f.units);
    if (const char* special = SpecialValueText(v))
        return special;
    // A value that is no number (or an infinity, from a damaged design) has no prefix and no
    // digits to count: it is shown plainly.
    return engineering && std::isfinite(v) ? EngineeringText(f, v, f.value, sign) : PlainText(f, v, sign);
}

std::optional<UnitsSuffix> MatchUnitsSuffix(std::string_view text)
{
    // What follows the first space is ignored, so "Hz left" matches as "Hz". Text that is empty or
    // starts with a space matches the empty suffix. Case matters here.
    text = text.substr(0, std::min(text.find(' '), std::size_t{10}));
    for (const SuffixRow& row : kSuffixes)
        if (row.text == text)
            return UnitsSuffix{row.domain, row.units, row.prefixAllowed};
    return std::nullopt;
}

std::optional<double> ParseValueWithUnits(std::string_view text, std::int32_t domain, std::int32_t units)
{
    if (std::optional<double> special = SpecialValueOfText(text))
        return special;
    std::size_t i = 0;
    // Reading past the end yields '\0', which is no digit, space or prefix, so the scanning loops
    // stop there without bounds checks of their own.
    const auto at = [&] { return i < text.size() ? text[i] : '\0'; };
    const auto skipSpaces = [&] {
        while (at() == ' ')
            ++i;
    };
    skipSpaces();
    bool negative = false;
    if (at() == '+' || at() == '-') {
        negative = at() == '-';
        ++i;
        skipSpaces();
    } else if (!IsDigit(at()) && at() != '.') {
        return std::nullopt;
    }
    // Digits are gathered in a double, so a run of any length reads without overflow.
    double integer = 0.0;
    while (IsDigit(at()))
        integer = integer * 10.0 + (text[i++] - '0');
    skipSpaces();

    int power = 0;
    double fraction = 0.0;
    int leadingZeros = 0;
    if (i < text.size()) {
        // The prefix may stand in place of the decimal point: "1k5" reads as 1 and 5 with power 3,
        // giving 1500. In "1.5k" the point is matched first and the real prefix is picked up after
        // the fraction.
        if (const Prefix* prefix = FindPrefix(at())) {
            power = prefix->power;
            ++i;
            skipSpaces();
            bool significant = false;
            while (IsDigit(at())) {
                const int d = text[i++] - '0';
                // Zeros before the first nonzero digit vanish from the accumulated number, so they
                // are counted. For "1.05" the digits gather to 5 with one leading zero; scaling
                // below gives 0.5, then 0.05.
                if (d == 0 && !significant)
                    ++leadingZeros;
                significant = significant || d != 0;
                fraction = fraction * 10.0 + d;
            }
            skipSpaces();
            if (prefix->letter == '.' && i < text.size())
                if (const Prefix* next = FindPrefix(at()); next != nullptr && next->letter != '.') {
                    power = next->power;
                    ++i;
                }
        }
    }
    std::optional<UnitsSuffix> suffix = MatchUnitsSuffix(text.substr(i));
    if (!suffix || (power != 0 && !suffix->prefixAllowed))
        return std::nullopt;

    while (fraction >= 1.0)
        fraction /= 10.0;
    fraction /= std::pow(10.0, leadingZeros);
    double value = integer + fraction;
    if (negative)
        value = -value;
    value *= std::pow(10.0, power);

    // A number without units of its own is taken to be in the caller's, so a bare "10" for a delay
    // shown in feet is ten feet, converted to seconds below.
    if (suffix->domain == kDomainScalar) {
        suffix->domain = domain;
        suffix->units = units;
    }
    // A delay may be typed as a time or as a distance; other domains take just their own suffixes.
    if (domain == kDomainDelay) {
        if (suffix->domain != kDomainTime && suffix->domain != kDomainDistance && suffix->domain != kDomainDelay)
            return std::nullopt;
        if (suffix->units >= kUnitsInches && suffix->units <= kUnitsMetres)
            value /= DistancePerSecond(suffix->units);
    } else if (suffix->domain != domain) {
        return std::nullopt;
    }
    return value;
}

std::string FormatValueInForm(double value, const ValueForm& form)
{
    if (!form.withUnits)
        return NumericEditTextOfReal(value);
    ValueTextFormat f;
    f.value = value;
    f.sign = form.sign;
    f.decimalPlaces = form.decimalPlaces;
    f.domain = form.domain;
    f.units = form.units;
    f.engineering = form.engineering;
    std::string text = FormatValueWithUnits(f);
    // The padding to three characters and the space before an empty suffix are trimmed: "  5 "
    // becomes "5". Spaces inside the text stay, and the parser skips those after a sign.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<double> ParseValueInForm(std::string_view text, const ValueForm& form)
{
    if (form.withUnits)
        return ParseValueWithUnits(text, form.domain, form.units);
    // This check comes first because NumericEditRealOfText returns 0 for text that is no number,
    // which could not be told from a typed zero.
    if (!IsNumberText(text))
        return std::nullopt;
    return NumericEditRealOfText(text);
}

std::string NumericEditTextOfInt(std::int32_t value) { return std::to_string(value); }

// Reads leading digits and ignores what follows them; text without digits gives 0.
std::int32_t NumericEditIntOfText(std::string_view text)
{
    text = text.substr(0, kNumericEditReadLength);
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t n = 0;
    // Capping at 2^32 on each step keeps the next multiplication well within 64 bits, yet stays
    // beyond the 32-bit range, so the final clamp still sees an overflow: "99999999999" gives
    // 2147483647.
    for (; i < text.size() && IsDigit(text[i]); ++i)
        n = std::min<std::int64_t>(n * 10 + (text[i] - '0'), std::int64_t{1} << 32);
    n = negative ? -n : n;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

std::string NumericEditTextOfReal(double value)
{
    if (const char* special = SpecialValueText(value))
        return special;
    // Six places are fixed, so 0.0000004 is written as "0.000000" and does not survive a round
    // trip.
    const int length = std::snprintf(nullptr, 0, "%.6f", value);
    std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, "%.6f", value);
    return out;
}

double NumericEditRealOfText(std::string_view text)
{
    text = text.substr(0, kNumericEditReadLength);
    if (text == "Notch")
        return kValueNotch;
    for (const char* word : {"-INF", "INF", "AUTO", "OUT"})
        if (EqualsIgnoringCase(text, word))
            return *SpecialValueOfText(word);
    const std::string copy(text);
    const double v = std::strtod(copy.c_str(), nullptr);
    // An overflowing number comes back from strtod as an infinity and is turned into 0.
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace korvalin::mapwin
