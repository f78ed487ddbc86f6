/*
 * Serves small objects from per-size slot pools and sends other sizes to the heap. A pool keeps
 * its blocks in a vector sorted by address, by which a freed slot finds its block, and links the
 * blocks with room in an open list whose head takes the next object. A block leaves that list when
 * it fills, returns when one of its slots is freed, and becomes the spare or goes back to the heap
 * when it empties. One spin lock guards the pool table and the pools in it.
 */
#include "values/ValueMemory.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define KORVALIN_POOLS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVALIN_POOLS_OFF 1
#endif
#endif

namespace korvalin {

// The header at the start of a block; the slots follow it directly. A slot is free either because
// it is on freeSlots or because it lies past the first carved ones.
struct SlotPool::Block {
    Block* prev = nullptr;
    Block* next = nullptr;
    /// Slots freed since the block was carved, each holding the next.
    void* freeSlots = nullptr;
    std::uint32_t used = 0;
    /// Slots handed out at least once, from the start of the block.
    std::uint32_t carved = 0;

    std::byte* Slots() { return reinterpret_cast<std::byte*>(this) + sizeof(Block); }
};

SlotPool::SlotPool(std::size_t slotBytes)
    : slotBytes_(slotBytes),
      slotsPerBlock_(static_cast<std::uint32_t>((kBlockBytes - sizeof(Block)) / slotBytes))
{
    // A free slot stores the pointer to the next one in its own bytes, so it must be able to hold
    // a pointer.
    assert(slotBytes % 8 == 0 && slotBytes >= 8 && slotsPerBlock_ > 0);
}

SlotPool::~SlotPool()
{
    for (Block* block : blocks_)
        ::operator delete(block);
}

void* SlotPool::Allocate()
{
    Block* block = open_;
    if (!block) {
        block = spare_ ? std::exchange(spare_, nullptr) : NewBlock();
        Open(block);
    }
    void* slot = block->freeSlots;
    if (slot)
        block->freeSlots = *static_cast<void**>(slot);
    else
        slot = block->Slots() + std::size_t{block->carved++} * slotBytes_;
    // A full block leaves the list, so the head of the list always has a slot to give.
    if (++block->used == slotsPerBlock_)
        Close(block);
    return slot;
}

void SlotPool::Free(void* slot) noexcept
{
    Block* block = BlockOf(slot);
    // Read before the count drops: a full block is in no list and must be linked again before
    // Close can unlink it.
    const bool wasFull = block->used == slotsPerBlock_;
    *static_cast<void**>(slot) = block->freeSlots;
    block->freeSlots = slot;
    --block->used;
    if (wasFull)
        Open(block);
    if (block->used > 0)
        return;
    Close(block);
    if (spare_) {
        DropBlock(block);
        return;
    }
    // Carved afresh: the next objects lie in order again.
    block->freeSlots = nullptr;
    block->carved = 0;
    spare_ = block;
}

SlotPool::Block* SlotPool::BlockOf(void* slot) const
{
    // Finds the first block that starts above the slot, so the one before it holds the slot.
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), slot, [](void* p, Block* block) {
        return std::less<const void*>()(p, block);
    });
    assert(after != blocks_.begin());
    return *(after - 1);
}

SlotPool::Block* SlotPool::NewBlock()
{
    auto* block = new (::operator new(kBlockBytes)) Block();
    // A block missing from the vector could not be found by Free or the destructor, so a failed
    // insertion gives it back.
    try {
        blocks_.insert(std::lower_bound(blocks_.begin(), blocks_.end(), block, std::less<const void*>()), block);
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    return block;
}

void SlotPool::DropBlock(Block* block) noexcept
{
    blocks_.erase(std::lower_bound(blocks_.begin(), blocks_.end(), block, std::less<const void*>()));
    ::operator delete(block);
}

void SlotPool::Open(Block* block)
{
    // After the first open block, so that the block being filled is filled first.
    if (!open_) {
        block->prev = block->next = nullptr;
        open_ = block;
        return;
    }
    block->prev = open_;
    block->next = open_->next;
    if (open_->next)
        open_->next->prev = block;
    open_->next = block;
}

void SlotPool::Close(Block* block)
{
    if (block->prev)
        block->prev->next = block->next;
    else
        open_ = block->next;
    if (block->next)
        block->next->prev = block->prev;
    block->prev = block->next = nullptr;
}

namespace ValueMemory {

#ifdef KORVALIN_POOLS_OFF

void* Allocate(std::size_t bytes)
{
    return ::operator new(bytes);
}

void Free(void* memory, std::size_t bytes) noexcept
{
    (void)bytes;
    ::operator delete(memory);
}

#else

namespace {

constexpr std::size_t kLargestPooled = 256;

/// A lock of a word: values are made and freed by the hundred thousand, nearly always by one
/// thread, and a mutex's calls took more than the pool's own work.
class SpinLock {
public:
    void lock() noexcept
    {
        while (taken_.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() noexcept { taken_.clear(std::memory_order_release); }

private:
    std::atomic_flag taken_;
};

/// Never destroyed: values may outlive every static object.
struct Pools {
    SpinLock lock;
    SlotPool* bySize[kLargestPooled / 8 + 1] = {};
};

Pools& ThePools()
{
    // Initialising a local static is thread-safe, so the first callers need no lock here.
    static Pools* pools = new Pools();
    return *pools;
}

bool Pooled(std::size_t bytes)
{
    return bytes % 8 == 0 && bytes >= 8 && bytes <= kLargestPooled;
}

}  // namespace

void* Allocate(std::size_t bytes)
{
    if (!Pooled(bytes))
        return ::operator new(bytes);
    Pools& pools = ThePools();
    std::lock_guard<SpinLock> hold(pools.lock);
    // A reference, so that a pool made here is stored in the table; 24 bytes, for instance, use
    // entry 3.
    SlotPool*& pool = pools.bySize[bytes / 8];
    if (!pool)
        pool = new SlotPool(bytes);
    return pool->Allocate();
}

void Free(void* memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    if (!Pooled(bytes)) {
        ::operator delete(memory);
        return;
    }
    Pools& pools = ThePools();
    std::lock_guard<SpinLock> hold(pools.lock);
    pools.bySize[bytes / 8]->Free(memory);
}

#endif

}  // namespace ValueMemory

}  // namespace korvalin
