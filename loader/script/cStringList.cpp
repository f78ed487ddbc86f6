#include "loader/script/cStringList.h"

#include <cstring>
#include <limits>
#include <new>

namespace korvalin {

int cStringObject::SetText(const char* text)
{
    if (!text)
        return 0;
    const std::size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (!copy)
        return 0;
    std::memcpy(copy.get(), text, length + 1);
    text_ = std::move(copy);
    return 1;
}

cStringList::~cStringList()
{
    RemoveAll();
}

int cStringList::Add(const char* text)
{
    if (!text || count_ == std::numeric_limits<std::uint16_t>::max())
        return 0;
    std::unique_ptr<cStringObject> node(new (std::nothrow) cStringObject);
    if (!node || !node->SetText(text))
        return 0;
    cStringObject* added = node.get();
    if (tail_)
        tail_->next_ = std::move(node);
    else
        head_ = std::move(node);
    tail_ = added;
    ++count_;
    return 1;
}

const char* cStringList::GetAt(std::uint16_t index) const
{
    cStringObject* node = head_.get();
    for (std::uint16_t i = 0; node && i < index; ++i)
        node = node->next_.get();
    return node ? node->GetText() : nullptr;
}

void cStringList::RemoveAll()
{
    // One node at a time: letting the head's destructor free the chain would recurse once per
    // node and could run out of stack on a long list.
    while (head_)
        head_ = std::move(head_->next_);
    tail_ = nullptr;
    count_ = 0;
}

}  // namespace korvalin
