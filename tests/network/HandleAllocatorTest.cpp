/*
 * Exercises an allocator that hands out contiguous ranges of 32-bit handles and keeps what is left
 * as a list of start and count blocks. Reset sets the one range to share out, Allocate takes from
 * it, Free gives ranges back, and SerializeFreeList stores or loads the list through an archive.
 * The tests compare the whole free list after such steps, so a block that is split, lost or out of
 * order shows up even when the returned handles look right.
 */
#include "config/HandleAllocator.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace korvalin {
namespace {

using Blocks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Copies the blocks into plain pairs, in the allocator's own order, so one comparison with a
// literal checks starts, counts and ordering together.
Blocks FreeBlocks(const CDEVHandleAllocator& a)
{
    Blocks out;
    for (const CDEVFreeHandleBlock& b : a.GetFreeBlocks())
        out.emplace_back(b.Start, b.Count);
    return out;
}

TEST(HandleAllocatorTest, FirstFitTakesFromTheFrontAndRemovesExactBlocks)
{
    CDEVHandleAllocator a;
    a.Reset(0, 0xFFFFFFFF);
    EXPECT_EQ(a.Allocate(1), 0u);
    EXPECT_EQ(FreeBlocks(a), (Blocks{{1, 0xFFFFFFFE}}));
    EXPECT_EQ(a.Allocate(0x100000), 1u);
    EXPECT_EQ(a.Allocate(0x100000), 0x100001u);
    // Reset discards the earlier state: handles 10 to 14 are now the whole supply, so a request
    // for 5 fits exactly and must leave no empty block behind.
    a.Reset(10, 5);
    EXPECT_EQ(a.Allocate(5), 10u);
    EXPECT_TRUE(a.GetFreeBlocks().empty());
    EXPECT_EQ(a.Allocate(1), CDEVHandleAllocator::kNone);
}

TEST(HandleAllocatorTest, FreedRangesMergeWithBothNeighboursInEitherOrder)
{
    // Freeing the lower of two adjacent ranges first used to leave two blocks for ever, and a
    // range with no free block after it was lost.
    for (bool lowerFirst : {true, false}) {
        CDEVHandleAllocator a;
        a.Reset(0, 300);
        ASSERT_EQ(a.Allocate(100), 0u);
        ASSERT_EQ(a.Allocate(100), 100u);
        ASSERT_EQ(a.Allocate(100), 200u);
        // With all 300 handles taken, the first Free below has to insert into an empty list.
        EXPECT_TRUE(a.GetFreeBlocks().empty());
        if (lowerFirst) {
            EXPECT_TRUE(a.Free(0, 100));
            EXPECT_TRUE(a.Free(100, 100));
        } else {
            EXPECT_TRUE(a.Free(100, 100));
            EXPECT_TRUE(a.Free(0, 100));
        }
        EXPECT_EQ(FreeBlocks(a), (Blocks{{0, 200}})) << lowerFirst;
        // This range lies after the last free block, so it can merge only downwards: 0 to 199 and
        // 200 to 299 become one block of 300.
        EXPECT_TRUE(a.Free(200, 100));
        EXPECT_EQ(FreeBlocks(a), (Blocks{{0, 300}}));
    }
}

TEST(HandleAllocatorTest, FreeingBetweenTwoBlocksJoinsThemAndOverlapsAreRefused)
{
    CDEVHandleAllocator a;
    a.Reset(0, 30);
    a.Allocate(30);
    EXPECT_TRUE(a.Free(0, 10));
    EXPECT_TRUE(a.Free(20, 10));
    EXPECT_EQ(FreeBlocks(a), (Blocks{{0, 10}, {20, 10}}));
    EXPECT_FALSE(a.Free(5, 10));   // overlaps a free block: never allocated
    // Handles 15 to 24 run into the block at 20, the opposite side from the refusal above.
    EXPECT_FALSE(a.Free(15, 10));
    EXPECT_FALSE(a.Free(0, 0));
    // Fills the gap 10 to 19 exactly, which also shows that the refused calls changed nothing.
    EXPECT_TRUE(a.Free(10, 10));
    EXPECT_EQ(FreeBlocks(a), (Blocks{{0, 30}}));
}

TEST(HandleAllocatorTest, ManyRangesFreedInScrambledOrderEndAsOneBlock)
{
    CDEVHandleAllocator a;
    a.Reset(1, 1000 * 16);
    std::vector<std::uint32_t> starts;
    for (int i = 0; i < 1000; ++i)
        starts.push_back(a.Allocate(16));
    // Every other range is freed first, so no two touch and the list grows to 500 separate blocks.
    for (std::size_t i = 0; i < starts.size(); i += 2)
        EXPECT_TRUE(a.Free(starts[i], 16));
    // Odd i counts down through indexes 999, 997 and so on to 1, the ranges still allocated. Index
    // 999 joins the block below it; each later one closes a gap between two blocks.
    for (std::size_t i = 1; i < starts.size(); i += 2)
        EXPECT_TRUE(a.Free(starts[starts.size() - i], 16));
    EXPECT_EQ(FreeBlocks(a), (Blocks{{1, 16000}}));
}

TEST(HandleAllocatorTest, FreeListStoredFormIsCountAndArchivedBlocks)
{
    CDEVHandleAllocator a;
    a.Reset(1, 0xFFFFFFFE);
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        a.SerializeFreeList(out);
        out.Close();
    }
    // Numbers are stored little-endian; the last eight bytes are the block's start, 1, and its
    // count, 0xFFFFFFFE.
    const std::vector<std::uint8_t> expected = {
        1, 0, 0, 0,                                          // one block
        0xFF, 0xFF, 1, 0, 19, 0,                             // new class, schema 1, name length 19
        'C', 'D', 'E', 'V', 'F', 'r', 'e', 'e', 'H', 'a', 'n', 'd', 'l', 'e', 'B', 'l', 'o', 'c', 'k',
        1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(file.Data(), expected);
    file.SeekToBegin();
    platform::ClassRegistry::Instance().Register(CDEVFreeHandleBlock::Class());
    platform::Archive in(file, platform::Archive::Mode::Load);
    CDEVHandleAllocator back;
    back.SerializeFreeList(in);
    EXPECT_EQ(FreeBlocks(back), (Blocks{{1, 0xFFFFFFFE}}));
}

TEST(HandleAllocatorTest, AnImpossibleBlockCountIsRefusedBeforeReading)
{
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        // The stream holds a count and no blocks at all.
        out << std::uint32_t{0x7FFFFFFF};
        out.Close();
    }
    file.SeekToBegin();
    platform::Archive in(file, platform::Archive::Mode::Load);
    CDEVHandleAllocator a;
    EXPECT_THROW(a.SerializeFreeList(in), platform::ArchiveException);
}

}  // namespace
}  // namespace korvalin

