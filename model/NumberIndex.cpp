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
        if (slot.position == kEmpty)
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
    for (std::size_t j = (hole + 1) & mask; slots_[j].position != kEmpty; j = (j + 1) & mask) {
        const std::size_t home = Home(slots_[j].number);
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole].position = kEmpty;
}

void NumberIndex::Place(std::uint32_t number, std::size_t position)
{
    slots_[FindAt(number)].position = static_cast<std::uint32_t>(position);
}

void NumberIndex::Reserve(std::size_t more)
{
    // Only the table: the array grows by doubling as objects come, and an exact reservation
    // would double at the first object beyond the hint.
    const std::size_t count = static_cast<std::size_t>(count_) + more;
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
        if (slot.position == kEmpty)
            continue;
        std::size_t i = Home(slot.number);
        while (slots_[i].position != kEmpty)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

Possession* NumberIndex::Find(std::uint32_t number) const
{
    const std::size_t at = FindAt(number);
    return at == kNoSlot ? nullptr : order_[slots_[at].position];
}

bool NumberIndex::Insert(Possession* object)
{
    const std::uint32_t number = object->GetNumber();
    if (FindAt(number) != kNoSlot)
        return false;
    if ((static_cast<std::size_t>(count_) + 1) * 4 > slots_.size() * 3)
        Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(number);
    while (slots_[i].position != kEmpty)
        i = (i + 1) & mask;
    slots_[i] = Slot{number, static_cast<std::uint32_t>(order_.size())};
    order_.push_back(object);
    ++count_;
    capacityDue_ = true;
    return true;
}

std::vector<std::pair<std::uint32_t, Possession*>> NumberIndex::SortedWaiting() const
{
    // Sorted by numbers read once: reading them from the objects during the sort would cost a
    // cache miss per comparison. They are distinct: Insert refused every taken one.
    std::vector<std::pair<std::uint32_t, Possession*>> waiting;
    waiting.reserve(order_.size() - settled_);
    for (std::size_t i = settled_; i < order_.size(); ++i)
        if (Possession* object = order_[i])
            waiting.emplace_back(object->GetNumber(), object);
    std::sort(waiting.begin(), waiting.end());
    return waiting;
}

std::vector<Possession*> NumberIndex::SortedCopy() const
{
    std::vector<Possession*> sorted;
    sorted.reserve(static_cast<std::size_t>(count_));
    for (std::size_t i = 0; i < settled_; ++i)
        if (order_[i])
            sorted.push_back(order_[i]);
    const auto waiting = SortedWaiting();
    const auto middle = sorted.insert(sorted.end(), waiting.size(), nullptr);
    std::transform(waiting.begin(), waiting.end(), middle, [](const auto& w) { return w.second; });
    std::inplace_merge(sorted.begin(), middle, sorted.end(),
                       [](const Possession* a, const Possession* b) { return a->GetNumber() < b->GetNumber(); });
    return sorted;
}

void NumberIndex::Settle()
{
    if (settled_ == order_.size() && holes_ == 0)
        return;
    const auto waiting = SortedWaiting();
    // In place, without a new array: the sorted part closes its holes, then the newcomers are
    // merged in from the back. An object that keeps its position keeps its slot as it is, so
    // numbers given in rising order (a file being read) move nothing already sorted.
    std::size_t live = 0;
    for (std::size_t i = 0; i < settled_; ++i) {
        Possession* object = order_[i];
        if (!object)
            continue;
        if (live != i) {
            order_[live] = object;
            Place(object->GetNumber(), live);
        }
        ++live;
    }
    order_.resize(live + waiting.size());
    std::size_t out = order_.size();
    for (std::size_t next = waiting.size(); next > 0;) {
        const auto& [number, object] = waiting[next - 1];
        --out;
        if (live > 0 && order_[live - 1]->GetNumber() > number) {
            order_[out] = order_[--live];
            Place(order_[out]->GetNumber(), out);
        } else {
            order_[out] = object;
            Place(number, out);
            --next;
        }
    }
    settled_ = order_.size();
    holes_ = 0;
}

bool NumberIndex::Remove(Possession* object, int mode)
{
    if (!object->HasNumber())
        return false;
    const std::size_t at = FindAt(object->GetNumber());
    if (at == kNoSlot || order_[slots_[at].position] != object)
        return false;
    order_[slots_[at].position] = nullptr;
    EraseAt(at);
    --count_;
    ++holes_;
    // Closing the holes once they are half the array keeps it within twice the objects, at a
    // cost shared among the removals that made them; never beneath a walk.
    if (walks_ == 0 && holes_ * 2 > order_.size())
        Settle();
    // The index is consistent before the object's destructor runs (it may look things up).
    if (mode == kListFree)
        delete object;
    return true;
}

void NumberIndex::RemoveAll(int mode)
{
    Settle();
    std::vector<Possession*> doomed = std::move(order_);
    slots_ = {};
    shift_ = 64;
    order_ = {};
    settled_ = 0;
    holes_ = 0;
    count_ = 0;
    capacity_ = 0;
    capacityDue_ = true;
    if (mode == kListFree)
        for (Possession* object : doomed)
            delete object;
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
