#include "model/NumberIndex.h"

#include "model/Possession.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <numeric>

namespace korvalin {

Possession* NumberIndex::PayloadOf(const CListNode* node)
{
    return static_cast<const CObjectNode<Possession>*>(node)->payload;
}

void NumberIndex::Rebuild()
{
    const std::int32_t count = list_.GetCount();
    Resize(RequiredCapacity(count), 0);
    std::int32_t i = 0;
    for (CListNode* node = list_.GetHeadNode(); node; node = node->next, ++i) {
        numbers_[i] = PayloadOf(node)->GetNumber();
        array_[i] = node;
    }
    filled_ = count;
    recent_.clear();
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

void NumberIndex::MergeRecent()
{
    // From the back, in place: each entry moves once, and no list node is visited.
    const std::int32_t total = filled_ + static_cast<std::int32_t>(recent_.size());
    Resize(RequiredCapacity(total), filled_);
    std::int32_t out = total;
    std::int32_t in = filled_;
    for (auto recent = recent_.rbegin(); recent != recent_.rend(); ++recent) {
        while (in > 0 && numbers_[in - 1] > recent->first) {
            --out;
            --in;
            numbers_[out] = numbers_[in];
            array_[out] = array_[in];
        }
        --out;
        numbers_[out] = recent->first;
        array_[out] = recent->second;
    }
    filled_ = total;
    recent_.clear();
}

std::int32_t NumberIndex::LowerBound(std::uint32_t number) const
{
    return static_cast<std::int32_t>(std::lower_bound(numbers_.get(), numbers_.get() + filled_, number) - numbers_.get());
}

CListNode* NumberIndex::FindNode(std::uint32_t number)
{
    if (dirty_)
        Rebuild();
    const std::int32_t at = LowerBound(number);
    if (at < filled_ && numbers_[at] == number)
        return array_[at];
    const auto recent = recent_.find(number);
    return recent == recent_.end() ? nullptr : recent->second;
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
    CListNode* node = FindNode(number);
    return node ? PayloadOf(node) : nullptr;
}

bool NumberIndex::Insert(Possession* object)
{
    Settle();
    if (dirty_)
        Rebuild();
    const std::uint32_t number = object->GetNumber();
    // One search of each part finds both a taken number and the node to insert after.
    const std::int32_t at = LowerBound(number);
    if (at < filled_ && numbers_[at] == number)
        return false;
    const auto next = recent_.lower_bound(number);
    if (next != recent_.end() && next->first == number)
        return false;
    CListNode* before = at > 0 ? array_[at - 1] : nullptr;
    if (next != recent_.begin()) {
        const auto previous = std::prev(next);
        if (!before || previous->first > numbers_[at - 1])
            before = previous->second;
    }
    bool added = false;
    if (before) {
        list_.SetCurrentNode(before);
        added = list_.InsertAfter(object, 1);
    } else if (CListNode* head = list_.GetHeadNode()) {
        list_.SetCurrentNode(head);
        added = list_.InsertBefore(object, 1);
    } else {
        added = list_.AddTail(object);
    }
    if (!added)
        return false;
    recent_.emplace_hint(next, number, list_.GetCurrentNode());
    // The merge costs as much as the insertions since the last one.
    if (static_cast<std::int32_t>(recent_.size()) > std::max(kStep, list_.GetCount() / 4))
        MergeRecent();
    return true;
}

bool NumberIndex::Remove(Possession* object, int mode)
{
    Settle();
    if (!object->HasNumber())
        return false;
    if (dirty_)
        Rebuild();
    const std::uint32_t number = object->GetNumber();
    const std::int32_t at = LowerBound(number);
    CListNode* node = nullptr;
    if (at < filled_ && numbers_[at] == number) {
        node = array_[at];
        if (PayloadOf(node) != object)
            return false;
        std::move(numbers_.get() + at + 1, numbers_.get() + filled_, numbers_.get() + at);
        std::move(array_.get() + at + 1, array_.get() + filled_, array_.get() + at);
        --filled_;
    } else {
        const auto recent = recent_.find(number);
        if (recent == recent_.end() || PayloadOf(recent->second) != object)
            return false;
        node = recent->second;
        recent_.erase(recent);
    }
    // The index is consistent before the object's destructor runs (it may look things up).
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
    filled_ = 0;
    recent_.clear();
    dirty_ = true;
    list_.RemoveAll(mode);
}

}  // namespace korvalin
