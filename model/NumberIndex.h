#pragma once

#include "model/TLinkedList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace korvalin {

class Possession;

/// @brief The registry's index of numbered objects: a hash table from number to object for
/// look-ups, and a list of the objects sorted by number (compared as unsigned 32-bit values)
/// for walks in order.
///
/// Look-ups, insertions and removals cost amortised constant time. New objects wait unsorted
/// beside the list until it is next walked; then they are sorted and merged into it in one
/// pass, which costs no more than the walk that asked for it. Registering n objects thus
/// costs O(n log n) for the sort alone, and a look-up never sorts anything.
///
/// The capacity is that of the search array the index once kept, which designs and tests
/// still read: (count / 500 + 1) × 500 entries, taken anew after an insertion when that is
/// more than it was or more than 500 below it.
class NumberIndex {
public:
    static constexpr std::int32_t kStep = 500;

    NumberIndex() = default;
    NumberIndex(const NumberIndex&) = delete;
    NumberIndex& operator=(const NumberIndex&) = delete;

    /// The indexed object with that number, or null.
    Possession* Find(std::uint32_t number) const;
    /// False when an object with the same number is indexed already (nothing is inserted).
    bool Insert(Possession* object);
    /// As Insert, for an object file read in one go: an object whose number is indexed already
    /// (or came earlier among them) goes to the clash handler, in the order the objects come.
    void InsertDeferred(Possession* object)
    {
        if (!Insert(object) && clash_)
            clash_(object);
    }
    /// Makes room for `more` objects beyond those indexed, so that inserting them does not
    /// rebuild the table step by step. A hint: more or fewer may come.
    void Reserve(std::size_t more);
    /// Sorts the waiting objects into the list.
    void Settle();
    void SetClashHandler(std::function<void(Possession*)> handler) { clash_ = std::move(handler); }
    /// Removes `object` itself (not another with its number) with the delete mode; false when
    /// it is not indexed here.
    bool Remove(Possession* object, int mode);
    /// Empties the index, then removes every object in ascending number with the delete mode.
    void RemoveAll(int mode);

    std::int32_t GetCount() const { return static_cast<std::int32_t>(entries_.size()); }
    std::int32_t GetCapacity() const;
    /// The objects in ascending number; walk it by node, never remove through it.
    const CLinkedList& List() const
    {
        // Sorting the waiting objects in is no change a reader can see.
        if (settled_ < entries_.size())
            const_cast<NumberIndex*>(this)->Settle();
        return list_;
    }
    static Possession* PayloadOf(const CListNode* node);

private:
    /// An indexed object and its node in the list; the node is null while the object waits to
    /// be sorted in.
    struct Entry {
        Possession* object;
        CListNode* node;
    };
    /// A slot of the hash table: a number and where its entry is; empty when entry is kEmpty.
    struct Slot {
        std::uint32_t number;
        std::uint32_t entry;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    std::size_t Home(std::uint32_t number) const;
    /// The position of the slot holding `number`, or size_t(-1).
    std::size_t FindAt(std::uint32_t number) const;
    /// Empties the slot, moving later slots of its probe run back so that no search stops
    /// early at the hole.
    void EraseAt(std::size_t hole);
    /// Moves the entry at `from` to `to`, and its slot with it.
    void MoveEntry(std::uint32_t from, std::uint32_t to);
    void Grow() { Rehash(slots_.empty() ? kFirstTableSize : slots_.size() * 2); }
    /// Moves the slots to a table of `size` slots (a power of two).
    void Rehash(std::size_t size);
    static constexpr std::size_t kFirstTableSize = 64;
    static std::int32_t RequiredCapacity(std::int32_t count) { return (count / kStep + 1) * kStep; }

    /// Open addressing with linear probing; the size is a power of two, at most three quarters
    /// full. The slots are small, so that a growing table touches little new memory.
    std::vector<Slot> slots_;
    int shift_ = 64;
    /// Sorted-in objects first, then the waiting ones from `settled_` on.
    std::vector<Entry> entries_;
    std::size_t settled_ = 0;
    TDirectLinkedList<Possession> list_;
    mutable std::int32_t capacity_ = 0;
    /// An insertion (or emptying) since the capacity was last taken.
    mutable bool capacityDue_ = true;
    std::function<void(Possession*)> clash_;
};

}  // namespace korvalin
