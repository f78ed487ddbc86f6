#include "model/NumberIndex.h"

#include "model/Possession.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

namespace korvalin {

namespace {

constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

}  // namespace

Possession* NumberIndex::PayloadOf(const CListNode* node)
{
    return static_cast<const CObjectNode<Possession>*>(node)->payload;
}

std::size_t NumberIndex::Home(std::uint32_t number) const
{
    // Fibonacci hashing: the top bits of the product spread numbers that differ in any bit,
    // sequential and scrambled ones alike.
    return static_cast<std::size_t>((std::uint64_t{number} * 0x9E3779B97F4A7C15ull) >> shift_);
}

std::size_t NumberIndex::FindAt(std::uint32_t number) const
{
    if (slots_.empty())
        return kNoSlot;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(number);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.entry == kEmpty)
            return kNoSlot;
        if (slot.number == number)
            return i;
    }
}

void NumberIndex::EraseAt(std::size_t hole)
{
    // Backward shift: every later slot of the probe run whose home is not after the hole
    // moves into it.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (hole + 1) & mask; slots_[j].entry != kEmpty; j = (j + 1) & mask) {
        const std::size_t home = Home(slots_[j].number);
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole].entry = kEmpty;
}

void NumberIndex::MoveEntry(std::uint32_t from, std::uint32_t to)
{
    entries_[to] = entries_[from];
    slots_[FindAt(entries_[to].object->GetNumber())].entry = to;
}

void NumberIndex::Reserve(std::size_t more)
{
    // Only the table: the entries grow by doubling as they come, and an exact reservation
    // would double at the first object beyond the hint.
    const std::size_t count = entries_.size() + more;
    // Insert keeps the table at most three quarters full.
    const std::size_t size = std::bit_ceil(std::max(kFirstTableSize, count / 3 * 4 + 4));
    if (size > slots_.size())
        Rehash(size);
}

void NumberIndex::Rehash(std::size_t size)
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{0, kEmpty});
    shift_ = 64 - std::countr_zero(size);
    const std::size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (slot.entry == kEmpty)
            continue;
        std::size_t i = Home(slot.number);
        while (slots_[i].entry != kEmpty)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

Possession* NumberIndex::Find(std::uint32_t number) const
{
    const std::size_t at = FindAt(number);
    return at == kNoSlot ? nullptr : entries_[slots_[at].entry].object;
}

bool NumberIndex::Insert(Possession* object)
{
    const std::uint32_t number = object->GetNumber();
    if (FindAt(number) != kNoSlot)
        return false;
    if ((entries_.size() + 1) * 4 > slots_.size() * 3)
        Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(number);
    while (slots_[i].entry != kEmpty)
        i = (i + 1) & mask;
    slots_[i] = Slot{number, static_cast<std::uint32_t>(entries_.size())};
    entries_.push_back(Entry{object, nullptr});
    capacityDue_ = true;
    return true;
}

void NumberIndex::Settle()
{
    if (settled_ == entries_.size())
        return;
    // Sorted by numbers read once: reading them from the objects during the sort would cost a
    // cache miss per comparison. They are distinct: Insert refused every taken one.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> incoming;
    incoming.reserve(entries_.size() - settled_);
    for (std::size_t e = settled_; e < entries_.size(); ++e)
        incoming.emplace_back(entries_[e].object->GetNumber(), static_cast<std::uint32_t>(e));
    std::sort(incoming.begin(), incoming.end());
    // One walk of the sorted list merges the sorted newcomers in; none of it when they all
    // come after the last (numbers given in rising order).
    CListNode* cursor = list_.GetHeadNode();
    if (CListNode* tail = list_.GetTailNode(); tail && PayloadOf(tail)->GetNumber() < incoming.front().first)
        cursor = nullptr;
    for (const auto& [number, e] : incoming) {
        Entry& entry = entries_[e];
        while (cursor && PayloadOf(cursor)->GetNumber() < number)
            cursor = cursor->next;
        if (cursor) {
            list_.SetCurrentNode(cursor);
            if (!list_.InsertBefore(entry.object, 1))
                throw std::bad_alloc();
            entry.node = list_.GetCurrentNode();
        } else {
            if (!list_.AddTail(entry.object))
                throw std::bad_alloc();
            entry.node = list_.GetTailNode();
        }
    }
    settled_ = entries_.size();
}

bool NumberIndex::Remove(Possession* object, int mode)
{
    if (!object->HasNumber())
        return false;
    const std::size_t at = FindAt(object->GetNumber());
    if (at == kNoSlot || entries_[slots_[at].entry].object != object)
        return false;
    const std::uint32_t e = slots_[at].entry;
    CListNode* node = entries_[e].node;
    EraseAt(at);
    // The entries stay dense: the last sorted-in entry fills a sorted-in hole, the last
    // entry of all fills what is left.
    std::uint32_t hole = e;
    const auto last = static_cast<std::uint32_t>(entries_.size() - 1);
    if (hole < settled_) {
        const auto lastSettled = static_cast<std::uint32_t>(--settled_);
        if (hole != lastSettled)
            MoveEntry(lastSettled, hole);
        hole = lastSettled;
    }
    if (hole != last)
        MoveEntry(last, hole);
    entries_.pop_back();
    // The index is consistent before the object's destructor runs (it may look things up).
    if (node) {
        list_.SetCurrentNode(node);
        list_.RemoveCurrent(mode);
    } else if (mode == kListFree) {
        delete object;
    }
    return true;
}

void NumberIndex::RemoveAll(int mode)
{
    Settle();
    slots_ = {};
    shift_ = 64;
    entries_ = {};
    settled_ = 0;
    capacity_ = 0;
    capacityDue_ = true;
    list_.RemoveAll(mode);
}

std::int32_t NumberIndex::GetCapacity() const
{
    if (capacityDue_) {
        const std::int32_t required = RequiredCapacity(GetCount());
        if (required > capacity_ || required < capacity_ - kStep)
            capacity_ = required;
        capacityDue_ = false;
    }
    return capacity_;
}

}  // namespace korvalin
