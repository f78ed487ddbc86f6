// The panel's frame buffer, flush, controller model and printer: wrong masks, a flush that
// sends the wrong bytes or too many, and a printer that mis-pads or writes outside the screen.
#include "panel/LcdControllerModel.h"
#include "panel/PanelDisplay.h"
#include "panel/PanelFont.h"
#include "panel/PanelIcons.h"

#include "PanelFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace korvalin::panel {
namespace {

using test::RecordingBus;

// Keeps the last state reported for each pixel, row first. The index is not checked, so the model
// must stay within 128 columns and 64 rows.
struct ImageSink : LcdPixelSink {
    void SetLcdPixel(int x, int y, bool dark) override { dark_[y][x] = dark; }
    std::array<std::array<bool, 128>, 64> dark_{};
};

// Compares the frame buffers in memory and not what went over the bus, so the printing tests need
// no flush.
bool SameFrame(const PanelDisplay& a, const PanelDisplay& b)
{
    return a.Half(0) == b.Half(0) && a.Half(1) == b.Half(1);
}

TEST(PanelDisplay, FillModesAndBandMasks)
{
    RecordingBus bus;
    PanelDisplay d(bus);
    // Both corners are inclusive. Rows 5 to 17 touch three bands of eight rows: the end of the
    // first (5 to 7), the whole second (8 to 15) and the start of the third (16 and 17), so
    // partial and full masks are both exercised.
    d.FillRect(3, 5, 6, 17, kSet);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(d.Pixel(x, y), x >= 3 && x <= 6 && y >= 5 && y <= 17) << x << "," << y;
    // Leaves a hole in the filled area, so the inversion below has both a clear pixel to set and a
    // set pixel to clear.
    d.FillRect(4, 6, 4, 6, kClear);
    EXPECT_FALSE(d.Pixel(4, 6));
    d.FillRect(0, 0, 127, 63, kInvert);
    EXPECT_TRUE(d.Pixel(4, 6));
    EXPECT_FALSE(d.Pixel(3, 5));
    EXPECT_TRUE(d.Pixel(127, 63));
    // Off-screen parts are ignored rather than written somewhere else.
    d.ClearFrame();
    // Clipped to columns 0 to 127 and rows 0 to 2, which is why row 3 must stay clear.
    d.FillRect(-20, -5, 200, 2, kSet);
    d.SetPixel(128, 0, kSet);
    d.SetPixel(0, 64, kSet);
    EXPECT_TRUE(d.Pixel(0, 0));
    EXPECT_TRUE(d.Pixel(127, 2));
    EXPECT_FALSE(d.Pixel(0, 3));
}

TEST(PanelDisplay, FlushSendsOnlyChangedBytesMirrored)
{
    RecordingBus bus;
    PanelDisplay d(bus);
    d.SetPixel(0, 0, kSet);
    d.FlushRegion(0, 0, 127, 63);
    // Pixel (0, 0): chip 0, column 63, page 7, data bit 7.
    const std::vector<RecordingBus::Write> expected = {{0, true, 0x40 | 63}, {0, true, 0xB8 | 7}, {0, false, 0x80}};
    // The whole screen was asked for, yet one data byte goes out: the column command, the page
    // command, then the data. The exact comparison also fixes that order.
    EXPECT_EQ(bus.writes, expected);
    bus.writes.clear();
    // The first flush has to remember what it sent; otherwise this one would repeat the byte.
    d.FlushRegion(0, 0, 127, 63);
    EXPECT_TRUE(bus.writes.empty());
    // Column 70 is column 6 of chip 1, mirrored to 63 - 6 = 57. Row 63 is the last row of the last
    // band, so mirroring gives page 0 and bit 0, hence 0x01.
    d.SetPixel(70, 63, kSet);
    d.FlushRegion(0, 0, 127, 63);
    const std::vector<RecordingBus::Write> second = {{1, true, 0x40 | (63 - 6)}, {1, true, 0xB8 | 0}, {1, false, 0x01}};
    EXPECT_EQ(bus.writes, second);
}

TEST(PanelDisplay, ControllerModelShowsTheFrameBufferInPlace)
{
    ImageSink sink;
    LcdControllerModel model(sink);
    PanelDisplay d(model);
    // Brings the controller's memory to a known blank state first, since the flush below sends
    // only bytes that changed.
    d.ClearDisplay();
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 600; ++i)
        d.SetPixel(static_cast<int>(random() % 128), static_cast<int>(random() % 64), kSet);
    d.FlushRegion(0, 0, 127, 63);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(sink.dark_[y][x], d.Pixel(x, y)) << x << "," << y;
    // Data writes advance the column, wrapping into the next page.
    model.Command(0, 0xB8 | 2);
    // The last column of page 2: one data byte from here must carry the model to column 0 of page
    // 3.
    model.Command(0, 0x40 | 63);
    model.Data(0, 0);
    EXPECT_EQ(model.Column(0), 0);
    EXPECT_EQ(model.Page(0), 3);
}

