#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvalin {

/// @brief Memory for objects of one size, cut from blocks of 64 KB: no allocator header and no
/// rounding to 16 bytes on each object, and objects made one after another lie next to each
/// other. A block goes back to the heap when its last object goes (one empty block is kept, so
/// that making and freeing a single object does not take and return a block each time).
///
/// Not locked: ValueMemory locks around it.
class SlotPool {
public:
    /// Slots of `slotBytes` (a multiple of 8, at least 8 and at most a block's room).
    explicit SlotPool(std::size_t slotBytes);
    ~SlotPool();
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    void* Allocate();
    void Free(void* slot) noexcept;

    std::size_t SlotBytes() const { return slotBytes_; }
    /// How many blocks the pool holds, empty ones included.
    std::size_t BlockCount() const { return blocks_.size(); }

    static constexpr std::size_t kBlockBytes = 64 * 1024;

private:
    struct Block;
    Block* BlockOf(void* slot) const;
    Block* NewBlock();
    void DropBlock(Block* block) noexcept;
    void Open(Block* block);
    void Close(Block* block);

    std::size_t slotBytes_;
    std::uint32_t slotsPerBlock_;
    /// The blocks with a free slot; new objects go into the first.
    Block* open_ = nullptr;
    /// An empty block kept for the next object.
    Block* spare_ = nullptr;
    /// Every block, by address: a slot's block is the last that starts at or before it.
    std::vector<Block*> blocks_;
};

/// @brief Where managed values and the values a preset keeps are made: a pool per size for the
/// sizes those classes have, the heap for any other. Safe from any thread. Under the address
/// sanitizer every object comes from the heap, so that a use after free is still caught.
namespace ValueMemory {
void* Allocate(std::size_t bytes);
/// `bytes` is the size it was allocated with.
void Free(void* memory, std::size_t bytes) noexcept;
}  // namespace ValueMemory

}  // namespace korvalin
