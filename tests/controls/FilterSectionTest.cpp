// The response maths behind the equaliser graphs: a curve that is not the true response of the
// band, or that turns into garbage on a damaged frequency, gain or bandwidth, would have an
// engineer tune a show by a lie.
#include "controls/FilterSection.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace korvalin::test {
namespace {

using controls::FilterSection;

// Expected levels were worked out by hand from the textbook analogue forms (the bell's band
// edges lie f/Q apart at 3 dB below the peak, or at half the gain for |gain| <= 6 dB; a shelf
// reaches its plateau far from its corner and half its gain, or 3 dB short, at the corner).
// The spec's "9 dB" is 3.01 dB below 12 dB, so the tolerance is 0.02 dB.
constexpr double kToleranceDb = 0.02;
constexpr double kEdgeLow = 707.1;   // 1 kHz band edges for Q 1.414: f1 * f2 = f^2,
constexpr double kEdgeHigh = 1414.3; // f2 - f1 = f / Q

double Db(const FilterSection& section, double hz)
{
    return 20.0 * std::log10(section.Magnitude(hz));
}

struct ResponseCase {
    const char* name;
    std::int32_t type;
    double frequency, gain, qOrSlope;
    std::vector<std::pair<double, double>> hzToDb;
};

TEST(FilterSectionTest, EachKindMeasuresItsHandComputedLevelsAcrossTheBand)
{
    const std::vector<ResponseCase> cases = {
        {"bell +12", FilterSection::kBell, 1000, 12, 1.414,
         {{10, 0.0}, {kEdgeLow, 8.99}, {1000, 12.0}, {kEdgeHigh, 8.99}, {100000, 0.0}}},
        {"bell -12 mirrors the boost", FilterSection::kBell, 1000, -12, 1.414,
         {{10, 0.0}, {kEdgeLow, -8.99}, {1000, -12.0}, {kEdgeHigh, -8.99}, {100000, 0.0}}},
        {"asymmetric cut -12 is -3 dB at the edges", FilterSection::kBellAsymmetricCut, 1000, -12, 1.414,
         {{kEdgeLow, -3.01}, {1000, -12.0}, {kEdgeHigh, -3.01}}},
        {"asymmetric boost is an ordinary bell", FilterSection::kBellAsymmetricCut, 1000, 12, 1.414,
         {{kEdgeLow, 8.99}, {1000, 12.0}, {kEdgeHigh, 8.99}}},
        {"bell +3 measures its width at +1.5", FilterSection::kBell, 1000, 3, 1.414,
         {{kEdgeLow, 1.50}, {1000, 3.0}, {kEdgeHigh, 1.50}}},
        {"bell -3 measures its width at -1.5", FilterSection::kBell, 1000, -3, 1.414,
         {{kEdgeLow, -1.50}, {1000, -3.0}, {kEdgeHigh, -1.50}}},
        {"narrow bell at 100 Hz", FilterSection::kBell, 100, 6, 10,
         {{100, 6.0}, {95.12, 3.0}, {105.12, 3.0}, {1000, 0.0}}},
        {"low shelf +12", FilterSection::kLowShelf, 1000, 12, 1.0,
         {{10, 12.0}, {1000, 8.99}, {100000, 0.0}}},
        {"low shelf -12", FilterSection::kLowShelf, 1000, -12, 1.0,
         {{10, -12.0}, {1000, -8.99}, {100000, 0.0}}},
        {"low shelf +6 is half its gain at the corner", FilterSection::kLowShelf, 1000, 6, 1.0,
         {{10, 6.0}, {1000, 3.0}, {100000, 0.0}}},
        {"high shelf +12", FilterSection::kHighShelf, 1000, 12, 1.0,
         {{10, 0.0}, {1000, 8.99}, {100000, 12.0}}},
        {"high shelf -12", FilterSection::kHighShelf, 1000, -12, 1.0,
         {{10, 0.0}, {1000, -8.99}, {100000, -12.0}}},
        {"high shelf -6 with a gentle slope", FilterSection::kHighShelf, 1000, -6, 0.4,
         {{1, 0.0}, {1000, -3.0}, {1000000, -6.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilterSection section(c.type);
        const int ok = section.IsBell() ? section.SetBell(c.frequency, c.gain, c.qOrSlope)
                                        : section.SetShelf(c.frequency, c.gain, c.qOrSlope);
        EXPECT_EQ(ok, 1);
        ASSERT_TRUE(section.IsValid());
        for (const auto& [hz, db] : c.hzToDb)
            EXPECT_NEAR(Db(section, hz), db, kToleranceDb) << "at " << hz << " Hz";
    }
}

TEST(FilterSectionTest, APeakOrDipIsExactlyTheGainAndACutInvertsTheBoost)
{
    FilterSection boost(FilterSection::kBell), cut(FilterSection::kBell);
    boost.SetBell(440, 9, 2.5);
    cut.SetBell(440, -9, 2.5);
    EXPECT_DOUBLE_EQ(boost.Magnitude(440), std::pow(10.0, 9.0 / 20.0));
    for (double hz : {20.0, 300.0, 440.0, 700.0, 20000.0})
        EXPECT_NEAR(boost.Magnitude(hz) * cut.Magnitude(hz), 1.0, 1e-12) << hz;
}

TEST(FilterSectionTest, QAndSlopeAreClampedAndTheClampedValueIsKept)
{
    struct Case {
        std::int32_t type;
        double given, kept;
    };
    const Case cases[] = {
        {FilterSection::kBell, 100.0, 30.0},     {FilterSection::kBell, 0.01, 0.1},
        {FilterSection::kBell, -2.0, 0.1},       {FilterSection::kBell, 4.0, 4.0},
        {FilterSection::kLowShelf, 3.0, 1.5},    {FilterSection::kLowShelf, 0.1, 0.35},
        {FilterSection::kHighShelf, 0.0, 0.35},  {FilterSection::kHighShelf, 0.8, 0.8},
    };
    for (const auto& c : cases) {
        FilterSection section(c.type);
        section.IsBell() ? section.SetBell(1000, 6, c.given) : section.SetShelf(1000, 6, c.given);
        EXPECT_DOUBLE_EQ(section.QOrSlope(), c.kept) << c.type << " " << c.given;
        EXPECT_TRUE(section.IsValid());
    }

    // The graph's own limits replace the defaults.
    FilterSection bell;
    bell.SetBellQLimits(0.5, 8.0);
    bell.SetBell(1000, 6, 20);
    EXPECT_DOUBLE_EQ(bell.QOrSlope(), 8.0);
}

// Every value the maths cannot take leaves the band flat: magnitude exactly 1.0 (never NaN,
// infinity or a division by zero) at every frequency, including 0 Hz and NaN.
TEST(FilterSectionTest, ValuesTheMathsCannotTakeLeaveTheBandFlat)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double frequency, gain, qOrSlope;
        int bellReturns, shelfReturns;
    };
    const Case cases[] = {
        {"0 dB", 1000, 0, 1, 0, 0},
        {"0 Hz", 0, 12, 1, 0, 0},
        {"negative frequency", -1000, 12, 1, 0, 0},
        {"NaN frequency", nan, 12, 1, 0, 0},
        {"infinite frequency", inf, 12, 1, 0, 0},
        {"NaN gain", 1000, nan, 1, 0, 0},
        {"infinite gain", 1000, -inf, 1, 0, 0},
        {"gain beyond a double", 1000, 7000, 1, 0, 1},
        {"gain too small to change the level", 1000, 1e-300, 1, 0, 1},
        {"NaN Q or slope", 1000, 12, nan, 0, 0},
    };
    const std::int32_t types[] = {FilterSection::kBell,      FilterSection::kHighShelf,
                                  FilterSection::kLowShelf,  FilterSection::kBellAsymmetricCut,
                                  FilterSection::kHighShelfAsLow, FilterSection::kLowShelfAsHigh};
    for (const auto& c : cases) {
        for (std::int32_t type : types) {
            SCOPED_TRACE(testing::Message() << c.name << ", type " << type);
            FilterSection section(type);
            const int ok = section.IsBell() ? section.SetBell(c.frequency, c.gain, c.qOrSlope)
                                            : section.SetShelf(c.frequency, c.gain, c.qOrSlope);
            EXPECT_EQ(ok, section.IsBell() ? c.bellReturns : c.shelfReturns);
            EXPECT_FALSE(section.IsValid());
            EXPECT_TRUE(std::isfinite(section.QOrSlope()));
            for (double hz : {0.0, 20.0, 1000.0, 20000.0, nan})
                EXPECT_EQ(section.Magnitude(hz), 1.0) << hz;
        }
    }
}

TEST(FilterSectionTest, ANewOrBypassedSectionIsFlatAndAValidOneStaysSoAtAnyFrequency)
{
    EXPECT_EQ(FilterSection().Magnitude(1000), 1.0);

    FilterSection bell;
    ASSERT_EQ(bell.SetBell(1000, 12, 1.414), 1);
    bell.SetBypass(true);
    EXPECT_EQ(bell.Magnitude(1000), 1.0);
    bell.SetBypass(false);

    // A valid low shelf is g at 0 Hz, and no frequency makes any kind return garbage.
    FilterSection shelf(FilterSection::kLowShelf);
    ASSERT_EQ(shelf.SetShelf(1000, 12, 1.0), 1);
    EXPECT_NEAR(shelf.Magnitude(0), std::pow(10.0, 12.0 / 20.0), 1e-9);
    for (double hz : {0.0, -1000.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isfinite(bell.Magnitude(hz))) << hz;
        EXPECT_TRUE(std::isfinite(shelf.Magnitude(hz))) << hz;
    }
}

} // namespace
} // namespace korvalin::test
