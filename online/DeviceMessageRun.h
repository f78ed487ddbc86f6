#pragma once

#include "online/DeviceMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace korvalin {

/// @brief Device messages laid out as the link writes them to the communications process,
/// frame after frame (`LinkFrame.h`), built in one buffer without a message object each.
///
/// A run of values for one device is handed to the link whole and written in a few writes of
/// whole frames instead of one each; the bytes are those the messages make one by one.
class DeviceMessageRun {
public:
    /// Appends a device message; false, and nothing appended, when the payload is longer than
    /// a device message holds.
    bool Append(std::uint32_t destination, std::uint32_t source, std::uint32_t type,
                std::span<const std::uint8_t> payload);
    void Reserve(std::size_t messages, std::size_t payloadBytes);

    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    /// Every frame, in order.
    std::span<const std::uint8_t> Frames() const { return bytes_; }
    /// Calls `take` with each frame (its length and words included), in order.
    void ForEachFrame(const std::function<void(std::span<const std::uint8_t>)>& take) const;
    /// The whole frames from byte `at` (a frame's start) that together take at most `most`
    /// bytes; empty when the first is longer.
    std::span<const std::uint8_t> WholeFramesFrom(std::size_t at, std::size_t most) const;
    /// Calls `take` with each message, in order (for a taker of single messages).
    void ForEachMessage(const std::function<void(const DeviceMessage&)>& take) const;

private:
    std::size_t FrameSizeAt(std::size_t at) const;

    std::vector<std::uint8_t> bytes_;
    std::size_t count_ = 0;
};

}  // namespace korvalin
