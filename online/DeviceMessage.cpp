/*
 * Converts between a device message's fields and its wire form. Parse fills the fields from
 * received bytes, and Bytes builds the wire form anew from them at each call, so the setters need
 * not touch the inherited buffer.
 */
#include "online/DeviceMessage.h"

#include "platform/WireBytes.h"

#include <cstring>

namespace korvalin {

DeviceMessage::DeviceMessage(std::uint32_t destination, std::uint32_t source, std::uint32_t type,
                             const std::uint8_t* payload, std::size_t payloadLength)
    : destination_(destination), source_(source), type_(type)
{
    SetPayload(payload, payloadLength);
}

void DeviceMessage::SetPayload(const std::uint8_t* payload, std::size_t length)
{
    if (length > kMaxPayload)
        return;
    if (length > 0)
        std::memcpy(payload_.data(), payload, length);
    payloadLength_ = static_cast<std::uint32_t>(length);
}

bool DeviceMessage::Parse(const std::uint8_t* bytes, std::size_t count)
{
    if (count < kHeaderBytes)
        return false;
    destination_ = wire::GetBe32(bytes);
    source_ = wire::GetBe32(bytes + 4);
    type_ = wire::GetBe32(bytes + 8);
    // Cleared first because SetPayload keeps the old length when it refuses: 268 bytes leave a
    // payload of 256, which is refused and ends up empty.
    payloadLength_ = 0;
    SetPayload(bytes + kHeaderBytes, count - kHeaderBytes);
    return true;
}

void DeviceMessage::PutHeader(std::uint8_t* out, std::uint32_t destination, std::uint32_t source, std::uint32_t type)
{
    wire::PutBe32(out, destination);
    wire::PutBe32(out + 4, source);
    wire::PutBe32(out + 8, type);
}

std::span<const std::uint8_t> DeviceMessage::Bytes() const
{
    PutHeader(bytes_.data(), destination_, source_, type_);
    if (payloadLength_ > 0)
        std::memcpy(bytes_.data() + kHeaderBytes, payload_.data(), payloadLength_);
    length_ = kHeaderBytes + payloadLength_;
    // The span points into this object's buffer, which the next call overwrites.
    return {bytes_.data(), length_};
}

}  // namespace korvalin
