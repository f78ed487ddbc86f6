/*
 * Packs four bytes, first one lowest, into a code and strips text to seven bits.
 */
#include "model/TextHelpers.h"

namespace korvalin {

FourCharCode::FourCharCode(const std::string& text)
{
    // "ABCD" gives 0x44434241; the uint8_t cast keeps a byte above 0x7F from sign-extending over
    // the others.
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i)
        value_ |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[i])) << (8 * i);
    copy_ = value_;
}

bool FourCharCode::Read(std::FILE* stream)
{
    std::uint8_t bytes[4];
    if (std::fread(bytes, 1, 4, stream) != 4)
        return false;
    value_ = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    copy_ = value_;
    return true;
}

void ClearHighBits(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(static_cast<std::uint8_t>(c) & 0x7F);
}

}  // namespace korvalin
