// The parameter-preset bar: a state that does not hold the page's values, a pick that recalls
// another state, a copy that can change the creator's store or outlives it, or a file of an
// older version read out of step would each put the wrong scene on stage.
#include "ControlFixture.h"

#include "controls/cCVSDropListBox.h"
#include "controls/cCVSParamPresetBar.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "model/CStringList.h"
#include "uikit/MenuTable.h"
#include "values/PresetStores.h"

#include <algorithm>

namespace korvalin::test {
namespace {

using controls::cCVSParamPresetBar;
using controls::DropList;

/// The macro compile: strings numbered from 7, preset states by their first use.
struct MacroStrings : RecordingMacroBuilder, mapwin::ActionScriptMacroBuilder {
    mapwin::ActionScriptMacroBuilder* ScriptBuilder() override { return this; }
    // The id is computed after the push, so the first string gets 6 + 1 = 7. Equal texts are not
    // merged.
    std::uint16_t AddString(const std::string& text) override
    {
        strings.push_back(text);
        return static_cast<std::uint16_t>(6 + strings.size());
    }
    std::int32_t IndexOfLink(CLNKAssociation&) override { return 0; }
    // States are told apart by address and numbered as they first appear; asking again for a known
    // state gives its old index and adds nothing.
    std::int32_t IndexOfPresetStore(cLocalPreset& state) override
    {
        const auto it = std::find(states.begin(), states.end(), &state);
        if (it != states.end())
            return static_cast<std::int32_t>(it - states.begin());
        states.push_back(&state);
        return static_cast<std::int32_t>(states.size() - 1);
    }
    std::vector<std::string> strings;
    std::vector<cLocalPreset*> states;
};

class ParamPresetBarTest : public ControlFixture {
protected:
    // All bars share one drop list, so it is closed before the fixture is torn down; a test that
    // stopped early may have left it open.
    void TearDown() override
    {
        DropList().Close();
        ControlFixture::TearDown();
    }
    cCVSParamPresetBar* PlaceBar(cCVSParamPresetBar* bar, gfx::Rect r = {10, 100, 200, 130})
    {
        bar->SetRect(r);
        page->AddItem(bar, {});
        Show();
        return bar;
    }
    /// Two states of the page's level: "Quiet" at position 200, "Loud" at 800.
    cCVSParamPresetBar* BarWithTwoStates()
    {
        Place<TestFader>(level, {10, 10, 40, 90});
        auto* bar = PlaceBar(new cCVSParamPresetBar);
        // AddState takes the values as they stand at that moment, so each position is set first.
        // The bar is returned with level at 800 and the second state current.
        level->law.SetPosition(200);
        bar->AddState("Quiet");
        level->law.SetPosition(800);
        bar->AddState("Loud");
        return bar;
    }
    /// Draws the bar so that its hit rectangles are laid out.
    static void Lay(cCVSParamPresetBar& bar)
    {
        gfx::RecordingDeviceContext dc;
        bar.Draw(dc, {});
    }
};

TEST_F(ParamPresetBarTest, StatesHoldThePageValuesAndAStatePickedFromTheListIsRecalled)
{
    cCVSParamPresetBar* bar = BarWithTwoStates();
    cLocalPresetStore* store = bar->Store();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(bar->IsCreator());
    EXPECT_EQ(store->GetName().rfind("Local:", 0), 0u) << store->GetName();
    ASSERT_EQ(store->states.GetCount(), 2);
    EXPECT_EQ(store->current, 1);
    Lay(*bar);

    // The bar spans x 10 to 200, so x 40 falls in the text field and x 190 on the arrow at its
    // right end. Entry points are in the list's own coordinates: y 6 hits the first line and y 19
    // the second. The rows depend on their order, as the last one expects the current state 1 that
    // the second one left.
    const struct {
        const char* name;
        gfx::Point press;
        gfx::Point entry;
        double position;
        std::int32_t current;
    } cases[] = {
        {"the text field opens the list; the first state recalls 200", {40, 115}, {5, 6}, 200, 0},
        {"the arrow opens it too; the second state recalls 800", {190, 115}, {5, 19}, 800, 1},
        {"a press outside the list recalls nothing", {40, 115}, {300, 300}, 500, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 500 belongs to neither state, so a recall shows as a change and its absence as 500.
        level->law.SetPosition(500);
        bar->OnOperateLButtonDown(uikit::kMkLButton, c.press, {});
        ASSERT_TRUE(DropList().IsOpenFor(*bar));
        EXPECT_EQ(DropList().Entries(), (std::vector<std::string>{"Quiet", "Loud"}));
        DropList().OnLButtonDown(uikit::kMkLButton, c.entry);
        DropList().OnLButtonUp(0, c.entry);
        EXPECT_FALSE(DropList().IsOpen());
        EXPECT_NEAR(level->law.GetPosition(), c.position, 0.5);
        EXPECT_EQ(store->current, c.current);
        EXPECT_EQ(bar->pressedPart, 0);
    }

    // Deleting the current state makes the next one current, else the previous one.
    bar->OnControlCommand(controls::kCmdDeleteState);
    // The loop ended on "Loud", index 1 and the last state, so its deletion falls back to 0.
    // Deleting the one left gives -1, which stands for no current state.
    EXPECT_EQ(store->current, 0);
    bar->OnControlCommand(controls::kCmdDeleteState);
    EXPECT_EQ(store->current, -1);
    EXPECT_EQ(store->states.GetCount(), 0);
}

TEST_F(ParamPresetBarTest, ACopyOnlyRecallsAndLeavesItsPageWithTheBarThatMadeTheStore)
{
    cCVSParamPresetBar* bar = BarWithTwoStates();
    // The duplicate shares the store instead of copying it, so a recall from either bar moves the
    // same current index.
    auto* copy = PlaceBar(static_cast<cCVSParamPresetBar*>(bar->Duplicate()), {10, 140, 200, 170});
    EXPECT_EQ(copy->Store(), bar->Store());
    EXPECT_FALSE(copy->IsCreator());

    // Add, Delete and Store state are greyed on the copy and do nothing from it.
    uikit::MenuItem menu = uikit::MenuItem::Popup(
        {}, {uikit::MenuItem::Command(32819, "Properties..."), uikit::MenuItem::Command(controls::kCmdAddState, "Add state"),
             uikit::MenuItem::Command(controls::kCmdDeleteState, "Delete state"),
             uikit::MenuItem::Command(controls::kCmdStoreState, "Store state")});
    copy->PrepareContextMenu(menu);
    EXPECT_EQ(std::count_if(menu.items.begin(), menu.items.end(), [](const uikit::MenuItem& i) { return !i.enabled; }), 3);
    // Called directly, past the greyed menu: the copy itself has to refuse.
    copy->AddState("Extra");
    EXPECT_EQ(bar->Store()->states.GetCount(), 2);

    copy->RecallState(0);
    EXPECT_NEAR(level->law.GetPosition(), 200, 0.5);
    EXPECT_EQ(bar->Store()->current, 0);

    // The page holds the fader, the bar and its copy, so removing the creator must bring 3 items
    // down to 1.
    const std::size_t before = page->ItemList().size();
    page->RemoveItem(bar, {});
    EXPECT_EQ(page->ItemList().size(), before - 2) << "the copy leaves with the bar that made the store";
    TDirectLinkedList<Possession> stores;
    EXPECT_EQ(registry.CollectByClassId(kClassIdLocalPresetStore, stores), 0);
}

TEST_F(ParamPresetBarTest, CheckingAfterLoadingFindsTheBarThatMadeTheStoreAndMarksTheBarsOfABrokenOne)
{
    cCVSParamPresetBar* bar = BarWithTwoStates();
    auto* copy = PlaceBar(static_cast<cCVSParamPresetBar*>(bar->Duplicate()), {10, 140, 200, 170});
    cLocalPresetStore& store = *bar->Store();
    const struct {
        int barClaims, copyClaims;
        bool errors;
        int barClaimsAfter, copyClaimsAfter;
    } cases[] = {
        {1, 0, false, 1, 0},  // the bar that made it
        {1, 1, true, 1, 0},   // two claims: the first bar keeps its own
        {0, 0, true, 0, 0},   // nobody made it
    };
    for (const auto& c : cases) {
        // Sets the claims as a loaded file might hold them. Marks and creator are cleared too,
        // since Validate fills them in and a row would otherwise see the results of the one
        // before.
        bar->isCreator = c.barClaims;
        copy->isCreator = c.copyClaims;
        bar->warningMark = copy->warningMark = 0;
        store.creator = nullptr;
        bool remove = false;
        CStringList report;
        EXPECT_EQ(store.Validate(remove, report), c.errors) << c.barClaims << c.copyClaims;
        EXPECT_FALSE(remove);
        EXPECT_EQ(store.states.GetCount(), 2) << "states are never deleted";
        EXPECT_EQ(bar->isCreator, c.barClaimsAfter);
        EXPECT_EQ(copy->isCreator, c.copyClaimsAfter);
        // Both bars are marked in either broken case, even the first bar when it keeps its claim.
        EXPECT_EQ(bar->warningMark, c.errors ? 1 : 0);
        EXPECT_EQ(copy->warningMark, c.errors ? 1 : 0);
        std::vector<std::string> lines;
        for (report.First(); report.IsValid(); report.Next())
            lines.push_back(report.GetCurrent());
        const std::vector<std::string> reported{"You should recreate any bars marked with a red exclamation mark.",
                                                "Errors found in parameter preset bar."};
        EXPECT_EQ(lines, c.errors ? reported : std::vector<std::string>());
        // Validate finds the creator from the claims: it is set when a bar keeps its claim and
        // stays null when nobody made the store.
        EXPECT_EQ(store.creator != nullptr, c.barClaimsAfter != 0);
    }
}

TEST_F(ParamPresetBarTest, MacroRecordNamesEachStateAndItsRecallScript)
{
    cCVSParamPresetBar* bar = BarWithTwoStates();
    MacroStrings builder;
    platform::MemFile file;
    {
        // The inner block ends the archive's life before the file is read, so nothing can still be
        // waiting in it. Swapping puts the high byte first: 38 comes out as 00 26.
        ByteOrderArchive out(file, platform::Archive::Mode::Store);
        out.SetSwap(true);
        bar->WriteDescriptorRecord(builder, out);
    }
    // Two hex digits make a byte, so the offsets below count double. The entries start at digit
    // 38, which is byte 19: tag 2, two bytes more, mode 1, rectangle 8, style 2 and the zero 4.
    const std::string hex = HexOf(file.Data());
    EXPECT_EQ(hex.substr(0, 4), "0026") << "tag 38";
    EXPECT_EQ(hex.substr(8, 2), "01") << "mode 1: entries";
    // After the rectangle, the style (its code) and the 32-bit 0: 4 entries of 2-byte string ids.
    EXPECT_EQ(hex.substr(10 + 16 + 4 + 8), "0004" "000400020007" "000400020008" "000400020009" "00040002000a");
    // Each state adds its name and then its script, so the ids run from 7 to 10, the 0007 to 000a
    // of the entries above.
    EXPECT_EQ(builder.strings, (std::vector<std::string>{"Quiet", "PPRESET 0 0", "Loud", "PPRESET 0 1"}));
    EXPECT_EQ(builder.records, 1);
}

TEST_F(ParamPresetBarTest, StoredBarReadsBackByFileVersion)
{
    cCVSParamPresetBar* bar = BarWithTwoStates();
    const std::vector<std::uint8_t> stored = mapwin::test::Stored(*bar);
    // Read as version 43, a bar needs more bytes than the stored form has, and four zero bytes at
    // the end are enough. Without them the read runs out and throws, while versions 44 and 46 need
    // none.
    std::vector<std::uint8_t> withExtra = stored;
    withExtra.insert(withExtra.end(), {0, 0, 0, 0});
    const struct {
        int version;
        bool extra;
        bool reads;
    } cases[] = {{46, false, true}, {44, false, true}, {43, true, true}, {43, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        cCVSParamPresetBar back;
        if (!c.reads) {
            EXPECT_THROW(ReadAtVersion(back, c.extra ? withExtra : stored, c.version), platform::ArchiveException);
            continue;
        }
        ReadAtVersion(back, c.extra ? withExtra : stored, c.version);
        EXPECT_EQ(back.isCreator, 1);
        EXPECT_EQ(back.storeResolved, 1);
        EXPECT_TRUE(back.storeIdentity.IsEqual(*bar->Store()));
        EXPECT_EQ(back.ItemRect(), bar->ItemRect());
    }
}

TEST_F(ParamPresetBarTest, ANarrowBarDrawsOnlyItsBorderAndOpensNothing)
{
    // This bar is 60 pixels wide against 190 for the default rectangle, which leaves no room for
    // the text field and the arrow.
    auto* bar = PlaceBar(new cCVSParamPresetBar, {10, 100, 70, 130});
    gfx::RecordingDeviceContext dc;
    bar->Draw(dc, {});
    EXPECT_EQ(bar->textRect, gfx::Rect{});
    EXPECT_EQ(bar->arrowRect, gfx::Rect{});
    // {40, 115} is inside the bar, but both hit rectangles are empty, so the press finds no part
    // that opens the list.
    bar->OnOperateLButtonDown(uikit::kMkLButton, {40, 115}, {});
    EXPECT_FALSE(DropList().IsOpen());
    EXPECT_EQ(bar->GetStoreLabel(), "*Undefined*");
}

}  // namespace
}  // namespace korvalin::test
