#include "online/CommsStatusEndpoint.h"

#include "online/LinkFrame.h"
#include "platform/WireBytes.h"

namespace korvalin {

CommsStatusEndpoint::CommsStatusEndpoint(std::shared_ptr<platform::Event> ready, std::function<void()> onError)
    : ready_(std::move(ready)), onError_(std::move(onError))
{
}

CommsStatusEndpoint::~CommsStatusEndpoint()
{
    Retire();
}

void CommsStatusEndpoint::Deliver(const CommsMessage& message)
{
    auto body = message.Bytes();
    if (body.size() < kFrameWordsBytes)
        return;
    std::uint32_t kind = wire::GetLe32(body.data() + 4);
    if (kind == kFrameErrorReport) {
        if (onError_)
            onError_();
        return;
    }
    // A status frame without its code is ignored rather than read past its end.
    if (kind != kFrameStatusCode || body.size() < kFrameWordsBytes + 4 || !ready_)
        return;
    std::uint32_t code = wire::GetLe32(body.data() + kFrameWordsBytes);
    if (code == kStatusReady)
        ready_->Set();
    else if (code == kStatusBusy)
        ready_->Reset();
}

}  // namespace korvalin
