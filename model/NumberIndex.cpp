#include "model/NumberIndex.h"

#include "model/Possession.h"

#include <algorithm>
#include <new>
#include <utility>

namespace korvalin {

namespace {

constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

}  // namespace

std::size_t NumberIndex::Home(std::uint32_t number) const
{
    // Fibonacci hashing spreads numbers that differ in any bit, sequential and scrambled ones
    // alike, over the top bits of the product; those are scaled to the table, whose size is
    // then free to follow the count rather than the next power of two.
    const std::uint32_t hash = number * 0x9E3779B9u;
    return static_cast<std::size_t>((std::uint64_t{hash} * slots_.size()) >> 32);
}

std::size_t NumberIndex::FindAt(std::uint32_t number) const
{
    if (slots_.empty())
        return kNoSlot;
    for (std::size_t i = Home(number);; i = Next(i)) {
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
    const std::size_t size = slots_.size();
    auto distance = [size](std::size_t from, std::size_t to) { return to >= from ? to - from : to + size - from; };
    for (std::size_t j = Next(hole); slots_[j].position != kEmpty; j = Next(j)) {
        if (distance(Home(slots_[j].number), j) >= distance(hole, j)) {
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
    if (count * 5 > slots_.size() * 4)
        Rehash(std::max(kFirstTableSize, count / 7 * 10 + 10));
}

void NumberIndex::Rehash(std::size_t size)
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{0, kEmpty});
    for (const Slot& slot : old) {
        if (slot.position == kEmpty)
            continue;
        std::size_t i = Home(slot.number);
        while (slots_[i].position != kEmpty)
            i = Next(i);
        slots_[i] = slot;
    }
}

Possession* NumberIndex::Find(std::uint32_t number) const
{
    CatchUp();
    const std::size_t at = FindAt(number);
    return at == kNoSlot ? nullptr : order_[slots_[at].position];
}

void NumberIndex::Prefetch(std::span<const std::uint32_t> numbers) const
{
    CatchUp();
    if (slots_.empty())
        return;
    for (const std::uint32_t number : numbers)
        __builtin_prefetch(&slots_[Home(number)]);
    for (const std::uint32_t number : numbers)
        if (const std::size_t at = FindAt(number); at != kNoSlot)
            __builtin_prefetch(&order_[slots_[at].position]);
    for (const std::uint32_t number : numbers)
        if (const std::size_t at = FindAt(number); at != kNoSlot)
            __builtin_prefetch(order_[slots_[at].position]);
}

void NumberIndex::PutSlot(std::uint32_t number, std::size_t position)
{
    std::size_t i = Home(number);
    while (slots_[i].position != kEmpty)
        i = Next(i);
    slots_[i] = Slot{number, static_cast<std::uint32_t>(position)};
}

void NumberIndex::Append(Possession* object, std::uint32_t number)
{
    order_.push_back(object);
    waitingNumbers_.push_back(number);
    capacityDue_ = true;
}

bool NumberIndex::Insert(Possession* object)
{
    CatchUp();
    const std::uint32_t number = object->GetNumber();
    if (FindAt(number) != kNoSlot)
        return false;
    const std::size_t count = static_cast<std::size_t>(count_) + 1;
    if (count * 5 > slots_.size() * 4)
        Rehash(std::max(kFirstTableSize, count * 2));
    PutSlot(number, order_.size());
    Append(object, number);
    indexed_ = order_.size();
    ++count_;
    return true;
}

void NumberIndex::InsertDeferred(Possession* object)
{
    Append(object, object->GetNumber());
}

void NumberIndex::IndexAppended()
{
    const std::size_t end = order_.size();
    Reserve(end - indexed_);
    // The slots are all over the table: those of the objects a few places on are asked for
    // while this one is placed, so that the trips to memory overlap.
    constexpr std::size_t kAhead = 16;
    while (indexed_ < end) {
        const std::size_t i = indexed_++;
        if (i + kAhead < end)
            __builtin_prefetch(&slots_[Home(waitingNumbers_[i + kAhead - settled_])]);
        Possession* object = order_[i];
        if (!object)
            continue;
        const std::uint32_t number = waitingNumbers_[i - settled_];
        if (FindAt(number) != kNoSlot) {
            // Taken by an object that came earlier: this one leaves the array for the handler.
            order_[i] = nullptr;
            ++holes_;
            if (clash_)
                clash_(object);
            continue;
        }
        PutSlot(number, i);
        ++count_;
    }
}

std::vector<NumberIndex::Waiting> NumberIndex::SortedWaiting() const
{
    // Sorted by the numbers kept beside the objects: reading them from the objects would cost a
    // trip to memory for each. They are distinct: the table refused every taken one.
    std::vector<Waiting> waiting;
    waiting.reserve(order_.size() - settled_);
    for (std::size_t i = settled_; i < order_.size(); ++i)
        if (Possession* object = order_[i])
            waiting.push_back({waitingNumbers_[i - settled_], static_cast<std::uint32_t>(i), object});
    constexpr std::size_t kRadixAtLeast = 1024;
    if (waiting.size() < kRadixAtLeast) {
        std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) { return a.number < b.number; });
        return waiting;
    }
    // Many at once (a file being read): a radix sort, by 11, 11 and 10 bits of the number.
    std::vector<Waiting> other(waiting.size());
    for (const int shift : {0, 11, 22}) {
        constexpr std::size_t kBuckets = 2048;
        std::size_t starts[kBuckets + 1] = {};
        for (const Waiting& w : waiting)
            ++starts[((w.number >> shift) & (kBuckets - 1)) + 1];
        for (std::size_t b = 1; b <= kBuckets; ++b)
            starts[b] += starts[b - 1];
        for (const Waiting& w : waiting)
            other[starts[(w.number >> shift) & (kBuckets - 1)]++] = w;
        waiting.swap(other);
    }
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
    std::transform(waiting.begin(), waiting.end(), middle, [](const Waiting& w) { return w.object; });
    std::inplace_merge(sorted.begin(), middle, sorted.end(),
                       [](const Possession* a, const Possession* b) { return a->GetNumber() < b->GetNumber(); });
    return sorted;
}

