// The text set: text placed a few pixels off, a point size that drifts on each trip through a
// macro descriptor, a font record read out of step or taken from a damaged file would show every
// label of a map wrongly.
#include "StoredForm.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/cCVSTextAttributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::mapwin {
namespace {

TEST(TextAttributesTest, TextIsPlacedByItsVerticalJustification)
{
    // With a 12-pixel line in a 40-pixel box, centring puts the top at (40 - 12) / 2 = 14 and far
    // alignment at 40 - 12 = 28. In a 10-pixel box both would start above the top edge, so the
    // whole rectangle is used instead.
    struct Case {
        int vertical;
        gfx::Rect r;
        std::string placed;
    };
    for (const Case& c :
         {Case{kAlignNear, {0, 0, 100, 40}, "0,0,100,12"}, Case{kAlignCentre, {0, 0, 100, 40}, "0,14,100,26"},
          Case{kAlignFar, {0, 0, 100, 40}, "0,28,100,40"}, Case{kAlignCentre, {0, 0, 100, 10}, "0,0,100,10"},
          Case{kAlignFar, {0, 0, 100, 10}, "0,0,100,10"}}) {
        SCOPED_TRACE(c.placed);
        cCVSTextAttributes text;
        text.font.height = -12;  // one 12-pixel line
        text.verticalAlignment = c.vertical;
        text.horizontalAlignment = kAlignCentre;
        gfx::RecordingDeviceContext dc;
        text.DrawText(dc, "Gain", c.r);
        const auto draws = dc.CallsNamed("DrawText");
        ASSERT_EQ(draws.size(), 2u);  // measure, then draw
        // The flags are the same in every case: vertical placement is done by moving the
        // rectangle, and only the horizontal alignment, fixed here, is left to the drawing call.
        EXPECT_EQ(draws[1], "DrawText(\"Gain\"," + c.placed + ",0xA41)");
    }
    // Absent text must make no call at all, not even the measuring one.
    cCVSTextAttributes text;
    gfx::RecordingDeviceContext dc;
    text.DrawText(dc, std::nullopt, {0, 0, 10, 10});
    EXPECT_TRUE(dc.Calls().empty());
}

TEST(TextAttributesTest, DescriptorKeepsPointSizeAndFlags)
{
    // At 96 pixels to the inch 10 points are 13.33 pixels, kept as height -13. Going back, 13
    // pixels are 9.75 points, which must round to 10; cutting the fraction off would lose a point
    // on each trip.
    DialogBoxElement e;
    e.faceName = "Arial";
    e.pointSize = 10;
    e.bold = 1;
    e.italic = 1;
    e.horizontalAlignment = 2;
    e.textColour = 0x123456;
    cCVSTextAttributes text;
    text.ApplyDescriptor(e);
    EXPECT_EQ(text.font.weight, 700);
    EXPECT_EQ(text.font.height, -13);
    EXPECT_EQ(text.font.italic, 1);

    DialogBoxElement back;
    text.FillDescriptor(back);
    EXPECT_EQ(back.pointSize, 10);
    EXPECT_EQ(back.bold, 1);
    EXPECT_EQ(back.italic, 1);
    EXPECT_EQ(back.faceName, "Arial");
    EXPECT_EQ(back.horizontalAlignment, 2);
    EXPECT_EQ(back.textColour, 0x123456u);

    // Heights are negative, so the size comes from the magnitude: 16 pixels are exactly 12 points,
    // and 11 pixels are 8.25, rounded down to 8.
    for (auto [height, size] : {std::pair{-13, 10}, std::pair{-16, 12}, std::pair{-11, 8}}) {
        gfx::LogFont f;
        f.height = height;
        EXPECT_EQ(PointSizeOfFont(f), size) << height;
    }
}

TEST(TextAttributesTest, AStylesPointSizeOfAny32BitsGivesAFontThatCanBeMade)
{
    // Its tenths overflowed 32 bits, and the lowest int has no magnitude.
    for (const std::int32_t points : {INT32_MAX, INT32_MIN, 300000000, -300000000, INT32_MAX / 10 + 1}) {
        // Ten times 300000000 is already beyond the 32-bit limit of 2147483647, and INT32_MAX / 10
        // + 1 is the first size for which that happens. Each is held to a height of -16384,
        // whatever its sign.
        DialogBoxElement e;
        e.faceName = "Arial";
        e.pointSize = points;
        cCVSTextAttributes text;
        text.ApplyDescriptor(e);
        EXPECT_EQ(text.font.height, -16384) << points;
    }
    EXPECT_EQ(PointFont("Arial", INT32_MIN).height, -16384);
}

TEST(TextAttributesTest, FontsDifferingInOneByteLoadMixed)
{
    // The page compares fonts as a whole, so one differing italic byte makes the entire font field
    // mixed, while the equal colours still count as one value.
    cCVSTextAttributes a, b;
    b.font.italic = 1;
    ControlPages pages;
    a.LoadIntoPage(pages);
    b.LoadIntoPage(pages);
    EXPECT_TRUE(pages.text.font.Mixed());
    EXPECT_EQ(pages.text.colour.count, 1);

    pages.text.colour.Set(0xFF);
    a.StoreFromPage(pages);
    EXPECT_EQ(a.textColour, 0xFFu);
    EXPECT_EQ(a.font.italic, 0);  // the mixed font was not touched
    // Setting the field ends its mixed state, so this second store does replace the font.
    pages.text.font.Set(b.font);
    a.StoreFromPage(pages);
    EXPECT_TRUE(a.font == b.font);
}

std::vector<std::uint8_t> DefaultTextBytes()
{
    // Colour, horizontal and vertical justification take four bytes each, so the 60-byte font
    // record starts at 12. Its face name starts at 28 within the record and fills the last 32
    // bytes; the zeros left after "Arial" end the string.
    std::vector<std::uint8_t> bytes(72, 0);
    bytes[12] = 0xF3;  // height -13
    bytes[13] = bytes[14] = bytes[15] = 0xFF;
    bytes[12 + 23] = 1;  // default character set
    const std::string face = "Arial";
    std::copy(face.begin(), face.end(), bytes.begin() + 12 + 28);
    return bytes;
}

TEST(TextAttributesTest, StoredFormIsColourJustificationThenTheFontRecord)
{
    cCVSTextAttributes text;
    EXPECT_EQ(test::Stored(text), DefaultTextBytes());

    // Each changed field gets a different value, so two fields read in the wrong order would be
    // noticed.
    std::vector<std::uint8_t> bytes = DefaultTextBytes();
    bytes[0] = 0xFF;               // red
    bytes[4] = 1;                  // centre
    bytes[8] = 2;                  // bottom
    for (int version : {1, 46}) {  // the form has no version gate
        cCVSTextAttributes read;
        test::Load(read, bytes, version);
        EXPECT_EQ(read.textColour, 0xFFu);
        EXPECT_EQ(read.horizontalAlignment, 1);
        EXPECT_EQ(read.verticalAlignment, 2);
        EXPECT_EQ(read.font.FaceName(), "Arial");
        EXPECT_EQ(test::Stored(read), bytes);
        // A copy of the settings (a control's style given to another) stores the same.
        cCVSTextAttributes copy;
        // Assigned over a set with default values, so a field the assignment missed would store
        // its default and differ from `bytes`.
        copy = read;
        EXPECT_EQ(test::Stored(copy), bytes);
    }
}

TEST(TextAttributesTest, ADamagedFontIsRefusedAndTheSetKeepsItsOwn)
{
    std::vector<std::uint8_t> noEnd = DefaultTextBytes();
    // The name field runs from 40 to 72, so all 32 of its bytes become 'A' and no terminator is
    // left.
    std::fill(noEnd.begin() + 40, noEnd.end(), 'A');  // a face name without its end
    std::vector<std::uint8_t> heavy = DefaultTextBytes();
    // Low byte first, 0x88 and 0x13 make 0x1388 = 5000.
    heavy[12 + 16] = 0x88;  // weight 5000
    heavy[12 + 17] = 0x13;
    std::vector<std::uint8_t> huge = DefaultTextBytes();
    // The other height bytes stay F3 FF FF, giving 0x80FFFFF3 = -2130706445.
    huge[12 + 3] = 0x80;  // height -2^31 + ...
    for (const auto& bytes : {noEnd, heavy, huge}) {
        cCVSTextAttributes text;
        text.textColour = 0x00FF00;
        const gfx::LogFont before = text.font;
        EXPECT_THROW(test::Load(text, bytes, 46), platform::ArchiveException);
        EXPECT_TRUE(text.font == before);
        // The colour precedes the font in the record and is 0 in these bytes. It must still be
        // unchanged after the exception, so nothing may be assigned to the set until the font has
        // been accepted.
        EXPECT_EQ(text.textColour, 0x00FF00u);
    }
}

struct FakeEditBox : InPlaceEditBox {
    // The log belongs to the parent, so a box may only be called while its parent is alive.
    std::vector<std::string>* log;
    explicit FakeEditBox(std::vector<std::string>* l) : log(l) {}
    void SetFormatRect(const gfx::Rect& r) override
    {
        log->push_back("rect " + gfx::RecordingDeviceContext::Describe(r));
    }
    void SetFont(const gfx::LogFont& f) override { log->push_back("font " + f.FaceName()); }
    void SetText(const std::string& t) override { log->push_back("text " + t); }
    void SelectAllAndFocus() override { log->push_back("select all"); }
};

// Creation and the box's own calls go into one log, which lets the test check their order across
// both objects.
struct FakeParent : InPlaceEditParent {
    std::vector<std::string> log;
    std::unique_ptr<InPlaceEditBox> CreateEditBox(const gfx::Rect& r, unsigned style) override
    {
        log.push_back("create " + gfx::RecordingDeviceContext::Describe(r) + " " + std::to_string(style));
        return std::make_unique<FakeEditBox>(&log);
    }
};

TEST(TextAttributesTest, InPlaceEditOpensInTheControlsFont)
{
    cCVSTextAttributes text;
    FakeParent parent;
    text.BeginInPlaceEdit("Main", {1, 2, 50, 20}, parent, 4);
    // The text has to be in the box before it can be selected, so selecting comes last. The style
    // given by the caller reaches CreateEditBox unchanged.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"create 1,2,50,20 4", "rect 1,2,50,20", "font Arial", "text Main",
                                                    "select all"}));
    ASSERT_TRUE(text.EditFont());
    // Deleting the font does not close the edit: the box is still there at the end of the test.
    text.DeleteFont();
    EXPECT_FALSE(text.EditFont());

    cCVSTextAttributes copy(text);  // a copy has no edit of its own
    EXPECT_EQ(copy.EditBox(), nullptr);
    EXPECT_NE(text.EditBox(), nullptr);
}

}  // namespace
}  // namespace korvalin::mapwin
