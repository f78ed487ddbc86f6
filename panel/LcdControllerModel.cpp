/*
 * Models the two LCD chips: commands set a chip's page and column, and each data byte is stored,
 * drawn as eight pixels and followed by a step to the next column.
 */
#include "panel/LcdControllerModel.h"

namespace korvalin::panel {

// Swaps nibbles, then pairs, then single bits: 0x01 becomes 0x10, 0x40, 0x80.
std::uint8_t ReverseBits(std::uint8_t b)
{
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

std::uint8_t LcdControllerModel::Status(int)
{
    return 0;  // never busy
}

void LcdControllerModel::Command(int chip, std::uint8_t byte)
{
    chip &= 1;
    if (byte >= 0xB8 && byte <= 0xBF)
        page_[chip] = byte & 7;
    else if (byte >= 0x40 && byte <= 0x7F)
        column_[chip] = byte & 0x3F;
}

void LcdControllerModel::Data(int chip, std::uint8_t byte)
{
    chip &= 1;
    const std::uint8_t bits = ReverseBits(byte);
    memory_[chip][page_[chip] * 64 + column_[chip]] = bits;
    // Both axes run backwards: chip 1, column 0, page 0 draws at x 127, y 56 to 63.
    const int x = 64 * chip + 63 - column_[chip];
    const int y = 56 - 8 * page_[chip];
    for (int k = 0; k < 8; ++k)
        sink_.SetLcdPixel(x, y + k, (bits >> k) & 1);
    if (++column_[chip] > 63) {
        column_[chip] = 0;
        page_[chip] = (page_[chip] + 1) & 7;
    }
}

}  // namespace korvalin::panel
