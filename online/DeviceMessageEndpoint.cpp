#include "online/DeviceMessageEndpoint.h"

#include "online/DeviceMessageTypes.h"
#include "online/LinkFrame.h"

namespace korvalin {

DeviceMessageEndpoint::DeviceMessageEndpoint(std::function<void()> onFirstQueued)
    : onFirstQueued_(std::move(onFirstQueued))
{
}

DeviceMessageEndpoint::~DeviceMessageEndpoint()
{
    // Out of the registry before the queue goes, so the reader cannot deliver into it.
    Retire();
}

void DeviceMessageEndpoint::Deliver(const CommsMessage& message)
{
    auto body = message.Bytes();
    if (body.size() < kFrameWordsBytes)
        return;
    auto parsed = std::make_unique<DeviceMessage>();
    if (!parsed->Parse(body.data() + kFrameWordsBytes, body.size() - kFrameWordsBytes))
        return;
    if (parsed->Type() == kMsgValueReport && queue_.MergeValueReport(*parsed))
        return;
    if (queue_.Push(std::move(parsed)) == 1 && onFirstQueued_)
        onFirstQueued_();
}

}  // namespace korvalin
