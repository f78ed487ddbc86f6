// The preset combo and its shared list: a combo that shows another preset than the one last
// recalled, a copy that keeps a list of its own, a pick that recalls nothing, or lists that do
// not come back with the design would tell the operator the wrong scene is on stage.
#include "ControlFixture.h"

#include "controls/cCVSPresetCombo.h"
#include "controls/cCVSPresetList.h"
#include "mapwin/ControlPages.h"

namespace korvalin::test {
namespace {

using controls::cCVSPresetCombo;
using controls::cCVSPresetList;

// Each test places combos on the fixture's page and edits their lists through the property pages.
// Recalls land in the log of one PresetHost, which is installed as the action script host for the
// length of a test.
class PresetComboTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The stored form names each list's class, so the class has to be known by that name
        // before a list can be read back.
        platform::ClassRegistry::Instance().Register(cCVSPresetList::Class());
        scripts.registry = &registry;
        scripts.Add({"Matinee", "Evening", "Dark"});
        mapwin::SetActionScriptHost(&scripts);
    }
    void TearDown() override
    {
        // The host is a member of this fixture, so the global pointer to it is cleared before the
        // fixture goes away.
        mapwin::SetActionScriptHost(nullptr);
        ControlFixture::TearDown();
    }
    // The default argument is evaluated anew on each call, so a call without a combo places a
    // fresh one. Duplicates are passed in instead.
    cCVSPresetCombo* PlaceCombo(gfx::Rect r = {0, 0, 100, 20}, cCVSPresetCombo* combo = new cCVSPresetCombo)
    {
        combo->SetRect(r);
        page->AddItem(combo, {});
        Show();
        return combo;
    }
    /// The user's list on the Presets page, stored as OK stores it.
    static void EditPresets(cCVSPresetCombo& combo, std::vector<std::string> names)
    {
        mapwin::ControlPages pages;
        // Loading first fills the pages with the combo's own values, so the store that follows
        // changes just the names.
        combo.LoadAttributes(pages);
        pages.presets.names.Set(std::move(names));
        combo.StoreAttributes(pages);
    }

    PresetHost scripts;
};

TEST_F(PresetComboTest, NewCombosNameListsOfTheirOwnAndACopySharesItsSourcesList)
{
    cCVSPresetCombo* first = PlaceCombo();
    cCVSPresetCombo* second = PlaceCombo({0, 30, 100, 50});
    ASSERT_NE(first->List(), nullptr);
    ASSERT_NE(second->List(), nullptr);
    EXPECT_NE(first->List(), second->List());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // name begins with the prefix.
    for (cCVSPresetCombo* combo : {first, second})
        EXPECT_EQ(combo->listIdentity.GetName().rfind("Preset Combo:", 0), 0u) << combo->listIdentity.GetName();
    // Lists are looked up by identity after a load, so two new combos must not share a name.
    EXPECT_NE(first->listIdentity.GetName(), second->listIdentity.GetName());

    EditPresets(*first, {"Matinee", "Evening"});
    // The copy is made after the edit, so it must show both presets without an edit of its own.
    auto* copy = PlaceCombo({0, 60, 100, 80}, static_cast<cCVSPresetCombo*>(first->Duplicate()));
    EXPECT_EQ(copy->List(), first->List());
    EXPECT_EQ(copy->names, (std::vector<std::string>{"Matinee", "Evening"}));
    EXPECT_EQ(copy->scripts, (std::vector<std::string>{"PRESET Matinee", "PRESET Evening"}));
}

