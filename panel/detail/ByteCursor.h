#pragma once

#include "panel/PanelText.h"
#include "platform/WireBytes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvalin::panel::detail {

/// @brief A big-endian reader over a byte image that never reads past its end: a read beyond
/// it returns 0 and marks the cursor failed, so a truncated image is noticed once, at the end.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool Failed() const { return failed_; }
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    void Fail() { failed_ = true; }

    bool Has(std::size_t n)
    {
        if (failed_ || n > Remaining()) {
            failed_ = true;
            return false;
        }
        return true;
    }
    std::uint8_t U8()
    {
        return Has(1) ? bytes_[pos_++] : 0;
    }
    std::uint16_t U16()
    {
        if (!Has(2))
            return 0;
        const std::uint16_t v = wire::GetBe16(bytes_.data() + pos_);
        pos_ += 2;
        return v;
    }
    std::uint32_t U32()
    {
        if (!Has(4))
            return 0;
        const std::uint32_t v = wire::GetBe32(bytes_.data() + pos_);
        pos_ += 4;
        return v;
    }
    /// A coordinate byte: above 127 and not 255 (none) it becomes 0.
    int X()
    {
        const int v = U8();
        return (v > 127 && v != 255) ? 0 : v;
    }
    /// A row byte: above 63 it becomes 0.
    int Y()
    {
        const int v = U8();
        return v > 63 ? 0 : v;
    }
    /// A 0/1 flag byte: anything above 1 is 0.
    bool Flag() { return U8() == 1; }
    void Skip(std::size_t n)
    {
        if (Has(n))
            pos_ += n;
    }
    /// Two bytes compared with a tag; the cursor moves on either way.
    bool Tag(const char* tag)
    {
        const std::uint8_t a = U8(), b = U8();
        return !failed_ && a == static_cast<std::uint8_t>(tag[0]) && b == static_cast<std::uint8_t>(tag[1]);
    }
    /// A counted text: u16 n, then n bytes; the text is what comes before the first NUL, cut
    /// to the text's 40 characters.
    void CountedText(PanelText& text)
    {
        text.Clear();
        const std::size_t n = U16();
        if (!Has(n))
            return;
        std::size_t length = 0;
        while (length < n && bytes_[pos_ + length] != 0)
            ++length;
        text.Assign({reinterpret_cast<const char*>(bytes_.data() + pos_), length});
        pos_ += n;
    }
    std::span<const std::uint8_t> Bytes(std::size_t n)
    {
        if (!Has(n))
            return {};
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace korvalin::panel::detail