void NumberIndex::Settle()
{
    CatchUp();
    if (settled_ == order_.size() && holes_ == 0)
        return;
    const auto waiting = SortedWaiting();
    const std::size_t oldSize = order_.size();
    // An object that moves has its slot pointed at its new position. When many move (the
    // objects of a file, or a few numbers low among many), one pass over the table through a
    // map of old positions to new ones costs less than a search of the table for each, and
    // the numbers of the sorted objects are read from the table rather than from each object.
    // Everything from the first hole or the place of the lowest newcomer on moves.
    std::size_t firstMoved = 0, settledLive = 0;
    while (firstMoved < settled_ && order_[firstMoved])
        ++firstMoved;
    settledLive = firstMoved;
    for (std::size_t i = firstMoved; i < settled_; ++i)
        settledLive += order_[i] != nullptr;
    if (!waiting.empty())
        firstMoved = static_cast<std::size_t>(
            std::lower_bound(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(firstMoved), waiting.front().number,
                             [](const Possession* object, std::uint32_t number) { return object->GetNumber() < number; }) -
            order_.begin());
    const std::size_t moving = settled_ - firstMoved + waiting.size();
    const bool remap = moving * 16 > slots_.size();
    std::vector<std::uint32_t> newPosition, numberAt, origin;
    if (remap) {
        newPosition.assign(oldSize, kEmpty);
        numberAt.assign(settled_, 0);
        for (const Slot& slot : slots_)
            if (slot.position != kEmpty && slot.position < settled_)
                numberAt[slot.position] = slot.number;
        origin.reserve(settledLive);
    }
    // In place, without a new array: the sorted part closes its holes, then the newcomers are
    // merged in from the back. An object that keeps its position keeps its slot as it is, so
    // numbers given in rising order (a file being read) move nothing already sorted.
    std::size_t live = 0;
    for (std::size_t i = 0; i < settled_; ++i) {
        Possession* object = order_[i];
        if (!object)
            continue;
        if (remap)
            origin.push_back(static_cast<std::uint32_t>(i));
        else if (live != i)
            Place(object->GetNumber(), live);
        order_[live] = object;
        ++live;
    }
    auto settledNumber = [&](std::size_t at) { return remap ? numberAt[origin[at]] : order_[at]->GetNumber(); };
    order_.resize(live + waiting.size());
    std::size_t out = order_.size();
    for (std::size_t next = waiting.size(); next > 0;) {
        const Waiting& w = waiting[next - 1];
        --out;
        if (live > 0 && settledNumber(live - 1) > w.number) {
            order_[out] = order_[--live];
            if (remap)
                newPosition[origin[live]] = static_cast<std::uint32_t>(out);
            else
                Place(order_[out]->GetNumber(), out);
        } else {
            order_[out] = w.object;
            if (remap)
                newPosition[w.position] = static_cast<std::uint32_t>(out);
            else
                Place(w.number, out);
            --next;
        }
    }
    if (remap) {
        for (std::size_t at = 0; at < live; ++at)
            newPosition[origin[at]] = static_cast<std::uint32_t>(at);
        for (Slot& slot : slots_)
            if (slot.position != kEmpty)
                slot.position = newPosition[slot.position];
    }
    settled_ = indexed_ = order_.size();
    // The numbers of a file's objects go with them; a few kept for the next newcomers.
    constexpr std::size_t kNumbersKept = 4096;
    if (waitingNumbers_.capacity() > kNumbersKept)
        std::vector<std::uint32_t>().swap(waitingNumbers_);
    else
        waitingNumbers_.clear();
    holes_ = 0;
}

bool NumberIndex::Remove(Possession* object, int mode)
{
    if (!object->HasNumber())
        return false;
    CatchUp();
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
    std::vector<Possession*> doomed;
    doomed.swap(order_);
    // Swapped out, not assigned an empty list, which would keep their memory.
    std::vector<Slot>().swap(slots_);
    std::vector<std::uint32_t>().swap(waitingNumbers_);
    settled_ = 0;
    indexed_ = 0;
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
    CatchUp();
    if (capacityDue_) {
        const std::int32_t required = RequiredCapacity(GetCount());
        if (required > capacity_ || required < capacity_ - kStep)
            capacity_ = required;
        capacityDue_ = false;
    }
    return capacity_;
}

}  // namespace korvalin
