// Guards the class tree: filled from the class library under the groups' names with unknown
// classes skipped and everything sorted; a class dragged (or placed after a double click) onto
// the layout view is dropped there at the layout's point, and nowhere else; Esc cancels.
#include "widgets/CCFGClassTreeCtrl.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "gfx/RecordingDeviceContext.h"
#include "uikit/MenuTable.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::uikit;

namespace {
// A small class library to fill the tree from: two groups and five classes. Each descriptor is
// handed the address of this object's own string table, so the Library must stay where it is while
// the tree uses it.
struct Library {
    PRSInfo info;
    Library()
    {
        // The id AddString returns names the group and is also what a class's GroupId refers to.
        std::uint16_t filters = info.AddString("Filters");
        std::uint16_t dynamics = info.AddString("Dynamics");
        for (std::uint16_t g : {filters, dynamics}) {
            auto group = std::make_unique<GroupRecord>();
            group->NameId = g;
            info.GroupList.push_back(std::move(group));
        }
        Add(10, "Parametric EQ", filters);
        Add(11, "Compressor", dynamics);
        Add(12, "Crossover", filters);
        // Group 0 means no group, so Mixer stands at the root beside the groups.
        Add(13, "Mixer", 0);
        Add(14, "Delay", 999);  // a group the library does not have: at the root
    }
    void Add(std::uint32_t id, const std::string& name, std::uint16_t group)
    {
        auto cls = std::make_unique<ClassDescriptor>();
        cls->Id = id;
        cls->NameId = info.AddString(name);
        cls->GroupId = group;
        cls->SetStrings(&info.Strings);
        info.ClassList.push_back(std::move(cls));
    }
};

// Stands in for the windows around the tree. Screen x below 200 is the tree and the layout view
// starts at 300, so a point such as (250, 10) between them is Elsewhere.
struct Site : ClassDropSite {
    gfx::Rect layout{300, 0, 600, 400};  // screen rectangle of the layout view
    std::vector<std::pair<std::uint32_t, gfx::Point>> drops;
    Kind WindowAt(gfx::Point screen) const override
    {
        if (layout.Contains(screen))
            return Kind::LayoutView;
        return screen.x < 200 ? Kind::Tree : Kind::Elsewhere;
    }
    gfx::Point ScreenToLayout(gfx::Point screen) const override { return screen - layout.TopLeft(); }
    void DropProcessingObject(std::uint32_t classId, gfx::Point p) override { drops.emplace_back(classId, p); }
};

// Flattens the visible rows into strings with two spaces per level, so that one comparison checks
// order, nesting and folding together.
std::vector<std::string> Texts(const CCFGClassTreeCtrl& tree)
{
    std::vector<std::string> texts;
    for (const auto& row : tree.VisibleRows())
        texts.push_back(std::string(static_cast<std::size_t>(row.depth) * 2, ' ') + row.item->text);
    return texts;
}

// A point on a row's text: one indent more than the row's depth steps past the fold button, and 5
// pixels down stays inside the row. The default depth of 1 is a class inside a group.
gfx::Point RowPoint(int row, int depth = 1)
{
    return {(depth + 1) * CCFGClassTreeCtrl::kIndent + 5, row * CCFGClassTreeCtrl::kRowHeight + 5};
}
}  // namespace

TEST(ClassTree, FillsGroupsSortedAndSkipsUnknownClasses)
{
    Library lib;
    Site site;
    CCFGClassTreeCtrl tree(&lib.info, &site);
    RecordingWindowHost host(tree, {200, 300});
    tree.Fill({10, 11, 12, 13, 14, 4242});
    // Groups and root classes are sorted as one list, so Delay comes before Dynamics. Class 4242
    // is not in the library and leaves no row.
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"Delay", "Dynamics", "  Compressor", "Filters", "  Crossover",
                                                     "  Parametric EQ", "Mixer"}));
    // A group item carries class id 0, which tells it from a class.
    EXPECT_EQ(tree.Roots()[1].classId, 0u);
    EXPECT_EQ(tree.Roots()[1].children[0].classId, 11u);
    // A group without usable classes is not shown.
    tree.Fill({13});
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"Mixer"}));
    // Counted from the library, not from the tree, which shows one class at this point.
    EXPECT_EQ(CCFGClassTreeCtrl::AllClassIds(lib.info).size(), 5u);

    gfx::RecordingDeviceContext dc;
    tree.OnPaint(dc);
    EXPECT_EQ(dc.CallsNamed("TextOut").size(), 1u);
}

