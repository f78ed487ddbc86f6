#pragma once

#include "online/CommsEndpoint.h"
#include "online/DeviceMessageQueue.h"

#include <functional>

namespace korvalin {

/// @brief Endpoint 0: turns incoming frames into device messages and queues them for the
/// user-interface thread, merging value reports for the same value.
class DeviceMessageEndpoint : public CommsEndpoint {
public:
    /// `onFirstQueued` runs on the link's reader thread whenever the queue turns from empty to
    /// non-empty (the consumer then drains it until it is empty).
    explicit DeviceMessageEndpoint(std::function<void()> onFirstQueued);
    ~DeviceMessageEndpoint() override;

    /// `message` is a whole frame body: the two words, then a device message's wire form.
    void Deliver(const CommsMessage& message) override;

    DeviceMessageQueue& Queue() { return queue_; }

private:
    std::function<void()> onFirstQueued_;
    DeviceMessageQueue queue_;
};

}  // namespace korvalin
