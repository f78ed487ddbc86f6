#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "loader/serial/LoaderMessage.h"

namespace korvalin::loader {

/// @brief The loader's queue of received device messages, between the link's reader thread
/// and the user-interface thread: at most 1000, added at either end, taken from either end.
/// Every message is kept as it came (value reports are never merged).
class DeviceMessageQueue {
public:
    static constexpr std::size_t kCapacity = 1000;

    /// Each refuses (the message is deleted) when 1000 are queued; true when queued.
    bool AddTail(std::unique_ptr<DeviceMessage> message);
    bool AddHead(std::unique_ptr<DeviceMessage> message);  ///< Only tests call it.
    /// The oldest / the newest message, or null.
    std::unique_ptr<DeviceMessage> TakeHead();
    std::unique_ptr<DeviceMessage> TakeTail();  ///< Only tests call it.
    void RemoveAll();  ///< Only tests call it.
    bool IsEmpty() const;  ///< Only tests call it.
    std::size_t Count() const;  ///< Only tests call it.

private:
    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<DeviceMessage>> messages_;
};

}  // namespace korvalin::loader
