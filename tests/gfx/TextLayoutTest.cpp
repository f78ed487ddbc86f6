// DrawText's flags decide where every label of a map window and a panel preview lands; these
// guard word breaking, ellipses, prefixes and the measuring rectangle.
#include "gfx/DrawingTools.h"
#include "gfx/TextLayout.h"

#include <gtest/gtest.h>

using namespace korvalin::gfx;

namespace {
// Ten pixels per character, lines 12 high.
TextLayoutResult Layout(std::string_view text, Rect r, unsigned flags)
{
    // Width is ten per byte, not per glyph, so the expected numbers below hold one to one only for
    // ASCII text.
    return LayoutText(text, r, flags, [](std::string_view s) { return static_cast<int>(s.size()) * 10; }, 12);
}

std::vector<std::string> Texts(const TextLayoutResult& l)
{
    std::vector<std::string> out;
    for (const TextLine& line : l.lines)
        out.push_back(line.text);
    return out;
}
}  // namespace

TEST(TextLayout, WordBreakLinesAndAlignment)
{
    auto l = Layout("one two three\nfour", {0, 0, 80, 100}, kDtWordBreak | kDtRight);
    // "one two" is 70 wide and fits in 80, while adding " three" would make 130; the space at the
    // break belongs to neither line.
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"one two", "three", "four"}));
    // Right alignment puts the 50-wide "three" at 80 - 50 = 30, one line height down.
    EXPECT_EQ(l.lines[1].at, (Point{30, 12}));
    EXPECT_EQ(l.height, 36);
    // A word wider than the rectangle stays whole.
    auto wide = Layout("abcdefghijkl x", {0, 0, 50, 100}, kDtWordBreak);
    EXPECT_EQ(Texts(wide), (std::vector<std::string>{"abcdefghijkl", "x"}));
}

TEST(TextLayout, SingleLineVerticalPlacementAndCalcRect)
{
    auto centre = Layout("ab", {0, 0, 100, 40}, kDtSingleLine | kDtVCenter | kDtCenter);
    // Centred both ways: (100 - 20) / 2 = 40 and (40 - 12) / 2 = 14.
    EXPECT_EQ(centre.lines[0].at, (Point{40, 14}));
    auto bottom = Layout("a\nb", {0, 0, 100, 40}, kDtSingleLine | kDtBottom);
    // In single-line mode the newline becomes a space instead of starting a second line.
    EXPECT_EQ(Texts(bottom), std::vector<std::string>{"a b"});
    EXPECT_EQ(bottom.lines[0].at.y, 28);
    auto calc = Layout("one two three", {5, 5, 85, 5}, kDtWordBreak | kDtCalcRect);
    // The corner stays at 5,5; the widest line, "one two", gives 5 + 70 = 75, and two lines give 5
    // + 24 = 29.
    EXPECT_EQ(calc.bounds, (Rect{5, 5, 75, 29}));
}

TEST(TextLayout, EllipsesAndPrefixes)
{
    struct Case {
        const char* text;
        unsigned flags;
        const char* shown;
    } cases[] = {
        {"abcdefghij", kDtSingleLine | kDtEndEllipsis, "abcd..."},
        {"abcdefghij", kDtSingleLine | kDtWordEllipsis, "abcd..."},
        {"abcdefg", kDtSingleLine | kDtEndEllipsis, "abcdefg"},
        {"/usr/share/x.bmp", kDtSingleLine | kDtPathEllipsis, ".../x.bmp"},
        {"&File && more", kDtSingleLine, "File & more"},
        {"&File", kDtSingleLine | kDtNoPrefix, "&File"},
        {"a\tb", kDtSingleLine | kDtExpandTabs, "a       b"},
    };
    for (const Case& c : cases) {
        // Seven characters fit in 70, so "abcdefg" stays uncut; ".../x.bmp" keeps its whole file
        // name though it is 90 wide.
        auto l = Layout(c.text, {0, 0, 70, 20}, c.flags);
        // Stops the test here if there is no line, since the next check reads lines[0].
        ASSERT_EQ(l.lines.size(), 1u) << c.text;
        EXPECT_EQ(l.lines[0].text, c.shown) << c.text;
    }
}
