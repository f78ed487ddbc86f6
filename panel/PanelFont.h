#pragma once

#include <cstdint>

namespace korvalin::panel {

/// @brief The panel's font: codes 32 to 137, eight rows a glyph (bit 7 the leftmost column),
/// with a width of 1 to 8 columns per glyph; the advance after a glyph is its width + 1.
class PanelFont {
public:
    static constexpr int kFirstCode = 32;
    static constexpr int kLastCode = 137;
    static constexpr int kGlyphCount = kLastCode - kFirstCode + 1;
    static constexpr int kLinePitch = 9;

    static bool Has(int code) { return code >= kFirstCode && code <= kLastCode; }
    /// Row `row` (0 = top) of the glyph; 0 for codes outside the font.
    static std::uint8_t Row(int code, int row);
    /// Width in columns; 0 for codes outside the font.
    static int Width(int code);
};

}  // namespace korvalin::panel
