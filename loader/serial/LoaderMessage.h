#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "online/CommsMessage.h"

// The loader's build of the link's message objects: buffers sized to the data, with no upper
// limit of their own (a record packet is longer than the designer's largest message), so the
// only bound left is the frame the link accepts.
namespace korvalin::loader {

/// @brief Raw bytes for the link (kind 0).
class CommsMessage : public korvalin::CommsMessage {
public:
    CommsMessage() = default;
    CommsMessage(const std::uint8_t* bytes, std::size_t count);

    int Kind() const override { return 0; }
    std::span<const std::uint8_t> Bytes() const override { return data_; }

protected:
    mutable std::vector<std::uint8_t> data_;
};

/// @brief A message to or from a device (kind 1): destination, source, a word that is always 0,
/// type and payload. Wire form: destination, source and type as big-endian words, then the
/// payload.
class DeviceMessage : public CommsMessage {
public:
    static constexpr std::size_t kHeaderBytes = 12;

    DeviceMessage() = default;
    DeviceMessage(std::uint32_t destination, std::uint32_t source, std::uint32_t type, const std::uint8_t* payload,
                  std::size_t payloadLength);

    int Kind() const override { return 1; }
    std::span<const std::uint8_t> Bytes() const override;

    /// Reads a wire form: at least 12 bytes, every byte after the header is payload.
    bool Parse(const std::uint8_t* bytes, std::size_t count);

    std::uint32_t Destination() const { return destination_; }
    std::uint32_t Source() const { return source_; }
    std::uint32_t Reserved() const { return reserved_; }
    std::uint32_t Type() const { return type_; }
    std::span<const std::uint8_t> Payload() const { return payload_; }

private:
    std::uint32_t destination_ = 0;
    std::uint32_t source_ = 0;
    std::uint32_t reserved_ = 0;
    std::uint32_t type_ = 0;
    std::vector<std::uint8_t> payload_;
};

}  // namespace korvalin::loader
