// A bell's bandwidth in octaves and its Q: a wrong conversion, or a zero or damaged bandwidth
// turned into an infinite Q, would put the band's width somewhere the device does not have it.
#include "controls/Bandwidth.h"

#include <limits>

#include <gtest/gtest.h>

namespace korvalin::test {
namespace {

TEST(BandwidthTest, OctavesAndQConvertBothWays)
{
    // Worked by hand: 1 / (2^(N/2) - 2^(-N/2)).
    const std::pair<double, double> cases[] = {
        {1.0, 1.414214}, {2.0, 0.666667}, {0.5, 2.871000}, {1.0 / 3.0, 4.318473}, {3.0, 0.404061}};
    for (const auto& [octaves, q] : cases) {
        ASSERT_TRUE(controls::QOfBandwidth(octaves).has_value()) << octaves;
        EXPECT_NEAR(*controls::QOfBandwidth(octaves), q, 1e-6) << octaves;
        ASSERT_TRUE(controls::BandwidthOfQ(q).has_value()) << q;
        EXPECT_NEAR(*controls::BandwidthOfQ(q), octaves, 1e-5) << q; // Q rounded to 6 places
        EXPECT_NEAR(*controls::BandwidthOfQ(*controls::QOfBandwidth(octaves)), octaves, 1e-12) << octaves;
    }
}

TEST(BandwidthTest, ValuesWithoutAWidthGiveNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, -1.0, nan, inf, -inf, 1e-300}) {
        EXPECT_FALSE(controls::QOfBandwidth(v).has_value()) << v;
        EXPECT_FALSE(controls::BandwidthOfQ(v).has_value()) << v;
    }
    EXPECT_FALSE(controls::QOfBandwidth(5000.0).has_value()) << "wider than a double holds";
    EXPECT_FALSE(controls::BandwidthOfQ(1e300).has_value()) << "narrower than a double holds";
}

} // namespace
} // namespace korvalin::test
