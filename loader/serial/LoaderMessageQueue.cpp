/*
 * Hands owned messages from one thread to another through a bounded deque. Each method holds the
 * one mutex for its whole body, so no other thread can slip in between a size or emptiness test
 * and the push or pop that relies on it. Taking does not wait for a message to arrive: an empty
 * queue gives null at once.
 */
#include "loader/serial/LoaderMessageQueue.h"

namespace korvalin::loader {

bool DeviceMessageQueue::AddTail(std::unique_ptr<DeviceMessage> message)
{
    std::lock_guard lock(mutex_);
    // Null is refused like a full queue, so a null from TakeHead or TakeTail can only mean that
    // the queue was empty.
    if (!message || messages_.size() >= kCapacity)
        return false;
    messages_.push_back(std::move(message));
    return true;
}

bool DeviceMessageQueue::AddHead(std::unique_ptr<DeviceMessage> message)
{
    std::lock_guard lock(mutex_);
    if (!message || messages_.size() >= kCapacity)
        return false;
    messages_.push_front(std::move(message));
    return true;
}

std::unique_ptr<DeviceMessage> DeviceMessageQueue::TakeHead()
{
    std::lock_guard lock(mutex_);
    if (messages_.empty())
        return nullptr;
    auto message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

std::unique_ptr<DeviceMessage> DeviceMessageQueue::TakeTail()
{
    std::lock_guard lock(mutex_);
    if (messages_.empty())
        return nullptr;
    auto message = std::move(messages_.back());
    messages_.pop_back();
    return message;
}

void DeviceMessageQueue::RemoveAll()
{
    std::lock_guard lock(mutex_);
    messages_.clear();
}

bool DeviceMessageQueue::IsEmpty() const
{
    std::lock_guard lock(mutex_);
    return messages_.empty();
}

std::size_t DeviceMessageQueue::Count() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}

}  // namespace korvalin::loader
