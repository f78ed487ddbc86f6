// The macro creation window without its window: it shows the "User Macro" pseudo-device with
// each macro's panel page; New, Delete and Rename keep the macros, their pages and their groups
// in step; Compile hands the chosen file to the builder; Properties runs the mappings.
#include "MacroFixture.h"

#include "cfgedit/macrowin/PropertyMappingsDialog.h"
#include "classlib/MacroDialogs.h"
#include "model/UndoHistory.h"
#include "tests/support/UndoRecordClasses.h"

#include <unistd.h>

#include <filesystem>

namespace korvalin::test {
namespace {

using macrowin::MacroForm;

// Page i is the panel of configuration i. A missing page or one of another type throws here, which
// fails the test instead of reading a bad reference.
mapwin::CCVSDataSet& MacroPage(CAPPKorvalinDoc& doc, std::size_t index)
{
    return dynamic_cast<mapwin::CCVSDataSet&>(*doc.macroPages.at(index));
}

// Checks the state right after opening, before any command: one macro, its layout and its panel
// page shown together, and no group chosen.
TEST_F(MacroWindowTest, OpensOnTheMacroDeviceWithTheCurrentMacrosPanelPage)
{
    Open();
    EXPECT_EQ(doc->macroFrame, frame.get());
    EXPECT_EQ(macrowin::cMCRMacroFrame::FrameOf(*doc), frame.get());
    EXPECT_EQ(frame->Device(), &macro());
    EXPECT_FALSE(pane().IsDeviceForm());
    EXPECT_TRUE(frame->ShowsSidePanes());
    EXPECT_EQ(pane().ConfigurationNames().size(), 1u);
    EXPECT_EQ(frame->LayoutView().Model(), macro().Configurations[0]->Layout.get());
    EXPECT_FALSE(frame->LayoutView().resourceCheckAllowed) << "no background check in a macro window";
    ASSERT_NE(frame->PanelView(), nullptr);
    EXPECT_EQ(frame->PanelView()->DataSet(), &MacroPage(*doc, 0));
    // A macro's panel takes neither device blocks nor global controls, so both flags must be off
    // on its page.
    EXPECT_EQ(MacroPage(*doc, 0).Container().acceptsDeviceBlocks, 0);
    EXPECT_EQ(MacroPage(*doc, 0).Container().acceptsGlobalControls, 0);
    ASSERT_FALSE(form().Groups().empty());
    EXPECT_EQ(form().Groups().front(), "<NONE>");
    EXPECT_EQ(form().GroupSelection(), 0);
    // The design holds a plain pointer to the open frame, and closing has to clear it or FrameOf
    // would hand out a destroyed one.
    Close();
    EXPECT_EQ(doc->macroFrame, nullptr);
}

TEST_F(MacroWindowTest, TakesThePageTheDesignHandsOverForTheNextView)
{
    Answer("Lead");
    Open();
    form().OnNew();
    // Only the frame goes. Both macros and their pages belong to the design, so page 1 still
    // exists to be handed to the next frame.
    Close();
    doc->nextViewPage = &MacroPage(*doc, 1);  // as Macro Creation View does for the current macro
    Open();
    EXPECT_EQ(frame->PanelView()->DataSet(), &MacroPage(*doc, 1));
    EXPECT_EQ(doc->nextViewPage, nullptr) << "taken, so that no later view finds a deleted page";
}

// Configurations and macroPages are parallel lists, so each command must change both at the same
// index. The test follows one macro through New, Rename and Delete and checks list sizes, page
// title, selection and both views after the steps.
TEST_F(MacroWindowTest, NewRenameAndDeleteKeepMacrosPagesAndGroupsInStep)
{
    Open();
    const std::string first = macro().Configurations[0]->Name;
    Answer("Lead");
    form().OnNew();
    ASSERT_EQ(macro().Configurations.size(), 2u);
    ASSERT_EQ(doc->macroPages.size(), 2u);
    EXPECT_EQ(pane().ConfigurationNames(), (std::vector<std::string>{first, "Lead"}));
    EXPECT_EQ(pane().SelectedConfiguration(), 1);
    EXPECT_EQ(MacroPage(*doc, 1).title, "Macro Creation Window : Lead");
    EXPECT_EQ(MacroPage(*doc, 1).ShowTitleBlock, 0);
    EXPECT_EQ(frame->PanelView()->DataSet(), &MacroPage(*doc, 1));
    EXPECT_EQ(frame->LayoutView().Model(), macro().Configurations[1]->Layout.get());
    ASSERT_NE(macro().Configurations[1]->MacroData, nullptr);
    EXPECT_EQ(macro().Configurations[1]->MacroData->Group, "<NONE>");
    EXPECT_EQ(pane().Title(), macro().GetPath().GetText() + " - Lead");

    // No name stands for a cancelled dialog, which must leave the two macros from the step before.
    Answer(std::nullopt);
    form().OnNew();
    EXPECT_EQ(macro().Configurations.size(), 2u) << "a cancelled name adds nothing";

    Answer("Lead Mix");
    form().OnRename();
    EXPECT_EQ(macro().Configurations[1]->Name, "Lead Mix");
    EXPECT_EQ(MacroPage(*doc, 1).title, "Macro Creation Window : Lead Mix");
    EXPECT_EQ(pane().SelectedConfiguration(), 1);

    // One Cancel is queued for this delete alone. The deletes further down queue nothing and go
    // ahead.
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    form().OnDelete();
    EXPECT_EQ(macro().Configurations.size(), 2u) << "Cancel keeps the macro";
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "You are about to delete a macro - this cannot be undone\n");

