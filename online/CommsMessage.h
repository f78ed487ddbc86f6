#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvalin {

/// @brief A raw message of the communications link: up to 256 bytes (kind 0).
///
/// The buffer is large enough for a device message's wire form too (267 bytes), which the
/// derived `DeviceMessage` builds in it on demand.
class CommsMessage {
public:
    static constexpr std::size_t kMaxRawBytes = 256;
    static constexpr std::size_t kBufferBytes = 267;

    CommsMessage() = default;
    /// Copies the bytes when there are at most 256; with more the message stays empty.
    CommsMessage(const std::uint8_t* bytes, std::size_t count);
    virtual ~CommsMessage() = default;

    /// 0 for a raw message, 1 for a device message.
    virtual int Kind() const { return 0; }
    /// The message's bytes as they travel (for a device message its wire form).
    virtual std::span<const std::uint8_t> Bytes() const;

protected:
    mutable std::array<std::uint8_t, kBufferBytes> bytes_{};
    mutable std::size_t length_ = 0;
};

}  // namespace korvalin
