// Guards the owner-drawn button bar: hot tracking and prompts from synthetic mouse moves, a
// click that sends its command only when released inside the button, disabled buttons that
// draw their third row and ignore the mouse, and states taken from the command-update route.
#include "app/CAPPToolBar.h"
#include "gfx/RecordingDeviceContext.h"
#include "platform/RecordingUiServices.h"
#include "uikit/Frame.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::uikit;

namespace {
class ButtonBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        frame.OnCommand(57600, [this] { commands.push_back(57600); });
        frame.OnCommand(57601, [this] { commands.push_back(57601); });
        frame.OnCommand(57643, [this] { undoable = false; });
        frame.OnCommandUpdate(57643, [this](CommandUi& c) {
            c.Enable(undoable);
            c.SetCheck(1);  // a disabled button shows row 2 even when checked
        });
        auto image = std::make_shared<const gfx::Bitmap>(4 * 24, 3 * 22, gfx::Rgb(0, 0, 255));
        bar.SetBitmap(image, nullptr, gfx::Rgb(0, 0, 255));
        bar.SetButtonSize(24, 22);
        bar.AddItems({ToolBarItem::Button(57600, "Create a new document", "New"),
                      ToolBarItem::Button(57601, "Open an existing document", "Open"), ToolBarItem::Gap(10),
                      ToolBarItem::Button(57643, "Undo the last action", "Undo"),
                      ToolBarItem::Button(57607, "Print the active document", "Print")});
        host.SetCursorOver(gfx::Point{});
    }
    void TearDown() override { platform::SetUi(nullptr); }

    static gfx::Point In(const gfx::Rect& r) { return {r.left + 3, r.top + 3}; }

    platform::RecordingUiServices ui;
    MdiMainFrame frame;
    CAPPToolBar bar{&frame};
    RecordingWindowHost host{bar, {200, 32}};
    std::vector<CommandId> commands;
    bool undoable = true;
};
}  // namespace

TEST_F(ButtonBarTest, LayoutFollowsItemsAndButtonSize)
{
    EXPECT_EQ(bar.BarWidth(), 10 + 4 * 24 + 10);
    EXPECT_EQ(bar.BarHeight(), 32);
    EXPECT_EQ(bar.ItemRect(0), (gfx::Rect{5, 5, 29, 27}));
    EXPECT_EQ(bar.ItemRect(3), (gfx::Rect{63, 5, 87, 27}));
    EXPECT_EQ(bar.ToolTipAt({70, 10}), "Undo");
    EXPECT_EQ(bar.ToolTipAt({55, 10}), std::nullopt);  // the gap has no tip
}

TEST_F(ButtonBarTest, HotTrackingShowsPromptsAndFrame)
{
    bar.OnMouseMove(0, In(bar.ItemRect(1)));
    EXPECT_TRUE(host.HasCapture());
    EXPECT_EQ(bar.HotRect(), bar.ItemRect(1));
    ASSERT_FALSE(ui.StatusTexts().empty());
    EXPECT_EQ(ui.StatusTexts().back(), "Open an existing document");
    // The frame's old and new places, one pixel outside the button, are repainted.
    EXPECT_EQ(host.Invalidated().back(), bar.ItemRect(1).Inflate(1, 1));

    gfx::RecordingDeviceContext dc;
    bar.OnPaint(dc);
    auto edges = dc.CallsNamed("DrawEdge");
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_NE(edges[1].find(gfx::RecordingDeviceContext::Describe(bar.ItemRect(1).Inflate(1, 1))), std::string::npos);

    bar.OnMouseMove(0, {55, 10});  // over the gap
    EXPECT_EQ(bar.HotRect(), std::nullopt);
    EXPECT_EQ(ui.StatusTexts().back(), "Ready");
    bar.OnMouseMove(0, {500, 10});  // off the bar
    EXPECT_FALSE(host.HasCapture());
}

