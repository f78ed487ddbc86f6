/*
 * Formats text and numbers and sends them glyph by glyph to a canvas as toggled columns. `Print`
 * walks the format, pulls arguments in order and hands numbers to `PrintNumber`; output ends up in
 * `DrawGlyph`, which moves the shared cursor. The line origin kept beside the cursor is where
 * `NewLine` returns to. A clip set beforehand lasts for one `Print`.
 */
#include "panel/TextPrinter.h"

#include "panel/PanelFont.h"

#include <algorithm>

namespace korvalin::panel {

namespace {

// A field wider than the screen cannot show more; the bound keeps a hostile width cheap.
constexpr int kMaxField = 128;

// Zero counts as one digit, so a value of 0 still prints "0".
int DigitCount(std::uint32_t v, std::uint32_t base)
{
    int n = 1;
    while (v >= base)
        v /= base, ++n;
    return n;
}

}  // namespace

void TextPrinter::DrawGlyph(int code)
{
    if (!PanelFont::Has(code))
        return;
    if (x_ > clipX_ || y_ > clipY_)
        return;
    int x = x_;
    // The font stores rows with the leftmost pixel in bit 7, while the canvas takes columns with
    // the top row in bit 0, so each column is gathered from the eight rows.
    for (int c = 0; c < 8 && x <= clipX_; ++c, ++x) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> c);
        std::uint8_t column = 0;
        for (int row = 0; row < 8; ++row)
            if (PanelFont::Row(code, row) & mask)
                column |= static_cast<std::uint8_t>(1 << row);
        if (column)
            canvas_.ToggleColumn(x, y_, column);
    }
    // The cursor parks one past the clip, so further glyphs on this line return early and long
    // padding cannot push it on; a newline brings it back.
    x_ += PanelFont::Width(code) + 1;
    if (x_ > clipX_)
        x_ = clipX_ + 1;
}

int TextPrinter::TextWidth(std::string_view text)
{
    int sum = 0;
    for (char c : text)
        sum += PanelFont::Width(static_cast<unsigned char>(c)) + 1;
    // An empty text gives -1, which the mask turns into 255.
    return (sum - 1) & 0xFF;
}

void TextPrinter::NewLine()
{
    lineY_ += PanelFont::kLinePitch;
    x_ = lineX_;
    y_ = lineY_;
}

void TextPrinter::PrintNumber(char conversion, std::int32_t value, int width, int precision, bool plus,
                              bool left, bool zero)
{
    const bool fixed = conversion == 'f' || conversion == 'k';
    const bool hex = conversion == 'o' || conversion == 'x';
    const std::uint32_t base = hex ? 16 : 10;
    const bool negative = !hex && value < 0;
    // Negating in unsigned arithmetic keeps the lowest 32-bit value well defined, as its magnitude
    // does not fit a signed int.
    const std::uint32_t magnitude =
        hex ? static_cast<std::uint32_t>(value)
            : (negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value));
    const int n = DigitCount(magnitude, base);
    // "x" takes its digit count from the whole value but shows only its low 16 bits.
    std::uint32_t shown = conversion == 'x' ? (magnitude & 0xFFFF) : magnitude;
    if (!fixed)
        precision = 0;

    // Padding is what remains of the width after digits, sign, point and leading zeros. Value 5
    // with width 5 and precision 2 starts at 5 - 2 - 1 = 2, loses one for the point, and prints "
    // 0.05". With `left` set there is no padding on either side.
    int p = 0;
    if (!left) {
        p = width - n;
        if (fixed) {
            if (n < precision)
                p = width - precision - 1;
            if (precision == n)
                --p;
            if (precision > 0)
                --p;
        }
        if (negative || plus)
            --p;
        p = std::max(p, 0);
    }
    const char sign = negative ? '-' : (plus ? '+' : 0);
    const char point = conversion == 'k' ? 'k' : '.';
    if (!zero)
        for (int i = 0; i < p; ++i)
            DrawGlyph(' ');
    // The sign follows blank padding but precedes zero padding, giving "  -5" or "-005" for width
    // 4.
    if (sign)
        DrawGlyph(sign);
    if (zero)
        for (int i = 0; i < p; ++i)
            DrawGlyph('0');
    // When the precision covers all digits, the integer part is a lone 0 and zeros fill the gap
    // after the point.
    if (fixed && precision >= n) {
        DrawGlyph('0');
        DrawGlyph(point);
        for (int i = 0; i < precision - n; ++i)
            DrawGlyph('0');
    }
    // Ten decimal digits are the most a 32-bit magnitude needs, so 12 places suffice.
    char digits[12];
    for (int i = n - 1; i >= 0; --i) {
        digits[i] = "0123456789ABCDEF"[shown % base];
        shown /= base;
    }
    for (int i = 0; i < n; ++i) {
        // The point goes before the last `precision` digits: 1234 with precision 2 prints "12.34".
        if (fixed && precision > 0 && precision < n && i == n - precision)
            DrawGlyph(point);
        DrawGlyph(digits[i]);
    }
}

