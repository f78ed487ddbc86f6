#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvalin::detail {

/// Value of one hexadecimal digit ("0"-"9", "A"-"F", "a"-"f"), or -1.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// Reads the two hexadecimal characters at pos as one byte; false when the text ends first or
/// either is not a hexadecimal digit.
inline bool ReadHexPair(std::string_view text, std::size_t pos, std::uint8_t& byte)
{
    if (pos + 2 > text.size())
        return false;
    int high = HexDigitValue(text[pos]);
    int low = HexDigitValue(text[pos + 1]);
    if (high < 0 || low < 0)
        return false;
    byte = static_cast<std::uint8_t>(high * 16 + low);
    return true;
}

}  // namespace korvalin::detail
