#pragma once

#include "online/DeviceMessage.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace korvalin {

/// @brief The incoming device messages on their way from the link's reader thread to the
/// user-interface thread: at most 1000, oldest first, under a mutex of their own.
class DeviceMessageQueue {
public:
    static constexpr std::size_t kCapacity = 1000;

    /// Appends the message; with 1000 queued it is dropped. Returns the count after the
    /// append (0 when dropped), taken under the same lock so that a caller can tell the
    /// queue turned from empty to non-empty.
    std::size_t Push(std::unique_ptr<DeviceMessage> message);
    /// Removes and returns the oldest message; null when the queue is empty.
    std::unique_ptr<DeviceMessage> Pop();
    std::size_t Count() const;
    void RemoveAll();  ///< Only tests call it.

    /// Gives the first queued value report for the same handle and key (its first eight
    /// payload bytes) the new report's payload; true when one took it. Reports shorter than
    /// a handle and a key never merge.
    bool MergeValueReport(const DeviceMessage& report);
    /// Waits until a message is queued or `timeout` passes; true when one is waiting. The
    /// nested waits of the user-interface thread sleep here between their pumps.
    bool WaitForMessage(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::deque<std::unique_ptr<DeviceMessage>> messages_;
};

}  // namespace korvalin
