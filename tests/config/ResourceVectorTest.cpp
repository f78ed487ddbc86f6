/*
 * Checks the arithmetic of resource accounting with small hand-computed cases. Amounts are written
 * into Entries, ComputeTotals derives the pooled DRAM and the cycle total from them, and the
 * comparisons with the limits read the derived entries. Each change to an entry is therefore
 * followed by ComputeTotals before the next check.
 */
#include "config/ResourceVector.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using R = ResourceVector;

TEST(ResourceVectorTest, NextPowerOfTwo)
{
    // Zero stays zero, a power of two stays as it is, and above 0x80000000 no higher power fits in
    // 32 bits, so the result is 0.
    for (auto [n, expected] : {std::pair{0u, 0u}, {1u, 1u}, {3u, 4u}, {300u, 512u}, {512u, 512u}, {600u, 1024u},
                                            {0x80000000u, 0x80000000u}, {0x80000001u, 0u}})
        EXPECT_EQ(NextPowerOfTwo(n), expected) << n;
}

TEST(ResourceVectorTest, DelayPoolsRoundEachPoolToAPowerOfTwo)
{
    // Count times 100 is rounded up: 5 gives 500 and so 512, 6 gives 600 and so 1024.
    for (auto [count, pooled] : {std::pair{3, 512}, {4, 512}, {5, 512}, {6, 1024}}) {
        R v;
        v.Valid = 1;
        v.Entries[R::kPoolUnitSizes] = 100;
        v.Entries[R::kPoolCounts] = count;
        v.ComputeTotals();
        EXPECT_EQ(v.Entries[R::kPooledDram], pooled) << count;
    }
}

TEST(ResourceVectorTest, SharedAmountsAndTotals)
{
    R instance;
    instance.Entries[R::kCycles] = 10;
    instance.Entries[R::kDram] = 7;
    R usage;
    usage.Clear();
    EXPECT_EQ(usage.AddScaled(instance, 1, 3), 21);
    usage.ComputeTotals();
    EXPECT_EQ(usage.Entries[R::kCycles + 1], 30);
    EXPECT_EQ(usage.Entries[R::kCycles + 2], 30);
    EXPECT_EQ(usage.Entries[R::kDram], 21);
}

TEST(ResourceVectorTest, FitsAndPercentages)
{
    R limits;
    limits.Clear();
    limits.Entries[R::kCycles] = limits.Entries[R::kCycles + 1] = 100;
    limits.Entries[R::kDram] = 1000;
    limits.Valid = 1;
    limits.ComputeTotals();

    R usage;
    usage.Clear();
    EXPECT_TRUE(usage.Fits(limits)) << "an invalid vector fits every limit";
    usage.Valid = 1;
    usage.Entries[R::kCycles] = 50;
    usage.Entries[R::kPoolUnitSizes] = 300;
    usage.Entries[R::kPoolCounts] = 2;  // 600 -> 1024 of pooled DRAM
    usage.ComputeTotals();
    EXPECT_FALSE(usage.Fits(limits)) << "the pooled delay memory counts against the device's DRAM";
    EXPECT_TRUE(usage.Exceeds(limits, 2));
    EXPECT_FALSE(usage.Exceeds(limits, 0));
    // 1024 of 1000 is 102.4 percent, reported as 102.
    EXPECT_EQ(usage.UsagePercent(limits), 102);

    // Capacities of 0 (X-, Y-memory, DMA ...) report no division fault: unused is 0 %, used 100 %.
    usage.Entries[R::kPoolCounts] = 0;
    usage.ComputeTotals();
    // 50 cycles against the two limits of 100 added together are 25 percent.
    EXPECT_EQ(usage.UsagePercent(limits), 25);
    usage.Entries[R::kXMemory] = 1;
    usage.ComputeTotals();
    EXPECT_EQ(usage.UsagePercent(limits), 100);
}

}  // namespace
}  // namespace korvalin
