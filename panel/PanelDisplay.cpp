/*
 * Draws into a frame buffer and sends the changed bytes to two display chips. The primitives work
 * out byte masks and leave the change itself to Apply; nothing they draw reaches the chips until
 * FlushRegion compares the frame with the sent copy. ClearDisplay writes to the chips directly and
 * brings both copies into step.
 */
#include "panel/PanelDisplay.h"

#include "panel/LcdControllerModel.h"

#include <algorithm>

namespace korvalin::panel {

namespace {
// A real chip answers busy for microseconds; the bound keeps a stuck bus from hanging the tick.
constexpr int kBusyPolls = 1000;
}  // namespace

void PanelDisplay::Wait(int chip)
{
    // Gives up silently after the bound; the caller then sends its byte regardless.
    for (int i = 0; i < kBusyPolls && (bus_.Status(chip) & LcdBus::kBusy); ++i) {
    }
}

void PanelDisplay::ClearDisplay()
{
    for (int page = 0; page < 8; ++page) {
        for (int chip : {1, 0}) {
            Wait(chip);
            bus_.Command(chip, static_cast<std::uint8_t>(0xB8 | page));
        }
        for (int chip : {1, 0}) {
            Wait(chip);
            bus_.Command(chip, 0x40);
        }
        // One column command serves 64 data bytes, so this relies on the chip advancing its column
        // after each write.
        for (int chip : {1, 0})
            for (int i = 0; i < 64; ++i) {
                Wait(chip);
                bus_.Data(chip, 0);
            }
    }
    // The sent copy must match the chips, or a later flush would skip bytes that differ.
    for (auto& half : sent_)
        half.fill(0);
    ClearFrame();
}

void PanelDisplay::ClearFrame()
{
    for (auto& half : frame_)
        half.fill(0);
}

void PanelDisplay::Apply(int x, int band, std::uint8_t mask, int mode)
{
    if (x < 0 || x > 127 || band < 0 || band > 7)
        return;
    // For x = 70, band 2 this is half 1, index 2 * 64 + 6 = 134.
    std::uint8_t& b = frame_[x / 64][band * 64 + x % 64];
    if (mode == kSet)
        b |= mask;
    else if (mode == kClear)
        b &= static_cast<std::uint8_t>(~mask);
    else
        b ^= mask;
}

void PanelDisplay::SetPixel(int x, int y, int mode)
{
    // Checked before dividing, since -3 / 8 is 0 and would pass as band 0.
    if (y < 0 || y > 63)
        return;
    Apply(x, y / 8, static_cast<std::uint8_t>(1 << (y % 8)), mode);
}

void PanelDisplay::FillRect(int x0, int y0, int x1, int y1, int mode)
{
    // Rows and columns off the screen would be ignored one by one; clamping gives the same.
    x0 = std::max(x0, 0), x1 = std::min(x1, 127);
    y0 = std::max(y0, 0), y1 = std::min(y1, 63);
    if (x0 > x1 || y0 > y1)
        return;
    const int firstBand = y0 / 8, lastBand = y1 / 8;
    for (int band = firstBand; band <= lastBand; ++band) {
        // Rows 3 to 12 give mask 0xF8 in band 0 and 0x1F in band 1; within a single band both cuts
        // apply.
        std::uint8_t mask = 0xFF;
        if (band == firstBand)
            mask &= static_cast<std::uint8_t>(0xFF << (y0 % 8));
        if (band == lastBand)
            mask &= static_cast<std::uint8_t>((1u << (y1 % 8 + 1)) - 1);
        for (int x = x0; x <= x1; ++x)
            Apply(x, band, mask, mode);
    }
}

void PanelDisplay::FlushRegion(int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0), x1 = std::min(x1, 127);
    y0 = std::max(y0, 0), y1 = std::min(y1, 63);
    for (int band = y0 / 8; band <= y1 / 8; ++band)
        for (int x = x0; x <= x1; ++x) {
            const int chip = x / 64;
            const int index = band * 64 + x % 64;
            const std::uint8_t b = frame_[chip][index];
            if (b == sent_[chip][index])
                continue;
            sent_[chip][index] = b;
            Wait(chip);
            // The glass is mounted upside down, so column, page and bit order are all mirrored: x
            // = 70 in band 2 goes to column 57, page 5.
            bus_.Command(chip, static_cast<std::uint8_t>(0x40 | (63 - x % 64)));
            Wait(chip);
            bus_.Command(chip, static_cast<std::uint8_t>(0xB8 | (7 - band)));
            Wait(chip);
            bus_.Data(chip, ReverseBits(b));
        }
}

bool PanelDisplay::Pixel(int x, int y) const
{
    if (x < 0 || x > 127 || y < 0 || y > 63)
        return false;
    return (frame_[x / 64][(y / 8) * 64 + x % 64] >> (y % 8)) & 1;
}

void PanelDisplay::ToggleColumn(int x, int y, std::uint8_t column)
{
    if (x < 0 || x > 127 || y < 0)
        return;
    // A column may straddle two bands: 0xFF at y = 6 becomes 0x3FC0, so 0xC0 goes to band 0 and
    // 0x3F to band 1.
    const unsigned shifted = static_cast<unsigned>(column) << (y % 8);
    const int band = y / 8;
    Apply(x, band, static_cast<std::uint8_t>(shifted), kInvert);
    if (shifted >> 8)
        Apply(x, band + 1, static_cast<std::uint8_t>(shifted >> 8), kInvert);
}

}  // namespace korvalin::panel
