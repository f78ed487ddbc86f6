/*
 * Holds received values as private copies of their bytes and chains them in an owning list. A
 * value goes in as a unique_ptr, is linked through its own next_ pointer, and is deleted by
 * Remove, by RemoveAll or when a full list drops its oldest.
 */
#include "loader/serial/cData.h"

#include <cstring>
#include <new>

namespace korvalin {

int cData::Set(const std::uint8_t* bytes, std::size_t count, std::uint32_t newHandle, std::uint32_t newMethod)
{
    handle = newHandle;
    method = newMethod;
    // The old bytes go before the new ones are checked, so a refused Set leaves an empty value
    // with the new handle and method; the source must not lie in this value's own buffer.
    bytes_.reset();
    length = 0;
    // A value longer than its 16-bit length can say is refused rather than cut.
    if (count == 0 || bytes == nullptr || count > 0xFFFF)
        return 0;
    bytes_.reset(new (std::nothrow) std::uint8_t[count]);
    if (!bytes_)
        return 0;
    std::memcpy(bytes_.get(), bytes, count);
    length = static_cast<std::uint16_t>(count);
    return 1;
}

std::uint8_t cData::Byte(std::size_t index) const
{
    return index < length ? bytes_[index] : 0;
}

std::uint16_t cData::Word(std::size_t index) const
{
    std::uint16_t value = 0;
    // The whole element must fit: with length 5, index 1 reads bytes 2 and 3, while index 2 would
    // need 6 bytes and gives 0.
    if (index * 2 + 2 <= length)
        std::memcpy(&value, bytes_.get() + index * 2, 2);
    return value;
}

std::uint32_t cData::Dword(std::size_t index) const
{
    std::uint32_t value = 0;
    if (index * 4 + 4 <= length)
        std::memcpy(&value, bytes_.get() + index * 4, 4);
    return value;
}

int cDataList::AddTail(std::unique_ptr<cData> value)
{
    if (count_ == kMaxWaiting)
        Remove(head_);
    cData* raw = value.release();
    raw->next_ = nullptr;
    if (tail_)
        tail_->next_ = raw;
    else
        head_ = raw;
    tail_ = raw;
    ++count_;
    return 1;
}

void cDataList::Remove(cData* value)
{
    cData* previous = nullptr;
    // Walking the address of each link lets the head be unlinked like any other node; previous is
    // kept only to move tail_ back, to null when the sole node goes.
    for (cData** link = &head_; *link; previous = *link, link = &(*link)->next_) {
        if (*link == value) {
            *link = value->next_;
            if (tail_ == value)
                tail_ = previous;
            --count_;
            delete value;
            return;
        }
    }
}

cData* cDataList::GetAt(std::size_t index) const
{
    cData* node = head_;
    while (node && index-- > 0)
        node = node->next_;
    return node;
}

void cDataList::RemoveAll()
{
    while (head_) {
        cData* next = head_->next_;
        delete head_;
        head_ = next;
    }
    tail_ = nullptr;
    count_ = 0;
}

}  // namespace korvalin
