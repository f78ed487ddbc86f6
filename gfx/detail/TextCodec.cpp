/*
 * Converts text between UTF-8 and the 8-bit or UTF-16 bytes of metafiles, one character at a time.
 * Both conversions to UTF-8 hand their code points to AppendUtf8, which picks the sequence length
 * and checks nothing, so callers replace surrogates first. No function reports an error, and all
 * state is local.
 */
#include "gfx/detail/TextCodec.h"

#include <algorithm>

namespace korvalin::gfx::detail {
namespace {

void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string Latin1ToUtf8(std::span<const std::uint8_t> bytes)
{
    std::string out;
    for (std::uint8_t b : bytes)
        AppendUtf8(out, b);
    return out;
}

std::string Utf8ToLatin1(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how far to step. C3 A9 gives (3 << 6) | 0x29 = 0xE9, one Latin-1
        // character; a longer sequence, or one cut off by the end, is set to 0x100 so that it
        // becomes a single '?'.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        std::uint32_t c = b;
        if (len == 2 && i + 1 < text.size())
            c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        else if (len > 1)
            c = 0x100;
        out += c <= 0xFF ? static_cast<char>(c) : '?';
        i += std::min(len, text.size() - i);
    }
    return out;
}

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // An odd last byte is dropped.
    const std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            std::uint32_t low = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step skips
                // the low half.
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace korvalin::gfx::detail
