// The three-state check list of the event-filter pages, driven by synthetic clicks without a
// window.
#include "widgets/CheckListBox.h"
#include "gfx/RecordingDeviceContext.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

using namespace korvalin;

namespace {

struct CheckList {
    CheckListBox list;
    uikit::RecordingWindowHost host{list, {200, 200}};
    std::vector<std::uint8_t> states;
    std::vector<std::string> texts;
    explicit CheckList(std::vector<std::uint8_t> s) : states(std::move(s))
    {
        for (std::size_t i = 0; i < states.size(); ++i) {
            texts.push_back("Event " + std::to_string(i));
            list.AddString(texts.back());
        }
        list.SetStates(&states, static_cast<int>(states.size()));
        list.SetTexts(&texts);
        gfx::RecordingDeviceContext dc;
        list.OnPaint(dc);  // sets where the texts begin
    }
    gfx::Point Square(int i) const { return {4, i * list.ItemHeight() + 5}; }
    gfx::Point Text(int i) const { return {60, i * list.ItemHeight() + 5}; }
};

}  // namespace

TEST(CheckListBox, SquaresTickAndClearWithTheShiftAndCtrlRules)
{
    CheckList c({0, 2, 1, 0});
    EXPECT_EQ(c.list.TextOffset(), CheckListBox::kDefaultItemHeight);
    // A mixed item ticks on a click, then clears.
    c.list.OnLButtonDown(0, c.Square(1));
    EXPECT_EQ(c.states[1], 1);
    c.list.OnLButtonDown(0, c.Square(1));
    EXPECT_EQ(c.states[1], 0);

    // Three selected, one mixed: Shift on a square ticks all three; again clears all three.
    c.states = {0, 2, 1, 0};
    for (int i : {0, 1, 2})
        c.list.SetSel(i, true);
    c.list.OnLButtonDown(uikit::kMkShift, c.Square(3));
    EXPECT_EQ(c.states, (std::vector<std::uint8_t>{1, 1, 1, 0}));
    c.list.OnLButtonDown(uikit::kMkControl, c.Square(0));
    EXPECT_EQ(c.states, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // Below the last item nothing changes.
    c.list.OnLButtonDown(0, {4, 190});
    EXPECT_EQ(c.states, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(CheckListBox, TextClicksSelectAndASecondClickRenames)
{
    CheckList c({0, 0, 0, 0, 0});
    int editorShown = -1;
    c.list.SetRenameEditor([&](int index, gfx::Rect r, const std::string& text) {
        editorShown = index;
        EXPECT_EQ(r.left, c.list.TextOffset());
        EXPECT_EQ(text, "Event 3");
    });
    c.list.OnLButtonDown(0, c.Text(1));
    EXPECT_EQ(c.list.Selection(), (std::vector<int>{1}));
    c.list.OnLButtonDown(uikit::kMkShift, c.Text(3));
    EXPECT_EQ(c.list.Selection(), (std::vector<int>{1, 2, 3}));
    c.list.OnLButtonDown(uikit::kMkControl, c.Text(2));
    EXPECT_EQ(c.list.Selection(), (std::vector<int>{1, 3}));
    c.list.OnLButtonDown(0, c.Text(3));
    EXPECT_EQ(c.list.Selection(), (std::vector<int>{3}));
    // The only selected item clicked again: renaming only when the owner allows it.
    c.list.OnLButtonDown(0, c.Text(3));
    EXPECT_EQ(editorShown, -1);
    c.list.AllowRenaming(true);
    c.list.OnLButtonDown(0, c.Text(3));
    EXPECT_EQ(editorShown, 3);
    c.list.CommitRename("Mute");
    EXPECT_EQ(c.list.Items()[3], "Mute");
    EXPECT_EQ(c.texts[3], "Mute");
    EXPECT_EQ(c.list.RenamingItem(), -1);
}

TEST(CheckListBox, MixedItemsDrawAGreySquareAndItemsWithoutAStateNone)
{
    CheckList c({2, 1});
    c.list.AddString("no state");
    gfx::RecordingDeviceContext dc;
    c.list.OnPaint(dc);
    EXPECT_EQ(dc.CallsNamed("Rectangle").size(), 3u) << "mixed outlines twice, ticked once, the third none";
    EXPECT_EQ(dc.CallsNamed("LineTo").size(), 4u);
}
