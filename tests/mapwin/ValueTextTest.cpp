// Value text both ways: a wrong prefix, unit, rounding carry or domain check shows the
// engineer a value that is not the device's, or takes a typed value in the wrong units.
#include "mapwin/ValueText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

namespace korvalin::mapwin {
namespace {

// Leaves layout, escape and decimal point at their defaults, so the cases below show the standard
// form.
ValueTextFormat Format(double value, std::int32_t domain, std::int32_t units, int places, bool sign, bool engineering = true)
{
    ValueTextFormat f;
    f.value = value;
    f.domain = domain;
    f.units = units;
    f.decimalPlaces = places;
    f.sign = sign;
    f.engineering = engineering;
    return f;
}

TEST(ValueTextTest, FormatsEachUnitWithItsPrefixSignAndRounding)
{
    // In the engineering form the whole part is padded to three places: 1450000 becomes a sign, "
    // 1", ".45" and "M". The plain form pads less, as the last case shows with "+ 1.00 ".
    struct Case {
        ValueTextFormat format;
        std::string text;
    };
    // Some limits worked out: 2e15 is 2000T, of which only "000" fits; 123456 is 123.456k and
    // keeps its point even with no decimals; 0.01 s at 343 m/s is 3.43 m. The degree sign is
    // expected as the single byte BA, not as a UTF-8 sequence.
    const Case cases[] = {
        {Format(1450000, kDomainScalar, kUnitsScalar, 2, true), "+  1.45M"},
        {Format(1500, kDomainFrequency, kUnitsHertz, 2, true), "  1.50kHz"},  // Hertz never signs
        {Format(0.5, kDomainDelay, kUnitsSeconds, 2, true), "500.00ms"},    // delays below 1 s in ms
        {Format(0.9996, kDomainScalar, kUnitsScalar, 3, false), "  1.000 "},  // fraction carries
        {Format(-3.5, kDomainGain, kUnitsDecibels, 2, true), "- 3.50 dB"},    // decibels: plain form
        {Format(5, kDomainDistance, kUnitsInches, 2, true), "5.00 \""},
        {Format(3, kDomainDistance, kUnitsMetres, 2, false), "  3.00 m"},
        {Format(0, kDomainScalar, kUnitsScalar, 2, true), "+  0.00 "},
        {Format(-0.002, kDomainScalar, kUnitsScalar, 1, true), "-  2.0m"},
        {Format(123456, kDomainScalar, kUnitsScalar, 0, false), "123.k"},
        {Format(2e15, kDomainScalar, kUnitsScalar, 2, false), "000.00T"},   // last three digits
        {Format(1e-20, kDomainScalar, kUnitsScalar, 2, false), "  0.00f"},  // below femto
        {Format(2, kDomainTime, kUnitsSeconds, 2, true), "  2.00 s"},
        {Format(7, kDomainScalar, kUnitsOctaves, 1, true), "7.0 Oct"},
        {Format(-4, kDomainGain, kUnitsDbu, 0, true), "-   4 dBu"},
        {Format(90, kDomainScalar, kUnitsDegrees, 0, true), " 90 \xBA"},
        {Format(kValueAuto, kDomainScalar, kUnitsScalar, 2, true), "AUTO"},
        {Format(kValueNotch, kDomainGain, kUnitsDecibels, 2, true), "Notch"},
        {Format(0.01, kDomainDelay, kUnitsMetres, 2, false), "  3.43 m"},  // seconds shown as metres
        {Format(1.0, kDomainScalar, kUnitsScalar, 2, true, false), "+ 1.00 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatValueWithUnits(c.format), c.text) << c.format.value << " units " << c.format.units;
}

TEST(ValueTextTest, AValueThatIsNoNumberIsShownPlainly)
{
    // A damaged design's value used to reach the prefix and digit counts of the engineering
    // form, which turn it into whole numbers.
    const struct {
        // NaN compares false with every limit, so a range check alone need not catch it, and
        // converting NaN or infinity to an integer is undefined in C++.
        double v;
        const char* shown;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "inf"},
    };
    // The pairs take different routes: plain scaling, hertz, delays with their switch to
    // milliseconds, and delays converted to a distance.
    for (const auto& c : cases)
        for (const auto& [domain, units] : {std::pair{kDomainScalar, kUnitsScalar}, std::pair{kDomainFrequency, kUnitsHertz},
                                            std::pair{kDomainDelay, kUnitsSeconds}, std::pair{kDomainDelay, kUnitsFeet}}) {
            const std::string text = FormatValueWithUnits(Format(c.v, domain, units, 2, true));
            // Searches for the word only, so sign, padding and unit around it are left open;
            // "-inf" passes for the negative case.
            EXPECT_NE(text.find(c.shown), std::string::npos) << text << " units " << units;
        }
}

TEST(ValueTextTest, TheTemplateCodesAndEscapeAreTheDisplays)
{
    // 1234.5 is 1.2345k, so %u writes "  1", %. the comma, %d the one decimal "2" and %m the
    // prefix. %U is empty for a scalar and the unknown %? writes nothing. No sign appears although
    // `sign` is true, because the layout has no code for it.
    ValueTextFormat f = Format(1234.5, kDomainScalar, kUnitsScalar, 1, true);
    f.layout = "[%u%.%d%m%U%?]";
    f.escape = '%';
    f.decimalPoint = ',';
    EXPECT_EQ(FormatValueWithUnits(f), "[  1,2k]");
    f.layout = "#u#";  // a lone escape at the end writes nothing
    f.escape = '#';
    EXPECT_EQ(FormatValueWithUnits(f), "  1");
}

TEST(ValueTextTest, ParsesWhatTheUserTypes)
{
    // `domain` and `units` describe the box typed into; `value` is what it must store, empty where
    // the text is refused.
    struct Case {
        const char* text;
        std::int32_t domain;
        std::int32_t units;
        std::optional<double> value;
    };
    // A delay box showing metres divides by the speed of sound: "10 m" is 0.01 m, about 0.000029
    // s. "2 s" in the same box is already in seconds and is not converted. The 23-digit number
    // exceeds any 64-bit integer, so its digits have to be gathered in floating point.
    const Case cases[] = {
        {"2k5", kDomainFrequency, kUnitsHertz, 2500.0},  // the prefix stands for the point
        {"1.5k", kDomainScalar, kUnitsScalar, 1500.0},
        {"1.05", kDomainScalar, kUnitsScalar, 1.05},
        {"-.5", kDomainScalar, kUnitsScalar, -0.5},
        {"  + 12", kDomainScalar, kUnitsScalar, 12.0},
        {"5 m", kDomainDistance, kUnitsMetres, 0.005},  // a lone m is milli
        {"5 mm", kDomainDistance, kUnitsMetres, 0.005},
        {"3 dB", kDomainFrequency, kUnitsHertz, std::nullopt},  // domains differ
        {"3 dB", kDomainGain, kUnitsDecibels, 3.0},
        {"3k dB", kDomainGain, kUnitsDecibels, std::nullopt},  // decibels take no prefix
        {"1.5kHz", kDomainFrequency, kUnitsHertz, 1500.0},
        {"10 m", kDomainDelay, kUnitsMetres, 0.01 / kSpeedOfSound},
        {"2 s", kDomainDelay, kUnitsMetres, 2.0},
        {"2 Hz", kDomainDelay, kUnitsSeconds, std::nullopt},
        {"notch", kDomainGain, kUnitsDecibels, kValueNotch},
        {"inf", kDomainGain, kUnitsDecibels, kValueInfinity},
        {"", kDomainScalar, kUnitsScalar, std::nullopt},
        {"abc", kDomainScalar, kUnitsScalar, std::nullopt},
        {"5 volts", kDomainScalar, kUnitsScalar, std::nullopt},
        {"12345678901234567890123", kDomainScalar, kUnitsScalar, 12345678901234567890123.0},
        {"0.001", kDomainScalar, kUnitsScalar, 0.001},
        {"6\"", kDomainDistance, kUnitsInches, 6.0},
    };
    for (const Case& c : cases) {
        std::optional<double> v = ParseValueWithUnits(c.text, c.domain, c.units);
        // Stops the test on a mismatch, so below this line a parsed value always has an expected
        // one to compare with.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            // The tolerance is relative, since the expected values run from about 3e-5 to 1e22; an
            // expected 0 would have to match exactly.
            EXPECT_NEAR(*v, *c.value, std::abs(*c.value) * 1e-12) << c.text;
        }
    }
}

TEST(ValueTextTest, SuffixesMatchExactlyUpToTheFirstSpace)
{
    // The whole word up to the space is compared, so "dBu" must not be taken for the shorter "dB"
    // it begins with. Empty text is a match too: it is the scalar's unit.
    EXPECT_EQ(MatchUnitsSuffix("dBu rest")->units, kUnitsDbu);
    EXPECT_EQ(MatchUnitsSuffix("")->domain, kDomainScalar);
    EXPECT_FALSE(MatchUnitsSuffix("hz").has_value());  // case matters
    EXPECT_FALSE(MatchUnitsSuffix("HzHzHzHzHzHz").has_value());
    EXPECT_EQ(MatchUnitsSuffix(":1")->units, kUnitsRatio);
}

TEST(ValueTextTest, NumberBoxesReadLeadingNumbersAndSpecialWords)
{
    // Unlike ParseValueWithUnits, these readers have no way to refuse: text without a usable
    // number gives 0, and whatever follows a leading number is ignored.
    EXPECT_EQ(NumericEditTextOfReal(kValueAuto), "AUTO");
    EXPECT_EQ(NumericEditTextOfReal(2.5), "2.500000");
    EXPECT_EQ(NumericEditRealOfText("Notch"), kValueNotch);
    EXPECT_EQ(NumericEditRealOfText("notch"), 0.0);  // the box's Notch test is exact
    EXPECT_EQ(NumericEditRealOfText("out"), kValueOut);
    EXPECT_EQ(NumericEditRealOfText("12.5dB"), 12.5);
    EXPECT_EQ(NumericEditRealOfText("nan"), 0.0);
    // Too large for a double, which would make it infinite; the box gives 0 instead.
    EXPECT_EQ(NumericEditRealOfText("1e999"), 0.0);
    EXPECT_EQ(NumericEditIntOfText(" -42x"), -42);
    EXPECT_EQ(NumericEditIntOfText("99999999999999"), 2147483647);  // held to the range
    // This number does not fit a signed 64-bit integer either, so the limit must hold even when a
    // wider intermediate would overflow.
    EXPECT_EQ(NumericEditIntOfText("12345678901234567890"), 2147483647);
    EXPECT_EQ(NumericEditIntOfText("junk"), 0);
    EXPECT_EQ(NumericEditTextOfInt(-7), "-7");
}

TEST(ValueTextTest, ABoxInAValuesFormShowsItsUnitAndReadsBackWhatItShows)
{
    // The three forms differ in domain, unit and number of decimals; a default ValueForm is a
    // plain number box with six decimals.
    ValueForm decibels{true, kDomainGain, kUnitsDecibels, 1, true, true};
    ValueForm hertz{true, kDomainFrequency, kUnitsHertz, 2, true, true};
    ValueForm seconds{true, kDomainTime, kUnitsSeconds, 2, true, true};
    const struct {
        ValueForm form;
        double value;
        const char* shown;
    } cases[] = {
        {decibels, 10.0, "+ 10.0 dB"},   {decibels, -6.5, "- 6.5 dB"}, {decibels, kValueMinusInfinity, "-INF"},
        {hertz, 1000.0, "1.00kHz"},      {seconds, 0.01, "10.00ms"},   {ValueForm{}, 10.0, "10.000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatValueInForm(c.value, c.form), c.shown) << c.value;
        // Reading back is exact because each value fits the decimals its form shows; -6.5 needs
        // only the one that `decibels` has. The fallback of -1 equals none of the listed numbers,
        // so a refused text fails the comparison.
        EXPECT_DOUBLE_EQ(ParseValueInForm(c.shown, c.form).value_or(-1.0), c.value) << c.shown;
    }
    EXPECT_EQ(ParseValueInForm("6", decibels), 6.0) << "a bare number is in the form's unit";
    EXPECT_FALSE(ParseValueInForm("6 Hz", decibels).has_value()) << "another domain's unit";
    EXPECT_FALSE(ParseValueInForm("6 dB", ValueForm{}).has_value()) << "a plain box takes numbers only";
    EXPECT_FALSE(ParseValueInForm("", decibels).has_value());
}

}  // namespace
}  // namespace korvalin::mapwin
