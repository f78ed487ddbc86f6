// The three-state check list of the event-filter pages and the tab window of map and
// control-port frames, driven by synthetic clicks without a window.
#include "widgets/CheckListBox.h"
#include "widgets/cTabWnd.h"
#include "gfx/RecordingDeviceContext.h"
#include "uikit/Document.h"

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

namespace {

struct Pages : TabPageHost {
    std::vector<uikit::Window*> shown;
    std::vector<uikit::Window*> destroyed;
    int frameClosed = 0;
    void ShowPage(uikit::Window& page, bool show) override
    {
        std::erase(shown, &page);
        if (show)
            shown.push_back(&page);
    }
    void MovePage(uikit::Window&, const gfx::Rect&) override {}
    void DestroyPage(uikit::Window& page) override { destroyed.push_back(&page); }
    void DestroyParentFrame() override { ++frameClosed; }
};

struct Tabs {
    uikit::Document document;
    uikit::Frame frame;
    Pages pages;
    cTabWnd tabs;
    uikit::RecordingWindowHost host{tabs, {400, 300}};
    Tabs() { tabs.Create("", &frame, &pages); }
    void Add(const std::string& title, gfx::Colour colour)
    {
        cTabWnd::CreateContext context{&document};
        ASSERT_EQ(tabs.AddView(title, [] { return std::make_unique<uikit::View>(); }, &context, colour), 1);
    }
};

}  // namespace

TEST(TabWindow, TheBarShowsFromTheSecondPageAndRemovingKeepsTabsWithTheirPages)
{
    Tabs t;
    t.Add("Map 1", 0x0000FF);
    EXPECT_EQ(t.tabs.BarHeight(), 0);
    EXPECT_EQ(t.tabs.PageRect(), (gfx::Rect{0, 0, 400, 300}));
    t.Add("Map 2", 0x00FF00);
    EXPECT_EQ(t.tabs.BarHeight(), 27);
    EXPECT_EQ(t.tabs.CurrentTab(), 1) << "the page added is shown";
    EXPECT_EQ(t.frame.ActiveView(), t.tabs.GetPage(1));
    t.Add("Map 3", 0xFF0000);
    uikit::Window* first = t.tabs.GetPage(0);
    uikit::Window* last = t.tabs.GetPage(2);

    t.tabs.RemovePage(*t.tabs.GetPage(1));
    EXPECT_EQ(t.tabs.PageCount(), 2);
    EXPECT_EQ(t.tabs.TabText(1), "Map 3");
    EXPECT_EQ(t.tabs.TabColour(1), 0xFF0000u);
    EXPECT_EQ(t.tabs.GetPage(1), last);
    EXPECT_EQ(t.tabs.CurrentTab(), 0);
    EXPECT_EQ(t.pages.shown, (std::vector<uikit::Window*>{first}));
    t.tabs.RemovePage(*last);
    EXPECT_EQ(t.tabs.BarHeight(), 0);
    EXPECT_EQ(t.pages.frameClosed, 0);
    t.tabs.RemovePage(*first);
    EXPECT_EQ(t.pages.frameClosed, 1) << "the last page closes the frame";

    // Look-ups beyond the pages.
    uikit::View stranger;
    EXPECT_EQ(t.tabs.GetPageIndex(stranger), -1);
    EXPECT_EQ(t.tabs.GetPage(5), nullptr);
}

TEST(TabWindow, ColoursTitlesAndClicks)
{
    Tabs t;
    t.Add("A", 0x000000);
    t.Add("Second", 0x00FF00);
    t.tabs.SetTabColour(-1, gfx::kWhite);
    EXPECT_EQ(t.tabs.TabColour(1), cTabWnd::kDefaultColour);
    t.tabs.SetTabColour(7, 0x123456);  // no such tab
    EXPECT_EQ(t.tabs.TabColour(7), 0u);
    t.tabs.SetTabText(9, "x");
    t.tabs.SetTabText(0, "First");

    // A black tab writes its title in white.
    gfx::RecordingDeviceContext dc;
    t.tabs.OnPaint(dc);
    auto colours = dc.CallsNamed("SetTextColour");
    ASSERT_FALSE(colours.empty());
    EXPECT_NE(colours.front().find("0xFFFFFF"), std::string::npos) << colours.front();

    // Clicking the other tab shows its page; the current tab or beyond the last changes nothing.
    t.tabs.OnLButtonDown(0, {8, 10});
    EXPECT_EQ(t.tabs.CurrentTab(), 0);
    t.tabs.OnLButtonDown(0, {8, 10});
    t.tabs.OnLButtonDown(0, {390, 10});
    EXPECT_EQ(t.tabs.CurrentTab(), 0);

    gfx::Size page{100, 50};
    t.tabs.AdjustFrameSize(page);
    EXPECT_EQ(page.cx, 100);
    EXPECT_EQ(page.cy, 77);
    EXPECT_EQ(cTabWnd::GetTabBarSize().cy, 32);
}

TEST(TabWindow, AViewWithoutContextTakesTheFirstPagesDesign)
{
    Tabs t;
    EXPECT_EQ(t.tabs.AddView("none", [] { return std::make_unique<uikit::View>(); }, nullptr, 0), 0)
        << "no context and no page";
    t.Add("Map 1", 0);
    ASSERT_EQ(t.tabs.AddView("Map 2", [] { return std::make_unique<uikit::View>(); }, nullptr, 0), 1);
    EXPECT_EQ(static_cast<uikit::View*>(t.tabs.GetPage(1))->GetDocument(), &t.document);
    EXPECT_EQ(t.tabs.AddView("bad", []() -> std::unique_ptr<uikit::View> { throw std::runtime_error("x"); }, nullptr,
                             0),
              0);
}