void TextPrinter::Print(int x, int y, std::string_view format, std::initializer_list<PrintArg> args)
{
    x_ = lineX_ = x;
    y_ = lineY_ = y;
    const PrintArg* next = args.begin();
    auto take = [&]() -> PrintArg {
        if (next == args.end())
            return PrintArg(0);
        return *next++;
    };
    // A text argument where a number is expected is still consumed and counts as 0, so later
    // arguments keep their places.
    auto takeNumber = [&] {
        const PrintArg a = take();
        return a.isText ? 0 : a.number;
    };
    auto bounded = [](int v) { return std::clamp(v, 0, kMaxField); };

    for (std::size_t i = 0; i < format.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(format[i]);
        if (c == 0 || c == '^')
            break;
        if (c == '\n') {
            NewLine();
            continue;
        }
        if (c < 32)
            continue;
        if (c != '%') {
            DrawGlyph(c);
            continue;
        }
        bool plus = false, left = false, zero = false;
        int width = -1, precision = -1;
        for (++i; i < format.size(); ++i) {
            if (format[i] == '+')
                plus = true;
            else if (format[i] == '-')
                left = true;
            else if (format[i] == '0')
                zero = true;
            else
                break;
        }
        // A '*' uses up an argument before the value itself, and a negative one becomes 0, not
        // "unset". Literal digits saturate at 128 on each step, so a long run cannot overflow.
        auto readNumber = [&](int& out) {
            if (i < format.size() && format[i] == '*') {
                out = bounded(takeNumber());
                ++i;
                return;
            }
            if (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                int v = 0;
                while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                    v = std::min(v * 10 + (format[i++] - '0'), kMaxField);
                out = v;
            }
        };
        readNumber(width);
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            readNumber(precision);
        }
        if (i >= format.size())
            break;
        const char conversion = format[i];
        switch (conversion) {
        case 'c':
            DrawGlyph(static_cast<unsigned char>(takeNumber()));
            break;
        case 's': {
            const PrintArg a = take();
            const std::string_view s = a.isText ? a.text : std::string_view();
            // A positive width both cuts and pads: "%4s" prints "ABCDEF" as "ABCD" and "AB" with
            // two blanks after it. Width 0 or none leaves the length unlimited.
            const int limit = width > 0 ? width : -1;
            int count = 0;
            for (std::size_t k = 0; k < s.size() && count != limit; ++k, ++count) {
                const unsigned char ch = static_cast<unsigned char>(s[k]);
                if (ch == 0 || ch == '^')
                    break;
                if (ch == '\n')
                    NewLine();
                else
                    DrawGlyph(ch);
            }
            for (; count < width; ++count)
                DrawGlyph(' ');
            break;
        }
        case 'd':
        case 'f':
        case 'k':
        case 'o':
        case 'x': {
            const int defaultWidth = conversion == 'o' ? 2 : (conversion == 'x' ? 4 : 5);
            PrintNumber(conversion, takeNumber(), width < 0 ? defaultWidth : width,
                        precision < 0 ? 0 : precision, plus, left, zero);
            break;
        }
        default:
            // An unknown conversion draws its own character and takes no argument, which is how
            // "%%" yields a percent sign.
            DrawGlyph(static_cast<unsigned char>(conversion));
            break;
        }
    }
    clipX_ = kMaxX;
    clipY_ = kMaxY;
}

}  // namespace korvalin::panel
