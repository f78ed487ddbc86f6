/*
 * Checks containers that have an empty state by comparing them with std::vector and std::string
 * values. The vector is filled, filtered, moved and emptied in turn, and its contents are compared
 * with a plain vector that took the same steps. The text and the word block are copied first and
 * then changed, which shows that a copy is independent.
 */
#include "config/SeldomSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvalin {
namespace {

std::vector<int> Contents(const SeldomVector<std::unique_ptr<int>>& list)
{
    std::vector<int> out;
    for (const auto& item : list)
        out.push_back(*item);
    return out;
}

TEST(SeldomVectorTest, ItemsKeepTheirOrderThroughGrowingErasingAndMoving)
{
    SeldomVector<std::unique_ptr<int>> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    std::vector<int> expected;
    // 37 pushes and one emplace follow each other, so the move-only items must survive any growth
    // of the storage.
    for (int i = 0; i < 37; ++i) {
        list.push_back(std::make_unique<int>(i));
        expected.push_back(i);
    }
    list.emplace_back(new int(37));
    expected.push_back(37);
    EXPECT_EQ(Contents(list), expected);
    EXPECT_EQ(*list.front(), 0);
    EXPECT_EQ(*list.back(), 37);

    list.EraseIf([](const auto& item) { return *item % 3 != 0; });
    std::erase_if(expected, [](int i) { return i % 3 != 0; });
    EXPECT_EQ(Contents(list), expected);

    // The source must be empty after the move, not merely valid.
    SeldomVector<std::unique_ptr<int>> moved = std::move(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Contents(moved), expected);
    moved.EraseIf([](const auto&) { return true; });
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.size(), 0u);
    // An emptied list must take new items again.
    moved.reserve(4);
    moved.push_back(std::make_unique<int>(5));
    EXPECT_EQ(Contents(moved), std::vector<int>{5});
}

TEST(SeldomTextTest, AnEmptyTextIsNoneAndEveryOtherIsKept)
{
    SeldomText text;
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.str(), "");
    text = std::string("Lobby");
    EXPECT_EQ(text.str(), "Lobby");
    const SeldomText copy = text;
    text = std::string();
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(copy.str(), "Lobby");
}

TEST(WordBlockTest, TheCountTravelsWithTheWords)
{
    WordBlock words;
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(words.begin(), words.end());
    words.assign(5, 7);
    words[4] = 9;
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.end()), (std::vector<std::uint32_t>{7, 7, 7, 7, 9}));
    WordBlock copy = words;
    // Overwriting the words after the copy must leave the 9 in the copy's last word.
    words.assign(5, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.end()), std::vector<std::uint32_t>(5, 0));
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy[4], 9u);
    copy.assign(0, 0);
    EXPECT_TRUE(copy.empty());
}

}  // namespace
}  // namespace korvalin