TEST_F(ButtonBarTest, CommandOnlyWhenReleasedInside)
{
    gfx::Rect open = bar.ItemRect(1);
    bar.OnLButtonDown(kMkLButton, In(open));
    bar.OnMouseMove(kMkLButton, {150, 10});
    bar.OnLButtonUp(0, {150, 10});
    EXPECT_TRUE(commands.empty());

    bar.OnLButtonDown(kMkLButton, In(open));
    bar.OnMouseMove(kMkLButton, {150, 10});
    bar.OnMouseMove(kMkLButton, In(open));
    gfx::RecordingDeviceContext dc;
    bar.OnPaint(dc);
    // Shown pressed: the cell of button 1 from row 1.
    auto blits = dc.CallsNamed("DrawTransparentBitmap");
    ASSERT_EQ(blits.size(), 4u);
    EXPECT_NE(blits[1].find("24,22,48,44"), std::string::npos) << blits[1];
    bar.OnLButtonUp(0, In(open));
    EXPECT_EQ(commands, (std::vector<CommandId>{57601}));
    EXPECT_FALSE(host.HasCapture());
}

TEST_F(ButtonBarTest, UpdatePassDisablesAndDisabledButtonsIgnoreTheMouse)
{
    bar.UpdateCommandStates();
    const auto& items = bar.Items();
    EXPECT_TRUE(items[0].enabled);
    EXPECT_TRUE(items[3].enabled);
    EXPECT_TRUE(items[3].pressed);
    EXPECT_FALSE(items[4].enabled);  // Print: no handler on the route

    // Clicking Undo runs it, and the bar takes the new state at once.
    bar.OnLButtonDown(kMkLButton, In(bar.ItemRect(3)));
    bar.OnLButtonUp(0, In(bar.ItemRect(3)));
    EXPECT_FALSE(bar.Items()[3].enabled);

    gfx::RecordingDeviceContext dc;
    bar.OnPaint(dc);
    auto blits = dc.CallsNamed("DrawTransparentBitmap");
    ASSERT_EQ(blits.size(), 4u);
    EXPECT_NE(blits[2].find("48,44,72,66"), std::string::npos) << blits[2];  // Undo: cell 2, row 2

    bar.OnMouseMove(0, In(bar.ItemRect(4)));
    EXPECT_EQ(bar.HotRect(), std::nullopt);
    bar.OnLButtonDown(kMkLButton, In(bar.ItemRect(4)));
    bar.OnLButtonUp(0, In(bar.ItemRect(4)));
    EXPECT_TRUE(commands.empty());
}

TEST_F(ButtonBarTest, DisabledButtonsDrawTheirCellGreyed)
{
    // A strip whose disabled row still carries colours and dark ink, as a drawn picture may.
    const gfx::Colour key = gfx::Rgb(0, 0, 255);
    gfx::Bitmap strip(2 * 24, 3 * 22, key);
    const struct {
        gfx::Colour colour;
        int x;
    } inks[] = {{gfx::Rgb(0, 0, 128), 1}, {gfx::kBlack, 2}, {gfx::Rgb(128, 128, 128), 3}, {gfx::Rgb(0, 160, 0), 4},
                {gfx::kWhite, 5}};
    for (const auto& ink : inks)
        strip.SetPixel(24 + ink.x, 2 * 22 + 5, ink.colour);
    bar.SetBitmap(std::make_shared<const gfx::Bitmap>(strip), nullptr, key);
    ASSERT_NE(bar.DisabledImage(), nullptr);
    const gfx::Bitmap& greyed = *bar.DisabledImage();

    int darker = -1;
    for (const auto& ink : inks) {
        SCOPED_TRACE(ink.x);
        const gfx::Colour c = greyed.GetPixel(24 + ink.x, 2 * 22 + 5);
        EXPECT_TRUE(gfx::RedOf(c) == gfx::GreenOf(c) && gfx::GreenOf(c) == gfx::BlueOf(c)) << "no colour is left";
        EXPECT_GE(gfx::RedOf(c), 96) << "ink is no darker than a greyed glyph";
        EXPECT_LE(gfx::RedOf(c), 240);
        if (ink.colour == gfx::kBlack)
            darker = gfx::RedOf(c);
    }
    EXPECT_LT(darker, gfx::RedOf(greyed.GetPixel(24 + 5, 2 * 22 + 5))) << "the picture's shading stays";
    EXPECT_EQ(greyed.GetPixel(0, 0), key) << "the transparent colour stays transparent";
}
