/*
 * Builds link frames back to back in one byte vector, so that a sender can take them out as
 * gathered writes, single frames or parsed messages. No index of frame starts is kept: every walk
 * begins at a frame start and steps by the length that stands at the head of each frame.
 */
#include "online/DeviceMessageRun.h"

#include "online/LinkFrame.h"
#include "platform/WireBytes.h"

#include <cstring>

namespace korvalin {

namespace {
constexpr std::size_t kFrameHeadBytes = kFrameLengthBytes + kFrameWordsBytes;
}  // namespace

// The frame is put together on the stack first, so a refused payload leaves both the bytes and the
// count as they were.
bool DeviceMessageRun::Append(std::uint32_t destination, std::uint32_t source, std::uint32_t type,
                              std::span<const std::uint8_t> payload)
{
    if (payload.size() > DeviceMessage::kMaxPayload)
        return false;
    std::uint8_t frame[kFrameHeadBytes + DeviceMessage::kHeaderBytes + DeviceMessage::kMaxPayload];
    // A device message travels to the process with word 1 zero and word 2 saying so.
    PutFrameHead(frame, 0, kFrameDeviceMessage, DeviceMessage::kHeaderBytes + payload.size());
    DeviceMessage::PutHeader(frame + kFrameHeadBytes, destination, source, type);
    if (!payload.empty())
        std::memcpy(frame + kFrameHeadBytes + DeviceMessage::kHeaderBytes, payload.data(), payload.size());
    bytes_.insert(bytes_.end(), frame, frame + kFrameHeadBytes + DeviceMessage::kHeaderBytes + payload.size());
    ++count_;
    return true;
}

void DeviceMessageRun::Reserve(std::size_t messages, std::size_t payloadBytes)
{
    bytes_.reserve(messages * (kFrameHeadBytes + DeviceMessage::kHeaderBytes) + payloadBytes);
}

void DeviceMessageRun::ForEachFrame(const std::function<void(std::span<const std::uint8_t>)>& take) const
{
    for (std::size_t at = 0; at < bytes_.size();) {
        const std::size_t size = FrameSizeAt(at);
        take({bytes_.data() + at, size});
        at += size;
    }
}

std::span<const std::uint8_t> DeviceMessageRun::WholeFramesFrom(std::size_t at, std::size_t most) const
{
    std::size_t end = at;
    // With 26-byte frames and `most` 60, the ends tried are 26, 52 and 78, so 52 bytes are
    // returned. The span points into `bytes_`, and a later Append may move that storage.
    while (end < bytes_.size() && end - at + FrameSizeAt(end) <= most)
        end += FrameSizeAt(end);
    return {bytes_.data() + at, end - at};
}

std::size_t DeviceMessageRun::FrameSizeAt(std::size_t at) const
{
    // The stored length leaves out its own two bytes, so they are added to reach the next frame.
    return kFrameLengthBytes + wire::GetLe16(bytes_.data() + at);
}

void DeviceMessageRun::ForEachMessage(const std::function<void(const DeviceMessage&)>& take) const
{
    ForEachFrame([&](std::span<const std::uint8_t> frame) {
        DeviceMessage message;
        message.Parse(frame.data() + kFrameHeadBytes, frame.size() - kFrameHeadBytes);
        take(message);
    });
}

}  // namespace korvalin