TEST(PanelDisplay, ClearDisplayWritesEveryByteOfBothChips)
{
    RecordingBus bus;
    PanelDisplay d(bus);
    d.ClearDisplay();
    int data = 0;
    for (const auto& w : bus.writes)
        data += !w.command && w.byte == 0;
    // Two chips of 8 pages by 64 columns make 1024 bytes. The frame is already blank here, so
    // clearing must not skip unchanged bytes as a flush does.
    EXPECT_EQ(data, 2 * 8 * 64);
    EXPECT_EQ(bus.writes.front(), (RecordingBus::Write{1, true, 0xB8}));
}

TEST(PanelDisplay, GlyphsStraddleBandsAndToggle)
{
    RecordingBus bus;
    PanelDisplay d(bus);
    d.DrawText(0, 60, "H");
    // 'H' is dark in its first column on rows 0..6: here rows 60..63 show, the rest is lost.
    for (int y = 60; y < 64; ++y)
        EXPECT_TRUE(d.Pixel(0, y));
    EXPECT_FALSE(d.Pixel(0, 59));
    d.ClearFrame();
    // Seven rows from row 3 reach row 9, so the glyph is split between the first band (rows 3 to
    // 7) and the second (rows 8 and 9).
    d.DrawText(0, 3, "H");
    EXPECT_TRUE(d.Pixel(0, 3));
    EXPECT_TRUE(d.Pixel(0, 9));
    EXPECT_FALSE(d.Pixel(0, 10));
    // Drawing inverts pixels, so the same text at the same place erases itself and leaves the half
    // blank.
    d.DrawText(0, 3, "H");
    EXPECT_EQ(d.Half(0), (std::array<std::uint8_t, 512>{}));
}

TEST(PanelFont, WidthsFixedByTheLayout)
{
    const std::vector<std::pair<int, int>> widths = {{' ', 2}, {'!', 1}, {'0', 4}, {'9', 4}, {'M', 7}, {'W', 7},
                                                     {'i', 1}, {'l', 1}, {'m', 5}, {127, 8}, {132, 8}, {133, 7},
                                                     {135, 7}, {136, 3}, {137, 8}};
    for (auto [code, width] : widths)
        EXPECT_EQ(PanelFont::Width(code), width) << code;
    // Every code from the space to 137 must have a width of 1 to 8 columns; code 31, just below,
    // has none.
    for (int code = 32; code <= 137; ++code) {
        EXPECT_GE(PanelFont::Width(code), 1) << code;
        EXPECT_LE(PanelFont::Width(code), 8) << code;
    }
    EXPECT_EQ(PanelFont::Width(31), 0);
    EXPECT_EQ(PanelDisplay::TextWidth("10"), 9);
}

// Each conversion must draw exactly what the literal text draws.
struct PrintCase {
    const char* format;
    // At most two are passed on; the switch in the test ignores a third.
    std::vector<int> numbers;
    const char* expected;
};

