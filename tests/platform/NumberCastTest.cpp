// Reals from files, fields and the wire become integers here: every real, NaN and the
// infinities included, must give an integer of the type and never undefined behaviour.
#include "platform/NumberCast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace korvalin::platform {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class T>
constexpr T Max()
{
    return std::numeric_limits<T>::max();
}
// For signed integers numeric_limits::min is the most negative value, for unsigned ones 0; for a
// floating type it would be the smallest positive normal number instead.
template <class T>
constexpr T Min()
{
    return std::numeric_limits<T>::min();
}

// The fraction is dropped toward zero and the result is held to the nearest end of the type's
// range: -2.9 gives -2 as int32 and 0 as uint32, not a wrapped value. NaN has no nearest end and
// gives 0.
TEST(NumberCastTest, TruncatesIntoEveryTypesRange)
{
    const struct {
        double x;
        std::int32_t i32;
        std::int16_t i16;
        std::uint32_t u32;
        // A double cannot hold int64's maximum, 2^63 - 1: converting it rounds up to 2^63. A range
        // check that accepts x equal to that converted maximum would let 2^63 through to an
        // undefined cast, so rows stand on both sides of the limit, 1024 apart.
        std::int64_t i64;
        std::uint64_t u64;
    } cases[] = {
        {kNan, 0, 0, 0, 0, 0},
        {-kNan, 0, 0, 0, 0, 0},
        {kInf, Max<std::int32_t>(), Max<std::int16_t>(), Max<std::uint32_t>(), Max<std::int64_t>(), Max<std::uint64_t>()},
        {-kInf, Min<std::int32_t>(), Min<std::int16_t>(), 0, Min<std::int64_t>(), 0},
        {-2.9, -2, -2, 0, -2, 0},
        {2.9, 2, 2, 2, 2, 2},
        {-0.5, 0, 0, 0, 0, 0},
        {32767.9, 32767, 32767, 32767, 32767, 32767},
        {32768.0, 32768, Max<std::int16_t>(), 32768, 32768, 32768},
        {-32769.0, -32769, Min<std::int16_t>(), 0, -32769, 0},
        {2147483647.5, Max<std::int32_t>(), Max<std::int16_t>(), 2147483647u, 2147483647, 2147483647u},
        {2147483648.0, Max<std::int32_t>(), Max<std::int16_t>(), 2147483648u, 2147483648LL, 2147483648u},
        {-2147483648.9, Min<std::int32_t>(), Min<std::int16_t>(), 0, -2147483648LL, 0},
        {4294967296.0, Max<std::int32_t>(), Max<std::int16_t>(), Max<std::uint32_t>(), 4294967296LL, 4294967296u},
        // 2^63 is the first real above int64's range; the real below it is the largest in it.
        {9223372036854775808.0, Max<std::int32_t>(), Max<std::int16_t>(), Max<std::uint32_t>(), Max<std::int64_t>(),
         9223372036854775808u},
        {9223372036854774784.0, Max<std::int32_t>(), Max<std::int16_t>(), Max<std::uint32_t>(), 9223372036854774784LL,
         9223372036854774784u},
        {-9223372036854775808.0, Min<std::int32_t>(), Min<std::int16_t>(), 0, Min<std::int64_t>(), 0},
        {1e300, Max<std::int32_t>(), Max<std::int16_t>(), Max<std::uint32_t>(), Max<std::int64_t>(), Max<std::uint64_t>()},
    };
    for (const auto& c : cases) {
        // Names the input in a failure, since five checks share the row.
        SCOPED_TRACE(c.x);
        EXPECT_EQ(TruncateTo<std::int32_t>(c.x), c.i32);
        EXPECT_EQ(TruncateTo<std::int16_t>(c.x), c.i16);
        EXPECT_EQ(TruncateTo<std::uint32_t>(c.x), c.u32);
        EXPECT_EQ(TruncateTo<std::int64_t>(c.x), c.i64);
        EXPECT_EQ(TruncateTo<std::uint64_t>(c.x), c.u64);
    }
    EXPECT_EQ(TruncateTo<int>(kNan, -1), -1) << "the caller may name what NaN stands for";
}

// Halves go away from zero, so 2.5 gives 3 where rounding to even would give 2.
TEST(NumberCastTest, RoundsHalvesAwayFromZeroWithinTheRange)
{
    const struct {
        double x;
        int rounded;
    } cases[] = {
        {kNan, 0}, {kInf, Max<int>()}, {-kInf, Min<int>()}, {2.5, 3}, {-2.5, -3}, {2.49, 2},
        {-0.4, 0}, {2147483646.5, Max<int>()}, {-2147483648.4, Min<int>()}, {1e20, Max<int>()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTo<int>(c.x), c.rounded) << c.x;
    // 255.5 rounds to 256, which uint8 cannot hold; the result stays at 255 instead of wrapping to
    // 0.
    EXPECT_EQ(RoundTo<std::uint8_t>(255.5), 255);
    EXPECT_EQ(RoundTo<std::uint8_t>(kNan, 7), 7);
}

}  // namespace
}  // namespace korvalin::platform
