#pragma once

#include "panel/TextPrinter.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace korvalin::panel {

/// A 128 x 64 monochrome bitmap: 64 rows of 16 bytes, top row first, bit 7 of byte k is pixel 8k.
using PreviewBitmap = std::array<std::uint8_t, 1024>;

struct PreviewSize {
    int width = 0;
    int height = 0;
    bool operator==(const PreviewSize&) const = default;
};

/// @brief The panel's text and icon renderer drawing into a preview bitmap, for the designer's
/// previews: the same printer and font as the firmware, its own cursor and counters.
class PreviewRenderer : private GlyphCanvas {
public:
    PreviewRenderer() : printer_(*this) {}

    /// Toggles the text's pixels (the caller fills the bitmap with 0xFF first, so text comes
    /// out as 0 bits). Framed text starts at (1, 1) and its box is toggled too.
    PreviewSize RenderTextPreview(std::string_view text, PreviewBitmap& bitmap, bool framed);
    /// Toggles the icon's set pixels at (0..23, 0..6); the size is the icon's cell.
    PreviewSize RenderIconPreview(int icon, PreviewBitmap& bitmap);

    static void Toggle(PreviewBitmap& bitmap, int x, int y);
    static bool Bit(const PreviewBitmap& bitmap, int x, int y);

private:
    void ToggleColumn(int x, int y, std::uint8_t column) override;

    TextPrinter printer_;
    PreviewBitmap* target_ = nullptr;
    int maxX_ = 0;
};

}  // namespace korvalin::panel