namespace korvalin
{
namespace
{

TEST(HandleAllocatorTest, AStoredListThatOverlapsIsJoinedSoNoHandleIsHandedOutTwice)
{
    platform::ClassRegistry::Instance().Register(CDEVFreeHandleBlock::Class());
    struct Case {
        Blocks stored;
        Blocks kept;
    };
    // In the first case 15 to 24 and 10 to 19 unite as 10 to 24, a block of 15. In the last, only
    // 0x10 handles remain from 0xFFFFFFF0 up to 0xFFFFFFFF, so the count is cut to that.
    const Case cases[] = {
        {{{15, 10}, {10, 10}, {40, 5}}, {{10, 15}, {40, 5}}},  // overlapping, out of order
        {{{10, 10}, {12, 3}}, {{10, 10}}},                    // one inside another
        {{{10, 10}, {20, 5}, {30, 0}}, {{10, 15}}},           // touching; an empty block
        {{{0xFFFFFFF0u, 0x100}}, {{0xFFFFFFF0u, 0x10}}},      // past the last handle
    };
    for (const Case& c : cases) {
        platform::MemFile file;
        {
            platform::Archive out(file, platform::Archive::Mode::Store);
            out << static_cast<std::uint32_t>(c.stored.size());
            // All blocks are built before any is written, because WriteObject is given their
            // addresses and a growing vector may move its elements.
            std::vector<CDEVFreeHandleBlock> blocks;
            for (const auto& [start, count] : c.stored)
                blocks.emplace_back(start, count);
            for (CDEVFreeHandleBlock& block : blocks)
                out.WriteObject(&block);
            out.Close();
        }
        file.SeekToBegin();
        platform::Archive in(file, platform::Archive::Mode::Load);
        CDEVHandleAllocator a;
        a.SerializeFreeList(in);
        EXPECT_EQ(FreeBlocks(a), c.kept) << c.stored.front().first;
    }
}

}  // namespace
}  // namespace korvalin
