/*
 * Holds link messages as bytes and converts device messages to and from their wire form:
 * destination, source and type as big-endian words, then the payload.
 */
#include "loader/serial/LoaderMessage.h"

#include "platform/WireBytes.h"

namespace korvalin::loader {

CommsMessage::CommsMessage(const std::uint8_t* bytes, std::size_t count)
{
    if (bytes && count > 0)
        data_.assign(bytes, bytes + count);
}

DeviceMessage::DeviceMessage(std::uint32_t destination, std::uint32_t source, std::uint32_t type,
                             const std::uint8_t* payload, std::size_t payloadLength)
    : destination_(destination), source_(source), type_(type)
{
    if (payload && payloadLength > 0)
        payload_.assign(payload, payload + payloadLength);
}

// Rebuilds data_ on every call, so the span lasts only until the next call or the end of the
// message.
std::span<const std::uint8_t> DeviceMessage::Bytes() const
{
    data_.resize(kHeaderBytes + payload_.size());
    wire::PutBe32(data_.data(), destination_);
    wire::PutBe32(data_.data() + 4, source_);
    wire::PutBe32(data_.data() + 8, type_);
    std::copy(payload_.begin(), payload_.end(), data_.begin() + kHeaderBytes);
    return data_;
}

// Input that is too short leaves the message unchanged. A header alone is accepted and gives an
// empty payload.
bool DeviceMessage::Parse(const std::uint8_t* bytes, std::size_t count)
{
    if (!bytes || count < kHeaderBytes)
        return false;
    destination_ = wire::GetBe32(bytes);
    source_ = wire::GetBe32(bytes + 4);
    type_ = wire::GetBe32(bytes + 8);
    reserved_ = 0;
    payload_.assign(bytes + kHeaderBytes, bytes + count);
    return true;
}

}  // namespace korvalin::loader
