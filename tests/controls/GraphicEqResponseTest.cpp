// The graphic equaliser's drawn response: misplaced centres, a wrong way of combining bands or a
// curve computed from a missing sharpness would show a response the device does not have.
#include "controls/GraphicEqResponse.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace korvalin::test {
namespace {

using controls::GraphicEqResponse;

constexpr double kGain6 = 6.020599913279624; // a linear gain of exactly 2: boost factor 1
constexpr double kSharpnessOne = 1.0 / 1.33; // gives k = 1 for ten bands

TEST(GraphicEqResponseTest, CentresAndAxisFollowTheBandCount)
{
    struct Case {
        int bands;
        std::vector<std::pair<int, double>> centres;
        double lowest;
    };
    // 25 x 2^(i/3) and 25 x 2^(2i/3), worked by hand.
    const Case cases[] = {
        {10, {{0, 31.0}, {1, 62.0}, {5, 992.0}, {9, 15872.0}}, 23.4},
        {15, {{0, 25.0}, {3, 100.0}, {14, 16126.99}}, 17.13},
        {30, {{0, 25.0}, {1, 31.4980}, {2, 39.6850}, {29, 20318.73}}, 15.07},
    };
    for (const auto& c : cases) {
        GraphicEqResponse eq(c.bands);
        ASSERT_EQ(eq.BandCount(), c.bands);
        EXPECT_EQ(eq.LowestFrequency(), c.lowest);
        for (const auto& [band, hz] : c.centres)
            EXPECT_NEAR(eq.Centres()[band], hz, 1e-5 * hz) << c.bands << " bands, band " << band;
    }
}

TEST(GraphicEqResponseTest, TheWeightIsABandPassOfQualityK)
{
    // (r/k)^2 / ((1 - r^2)^2 + (r/k)^2), worked by hand.
    const struct {
        double r, k, weight;
    } cases[] = {{1.0, 1.0, 1.0}, {1.0, 7.0, 1.0}, {2.0, 1.0, 4.0 / 13.0}, {0.5, 1.0, 4.0 / 13.0},
                 {2.0, 2.0, 1.0 / 10.0}, {2.0, -1.0, 4.0 / 13.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(GraphicEqResponse::BandWeight(c.r, c.k), c.weight, 1e-12) << c.r << " " << c.k;
}

TEST(GraphicEqResponseTest, BandsOfOneParityAddAndTheTwoParitiesMultiply)
{
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> gains;
        double dbAt992;
    } cases[] = {
        {"flat", {}, 0.0},
        {"one band at its centre is exactly its gain", {{5, 12.0}}, 12.0},
        {"a cut mirrors the boost", {{5, -12.0}}, -12.0},
        {"same parity adds", {{4, kGain6}, {6, kGain6}}, 20.0 * std::log10(21.0 / 13.0)},
        {"the two parities multiply", {{4, kGain6}, {5, kGain6}}, 20.0 * std::log10(34.0 / 13.0)},
        {"a boost and a cut of one parity", {{4, kGain6}, {6, -kGain6}}, 0.0},
    };
    for (const auto& c : cases) {
        GraphicEqResponse eq(10);
        eq.SetSharpnessValue(kSharpnessOne);
        ASSERT_NEAR(eq.Sharpness(), 1.0, 1e-12);
        for (const auto& [band, gain] : c.gains)
            ASSERT_TRUE(eq.SetGain(band, gain));
        const auto db = eq.ResponseDb(992.0);
        ASSERT_TRUE(db.has_value()) << c.name;
        EXPECT_NEAR(*db, c.dbAt992, 1e-9) << c.name;
    }
}

// A missing or zero sharpness and a damaged gain give no curve or keep the last good gain,
// never a NaN drawn across the graph.
TEST(GraphicEqResponseTest, ValuesTheMathsCannotTakeGiveNoCurveOrAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    GraphicEqResponse eq(30);
    EXPECT_FALSE(eq.ResponseDb(1000).has_value()) << "no sharpness yet";
    for (double v : {0.0, nan, inf}) {
        eq.SetSharpnessValue(v);
        EXPECT_FALSE(eq.ResponseDb(1000).has_value()) << v;
    }
    eq.SetSharpnessValue(1.0);
    for (double hz : {0.0, -100.0, nan, inf})
        EXPECT_FALSE(eq.ResponseDb(hz).has_value()) << hz;

    ASSERT_TRUE(eq.SetGain(3, 6.0));
    for (double gain : {nan, inf, -inf})
        EXPECT_FALSE(eq.SetGain(3, gain));
    EXPECT_FALSE(eq.SetGain(-1, 3.0));
    EXPECT_FALSE(eq.SetGain(30, 3.0));
    EXPECT_NEAR(*eq.ResponseDb(eq.Centres()[3]), 6.0, 0.5) << "the last good gain is kept";
}

} // namespace
} // namespace korvalin::test