TEST(ClassTree, DragsAClassOntoTheLayoutViewOnly)
{
    Library lib;
    Site site;
    CCFGClassTreeCtrl tree(&lib.info, &site);
    // With the window at the screen's origin, client points and screen points are the same
    // numbers.
    RecordingWindowHost host(tree, {200, 300}, {0, 0});
    tree.Fill({10, 11, 12});

    // A group item selects but does not drag.
    tree.OnLButtonDown(kMkLButton, RowPoint(0, 0));
    EXPECT_EQ(tree.GetMode(), CCFGClassTreeCtrl::Mode::None);
    EXPECT_EQ(tree.Selected()->text, "Dynamics");

    tree.OnLButtonDown(kMkLButton, RowPoint(1));  // Compressor
    EXPECT_EQ(tree.GetMode(), CCFGClassTreeCtrl::Mode::Dragging);
    // The tree is 200 wide, so without the capture the moves to x 250 and 350 would not reach it.
    EXPECT_TRUE(host.HasCapture());
    tree.OnMouseMove(kMkLButton, {250, 10});
    EXPECT_EQ(host.Cursor(), CCFGClassTreeCtrl::kNoDropCursor);
    tree.OnMouseMove(kMkLButton, {350, 40});
    EXPECT_EQ(host.Cursor(), CCFGClassTreeCtrl::kDragCursor);
    tree.OnLButtonUp(0, {350, 40});
    ASSERT_EQ(site.drops.size(), 1u);
    // The layout view's corner (300, 0) is taken off the screen point: (350, 40) becomes (50, 40).
    EXPECT_EQ(site.drops[0], (std::pair<std::uint32_t, gfx::Point>{11, {50, 40}}));
    EXPECT_FALSE(host.HasCapture());

    // Released anywhere else, nothing is dropped.
    tree.OnLButtonDown(kMkLButton, RowPoint(3));
    tree.OnLButtonUp(0, {250, 10});
    // Still the one drop from before.
    EXPECT_EQ(site.drops.size(), 1u);
}

TEST(ClassTree, PlacesAfterDoubleClickAndEscCancels)
{
    Library lib;
    Site site;
    CCFGClassTreeCtrl tree(&lib.info, &site);
    RecordingWindowHost host(tree, {200, 300});
    tree.Fill({10, 12});

    tree.OnLButtonDblClk(kMkLButton, RowPoint(1));  // Crossover
    EXPECT_EQ(tree.GetMode(), CCFGClassTreeCtrl::Mode::Placing);
    // Esc ends the placing although the call answers false.
    EXPECT_FALSE(tree.OnKeyDown(key::kEscape, kModNone));
    EXPECT_EQ(tree.GetMode(), CCFGClassTreeCtrl::Mode::None);
    EXPECT_FALSE(host.HasCapture());

    tree.OnLButtonDblClk(kMkLButton, RowPoint(2));  // Parametric EQ
    tree.OnMouseMove(0, {400, 100});
    // When placing, the press itself drops the class; the move before it came with no button held.
    tree.OnLButtonDown(kMkLButton, {400, 100});
    ASSERT_EQ(site.drops.size(), 1u);
    EXPECT_EQ(site.drops[0].first, 10u);
    EXPECT_EQ(tree.GetMode(), CCFGClassTreeCtrl::Mode::None);

    // The group's button folds it away.
    tree.OnLButtonDown(kMkLButton, {CCFGClassTreeCtrl::kIndent / 2, 5});
    // Filters and its two classes were three rows; folded, the group's own row is left.
    EXPECT_EQ(tree.VisibleRows().size(), 1u);
}
