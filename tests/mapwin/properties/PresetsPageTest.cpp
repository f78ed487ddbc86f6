// The Presets page: a preset offered twice, a move past either end, or buttons enabled with
// nothing to act on would leave a preset combo with a list the operator did not build.
#include "SheetFixture.h"

#include "document/SecurityDialogs.h"

namespace korvalin::mapwin::test {
namespace {

class PresetsPageTest : public SheetTest {
protected:
    // The page works on fields.presets itself, so the tests read its edits there with no apply
    // step. The names are loaded before Initialise so that the page opens with them.
    void Open(std::vector<std::string> names, std::vector<std::string> design)
    {
        fields.presets.names.Load(std::move(names));
        fields.presets.designPresets = std::move(design);
        page = std::make_unique<CPRPPropPagePresets>(fields.presets);
        page->Initialise();
    }
    // The order is Add, Delete, Up, Down, and the expected lists below rely on it.
    std::vector<bool> Buttons() const
    {
        return {page->IsItemEnabled(CPRPPropPagePresets::kAddId), page->IsItemEnabled(CPRPPropPagePresets::kDeleteId),
                page->IsItemEnabled(CPRPPropPagePresets::kUpId), page->IsItemEnabled(CPRPPropPagePresets::kDownId)};
    }
    // Declared before the page, which is built over its presets, so that it is destroyed after the
    // page.
    ControlPages fields;
    std::unique_ptr<CPRPPropPagePresets> page;
};

TEST_F(PresetsPageTest, AddOffersTheDesignsPresetsNotListedYet)
{
    // "Show" is listed already and must not be offered; "Gone" is no longer in the design, yet
    // stays in the list.
    Open({"Show", "Gone"}, {"Rehearsal", "Show", "Late"});
    std::vector<std::string> offered;
    host.Queue([&](uikit::Dialog& pick) {
        offered = pick.Items(PickListDialog::kListId);
        // Row 1 counts among the names offered, not the design's: it is "Late", as "Show" was left
        // out.
        pick.UserSelects(PickListDialog::kListId, 1);
        pick.UserClicks(uikit::kIdOk);
    });
    page->UserClicks(CPRPPropPagePresets::kAddId);
    EXPECT_EQ(offered, (std::vector<std::string>{"Rehearsal", "Late"}));
    EXPECT_EQ(fields.presets.names.value, (std::vector<std::string>{"Show", "Gone", "Late"}));
    EXPECT_EQ(fields.presets.names.count, -1);
    EXPECT_EQ(page->CurSel(CPRPPropPagePresets::kListId), 2);

    // Every preset listed: the pick list is empty and can only be cancelled.
    host.Queue([&](uikit::Dialog& pick) {
        offered = pick.Items(PickListDialog::kListId);
        pick.UserClicks(uikit::kIdOk);
    });
    // The design changes under the open page, so the next Add has to work out its offer afresh.
    // The two names still in "offered" from the first pick must be replaced by none.
    fields.presets.designPresets = {"Show"};
    page->UserClicks(CPRPPropPagePresets::kAddId);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(fields.presets.names.value.size(), 3u);
}

TEST_F(PresetsPageTest, MovesStopAtTheEndsAndButtonsFollowTheSelection)
{
    Open({"A", "B", "C"}, {});
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false}));
    page->UserSelects(CPRPPropPagePresets::kListId, 0);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true}));
    // The selection moves with the name, so two clicks carry "A" to the end: B A C, then B C A.
    page->UserClicks(CPRPPropPagePresets::kDownId);
    page->UserClicks(CPRPPropPagePresets::kDownId);
    EXPECT_EQ(fields.presets.names.value, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, false}));
    page->UserClicks(CPRPPropPagePresets::kDownId);  // disabled: nothing happens
    page->UserSelects(CPRPPropPagePresets::kListId, 1);
    page->UserClicks(CPRPPropPagePresets::kUpId);
    EXPECT_EQ(fields.presets.names.value, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(page->Selection(), 0);
}

TEST_F(PresetsPageTest, DeletingTheOnlyNameLeavesNothingToActOn)
{
    Open({"Only"}, {"Only"});
    page->UserSelects(CPRPPropPagePresets::kListId, 0);
    // Deleting the last name leaves no selection either, so Delete goes grey with Up and Down.
    page->UserClicks(CPRPPropPagePresets::kDeleteId);
    EXPECT_TRUE(fields.presets.names.value.empty());
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false}));
}

}  // namespace
}  // namespace korvalin::mapwin::test
