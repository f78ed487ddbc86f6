#pragma once

#include "online/CommsMessage.h"

namespace korvalin {

/// @brief A message to or from a device of the network (kind 1): destination and source
/// handles, a type and a payload of at most 255 bytes.
///
/// Wire form: destination, source and type as big-endian 32-bit words, then the payload
/// (12 to 267 bytes). Numbers inside payloads are the sender's business (big-endian for the
/// designer's own).
class DeviceMessage : public CommsMessage {
public:
    static constexpr std::size_t kHeaderBytes = 12;
    static constexpr std::size_t kMaxPayload = 255;

    DeviceMessage() = default;
    /// Copies the payload when it is shorter than 256 bytes; otherwise the payload is empty.
    DeviceMessage(std::uint32_t destination, std::uint32_t source, std::uint32_t type, const std::uint8_t* payload,
                  std::size_t payloadLength);

    int Kind() const override { return 1; }
    /// Builds the wire form and returns it.
    std::span<const std::uint8_t> Bytes() const override;
    /// Writes the wire form's 12 header bytes (destination, source, type).
    static void PutHeader(std::uint8_t* out, std::uint32_t destination, std::uint32_t source, std::uint32_t type);

    /// Reads a wire form. Refuses fewer than 12 bytes; a payload of 256 bytes or more is
    /// dropped (the header is kept).
    bool Parse(const std::uint8_t* bytes, std::size_t count);
    /// Replaces the payload when it is shorter than 256 bytes; otherwise leaves it unchanged.
    void SetPayload(const std::uint8_t* payload, std::size_t length);

    std::uint32_t Destination() const { return destination_; }
    std::uint32_t Source() const { return source_; }
    std::uint32_t Type() const { return type_; }
    std::span<const std::uint8_t> Payload() const { return {payload_.data(), payloadLength_}; }
    void SetDestination(std::uint32_t handle) { destination_ = handle; }
    void SetSource(std::uint32_t handle) { source_ = handle; }
    void SetType(std::uint32_t type) { type_ = type; }

private:
    std::uint32_t destination_ = 0;
    std::uint32_t source_ = 0;
    std::uint32_t type_ = 0;
    std::array<std::uint8_t, kMaxPayload> payload_{};
    std::uint32_t payloadLength_ = 0;
};

}  // namespace korvalin
