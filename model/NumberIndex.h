#pragma once

#include "model/CListNode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace korvalin {

class Possession;

/// @brief The registry's index of numbered objects: a hash table from number to object for
/// look-ups, and an array of the objects sorted by number (compared as unsigned 32-bit values)
/// for walks in order. Neither keeps a heap block per object.
///
/// Look-ups, insertions and removals cost amortised constant time. New objects wait unsorted
/// behind the sorted part of the array, with their numbers beside them, until it is next
/// walked; then they are sorted by their numbers and merged into it in one pass, which costs
/// no more than the walk that asked for it. A removal leaves a hole that the next merge closes
/// (or the removal itself, once holes are half the array). Registering n objects thus costs
/// O(n log n) for the sort alone, and a look-up never sorts anything.
///
/// Objects of a file read in one go are only appended; the table takes them all at the next
/// look-up, removal, count or walk, in one pass that asks for the slots of the objects a few
/// places on while it places one. Each answer is the one the table would give had it taken
/// them one by one, and clashes go to the clash handler in the order the objects came.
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
    /// Asks memory for the table's slots of `numbers`, then for their places in the array,
    /// then for the objects there, each stage for all of them at once, so that finding them
    /// next waits on memory for none (scattered numbers land in slots and places far apart).
    /// Changes nothing.
    void Prefetch(std::span<const std::uint32_t> numbers) const;
    /// False when an object with the same number is indexed already (nothing is inserted).
    bool Insert(Possession* object);
    /// As Insert, for an object file read in one go: an object whose number is indexed already
    /// (or came earlier among them) goes to the clash handler, in the order the objects come,
    /// by the time anything is next asked of the index.
    void InsertDeferred(Possession* object);
    /// Makes room for `more` objects beyond those indexed, so that inserting them does not
    /// rebuild the table step by step. A hint: more or fewer may come.
    void Reserve(std::size_t more);
    /// Sorts the waiting objects into the list.
    void Settle();
    void SetClashHandler(std::function<void(Possession*)> handler) { clash_ = std::move(handler); }
    /// Removes `object` itself (not another with its number) with the delete mode; false when
    /// it is not indexed here.
    bool Remove(Possession* object, int mode);
    /// Empties the index, then removes every object in ascending number with the delete mode
    /// (kListFree deletes it).
    void RemoveAll(int mode);

    std::int32_t GetCount() const
    {
        CatchUp();
        return count_;
    }
    /// Only tests call it.
    std::int32_t GetCapacity() const;
    /// Hands `visit` each indexed object in ascending number. Objects inserted meanwhile are not
    /// visited; one removed meanwhile is not visited once removed. A walk begun inside another
    /// while objects wait to be sorted in walks a sorted copy.
    template <class Visit>
    void ForEachInOrder(Visit&& visit) const
    {
        // Sorting the waiting objects in is no change a reader can see.
        if (walks_ == 0)
            const_cast<NumberIndex*>(this)->Settle();
        else
            CatchUp();
        if (settled_ < order_.size()) {
            for (Possession* object : SortedCopy())
                visit(object);
            return;
        }
        WalkGuard guard(walks_);
        // By position, read afresh each time: an insertion meanwhile may move the array.
        // Number order is no order in memory: the object a few places on is asked for while
        // this one is visited (every walk reads its objects).
        constexpr std::size_t kAhead = 8;
        const std::size_t end = order_.size();
        for (std::size_t i = 0; i < end; ++i) {
            if (i + kAhead < order_.size())
                __builtin_prefetch(order_[i + kAhead]);
            if (Possession* object = order_[i])
                visit(object);
        }
    }

private:
    /// A slot of the hash table: a number and the position of its object in `order_`; empty
    /// when the position is kEmpty.
    struct Slot {
        std::uint32_t number;
        std::uint32_t position;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    /// Counts the walks under way, so that no removal closes holes beneath one.
    struct WalkGuard {
        explicit WalkGuard(std::int32_t& walks) : walks_(walks) { ++walks_; }
        ~WalkGuard() { --walks_; }
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;
        std::int32_t& walks_;
    };

    std::size_t Home(std::uint32_t number) const;
    /// The position of the slot holding `number`, or size_t(-1).
    std::size_t FindAt(std::uint32_t number) const;
    /// Empties the slot, moving later slots of its probe run back so that no search stops
    /// early at the hole.
    void EraseAt(std::size_t hole);
    /// The slot after `i`, wrapping round.
    std::size_t Next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
    /// Moves the slots to a table of `size` slots.
    void Rehash(std::size_t size);
    /// Points the slot of `number` at `position`.
    void Place(std::uint32_t number, std::size_t position);
    /// A waiting object with its number and its position in `order_`.
    struct Waiting {
        std::uint32_t number;
        std::uint32_t position;
        Possession* object;
    };
    /// The waiting objects, sorted by number.
    std::vector<Waiting> SortedWaiting() const;
    /// Puts the objects appended by InsertDeferred into the table. Changes nothing a reader of
    /// the index can see, hence const.
    void CatchUp() const
    {
        if (indexed_ < order_.size())
            const_cast<NumberIndex*>(this)->IndexAppended();
    }
    void IndexAppended();
    /// Appends an object not yet sorted in, with its number.
    void Append(Possession* object, std::uint32_t number);
    /// Puts `number` at `position` into a slot known to be free of it.
    void PutSlot(std::uint32_t number, std::size_t position);
    /// Every indexed object in ascending number, in a new array.
    std::vector<Possession*> SortedCopy() const;
    static constexpr std::size_t kFirstTableSize = 64;
    static std::int32_t RequiredCapacity(std::int32_t count) { return (count / kStep + 1) * kStep; }

    /// Open addressing with linear probing, at most four fifths full: a table that fills grows
    /// to twice its objects, and one told how many come is made seven tenths full for them.
    /// The slots are small, so that a growing table touches little new memory.
    std::vector<Slot> slots_;
    /// The objects sorted by number up to `settled_`, then the waiting ones; null where one was
    /// removed. Those from `indexed_` on were appended by InsertDeferred and are not yet in the
    /// table (nor counted).
    std::vector<Possession*> order_;
    /// The numbers of the waiting objects, from `settled_` on: sorting them needs no trip to
    /// each object.
    std::vector<std::uint32_t> waitingNumbers_;
    std::size_t settled_ = 0;
    std::size_t indexed_ = 0;
    std::size_t holes_ = 0;
    std::int32_t count_ = 0;
    mutable std::int32_t walks_ = 0;
    mutable std::int32_t capacity_ = 0;
    /// An insertion (or emptying) since the capacity was last taken.
    mutable bool capacityDue_ = true;
    std::function<void(Possession*)> clash_;
};

}  // namespace korvalin