TEST_F(PresetComboTest, ARecallByAnyMeansSelectsThePresetInEveryComboWhoseListHasIt)
{
    cCVSPresetCombo* shows = PlaceCombo();
    cCVSPresetCombo* twice = PlaceCombo({0, 30, 100, 50});
    cCVSPresetCombo* other = PlaceCombo({0, 60, 100, 80});
    EditPresets(*shows, {"Matinee", "Evening"});
    // "Evening" stands at 1 and 2 here, so recalling it must select 1.
    EditPresets(*twice, {"Dark", "Evening", "Evening"});
    EditPresets(*other, {"Matinee", "Dark"});
    auto* shared = PlaceCombo({0, 90, 100, 110}, static_cast<cCVSPresetCombo*>(shows->Duplicate()));

    const struct {
        const char* how;
        std::function<void()> recall;
        // The entries expected after each recall. The cases build on one another: "Dark" is not in
        // the list of shows, which therefore stays at 1 from the first case, while twice goes to 0
        // and other to 1.
        std::int32_t shows, twice, other;
    } cases[] = {
        {"picked in a combo", [&] { shows->SelectEntry(1); }, 1, 1, 0},
        {"recalled by a script", [&] { mapwin::RunActionScript("PRESET Dark"); }, 1, 0, 1},
        {"picked in the copy", [&] { shared->SelectEntry(0); }, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Clearing the log per case makes a size of 1 mean one recall: the combos that follow
        // along must not recall the preset again.
        scripts.log.clear();
        c.recall();
        EXPECT_EQ(scripts.log.size(), 1u) << c.how;
        EXPECT_EQ(shows->currentEntry, c.shows) << c.how;
        EXPECT_EQ(shared->currentEntry, c.shows) << c.how << ": the copy follows its source";
        EXPECT_EQ(twice->currentEntry, c.twice) << c.how << ": the first of equal names";
        EXPECT_EQ(other->currentEntry, c.other) << c.how << ": a list without the preset keeps its entry";
    }
    // Only the last case's recall is left, since the log is cleared at the start of each round.
    EXPECT_EQ(scripts.log, std::vector<std::string>{"recall Matinee"});
}

TEST_F(PresetComboTest, ThePresetsPageRebuildsTheEntriesAndEmptyingItLeavesNoEntry)
{
    cCVSPresetCombo* combo = PlaceCombo();
    auto* copy = PlaceCombo({0, 30, 100, 50}, static_cast<cCVSPresetCombo*>(combo->Duplicate()));
    mapwin::ControlPages pages;
    combo->LoadAttributes(pages);
    // The page offers every preset of the design, whatever the combo's own list holds.
    EXPECT_EQ(pages.presets.designPresets, (std::vector<std::string>{"Matinee", "Evening", "Dark"}));

    EditPresets(*combo, {"Evening", "Dark"});
    EXPECT_EQ(combo->List()->entries, (std::vector<std::string>{"Evening", "Dark"}));
    // A list that has entries starts at the first, though nothing was recalled.
    EXPECT_EQ(combo->currentEntry, 0);
    EXPECT_EQ(copy->currentEntry, 0);
    EXPECT_EQ(copy->names, (std::vector<std::string>{"Evening", "Dark"}));

    EditPresets(*combo, {});
    EXPECT_EQ(combo->currentEntry, -1);
    EXPECT_EQ(copy->currentEntry, -1);
    EXPECT_TRUE(copy->names.empty());
    // With the current entry at -1 the combo must still draw, and without the "Evening" it held at
    // entry 0 before the list was emptied.
    gfx::RecordingDeviceContext dc;
    combo->Draw(dc, {});
    for (const auto& call : dc.Calls())
        EXPECT_EQ(call.find("Evening"), std::string::npos) << call;
}

TEST_F(PresetComboTest, ListsComeBackWithTheirEntriesButNoCurrentOne)
{
    cCVSPresetCombo* first = PlaceCombo();
    cCVSPresetCombo* second = PlaceCombo({0, 30, 100, 50});
    EditPresets(*first, {"Matinee", "Evening"});
    EditPresets(*second, {"Dark"});
    // Moves the first list off its starting entry, so the -1 expected after loading cannot simply
    // be the entry it was stored with.
    first->SelectEntry(1);

    platform::MemFile file;
    {
        // The inner block ends the storing archive before the file's bytes are examined.
        platform::Archive out(file, platform::Archive::Mode::Store);
        cCVSPresetList::SerializeAll(out, registry);
    }
    const std::vector<std::uint8_t> bytes = file.Data();
    // Keeps the 24-byte slice compared below within the data.
    ASSERT_GE(bytes.size(), 26u);
    // A count of 2, then the first list as a new class: tag, schema 1, the name's length and name.
    const std::vector<std::uint8_t> head{2, 0, 0, 0, 0xFF, 0xFF, 1, 0, 14, 0, 'c', 'C', 'V', 'S', 'P', 'r', 'e', 's',
                                         'e', 't', 'L', 'i', 's', 't'};
    // The 24 bytes are 4 of count, 6 of tag, schema and name length, and 14 of class name.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 24), head);

    file.SeekToBegin();
    platform::Archive in(file, platform::Archive::Mode::Load);
    // Loading into a second registry ensures that the lists found below are the ones read, not the
    // originals.
    cCVSPresetList::SerializeAll(in, loadedRegistry);
    for (cCVSPresetCombo* combo : {first, second}) {
        auto* list = dynamic_cast<cCVSPresetList*>(loadedRegistry.Find(combo->listIdentity));
        ASSERT_NE(list, nullptr) << combo->listIdentity.GetName();
        EXPECT_EQ(list->entries, combo->List()->entries);
        EXPECT_EQ(list->current, -1);
    }

    // The combo keeps its list's name, and counts as named once read.
    cCVSPresetCombo read;
    StoreAndReadBack(*first, read);
    EXPECT_TRUE(read.listIdentity.IsEqual(first->listIdentity));
    EXPECT_EQ(read.named, 1);
}

TEST_F(PresetComboTest, ADesignWithoutListsWritesAnEmptyBlockAndReadsNothingBack)
{
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        cCVSPresetList::SerializeAll(out, registry);
    }
    // With no lists the block is just its four-byte count of 0.
    EXPECT_EQ(file.Data(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // The count is compared with its earlier value, so the test does not depend on the registry
    // starting empty.
    const std::int32_t before = loadedRegistry.GetRegisteredCount();
    file.SeekToBegin();
    platform::Archive in(file, platform::Archive::Mode::Load);
    cCVSPresetList::SerializeAll(in, loadedRegistry);
    EXPECT_EQ(loadedRegistry.GetRegisteredCount(), before);
}

}  // namespace
}  // namespace korvalin::test
