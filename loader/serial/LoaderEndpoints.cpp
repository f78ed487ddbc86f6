/*
 * Takes the frame bodies that arrive on the loader's link. One endpoint strips the two leading
 * words, parses the rest and queues it; the other reads little-endian words and turns them into
 * event changes or an error callback. Frames that are too short or do not parse are dropped
 * without a report.
 */
#include "loader/serial/LoaderEndpoints.h"

#include "online/LinkFrame.h"
#include "platform/WireBytes.h"

namespace korvalin::loader {

DeviceMessageEndpoint::DeviceMessageEndpoint(std::function<void()> onQueued) : onQueued_(std::move(onQueued))
{
}

DeviceMessageEndpoint::~DeviceMessageEndpoint()
{
    // Called here because the queue and the callback still exist at this point; they are destroyed
    // once this body ends.
    Retire();
}

void DeviceMessageEndpoint::Deliver(const korvalin::CommsMessage& message)
{
    auto bytes = message.Bytes();
    if (bytes.size() < kFrameWordsBytes)
        return;
    auto parsed = std::make_unique<DeviceMessage>();
    if (!parsed->Parse(bytes.data() + kFrameWordsBytes, bytes.size() - kFrameWordsBytes))
        return;
    // The consumer is told only after the message is in the queue, and not when the queue refuses
    // it.
    if (queue_.AddTail(std::move(parsed)) && onQueued_)
        onQueued_();
}

StatusEndpoint::StatusEndpoint(std::shared_ptr<platform::Event> ready, std::function<void()> onError,
                               std::shared_ptr<platform::Event> reported)
    : ready_(std::move(ready)), onError_(std::move(onError)), reported_(std::move(reported))
{
}

StatusEndpoint::~StatusEndpoint()
{
    Retire();
}

void StatusEndpoint::Deliver(const korvalin::CommsMessage& message)
{
    auto bytes = message.Bytes();
    if (bytes.size() < kFrameWordsBytes || wire::GetLe32(bytes.data()) != static_cast<std::uint32_t>(kLinkId))
        return;
    std::uint32_t kind = wire::GetLe32(bytes.data() + 4);
    if (kind == kFrameErrorReport) {
        if (onError_)
            onError_();
        return;
    }
    // A status code needs a third word. Without a ready event the code is ignored, so reported_ is
    // not set either.
    if (kind != kFrameStatusCode || bytes.size() < kFrameWordsBytes + 4 || !ready_)
        return;
    std::uint32_t code = wire::GetLe32(bytes.data() + 8);
    if (code == kStatusReady) {
        ready_->Set();
        if (reported_)
            reported_->Set();
    }
    else if (code == kStatusBusy)
        ready_->Reset();
}

}  // namespace korvalin::loader
