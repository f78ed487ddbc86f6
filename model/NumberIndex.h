#pragma once

#include "model/TLinkedList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvalin {

class Possession;

/// @brief The registry's index of numbered objects: a list sorted by number (compared as
/// unsigned 32-bit values) with an array of its nodes beside it for binary search.
///
/// The array grows and shrinks in steps of 500 entries: it holds (count / 500 + 1) × 500
/// entries, reallocated when that is more than it holds or more than 500 below it. Each
/// insertion keeps the array sorted in place, so searches stay O(log n) and a registration
/// costs one search and one move of pointers, not a walk of the list.
class NumberIndex {
public:
    static constexpr std::int32_t kStep = 500;

    NumberIndex() = default;
    NumberIndex(const NumberIndex&) = delete;
    NumberIndex& operator=(const NumberIndex&) = delete;

    /// The indexed object with that number, or null.
    Possession* Find(std::uint32_t number);
    /// False when an object with the same number is indexed already (nothing is inserted).
    bool Insert(Possession* object);
    /// Takes a numbered object in without a search: an object file read in one go sorts its
    /// objects in at once (at Settle or the next look-up) instead of moving the array for
    /// each. Look-ups see exactly what a series of Insert calls would have left.
    void InsertDeferred(Possession* object) { deferred_.push_back(object); }
    /// Sorts the deferred objects in. One whose number is indexed already, or came earlier
    /// among them, is refused as Insert would refuse it and goes to the clash handler, in the
    /// order the objects were given.
    void Settle();
    void SetClashHandler(std::function<void(Possession*)> handler) { clash_ = std::move(handler); }
    /// Removes `object` itself (not another with its number) with the delete mode; false when
    /// it is not indexed here.
    bool Remove(Possession* object, int mode);
    /// Frees the array and removes every object with the delete mode.
    void RemoveAll(int mode);

    std::int32_t GetCount() const
    {
        SettleConst();
        return list_.GetCount();
    }
    std::int32_t GetCapacity() const { return capacity_; }
    /// The objects in ascending number; walk it by node, never remove through it.
    const CLinkedList& List() const
    {
        SettleConst();
        return list_;
    }
    static Possession* PayloadOf(const CListNode* node);

private:
    /// Reading the index settles deferred objects first; that is no change a reader can see.
    void SettleConst() const
    {
        if (!deferred_.empty())
            const_cast<NumberIndex*>(this)->Settle();
    }
    /// Index of the entry with `number`, or -1; lo and hi are where the search ended.
    std::int32_t Search(std::uint32_t number, std::int32_t& lo, std::int32_t& hi);
    std::uint32_t NumberAt(std::int32_t i) const { return numbers_[i]; }
    /// Opens a slot at `position` (count entries in use after it) / closes the one there.
    void OpenSlot(std::int32_t position, std::int32_t count);
    void CloseSlot(std::int32_t position, std::int32_t count);
    /// Reallocates to the capacity the count asks for when it must, then refills from the list.
    void Rebuild();
    /// Reallocates to `required` entries when it is above the capacity or more than a step
    /// below it, keeping the first `keep` entries.
    void Resize(std::int32_t required, std::int32_t keep);
    static std::int32_t RequiredCapacity(std::int32_t count) { return (count / kStep + 1) * kStep; }

    // Two parallel arrays: the search reads only the compact numbers (far fewer cache misses
    // than following node and object pointers); the nodes give the list position.
    std::unique_ptr<std::uint32_t[]> numbers_;
    std::unique_ptr<CListNode*[]> array_;
    std::int32_t capacity_ = 0;
    bool dirty_ = true;
    TDirectLinkedList<Possession> list_;
    std::vector<Possession*> deferred_;
    std::function<void(Possession*)> clash_;
};

}  // namespace korvalin
