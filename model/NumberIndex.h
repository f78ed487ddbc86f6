#pragma once

#include "model/TLinkedList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace korvalin {

class Possession;

/// @brief The registry's index of numbered objects: a list sorted by number (compared as
/// unsigned 32-bit values) with an array of its nodes beside it for binary search.
///
/// The array grows and shrinks in steps of 500 entries: it holds (count / 500 + 1) × 500
/// entries, reallocated when that is more than it holds or more than 500 below it. Objects
/// inserted since the array was last filled wait in a small ordered tree beside it, so that
/// an insertion costs two searches and no move of the array; once the tree holds a quarter
/// of the objects (and at least a step), it is merged into the array in one pass.
/// Registering n objects thus costs O(n log n), and every search stays O(log n).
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
    /// objects in at once (at Settle or the next look-up) instead of one by one. Look-ups see
    /// exactly what a series of Insert calls would have left.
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
    /// The entries of the array as a search right after the last insertion would leave it.
    std::int32_t GetCapacity() const
    {
        SettleConst();
        auto* self = const_cast<NumberIndex*>(this);
        if (dirty_)
            self->Rebuild();
        else if (!recent_.empty())
            self->MergeRecent();
        return capacity_;
    }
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
    /// The node of the object with `number`, or null.
    CListNode* FindNode(std::uint32_t number);
    /// Position in the array of the first entry not below `number`.
    std::int32_t LowerBound(std::uint32_t number) const;
    /// Refills the array from the list (reallocating to the capacity the count asks for when
    /// it must) and empties the tree of recent insertions.
    void Rebuild();
    /// Merges the recent insertions into the array and empties the tree.
    void MergeRecent();
    /// Reallocates to `required` entries when it is above the capacity or more than a step
    /// below it, keeping the first `keep` entries.
    void Resize(std::int32_t required, std::int32_t keep);
    static std::int32_t RequiredCapacity(std::int32_t count) { return (count / kStep + 1) * kStep; }

    // Two parallel arrays: the search reads only the compact numbers (far fewer cache misses
    // than following node and object pointers); the nodes give the list position.
    std::unique_ptr<std::uint32_t[]> numbers_;
    std::unique_ptr<CListNode*[]> array_;
    std::int32_t capacity_ = 0;
    /// Entries of the array in use.
    std::int32_t filled_ = 0;
    bool dirty_ = true;
    /// Inserted since the array was filled, by number.
    std::map<std::uint32_t, CListNode*> recent_;
    TDirectLinkedList<Possession> list_;
    std::vector<Possession*> deferred_;
    std::function<void(Possession*)> clash_;
};

}  // namespace korvalin
