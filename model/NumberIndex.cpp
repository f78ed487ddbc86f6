#include "model/NumberIndex.h"

#include "model/Possession.h"

#include <algorithm>

namespace korvalin {

Possession* NumberIndex::PayloadOf(const CListNode* node)
{
    return static_cast<const CObjectNode<Possession>*>(node)->payload;
}

std::uint32_t NumberIndex::NumberAt(std::int32_t i) const
{
    return PayloadOf(array_[i])->GetNumber();
}

void NumberIndex::Rebuild()
{
    std::int32_t count = list_.GetCount();
    std::int32_t required = RequiredCapacity(count);
    if (required > capacity_ || required < capacity_ - kStep) {
        array_ = std::make_unique<CListNode*[]>(static_cast<std::size_t>(required));
        capacity_ = required;
    }
    std::int32_t i = 0;
    for (CListNode* node = list_.GetHeadNode(); node; node = node->next)
        array_[i++] = node;
    dirty_ = false;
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

Possession* NumberIndex::Find(std::uint32_t number)
{
    std::int32_t lo = 0, hi = 0;
    std::int32_t at = Search(number, lo, hi);
    return at < 0 ? nullptr : PayloadOf(array_[at]);
}

bool NumberIndex::Insert(Possession* object)
{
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
    std::int32_t count = list_.GetCount();
    std::int32_t required = RequiredCapacity(count);
    if (required > capacity_ || required < capacity_ - kStep) {
        Rebuild();
    } else {
        CListNode** entries = array_.get();
        std::move_backward(entries + position, entries + count - 1, entries + count);
        entries[position] = list_.GetCurrentNode();
    }
    return true;
}

bool NumberIndex::Remove(Possession* object, int mode)
{
    if (!object->HasNumber())
        return false;
    std::int32_t lo = 0, hi = 0;
    std::int32_t at = Search(object->GetNumber(), lo, hi);
    if (at < 0 || PayloadOf(array_[at]) != object)
        return false;
    CListNode* node = array_[at];
    CListNode** entries = array_.get();
    std::move(entries + at + 1, entries + list_.GetCount(), entries + at);
    // The array is consistent before the object's destructor runs (it may look things up).
    list_.SetCurrentNode(node);
    list_.RemoveCurrent(mode);
    return true;
}

void NumberIndex::RemoveAll(int mode)
{
    array_.reset();
    capacity_ = 0;
    dirty_ = true;
    list_.RemoveAll(mode);
}

}  // namespace korvalin
