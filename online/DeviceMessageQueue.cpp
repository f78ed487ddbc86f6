/*
 * Keeps device messages in order of arrival between the threads that push and pop them, with one
 * mutex guarding the list. Pop passes ownership of the oldest to its caller, or returns null when
 * there is none. WaitForMessage sleeps until the list has an entry but takes none.
 */
#include "online/DeviceMessageQueue.h"

#include "online/DeviceMessageTypes.h"

#include <algorithm>

namespace korvalin {

namespace {
constexpr std::size_t kValueReportKeyBytes = 8;  // value handle and value key
}

std::size_t DeviceMessageQueue::Push(std::unique_ptr<DeviceMessage> message)
{
    std::lock_guard lock(mutex_);
    // A full queue drops the new message; 0 tells this apart from a push, whose count of 1 makes
    // the device endpoint run its callback.
    if (messages_.size() >= kCapacity)
        return 0;
    messages_.push_back(std::move(message));
    arrived_.notify_all();
    return messages_.size();
}

std::unique_ptr<DeviceMessage> DeviceMessageQueue::Pop()
{
    std::lock_guard lock(mutex_);
    if (messages_.empty())
        return nullptr;
    auto message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

std::size_t DeviceMessageQueue::Count() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void DeviceMessageQueue::RemoveAll()
{
    std::lock_guard lock(mutex_);
    messages_.clear();
}

bool DeviceMessageQueue::WaitForMessage(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [this] { return !messages_.empty(); });
}

bool DeviceMessageQueue::MergeValueReport(const DeviceMessage& report)
{
    auto key = report.Payload();
    if (report.Type() != kMsgValueReport || key.size() < kValueReportKeyBytes)
        return false;
    std::lock_guard lock(mutex_);
    for (auto& queued : messages_) {
        auto queuedPayload = queued->Payload();
        if (queued->Type() == kMsgValueReport && queuedPayload.size() >= kValueReportKeyBytes &&
            std::equal(key.begin(), key.begin() + kValueReportKeyBytes, queuedPayload.begin())) {
            // The newer payload takes the older report's place in line, so repeated reports of one
            // value fill one entry.
            queued->SetPayload(key.data(), key.size());
            arrived_.notify_all();
            return true;
        }
    }
    return false;
}

}  // namespace korvalin
