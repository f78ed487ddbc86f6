// Guards the code map's look-up: the first matching pair wins, no pairs give the default.
#include "online/CCodeMap.h"

#include <gtest/gtest.h>

using korvalin::CCodeMap;

TEST(CCodeMap, FirstPairWinsAndDefaultOtherwise)
{
    static const CCodeMap::Pair pairs[] = {{1, 10}, {2, 20}, {1, 30}};
    CCodeMap map;
    EXPECT_EQ(map.Init(3, -1, pairs).Lookup(1), 10);
    EXPECT_EQ(map.Lookup(2), 20);
    EXPECT_EQ(map.Lookup(7), -1);
    EXPECT_EQ(CCodeMap().Init(0, 5, pairs).Lookup(1), 5);
    EXPECT_EQ(CCodeMap().Init(-2, 6, pairs).Lookup(2), 6);
}
