// The pools values and stores are made from: slots apart and in order, freed slots used
// again, and blocks given back once empty.
#include "values/ValueMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvalin::test {
namespace {

TEST(SlotPoolTest, SlotsLieApartInOrderAndEmptyBlocksGoBack)
{
    for (const std::size_t bytes : {std::size_t{8}, std::size_t{128}, std::size_t{152}, std::size_t{256}}) {
        SCOPED_TRACE(bytes);
        SlotPool pool(bytes);
        // Three blocks filled: the slot that takes a second block tells how many a block holds.
        std::vector<unsigned char*> slots;
        std::size_t perBlock = 0;
        for (std::size_t i = 0; perBlock == 0 || i < 3 * perBlock; ++i) {
            auto* slot = static_cast<unsigned char*>(pool.Allocate());
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slot) % 8, 0u);
            std::memset(slot, static_cast<int>(i % 251), bytes);
            slots.push_back(slot);
            if (perBlock == 0 && pool.BlockCount() == 2)
                perBlock = i;
        }
        EXPECT_GE(perBlock, (SlotPool::kBlockBytes - 32) / bytes);  // a small block header
        // Made one after another, neighbours in memory.
        EXPECT_EQ(slots[1] - slots[0], static_cast<std::ptrdiff_t>(bytes));
        EXPECT_EQ(pool.BlockCount(), 3u);
        // No slot overlaps another: every one still holds what was written into it.
        for (std::size_t i = 0; i < slots.size(); ++i)
            ASSERT_TRUE(std::all_of(slots[i], slots[i] + bytes, [&](unsigned char c) { return c == i % 251; })) << i;

        // Every other slot freed and made again: the freed slots are taken, no new block.
        const std::size_t blocks = pool.BlockCount();
        std::vector<unsigned char*> freed;
        for (std::size_t i = 0; i < slots.size(); i += 2) {
            pool.Free(slots[i]);
            freed.push_back(slots[i]);
        }
        for (std::size_t i = 0; i < slots.size(); i += 2)
            slots[i] = static_cast<unsigned char*>(pool.Allocate());
        EXPECT_EQ(pool.BlockCount(), blocks);
        std::sort(freed.begin(), freed.end());
        for (std::size_t i = 0; i < slots.size(); i += 2)
            EXPECT_TRUE(std::binary_search(freed.begin(), freed.end(), slots[i]));

        // All freed, from the back: one empty block is kept, the rest go back to the heap.
        for (auto it = slots.rbegin(); it != slots.rend(); ++it)
            pool.Free(*it);
        EXPECT_EQ(pool.BlockCount(), 1u);
        // The kept block serves the next slot.
        void* again = pool.Allocate();
        EXPECT_EQ(pool.BlockCount(), 1u);
        pool.Free(again);
    }
}

TEST(ValueMemoryTest, ObjectsOfAnySizeAreMadeAndFreed)
{
    // Pooled sizes and others (odd, too large) alike.
    for (const std::size_t bytes : {std::size_t{40}, std::size_t{144}, std::size_t{13}, std::size_t{4096}}) {
        SCOPED_TRACE(bytes);
        std::vector<void*> made;
        for (int i = 0; i < 1000; ++i) {
            made.push_back(ValueMemory::Allocate(bytes));
            std::memset(made.back(), 0xA5, bytes);
        }
        for (void* memory : made)
            ValueMemory::Free(memory, bytes);
    }
}

}  // namespace
}  // namespace korvalin::test
