#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace korvalin {

/// @brief A four-character code: the first four bytes of a text as a little-endian word, so
/// the word stored to an archive shows the characters in order.
class FourCharCode {
public:
    FourCharCode() = default;
    explicit FourCharCode(std::uint32_t value) : value_(value), copy_(value) {}
    /// A shorter text leaves the missing bytes zero. Only tests call it.
    explicit FourCharCode(const std::string& text);

    std::uint32_t Value() const { return value_; }
    operator std::uint32_t() const { return value_; }
    bool operator==(const FourCharCode& other) const { return value_ == other.value_; }
    /// Fills the code with the next 4 bytes of the stream; false (code unchanged) at its end.
    bool Read(std::FILE* stream);

private:
    std::uint32_t value_ = 0;
    std::uint32_t copy_ = 0;
};

/// Clears bit 7 of every byte (0x80-0xFF become 0x00-0x7F).
void ClearHighBits(std::string& text);

}  // namespace korvalin
