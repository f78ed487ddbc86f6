/*
 * Hands out runs of consecutive 32-bit handles from a list of free ranges and takes them back.
 * Allocation cuts from the front of the first range that is large enough, while freeing finds its
 * place by binary search and merges with the neighbours, so it depends on the list being sorted by
 * start. Reset replaces the list with a single range, and loading rebuilds it sorted and joined
 * from whatever was stored.
 */
#include "config/HandleAllocator.h"

#include "model/StoredList.h"

#include <algorithm>

namespace korvalin {

const platform::RuntimeClass& CDEVFreeHandleBlock::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CDEVFreeHandleBlock>("CDEVFreeHandleBlock", 1);
    return c;
}

void CDEVFreeHandleBlock::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring())
        ar << Start << Count;
    else
        ar >> Start >> Count;
}

std::uint32_t CDEVHandleAllocator::Allocate(std::uint32_t count)
{
    // With free ranges 0+4 and 10+8, a request for 6 skips the first, returns 10 and leaves 16+2.
    // Ranges are not combined, so kNone can come back even when the total free count would
    // suffice.
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->Count < count)
            continue;
        std::uint32_t start = it->Start;
        if (it->Count == count) {
            free_.erase(it);
        } else {
            it->Start += count;
            it->Count -= count;
        }
        return start;
    }
    return kNone;
}

bool CDEVHandleAllocator::Free(std::uint32_t start, std::uint32_t count)
{
    if (count == 0)
        return false;
    // Computed in 64 bits, since a run that ends at the last handle has an end of 2^32, which
    // would wrap to 0 in 32 bits.
    const std::uint64_t end = std::uint64_t{start} + count;
    if (end > 0x100000000ull)
        return false;
    // The first free range that starts after the freed one.
    auto next = std::upper_bound(free_.begin(), free_.end(), start,
                                 [](std::uint32_t s, const CDEVFreeHandleBlock& b) { return s < b.Start; });
    auto prevEnd = [](const CDEVFreeHandleBlock& b) { return std::uint64_t{b.Start} + b.Count; };
    // Overlap with a free range on either side means some of these handles are free already, so
    // the call is refused and the list stays unchanged.
    if (next != free_.end() && end > next->Start)
        return false;
    if (next != free_.begin() && prevEnd(*(next - 1)) > start)
        return false;
    const bool joinsNext = next != free_.end() && end == next->Start;
    const bool joinsPrev = next != free_.begin() && prevEnd(*(next - 1)) == start;
    // Freeing 10+5 between 0+10 and 15+5 closes the gap and leaves the single range 0+20.
    if (joinsPrev && joinsNext) {
        (next - 1)->Count += count + next->Count;
        free_.erase(next);
    } else if (joinsPrev) {
        (next - 1)->Count += count;
    } else if (joinsNext) {
        next->Start = start;
        next->Count += count;
    } else {
        free_.insert(next, CDEVFreeHandleBlock(start, count));
    }
    return true;
}

void CDEVHandleAllocator::Reset(std::uint32_t start, std::uint32_t count)
{
    free_.clear();
    free_.emplace_back(start, count);
}

void CDEVHandleAllocator::SerializeFreeList(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::uint32_t>(free_.size());
        for (CDEVFreeHandleBlock& block : free_)
            ar.WriteObject(&block);
        return;
    }
    // Only the numbers are kept.
    std::vector<CDEVFreeHandleBlock> blocks;
    StoredListReader(ar, "free handle block").CopyEach<CDEVFreeHandleBlock>([&blocks](const CDEVFreeHandleBlock& block) {
        blocks.push_back(block);
    });
    // Stored lists come from older programs too: keep them sorted so that freeing merges, and
    // join blocks that overlap or touch, so that no handle is handed out twice. A block never
    // reaches past the last handle; an empty one is dropped.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const CDEVFreeHandleBlock& a, const CDEVFreeHandleBlock& b) { return a.Start < b.Start; });
    constexpr std::uint64_t kHandleEnd = 0x100000000ull;
    free_.clear();
    for (const CDEVFreeHandleBlock& block : blocks) {
        // Clipped at the end of the handle space: start 0xFFFFFFF0 with count 0x20 keeps only 0x10
        // handles.
        const std::uint64_t end = std::min(kHandleEnd, std::uint64_t{block.Start} + block.Count);
        if (end == block.Start)
            continue;
        if (!free_.empty()) {
            CDEVFreeHandleBlock& last = free_.back();
            const std::uint64_t lastEnd = std::uint64_t{last.Start} + last.Count;
            // The sort guarantees that this block starts no earlier than the last one kept, so
            // comparing with that one is enough.
            if (block.Start <= lastEnd) {
                // The larger end wins, because a block may lie wholly inside the last one: 0+20
                // followed by 5+5 stays 0+20.
                last.Count = static_cast<std::uint32_t>(std::max(lastEnd, end) - last.Start);
                continue;
            }
        }
        free_.emplace_back(block.Start, static_cast<std::uint32_t>(end - block.Start));
    }
}

}  // namespace korvalin
