#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Text of metafiles comes as 8-bit (Latin-1) or UTF-16 characters; the program's strings are UTF-8.
namespace korvalin::gfx::detail {

std::string Latin1ToUtf8(std::span<const std::uint8_t> bytes);
/// Characters beyond Latin-1 become '?'.
std::string Utf8ToLatin1(std::string_view text);
/// From little-endian UTF-16 code units; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);

}  // namespace korvalin::gfx::detail
