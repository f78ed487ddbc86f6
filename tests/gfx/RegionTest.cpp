// Clip regions are kept as non-overlapping rectangles: a fault there draws twice (and XOR
// drawing then cancels itself) or leaves holes.
#include "gfx/Region.h"

#include <gtest/gtest.h>

using namespace korvalin::gfx;

namespace {
int Area(const Region& r)
{
    int a = 0;
    for (const Rect& x : r.Rects())
        a += x.Width() * x.Height();
    return a;
}
}  // namespace

TEST(Region, AddSubtractIntersectKeepRectanglesDisjoint)
{
    Region r({0, 0, 10, 10});
    r.Add({5, 5, 15, 15});
    EXPECT_EQ(Area(r), 175);
    EXPECT_EQ(r.Bounds(), (Rect{0, 0, 15, 15}));
    r.Subtract({2, 2, 4, 4});
    EXPECT_EQ(Area(r), 171);
    EXPECT_FALSE(r.Contains({3, 3}));
    EXPECT_TRUE(r.Contains({14, 14}));
    r.Intersect(Rect{0, 0, 10, 10});
    EXPECT_EQ(Area(r), 96);
    Region other({8, 8, 20, 20});
    r.Intersect(other);
    EXPECT_EQ(Area(r), 4);
    r.Subtract({0, 0, 100, 100});
    EXPECT_TRUE(r.IsEmpty());
}
