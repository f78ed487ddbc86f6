#pragma once

#include "panel/LcdBus.h"
#include "panel/TextPrinter.h"

#include <array>
#include <cstdint>

namespace korvalin::panel {

/// Drawing modes of the primitives: set (dark), clear, anything else inverts.
enum PixelMode : int { kSet = 0, kClear = 1, kInvert = -1 };

/// @brief The panel's frame buffer with its drawing primitives and text printer, and the flush
/// that sends only changed bytes to the two controller chips.
///
/// Layout: one 512-byte array per half, indexed [band * 64 + x mod 64], bit k of a byte is
/// row 8 * band + k; a set bit is a dark pixel. A second pair of arrays keeps what was sent.
class PanelDisplay : private GlyphCanvas {
public:
    explicit PanelDisplay(LcdBus& bus) : bus_(bus), printer_(*this) {}

    void ClearDisplay();
    void SetPixel(int x, int y, int mode);
    void DrawHLine(int x0, int x1, int y, int mode) { FillRect(x0, y, x1, y, mode); }
    void DrawVLine(int x, int y0, int y1, int mode) { FillRect(x, y0, x, y1, mode); }
    void FillRect(int x0, int y0, int x1, int y1, int mode);
    void FlushRegion(int x0, int y0, int x1, int y1);

    void SetTextCursor(int x, int y) { printer_.SetCursor(x, y); }
    void SetTextClip(int xmax, int ymax) { printer_.SetClip(xmax, ymax); }
    void DrawGlyph(int code) { printer_.DrawGlyph(code); }
    void DrawText(int x, int y, std::string_view format, std::initializer_list<PrintArg> args = {})
    {
        printer_.Print(x, y, format, args);
    }
    void DrawLiteral(int x, int y, std::string_view text) { printer_.PrintLiteral(x, y, text); }
    static int TextWidth(std::string_view text) { return TextPrinter::TextWidth(text); }

    /// Clears both frame-buffer halves only (the sent copy stays, so a flush sends the change).
    void ClearFrame();
    bool Pixel(int x, int y) const;  ///< Only tests call it.
    const std::array<std::uint8_t, 512>& Half(int chip) const { return frame_[chip & 1]; }

private:
    void ToggleColumn(int x, int y, std::uint8_t column) override;
    void Apply(int x, int band, std::uint8_t mask, int mode);
    void Wait(int chip);

    LcdBus& bus_;
    TextPrinter printer_;
    std::array<std::array<std::uint8_t, 512>, 2> frame_{};
    std::array<std::array<std::uint8_t, 512>, 2> sent_{};
};

}  // namespace korvalin::panel
