#include "model/NumberIndex.h"

#include "model/Possession.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace korvalin {

Possession* NumberIndex::PayloadOf(const CListNode* node)
{
    return static_cast<const CObjectNode<Possession>*>(node)->payload;
}

void NumberIndex::OpenSlot(std::int32_t position, std::int32_t count)
{
    std::move_backward(numbers_.get() + position, numbers_.get() + count, numbers_.get() + count + 1);
    std::move_backward(array_.get() + position, array_.get() + count, array_.get() + count + 1);
}

void NumberIndex::CloseSlot(std::int32_t position, std::int32_t count)
{
    std::move(numbers_.get() + position + 1, numbers_.get() + count, numbers_.get() + position);
    std::move(array_.get() + position + 1, array_.get() + count, array_.get() + position);
}

void NumberIndex::Rebuild()
{
    std::int32_t count = list_.GetCount();
    Resize(RequiredCapacity(count), 0);
    std::int32_t i = 0;
    for (CListNode* node = list_.GetHeadNode(); node; node = node->next, ++i) {
        numbers_[i] = PayloadOf(node)->GetNumber();
        array_[i] = node;
    }
    dirty_ = false;
}

void NumberIndex::Resize(std::int32_t required, std::int32_t keep)
{
    if (required <= capacity_ && required >= capacity_ - kStep)
        return;
    auto numbers = std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(required));
    auto nodes = std::make_unique<CListNode*[]>(static_cast<std::size_t>(required));
    std::copy(numbers_.get(), numbers_.get() + keep, numbers.get());
    std::copy(array_.get(), array_.get() + keep, nodes.get());
    numbers_ = std::move(numbers);
    array_ = std::move(nodes);
    capacity_ = required;
}

std::int32_t NumberIndex::Search(std::uint32_t number, std::int32_t& lo, std::int32_t& hi)
{
    if (dirty_)
        Rebuild();
    lo = hi = -1;
    if (list_.GetCount() == 0)
        return -1;
    lo = 0;
    hi = list_.GetCount() - 1;
    while (hi > lo + 1) {
        std::int32_t mid = (lo + hi) / 2;
        std::uint32_t at = NumberAt(mid);
        if (at == number)
            return mid;
        if (number < at)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (NumberAt(lo) == number)
        return lo;
    if (NumberAt(hi) == number)
        return hi;
    return -1;
}

void NumberIndex::Settle()
{
    if (deferred_.empty())
        return;
    std::vector<Possession*> incoming = std::move(deferred_);
    deferred_.clear();
    std::vector<std::size_t> order(incoming.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return incoming[a]->GetNumber() < incoming[b]->GetNumber();
    });
    // One walk of the sorted list merges the sorted newcomers in.
    std::vector<bool> refused(incoming.size(), false);
    CListNode* cursor = list_.GetHeadNode();
    bool placed = false;
    std::uint32_t last = 0;
    for (std::size_t i : order) {
        Possession* object = incoming[i];
        const std::uint32_t number = object->GetNumber();
        while (cursor && PayloadOf(cursor)->GetNumber() < number)
            cursor = cursor->next;
        if ((cursor && PayloadOf(cursor)->GetNumber() == number) || (placed && last == number)) {
            refused[i] = true;
            continue;
        }
        bool added = false;
        if (cursor) {
            list_.SetCurrentNode(cursor);
            added = list_.InsertBefore(object, 1);
        } else {
            added = list_.AddTail(object);
        }
        if (!added)
            throw std::bad_alloc();
        placed = true;
        last = number;
    }
    dirty_ = true;
    for (std::size_t i = 0; i < incoming.size(); ++i)
        if (refused[i] && clash_)
            clash_(incoming[i]);
}

Possession* NumberIndex::Find(std::uint32_t number)
{
    Settle();
    std::int32_t lo = 0, hi = 0;
    std::int32_t at = Search(number, lo, hi);
    return at < 0 ? nullptr : PayloadOf(array_[at]);
}

bool NumberIndex::Insert(Possession* object)
{
    Settle();
    std::uint32_t number = object->GetNumber();
    std::int32_t lo = 0, hi = 0;
    if (Search(number, lo, hi) >= 0)
        return false;
    std::int32_t position = 0;
    if (list_.GetCount() == 0) {
        if (!list_.AddTail(object))
            return false;
    } else {
        std::int32_t anchor = 0;
        bool after = true;
        if (number > NumberAt(hi)) {
            anchor = hi;
        } else if (number >= NumberAt(lo)) {
            anchor = lo;
        } else {
            anchor = lo;
            after = false;
        }
        list_.SetCurrentNode(array_[anchor]);
        if (!(after ? list_.InsertAfter(object, 1) : list_.InsertBefore(object, 1)))
            return false;
        position = after ? anchor + 1 : anchor;
    }
    // Same capacity as a lazy rebuild would give, but the sorted entries are kept up to date
    // here: refilling from the list after every insertion would make registering quadratic
    // in cache misses.
    std::int32_t count = list_.GetCount();
    Resize(RequiredCapacity(count), count - 1);
    OpenSlot(position, count - 1);
    numbers_[position] = number;
    array_[position] = list_.GetCurrentNode();
    return true;
}

bool NumberIndex::Remove(Possession* object, int mode)
{
    Settle();
    if (!object->HasNumber())
        return false;
    std::int32_t lo = 0, hi = 0;
    std::int32_t at = Search(object->GetNumber(), lo, hi);
    if (at < 0 || PayloadOf(array_[at]) != object)
        return false;
    CListNode* node = array_[at];
    CloseSlot(at, list_.GetCount());
    // The array is consistent before the object's destructor runs (it may look things up).
    list_.SetCurrentNode(node);
    list_.RemoveCurrent(mode);
    return true;
}

void NumberIndex::RemoveAll(int mode)
{
    Settle();
    numbers_.reset();
    array_.reset();
    capacity_ = 0;
    dirty_ = true;
    list_.RemoveAll(mode);
}

}  // namespace korvalin