    form().OnDelete();
    ASSERT_EQ(macro().Configurations.size(), 1u);
    ASSERT_EQ(doc->macroPages.size(), 1u);
    EXPECT_EQ(macro().Configurations[0]->Name, first);
    // Index 1 was selected and is gone, so the selection and the panel must fall back to index 0,
    // not keep pointing at the deleted page.
    EXPECT_EQ(pane().SelectedConfiguration(), 0);
    EXPECT_EQ(frame->PanelView()->DataSet(), &MacroPage(*doc, 0));

    // The only macro deleted: the window keeps one called "Default".
    form().OnDelete();
    // The count is 1 before and after, so the name, group and page title are what show that a
    // fresh macro took the old one's place.
    ASSERT_EQ(macro().Configurations.size(), 1u);
    EXPECT_EQ(macro().Configurations[0]->Name, "Default");
    ASSERT_NE(macro().Configurations[0]->MacroData, nullptr);
    EXPECT_EQ(macro().Configurations[0]->MacroData->Group, "<NONE>");
    ASSERT_EQ(doc->macroPages.size(), 1u);
    EXPECT_EQ(MacroPage(*doc, 0).title, "Macro Creation Window : Default");
    EXPECT_EQ(frame->PanelView()->DataSet(), &MacroPage(*doc, 0));
}

TEST_F(MacroWindowTest, NewAndRenameAreUndoneWithTheirPages)
{
    Open();
    const std::string first = macro().Configurations[0]->Name;
    Answer("Lead");
    form().OnNew();
    Answer("Lead Mix");
    form().OnRename();
    Answer("Empty");
    form().OnNew();
    ASSERT_EQ(macro().Configurations.size(), 3u);
    // Three commands were recorded, but the result is a set, so the two News count as one kind.
    EXPECT_EQ(ExpectTheRecordsInTheHistoryGiveTheirClassesKinds(), (std::set<std::string>{"MacroAdded", "MacroRenamed"}));

    // Undo runs backwards through New "Empty", Rename and New "Lead". Each step has to bring back
    // the configuration, its page and the pane's list together.
    UndoHistory::Instance().Undo();  // New "Empty"
    ASSERT_EQ(macro().Configurations.size(), 2u);
    ASSERT_EQ(doc->macroPages.size(), 2u);
    EXPECT_EQ(pane().SelectedConfiguration(), 1) << "the macro shown before comes back";
    EXPECT_EQ(frame->PanelView()->DataSet(), &MacroPage(*doc, 1));

    UndoHistory::Instance().Undo();  // Rename
    EXPECT_EQ(macro().Configurations[1]->Name, "Lead");
    EXPECT_EQ(MacroPage(*doc, 1).title, "Macro Creation Window : Lead");
    EXPECT_EQ(pane().ConfigurationNames(), (std::vector<std::string>{first, "Lead"}));

    // A macro with work in it stays: its objects are undone first, then the macro.
    for (const ClassDescriptor* cls : library.GetClasses(false))
        if (pane().Configuration()->GetProcessingObjects().empty())
            frame->LayoutView().DropProcessingObject(cls->Id, {40, 40});
    // The loop above tries classes until one is accepted. Without an object in the macro, undoing
    // everything would not exercise the order of objects first, macro second.
    ASSERT_FALSE(pane().Configuration()->GetProcessingObjects().empty());
    // What is left in the history is the drop and New "Lead", so draining it must end with the
    // first macro alone, shown with page 0.
    while (UndoHistory::Instance().CanUndo())
        UndoHistory::Instance().Undo();
    ASSERT_EQ(macro().Configurations.size(), 1u);
    EXPECT_EQ(doc->macroPages.size(), 1u);
    EXPECT_EQ(pane().ConfigurationNames(), std::vector<std::string>{first});
    EXPECT_EQ(frame->PanelView()->DataSet(), &MacroPage(*doc, 0));
}

// Macro names need not be unique, so the form has to find the new macro by position. A search by
// name would stop at index 0.
TEST_F(MacroWindowTest, ANewMacroNamedLikeAnotherIsTheOneShown)
{
    Open();
    // A marker on the first macro: if the new one's starting data were written to the first match
    // by name, "Bass" would turn into "<NONE>".
    macro().Configurations[0]->MacroData->Group = "Bass";
    Answer(macro().Configurations[0]->Name);
    form().OnNew();
    ASSERT_EQ(macro().Configurations.size(), 2u);
    EXPECT_EQ(pane().SelectedConfiguration(), 1);
    EXPECT_EQ(macro().CurrentConfiguration, 1);
    EXPECT_EQ(frame->PanelView()->DataSet(), &MacroPage(*doc, 1));
    EXPECT_EQ(macro().Configurations[0]->MacroData->Group, "Bass") << "the other macro keeps its data";
    EXPECT_EQ(form().Group(), "<NONE>");
}

TEST_F(MacroWindowTest, DeletingAMacroForgetsTheEditsRecordedInIt)
{
    Open();
    Answer("Lead");
    form().OnNew();
    for (const ClassDescriptor* cls : library.GetClasses(false))
        if (!UndoHistory::Instance().CanUndo())
            frame->LayoutView().DropProcessingObject(cls->Id, {40, 40});
    ASSERT_TRUE(UndoHistory::Instance().CanUndo()) << "the drop is an undoable edit";
    form().OnDelete();
    // The history has to be emptied, the record of New included, because its entries refer to a
    // configuration and a page that no longer exist.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
    UndoHistory::Instance().Undo();  // must touch nothing of the deleted macro
    // Still one macro: undoing with an empty history has not brought "Lead" back.
    EXPECT_EQ(macro().Configurations.size(), 1u);
}

TEST_F(MacroWindowTest, TheGroupListCompletesTypedNamesAndTakesNewOnes)
{
    Open();
    const std::vector<std::string>& groups = form().Groups();
    ASSERT_GE(groups.size(), 2u) << "the library has groups";
    // Entry 0 is "<NONE>", so entry 1 is the first group that comes from the library.
    const std::string libraryGroup = groups[1];
    struct Case {
        std::string typed;
        std::optional<std::string> completed;
    };
    // A single letter completes to the first entry in list order that starts with it; libraryGroup
    // matches itself, so that search cannot come up empty. Empty text gets no completion, although
    // every entry would match it.
    const Case cases[] = {
        {"", std::nullopt},
        {libraryGroup.substr(0, 1), *std::find_if(groups.begin(), groups.end(),
                                                  [&](auto& g) { return g.starts_with(libraryGroup.substr(0, 1)); })},
        {libraryGroup, libraryGroup},
        {"zzz-no-group", std::nullopt},
        {"<none", std::nullopt},  // the comparison keeps case
    };
    for (const Case& c : cases) {
        const std::optional<macrowin::GroupCompletion> got = form().OnGroupEditChanged(c.typed);
        ASSERT_EQ(got.has_value(), c.completed.has_value()) << c.typed;
        if (got) {
            EXPECT_EQ(got->text, *c.completed) << c.typed;
            // The selection begins where the typed text ends, so the next key replaces only the
            // added part. For one typed letter it starts at 1; for a complete name it starts at
            // the end and selects nothing.
            EXPECT_EQ(got->selectionStart, static_cast<int>(c.typed.size())) << c.typed;
        }
    }

    form().OnGroupSelected(1);
    EXPECT_EQ(form().Group(), libraryGroup);
    form().OnGroupEditDone("");
    EXPECT_EQ(form().Group(), libraryGroup) << "an empty edit changes nothing";
    // The size before the edit is also the index a new entry gets at the end of the list: with 5
    // groups, "Stage Left" becomes entry 5.
    const std::size_t before = groups.size();
    form().OnGroupEditDone("Stage Left");
    EXPECT_EQ(form().Group(), "Stage Left");
    ASSERT_EQ(form().Groups().size(), before + 1);
    EXPECT_EQ(form().GroupSelection(), static_cast<int>(before));

    // Another macro's group stays in the list, after the library's.
    Answer("Second");
    // The new macro has no group of its own, yet "Stage Left" must stay on offer because the first
    // macro still uses it.
    form().OnNew();
    EXPECT_EQ(form().Group(), "<NONE>");
    EXPECT_EQ(form().Groups().back(), "Stage Left");
}

TEST_F(MacroWindowTest, CompileHandsTheChosenFileToTheBuilderAndTellsItsFailure)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("korvalin_macrowin_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    macrowin::MacroServices().macroDirectory = [&] { return dir.string(); };
    std::vector<std::string> built;
    std::optional<std::string> failure;
    macrowin::MacroServices().buildMacros = [&](CAPPKorvalinDoc& d, const std::string& path) {
        EXPECT_EQ(&d, doc.get());
        built.push_back(path);
        return failure;
    };
    Open();
    std::vector<std::string> offered;
    // Queues the script for one file dialog. It runs later, inside OnCompile, so it keeps its own
    // copy of the name; it notes the name on offer before typing over it.
    auto typeName = [&](std::string name) {
        dialogs.Queue([&offered, name](uikit::Dialog& d) {
            offered.push_back(d.ItemText(MacroCompileDialog::kFileNameId));
            d.UserTypes(MacroCompileDialog::kFileNameId, name);
            d.UserClicks(uikit::kIdOk);
        });
    };
    typeName("Show");
    form().OnCompile();
    typeName("Show.kmc");
    failure = "Macro file could not be written";
    form().OnCompile();
    // The revision goes up before the file is asked for, a cancelled compile too.
    const std::int32_t revision = pane().Configuration()->MacroData->Revision;
    dialogs.Queue([](uikit::Dialog& d) { d.UserCancels(); });
    form().OnCompile();
    EXPECT_EQ(pane().Configuration()->MacroData->Revision, revision + 1);

    // "Show" and "Show.kmc" both end as "Show.KMC": a typed extension is replaced, not doubled.
    // The cancelled compile adds no third path.
    EXPECT_EQ(built, (std::vector<std::string>{(dir / "Show.KMC").string(), (dir / "Show.KMC").string()}));
    // The second dialog offers the name chosen in the first, without folder or extension. The
    // cancelled one is not listed because its script records nothing.
    EXPECT_EQ(offered, (std::vector<std::string>{"Macro File", "Show"}));
    EXPECT_EQ(doc->macroFileName, "Show");
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Macro file could not be written");

    // A missing macro directory is told, and the working directory used.
    macrowin::MacroServices().macroDirectory = [&] { return (dir / "missing").string(); };
    typeName("Other");
    form().OnCompile();
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(built.back(), (fs::current_path() / "Other.KMC").string());
    // All boxes are searched, not just the last, since failure is still set and this compile tells
    // the builder's message as well.
    EXPECT_TRUE(std::any_of(ui.Boxes().begin(), ui.Boxes().end(), [](auto& b) {
        return b.text == "Macro directory not found, using working directory";
    }));
    fs::remove_all(dir);
}

TEST_F(MacroWindowTest, PropertiesOffersTheMacrosExportsAndKeepsTheEdits)
{
    Open();
    const auto [first, second] = TwoObjectsWithOptions();
    ASSERT_TRUE(first && second) << "no class with options fits the macro device";
    std::size_t objects = 0;
    dialogs.Queue([&](uikit::Dialog& d) {
        // A reference cast throws if some other dialog opens, so the script cannot type into the
        // wrong one.
        auto& mappings = dynamic_cast<macrowin::PropertyMappingsDialog&>(d);
        objects = mappings.Objects().size();
        d.UserTypes(macrowin::PropertyMappingsDialog::kExportedNameId, "Drive");
        d.UserClicks(uikit::kIdOk);
    });
    form().OnProperties();
    EXPECT_EQ(objects, 2u);
    const CCFGMacroData& data = *pane().Configuration()->MacroData;
    ASSERT_FALSE(data.Exports.empty());
    // Exports may hold entries with an empty AvailableMask, which are passed over; the typed name
    // is expected on the first of the others. The iterator is used again after two more
    // OnProperties calls, so the test relies on them editing the list in place.
    const auto shown = std::find_if(data.Exports.begin(), data.Exports.end(), [](auto& e) { return e->AvailableMask != 0; });
    ASSERT_NE(shown, data.Exports.end());
    EXPECT_EQ((*shown)->ExportedName, "Drive");
    EXPECT_TRUE(doc->IsModified());

    // Opened and closed as it was, the design is as it was; a new default modifies it.
    doc->SetModifiedFlag(false);
    // The flag was cleared just before, because the rename had set it. OK without an edit must not
    // set it again.
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(uikit::kIdOk); });
    form().OnProperties();
    EXPECT_FALSE(doc->IsModified());
    const int before = (*shown)->DefaultIndex;
    dialogs.Queue([&](uikit::Dialog& d) {
        // Picks an index that surely differs from the current one: 0 becomes 1, and anything else
        // becomes 0.
        d.UserSelects(macrowin::PropertyMappingsDialog::kDefaultValueId, before == 0 ? 1 : 0);
        d.UserClicks(uikit::kIdOk);
    });
    form().OnProperties();
    EXPECT_NE((*shown)->DefaultIndex, before);
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
}  // namespace korvalin::test
