// The map page's security levels: a choice that breaks the order design <= copy from <= move
// <= view would let a user copy or move what they may not see, and levels stored one off
// would lock the engineer out of a page or open it to everyone.
#include "mapwin/cCVSViewPrefsSecurity.h"
#include "uikit/DialogHost.h"

#include <gtest/gtest.h>

namespace korvalin::mapwin {
namespace {

using Page = cCVSViewPrefsSecurity;

class SecurityPageTest : public ::testing::Test {
protected:
    SecurityPageTest() { uikit::SetDialogHost(&dialogs); }
    ~SecurityPageTest() override { uikit::SetDialogHost(nullptr); }
    uikit::ScriptedDialogHost dialogs;
};

TEST_F(SecurityPageTest, AChoiceIsPulledBackBetweenItsNeighbours)
{
    const struct {
        int box;
        int chosenLevel;
        MapSecurityLevels after;
    } cases[] = {
        {Page::kCopyFromId, 1, {2, 2, 7, 9}},  // below design
        {Page::kCopyFromId, 8, {2, 7, 7, 9}},  // above move
        {Page::kCopyFromId, 6, {2, 6, 7, 9}},
        {Page::kDesignId, 10, {5, 5, 7, 9}},
        {Page::kDesignId, 1, {1, 5, 7, 9}},
        {Page::kMoveId, 3, {2, 5, 5, 9}},
        {Page::kMoveId, 10, {2, 5, 9, 9}},
        {Page::kViewId, 3, {2, 5, 7, 7}},
        {Page::kViewId, 10, {2, 5, 7, 10}},
    };
    for (const auto& c : cases) {
        MapSecurityLevels levels{2, 5, 7, 9};
        dialogs.QueueSheet([&](uikit::PropertySheet& sheet) {
            sheet.Page(0).UserSelects(c.box, c.chosenLevel - 1);
            sheet.PressOk();
        });
        ASSERT_TRUE(RunMapWindowPreferences(levels, nullptr));
        EXPECT_EQ(levels.design, c.after.design) << c.box << " " << c.chosenLevel;
        EXPECT_EQ(levels.copyFrom, c.after.copyFrom) << c.box << " " << c.chosenLevel;
        EXPECT_EQ(levels.moveControls, c.after.moveControls) << c.box << " " << c.chosenLevel;
        EXPECT_EQ(levels.view, c.after.view) << c.box << " " << c.chosenLevel;
    }
}

TEST_F(SecurityPageTest, TheSheetShowsTheLevelsAndKeepsThemOnCancel)
{
    MapSecurityLevels levels;  // a new page: design 1, the others 10
    std::vector<std::string> shown;
    dialogs.QueueSheet([&](uikit::PropertySheet& sheet) {
        EXPECT_EQ(sheet.Title(), "Map Window Preferences");
        ASSERT_EQ(sheet.PageCount(), 1u);
        uikit::PropertyPage& page = sheet.Page(0);
        EXPECT_EQ(page.Caption(), "Security");
        for (int id : {Page::kDesignId, Page::kCopyFromId, Page::kMoveId, Page::kViewId})
            shown.push_back(page.Items(id).at(static_cast<std::size_t>(page.CurSel(id))));
        EXPECT_EQ(page.Items(Page::kViewId).size(), 10u);
        page.UserSelects(Page::kDesignId, 4);
        sheet.PressCancel();
    });
    EXPECT_FALSE(RunMapWindowPreferences(levels, nullptr));
    EXPECT_EQ(shown, (std::vector<std::string>{"Level 1", "Level 10", "Level 10", "Level 10"}));
    EXPECT_EQ(levels.design, 1);

    // With the map page first and the Security page never shown, OK changes no level.
    uikit::PropertyPage mapPage(uikit::DialogTemplate{0, "Map", 100, 50, {}});
    dialogs.QueueSheet([](uikit::PropertySheet& sheet) {
        EXPECT_EQ(sheet.Page(0).Caption(), "Map");
        sheet.PressOk();
    });
    EXPECT_TRUE(RunMapWindowPreferences(levels, &mapPage));
    EXPECT_EQ(levels.view, 10);
}

}  // namespace
}  // namespace korvalin::mapwin
