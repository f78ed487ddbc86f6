#pragma once

#include <functional>
#include <memory>

#include "loader/serial/LoaderMessageQueue.h"
#include "online/CommsEndpoint.h"
#include "platform/Threading.h"

namespace korvalin::loader {

/// @brief Endpoint 0 of the loader's link: every frame that parses becomes a queued device
/// message, and the consumer is told once per message (on the reader thread).
class DeviceMessageEndpoint : public CommsEndpoint {
public:
    explicit DeviceMessageEndpoint(std::function<void()> onQueued);
    ~DeviceMessageEndpoint() override;

    /// `message` is a frame body: the two words, then a device message's wire form.
    void Deliver(const korvalin::CommsMessage& message) override;
    DeviceMessageQueue& Queue() { return queue_; }

private:
    std::function<void()> onQueued_;
    DeviceMessageQueue queue_;
};

/// @brief Endpoint 1 of the loader's link: an error report of the process goes to `onError`;
/// status codes 2 and 3 set and reset the link's ready event. Both on the reader thread, and
/// only for frames that came through the link. `reported` is set by the first code 2 and
/// stays set: the process has said it is ready.
class StatusEndpoint : public CommsEndpoint {
public:
    StatusEndpoint(std::shared_ptr<platform::Event> ready, std::function<void()> onError,
                   std::shared_ptr<platform::Event> reported = nullptr);
    ~StatusEndpoint() override;

    void Deliver(const korvalin::CommsMessage& message) override;

private:
    std::shared_ptr<platform::Event> ready_;
    std::function<void()> onError_;
    std::shared_ptr<platform::Event> reported_;
};

}  // namespace korvalin::loader