TEST(TextPrinter, ConversionsDrawTheirExpectedText)
{
    // Numbers are integers, and the precision says how many of their digits follow the point: 1234
    // with %.2f gives 12.34, and 5 is filled up to 0.05. With k the letter stands in place of the
    // point. A plain %d pads to five characters, %o prints hex in two, and ^ ends the text.
    const std::vector<PrintCase> cases = {
        {"%5.2f", {5}, " 0.05"},     {"%.2f", {1234}, "12.34"},  {"%5.2f", {12}, " 0.12"},
        {"%5.2k", {1234}, "12k34"},  {"%+d", {7}, "   +7"},     {"%d", {-42}, "  -42"},
        {"%x", {65535}, "FFFF"},     {"%o", {10}, " A"},         {"%02o", {10}, "0A"},
        {"%-d", {12}, "12"},         {"%05d", {-3}, "-0003"},    {"%*d", {3, 4}, "  4"},
        {"%c%c", {'O', 'K'}, "OK"},  {"%q", {}, "q"},            {"a^b", {}, "a"},
        {"%6.3f", {-5}, "-0.005"},   {"%f", {7}, "    7"},       {"%x", {0x12345}, "02345"},
    };
    for (const PrintCase& c : cases) {
        RecordingBus bus;
        PanelDisplay got(bus), want(bus);
        // A braced argument list has its length fixed where it is written, so each count needs its
        // own call.
        switch (c.numbers.size()) {
        case 0:
            got.DrawText(0, 0, c.format);
            break;
        case 1:
            got.DrawText(0, 0, c.format, {c.numbers[0]});
            break;
        default:
            got.DrawText(0, 0, c.format, {c.numbers[0], c.numbers[1]});
            break;
        }
        want.DrawLiteral(0, 0, c.expected);
        EXPECT_TRUE(SameFrame(got, want)) << c.format << " -> " << c.expected;
    }
}

TEST(TextPrinter, StringsLinesAndClip)
{
    RecordingBus bus;
    PanelDisplay got(bus), want(bus);
    // A text shorter than its width is padded on the right, unlike a number. The newline returns
    // to the starting column 10, not to 0, and moves nine rows down, from 2 to 11.
    got.DrawText(10, 2, "%3s|%s", {"ab", "x\ny"});
    want.DrawLiteral(10, 2, "ab |x");
    want.DrawLiteral(10, 11, "y");
    EXPECT_TRUE(SameFrame(got, want));

    // The clip stops glyphs at its column and is reset after the print.
    PanelDisplay clipped(bus);
    // Column 20 itself may still be drawn, so the check starts at 21. Eight W of seven columns
    // would reach far past it without the clip.
    clipped.SetTextClip(20, 63);
    clipped.DrawText(0, 0, "WWWWWWWW");
    for (int y = 0; y < 8; ++y)
        for (int x = 21; x < 128; ++x)
            ASSERT_FALSE(clipped.Pixel(x, y));
    clipped.DrawText(0, 20, "WWWWWWWW");
    // One dark pixel beyond column 20 is enough to show that the clip no longer applies; three are
    // tried because a W has gaps.
    EXPECT_TRUE(clipped.Pixel(24, 20) || clipped.Pixel(25, 20) || clipped.Pixel(30, 20));
}

TEST(TextPrinter, HostileFormatsStayInsideTheScreen)
{
    RecordingBus bus;
    PanelDisplay d(bus);
    // Missing arguments, huge widths and precisions, a text where a number is expected: all
    // draw within the frame buffer (ASan watches the rest).
    d.DrawText(120, 60, "%999999999d%.99999f%*.*k%s%s%c%x", {"text", 3});
    d.DrawText(-50, -50, "%d", {5});
    // The format ends right after the percent sign, and in the next call inside the width, so the
    // printer must notice the end of the text in both places.
    d.DrawText(0, 0, "%");
    d.DrawText(0, 0, "%5");
    SUCCEED();
}

}  // namespace
}  // namespace korvalin::panel

namespace korvalin::panel {
namespace {

TEST(PanelIcons, BottomIconsAreTheTopOnesTurnedOver)
{
    // Icons 0 to 15 form eight pairs: an even number and the odd one after it, which shows the
    // same rows in reverse order.
    for (int icon = 0; icon < 16; icon += 2)
        for (int y = 0; y < PanelIcons::kHeight; ++y)
            for (int x = 0; x < PanelIcons::kWidth; ++x)
                ASSERT_EQ(PanelIcons::Pixel(icon + 1, x, y), PanelIcons::Pixel(icon, x, PanelIcons::kHeight - 1 - y))
                    << icon << " " << x << "," << y;
    EXPECT_TRUE(PanelIcons::Pixel(20, 0, 3));   // left arrow's tip
    EXPECT_TRUE(PanelIcons::Pixel(21, 13, 3));  // right arrow's tip
    // Number 22 has no icon: its pixels read as clear and its bytes as null, so a caller of Bytes
    // has to check.
    EXPECT_FALSE(PanelIcons::Pixel(22, 0, 0));
    EXPECT_EQ(PanelIcons::Bytes(22), nullptr);
}

}  // namespace
}  // namespace korvalin::panel
