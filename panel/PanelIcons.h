#pragma once

#include <cstdint>

namespace korvalin::panel {

/// @brief The 22 icons drawn beside a key's label, 24 x 7 pixels each: even numbers for top-row
/// keys, odd numbers (mostly the same picture upside down) for bottom-row keys.
class PanelIcons {
public:
    static constexpr int kCount = 22;
    static constexpr int kWidth = 24;
    static constexpr int kHeight = 7;
    static constexpr int kBytesPerIcon = 21;

    /// True when pixel (x, y) of the icon is set; false outside the icon or for an unknown icon.
    static bool Pixel(int icon, int x, int y);
    /// The icon's 21 bytes: three a row, top row first, bit 7 of the first byte the leftmost.
    /// Only tests call it.
    static const std::uint8_t* Bytes(int icon);
};

}  // namespace korvalin::panel
