#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvalin {

/// @brief One device that answered the loader's ID request.
struct BoxRecord {
    /// Shortest ID reply taken: the fields below all lie within it.
    static constexpr std::size_t kIdReplyBytes = 46;
    static constexpr std::size_t kNameBytes = 22;

    std::uint16_t version = 0;  ///< software version x100
    std::uint16_t boxType = 0;
    std::array<char, kNameBytes + 1> name{};  ///< always NUL-terminated
    std::array<std::uint8_t, 8> serial{};
    std::uint16_t board1 = 0;
    std::uint16_t board2 = 0;
    std::uint16_t jumpers = 0;

    std::string Name() const { return name.data(); }

    /// Builds the record of an ID reply (numbers big-endian); nothing from a reply shorter than
    /// 46 bytes, whose fields would lie beyond what the device sent.
    static std::optional<BoxRecord> FromIdReply(std::span<const std::uint8_t> reply);
};

}  // namespace korvalin
