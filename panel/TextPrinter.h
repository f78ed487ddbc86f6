#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace korvalin::panel {

/// @brief One argument of a formatted print: a number or a text.
struct PrintArg {
    PrintArg(int v) : number(v) {}
    PrintArg(std::int64_t v) : number(static_cast<std::int32_t>(v)) {}
    PrintArg(std::uint32_t v) : number(static_cast<std::int32_t>(v)) {}
    PrintArg(const char* s) : text(s ? s : ""), isText(true) {}
    PrintArg(std::string_view s) : text(s), isText(true) {}

    std::int32_t number = 0;
    std::string_view text;
    bool isText = false;
};

/// @brief Where glyph columns go: the frame buffer, or a preview bitmap.
class GlyphCanvas {
public:
    virtual ~GlyphCanvas() = default;
    /// Toggles the pixels of one glyph column at x whose top row is y; bit k of `column` is
    /// row y + k. Pixels outside the surface are ignored.
    virtual void ToggleColumn(int x, int y, std::uint8_t column) = 0;
};

/// @brief The panel's formatted-text printer: a cursor, a clip, glyphs toggled into a canvas,
/// and the printf-like conversions %c %s %d %f %k %o %x with flags + - 0, width and precision.
/// Whatever the format and arguments, nothing is drawn past the clip or outside the canvas:
/// missing arguments print as 0 or an empty text, and widths and precisions are bounded.
class TextPrinter {
public:
    static constexpr int kMaxX = 127;
    static constexpr int kMaxY = 63;

    explicit TextPrinter(GlyphCanvas& canvas) : canvas_(canvas) {}

    void SetCursor(int x, int y) { x_ = x, y_ = y; }
    void SetClip(int xmax, int ymax) { clipX_ = xmax, clipY_ = ymax; }
    int CursorX() const { return x_; }
    int CursorY() const { return y_; }

    /// Draws one character at the cursor and advances it; codes outside the font draw nothing.
    void DrawGlyph(int code);
    /// Prints `format` at (x, y); a NUL or "^" ends it. Afterwards the clip is (127, 63).
    void Print(int x, int y, std::string_view format, std::initializer_list<PrintArg> args = {});
    /// Prints `text` literally ("%" is a character like any other).
    void PrintLiteral(int x, int y, std::string_view text) { Print(x, y, "%s", {PrintArg(text)}); }

    /// Sum of (width + 1) over the characters, minus 1, kept in 8 bits; one line only.
    static int TextWidth(std::string_view text);

private:
    void NewLine();
    void PrintNumber(char conversion, std::int32_t value, int width, int precision, bool plus, bool left,
                     bool zero);

    GlyphCanvas& canvas_;
    int x_ = 0, y_ = 0;
    int lineX_ = 0, lineY_ = 0;
    int clipX_ = kMaxX, clipY_ = kMaxY;
};

}  // namespace korvalin::panel
