#include "online/CommsStatusEndpoint.h"

#include "online/LinkFrame.h"
#include "platform/WireBytes.h"

#include <algorithm>

namespace korvalin {

CommsStatusEndpoint::CommsStatusEndpoint(std::shared_ptr<platform::Event> ready,
                                         std::function<void(const std::string&)> onError)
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
        // The report's text, up to its first NUL and never past the frame.
        auto text = body.subspan(kFrameWordsBytes);
        auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
        if (onError_)
            onError_(std::string(text.begin(), end));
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
