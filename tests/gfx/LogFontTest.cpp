// A font asked for in points gets the character height of the screen's resolution, negative
// as a character height is, and a point size too large for that height's type gets the
// largest height rather than one wrapped round to a small or positive number.
#include "gfx/LogFont.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace korvalin::gfx {
namespace {

TEST(LogFont, PointsBecomeTheCharacterHeightOfTheResolutionHeldToItsRange)
{
    constexpr auto kMax = std::numeric_limits<int>::max();
    constexpr auto kMin = std::numeric_limits<int>::min();
    const struct {
        int points;
        int pixelsPerInch;
        std::int32_t height;
    } cases[] = {{8, 96, -11},
                 {9, 96, -12},
                 {10, 96, -13},
                 {7, 72, -7},
                 {kMax, 96, std::numeric_limits<std::int32_t>::min()},
                 {kMin, 96, std::numeric_limits<std::int32_t>::max()},
                 {kMax, kMax, std::numeric_limits<std::int32_t>::min()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points at " + std::to_string(c.pixelsPerInch));
        const LogFont font = LogFont::FromPoints("Arial", c.points, kFontWeightNormal, c.pixelsPerInch);
        EXPECT_EQ(font.height, c.height);
        EXPECT_EQ(font.FaceName(), "Arial");
    }
}

}  // namespace
}  // namespace korvalin::gfx
