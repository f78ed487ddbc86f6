// The shared control pages over several selected objects: a mixed setting written back that
// the user never touched, a cancelled sheet that changes an object, or a typed number taken
// without its range would silently change every selected control.
#include "SheetFixture.h"

#include "mapwin/properties/PageSet.h"
#include "tests/support/RecordingWindowHost.h"

namespace korvalin::mapwin::test {
namespace {

using uikit::PropertySheet;

// Edits pages of several kinds, with clicks, lists, typed numbers and a colour, and then cancels.
// Comparing the bytes of both objects catches a change to any setting they write, without naming
// each one.
TEST_F(SheetTest, CancelLeavesEveryObjectExactlyAsItWas)
{
    // The two objects differ in their border sides and in the momentary flag, so the sheet opens
    // with mixed fields as well as agreeing ones, and Cancel has to preserve both kinds.
    Gadget a, b;
    b.border.sides = 0x3;
    b.button.momentary = 1;
    const auto before = std::make_pair(a.Bytes(), b.Bytes());
    // The colour is queued before the sheet opens, because the click on the colour button takes
    // its answer from this queue.
    common.colours.push_back(0x00FF00);
    // The mask has its 19 lowest bits set, so that the pages picked out below by their template
    // numbers are all in the sheet.
    const bool ok = Edit(0x7FFFF, {&a, &b}, [&](PropertySheet& sheet) {
        uikit::PropertyPage& general = Show(sheet, 179);
        general.UserClicks(cPRPPropPageGeneral::kLeftId);
        general.UserClicks(cPRPPropPageGeneral::kColourButtonId);
        general.UserSelects(cPRPPropPageGeneral::kEdgeStyleId, 0);
        Show(sheet, 180).UserTypes(cPRPPropPageContinuous::kFirstMajorId, "3");
        Show(sheet, 182).UserClicks(cPRPPropPageBistate::kInvisibleId);
        auto& combo = static_cast<CPRPPropPageCombo&>(Show(sheet, 258));
        // The list of states takes mouse input like a window of its own. The host stands in for
        // that window and gives it an area of 200 by 100, in which the click below lands.
        uikit::RecordingWindowHost listHost(combo.States(), {200, 100});
        combo.States().OnLButtonDown(0, {2, 40});  // ticks "High"
        uikit::PropertyPage& presets = Show(sheet, 317);
        presets.UserSelects(CPRPPropPagePresets::kListId, 0);
        presets.UserClicks(CPRPPropPagePresets::kDeleteId);
        Show(sheet, 186).UserSelects(ChoicePage::kListId, 0);
        sheet.PressCancel();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::make_pair(a.Bytes(), b.Bytes()), before);
}

// The check box of a mixed setting has three states, and the third has to mean "leave each object
// as it is". The test counts clicks from the mixed state and compares what each object ends up
// with, so 0 and 3 clicks must give the same result.
TEST_F(SheetTest, AMixedCheckBoxCyclesThroughIndeterminateWhichChangesNothing)
{
    // Clicks after the box shows mixed: off, on, indeterminate again.
    for (auto [clicks, top] : {std::pair{0, std::pair{1, 0}}, {1, {0, 0}}, {2, {1, 1}}, {3, {1, 0}}}) {
        Gadget a, b;
        // Clears only the top side of `b`. `a` keeps its default, which has it, so the top box
        // alone is brought to the mixed state.
        b.border.sides = 0xF & ~kSideTop;
        int shown = -1;
        ASSERT_TRUE(Edit(kPageGeneral, {&a, &b}, [&](PropertySheet& sheet) {
            uikit::PropertyPage& page = sheet.Page(0);
            // Read before the first click, because the clicks change it. State 2 is indeterminate.
            shown = page.Check(cPRPPropPageGeneral::kTopId);
            for (int i = 0; i < clicks; ++i)
                page.UserClicks(cPRPPropPageGeneral::kTopId);
            sheet.PressOk();
        }));
        EXPECT_EQ(shown, 2);
        // The sides are bits of one number, so each object's top bit is reduced to 0 or 1 before
        // comparing. After one click both are 0, after two both are 1, and after none or three
        // they are 1 and 0 as at the start.
        EXPECT_EQ(std::pair((a.border.sides & kSideTop) != 0 ? 1 : 0, (b.border.sides & kSideTop) != 0 ? 1 : 0), top)
            << clicks << " clicks";
    }
}

// Checks what a page shows for fields that differ, agree or were not loaded, and that OK writes
// the edited ones to every object while the untouched ones keep their differences.
TEST_F(SheetTest, FieldsShowTheirCountsAndAChangedBackFieldIsStillWritten)
{
    Gadget a, b;
    // The upper limits are made to differ while the lower limits keep their common default, so one
    // page shows a blank for the first and a number for the second.
    a.continuous.upperLimit = 10.0;
    b.continuous.upperLimit = 20.0;
    b.border.colour = 0x123456;
    ASSERT_TRUE(Edit(kPageGeneral | kPageContinuous, {&a, &b}, [&](PropertySheet& sheet) {
        uikit::PropertyPage& general = sheet.Page(0);
        EXPECT_FALSE(static_cast<cPRPPropPageGeneral&>(general).CustomControl(cPRPPropPageGeneral::kSwatchId) == nullptr);
        uikit::PropertyPage& operation = Show(sheet, 180);
        EXPECT_EQ(operation.ItemText(cPRPPropPageContinuous::kMaxId), "");  // mixed
        EXPECT_EQ(operation.ItemText(cPRPPropPageContinuous::kMinId), "0.000000");
        EXPECT_FALSE(operation.IsItemEnabled(cPRPPropPageContinuous::kCurrentId));  // no set has it
        operation.UserTypes(cPRPPropPageContinuous::kMinId, "5");
        operation.UserTypes(cPRPPropPageContinuous::kMinId, "0");  // back to what both had
        operation.UserTypes(cPRPPropPageContinuous::kMaxId, "30");
        sheet.PressOk();
    }));
    // The limits were 10 and 20 before the edit. A typed value replaces both, since an edited
    // field no longer remembers that the objects differed.
    EXPECT_EQ(a.continuous.upperLimit, 30.0);
    EXPECT_EQ(b.continuous.upperLimit, 30.0);
    EXPECT_EQ(a.border.colour, 0xC0C0C0u);  // the General page was never left changed
    EXPECT_EQ(b.border.colour, 0x123456u);

    // A limit the page shows in its six-decimal form is not written back unless typed.
    Gadget tiny;
    // At six decimals 1e-7 reads as zero. If OK took the number back from the box, the stored
    // limit would turn from 1e-7 into 0 without the user having typed anything.
    tiny.continuous.lowerLimit = 1e-7;
    ASSERT_TRUE(Edit(kPageContinuous, {&tiny}, [&](PropertySheet& sheet) {
        EXPECT_EQ(sheet.Page(0).ItemText(cPRPPropPageContinuous::kMinId), "0.000000");
        EXPECT_TRUE(sheet.PressOk());
    }));
    EXPECT_EQ(tiny.continuous.lowerLimit, 1e-7);
}

TEST_F(SheetTest, ColourButtonTakesTheDialogsColourOnlyOnOk)
{
    Gadget a;
    // The answers are used up in the order of the clicks: the first button gets the cancel and the
    // second gets green.
    common.colours = {std::nullopt, 0x00FF00};
    ASSERT_TRUE(Edit(kPageBistate, {&a}, [&](PropertySheet& sheet) {
        auto& page = static_cast<cPRPPropPageBistate&>(sheet.Page(0));
        page.UserClicks(cPRPPropPageBistate::kOnButtonId);  // cancelled
        page.UserClicks(cPRPPropPageBistate::kOffButtonId);
        sheet.PressOk();
    }));
    // This is the default colour, still in place because a cancelled dialog leaves the field
    // unset.
    EXPECT_EQ(a.button.onColour, 0x0000FFu);
    EXPECT_EQ(a.button.offColour, 0x00FF00u);
}

// Unlike the other numbers on this page, this one is corrected while it is typed and not refused
// on OK: 1 is raised to 2, 2500 is lowered to 2000, and an empty or unreadable text becomes 2. OK
// therefore always finds a number it can take.
TEST_F(SheetTest, NumberOfMarksIsHeldToItsRangeAsItIsTyped)
{
    const struct {
        const char* typed;
        const char* shown;
        std::int16_t stored;
    } cases[] = {{"1", "2", 2}, {"2500", "2000", 2000}, {"", "2", 2}, {"abc", "2", 2}, {"50", "50", 50}};
    for (const auto& c : cases) {
        Gadget a;
        std::string shown;
        ASSERT_TRUE(Edit(kPageContinuous, {&a}, [&](PropertySheet& sheet) {
            sheet.Page(0).UserTypes(cPRPPropPageContinuous::kMarksId, c.typed);
            // Read before OK, to show that the box itself has been corrected by then and not just
            // the value that is stored.
            shown = sheet.Page(0).ItemText(cPRPPropPageContinuous::kMarksId);
            EXPECT_TRUE(sheet.PressOk());
        }));
        EXPECT_EQ(shown, c.shown) << c.typed;
        EXPECT_EQ(a.continuous.marks, c.stored) << c.typed;
    }
}

// Each case types one bad text, checks that the sheet refuses to close, then types a good one and
// closes it. Integers are held to the 16-bit range, -32768 to 32767, and text that is no number
// gets a message of its own.
TEST_F(SheetTest, TypedNumbersOutOfRangeKeepTheSheetOpenWithTheFrameworksMessage)
{
    const struct {
        int templateId;
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {180, cPRPPropPageContinuous::kFirstMajorId, "70000", "Please enter an integer between -32768 and 32767."},
        {180, cPRPPropPageContinuous::kMinorsId, "5x", "Please enter an integer."},
        {180, cPRPPropPageContinuous::kMaxId, "loud", "Please enter a number."},
        {181, cPRPPropPageDiscrete::kCurrentId, "-40000", "Please enter an integer between -32768 and 32767."},
    };
    for (const auto& c : cases) {
        Gadget a;
        const auto before = a.Bytes();
        // The recorder is shared by the rounds, and the check on the first box below has to find
        // this round's message.
        ui.Clear();
        ASSERT_TRUE(Edit(kPageContinuous | kPageDiscrete, {&a}, [&](PropertySheet& sheet) {
            uikit::PropertyPage& page = Show(sheet, c.templateId);
            page.UserTypes(c.id, c.typed);
            EXPECT_FALSE(sheet.PressOk());
            // A refused OK must not count as the end of the sheet, since the user still has to
            // correct the number.
            EXPECT_FALSE(sheet.IsEnded());
            EXPECT_FALSE(sheet.SetActivePage(c.templateId == 180 ? 0 : 1));
            // While the sheet is open the edits live in the pages' fields, so the object is
            // untouched even after a refused OK.
            EXPECT_EQ(a.Bytes(), before);
            // 7 is valid both as an integer and as a real, so it corrects every case in the table
            // and lets Edit() end with OK, as the assertion around it requires.
            page.UserTypes(c.id, "7");
            EXPECT_TRUE(sheet.PressOk());
        })) << c.typed;
        ASSERT_FALSE(ui.Boxes().empty());
        EXPECT_EQ(ui.Boxes().front().text, c.message);
    }
    // Special texts are numbers.
    Gadget a;
    // "INF" passes the same box that refused "loud" above, so the special words have to be
    // recognised before the text is judged as digits.
    ASSERT_TRUE(Edit(kPageContinuous, {&a}, [&](PropertySheet& sheet) {
        sheet.Page(0).UserTypes(cPRPPropPageContinuous::kMaxId, "INF");
        EXPECT_TRUE(sheet.PressOk());
    }));
}

// A page fills its controls only when it is first shown. If OK read the empty controls of a page
// that was never opened, it would replace the object's settings with blanks or zeros.
TEST_F(SheetTest, APageNeverShownWritesNothing)
{
    Gadget a;
    ASSERT_TRUE(Edit(kPageGeneral | kPageNumeric, {&a}, [&](PropertySheet& sheet) {
        EXPECT_FALSE(sheet.Page(1).IsInitialised());
        sheet.PressOk();
    }));
    // The object was at its defaults when the sheet opened, so an untouched new one serves as the
    // expected state.
    Gadget fresh;
    EXPECT_EQ(a.Bytes(), fresh.Bytes());
}

// Invert follows the momentary box at each click and not only on OK. Disabling it locks the box
// but does not clear the choice.
TEST_F(SheetTest, InvertIsEnabledOnlyForMomentaryButtons)
{
    Gadget a;
    ASSERT_TRUE(Edit(kPageBistate, {&a}, [&](PropertySheet& sheet) {
        uikit::PropertyPage& page = sheet.Page(0);
        EXPECT_FALSE(page.IsItemEnabled(cPRPPropPageBistate::kInvertId));
        page.UserClicks(cPRPPropPageBistate::kMomentaryId);
        EXPECT_TRUE(page.IsItemEnabled(cPRPPropPageBistate::kInvertId));
        page.UserClicks(cPRPPropPageBistate::kInvertId);
        page.UserClicks(cPRPPropPageBistate::kMomentaryId);
        EXPECT_FALSE(page.IsItemEnabled(cPRPPropPageBistate::kInvertId));
        sheet.PressOk();
    }));
    // The two settings are stored independently: invert was ticked while momentary was on, and
    // stays 1 after momentary is off and its box disabled.
    EXPECT_EQ(a.button.momentary, 0);
    EXPECT_EQ(a.button.invert, 1);

    // Mixed momentary: a click into the indeterminate state leaves the enabling as it was.
    Gadget on, off;
    // `on` comes second in the list given to Edit(), and that order matters: for a mixed field the
    // enabling follows the value loaded last.
    on.button.momentary = 1;
    ASSERT_TRUE(Edit(kPageBistate, {&off, &on}, [&](PropertySheet& sheet) {
        uikit::PropertyPage& page = sheet.Page(0);
        EXPECT_TRUE(page.IsItemEnabled(cPRPPropPageBistate::kInvertId));  // the last loaded value
        page.UserClicks(cPRPPropPageBistate::kMomentaryId);                // off
        page.UserClicks(cPRPPropPageBistate::kMomentaryId);                // on
        page.UserClicks(cPRPPropPageBistate::kMomentaryId);                // indeterminate
        EXPECT_TRUE(page.IsItemEnabled(cPRPPropPageBistate::kInvertId));
        sheet.PressOk();
    }));
    // The cycle ends at indeterminate, so each button keeps the momentary value it came with.
    EXPECT_EQ(std::pair(off.button.momentary, on.button.momentary), std::pair(0, 1));
}

// The picker counts its calls, which shows whether a click opened it at all. With two different
// image names it must stay closed, as one picked file would replace both.
TEST_F(SheetTest, TheImageButtonPicksOnlyWhereTheSelectionAgrees)
{
    int picks = 0;
    SetImagePicker([&]() -> std::optional<std::string> {
        ++picks;
        return std::string("/images/lamp.bmp");
    });
    ControlPages fields;
    // Two buttons, each loaded as a pair of calls. They agree on using a bitmap and differ only in
    // the name, and that alone is enough to block the picker.
    fields.bistate.useBitmap.Load(1);
    fields.bistate.imageName.Load("a.bmp");
    fields.bistate.useBitmap.Load(1);
    fields.bistate.imageName.Load("b.bmp");
    cPRPPropPageBistate page(fields.bistate);
    page.Initialise();
    EXPECT_EQ(page.ItemText(cPRPPropPageBistate::kImageNameId), "****");
    page.UserClicks(cPRPPropPageBistate::kImageButtonId);
    EXPECT_EQ(picks, 0);

    ControlPages none;
    // No image name is loaded here, which the page shows as "-None-". That is not a disagreement,
    // so the picker may open.
    none.bistate.useBitmap.Load(0);
    cPRPPropPageBistate empty(none.bistate);
    empty.Initialise();
    EXPECT_EQ(empty.ItemText(cPRPPropPageBistate::kImageNameId), "-None-");
    empty.UserClicks(cPRPPropPageBistate::kImageButtonId);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(empty.ItemText(cPRPPropPageBistate::kImageNameId), "/images/lamp.bmp");
    // Picking a file also ticks the box that uses it, and both fields are marked as set so that OK
    // writes them together.
    EXPECT_EQ(empty.Check(cPRPPropPageBistate::kUseBitmapId), 1);
    EXPECT_EQ(none.bistate.useBitmap.count, -1);
    EXPECT_EQ(none.bistate.useBitmap.value, 1);
    EXPECT_EQ(none.bistate.imageName.count, -1);
}

// A combo needs at least two active states. Its default flags are 1, 1, 0: a click at height 40
// ticks the third state, and one at height 8 unticks an active one. The second click would leave a
// single state, so a message is shown and the old flags are kept.
TEST_F(SheetTest, ComboKeepsItsStatesUnlessTwoStayActive)
{
    for (auto [clicks, flags, boxes] :
         {std::tuple{std::vector<gfx::Point>{{2, 40}}, std::vector<std::uint8_t>{1, 1, 1}, 0},
          std::tuple{std::vector<gfx::Point>{{2, 8}}, std::vector<std::uint8_t>{1, 1, 0}, 1}}) {
        Gadget a;
        // Each round expects its own number of boxes, so those of the round before have to go.
        ui.Clear();
        ASSERT_TRUE(Edit(kPageCombo, {&a}, [&](PropertySheet& sheet) {
            auto& page = static_cast<CPRPPropPageCombo&>(sheet.Page(0));
            uikit::RecordingWindowHost listHost(page.States(), {200, 100});
            for (gfx::Point p : clicks)
                page.States().OnLButtonDown(0, p);
            sheet.PressOk();
        }));
        EXPECT_EQ(a.comboFlags, flags);
        ASSERT_EQ(ui.Boxes().size(), static_cast<std::size_t>(boxes));
        if (boxes) {
            EXPECT_EQ(ui.Boxes().front().text, kTooFewComboStates);
        }
    }
}

// Choice pages show the design's entries in a list, and the field holds the index of the chosen
// one. Target 2 therefore selects "Lobby", and choosing row 1 records 1 and marks the field as
// set.
TEST_F(SheetTest, ChoicePagesListTheDesignsEntriesAndRecordTheChoice)
{
    ControlPages fields;
    fields.targetWindow.titles = {"Main", "Stage", "Lobby"};
    fields.targetWindow.target.Load(2);
    cPRPPropPageTargetWindow page(fields.targetWindow);
    page.Initialise();
    EXPECT_EQ(page.Items(ChoicePage::kListId), fields.targetWindow.titles);
    EXPECT_EQ(page.CurSel(ChoicePage::kListId), 2);
    page.UserSelects(ChoicePage::kListId, 1);
    EXPECT_EQ(fields.targetWindow.target.count, -1);
    EXPECT_EQ(fields.targetWindow.target.value, 1);

    ControlPages mixed;
    mixed.preset.presets = {"A", "B"};
    mixed.preset.preset.Load(0);
    mixed.preset.preset.Load(1);
    cPRPPropPagePreset preset(mixed.preset);
    preset.Initialise();
    // No row is selected when the presets differ, as any row would be wrong for one of the
    // objects. The list stays enabled so that a common preset can still be chosen.
    EXPECT_EQ(preset.CurSel(ChoicePage::kListId), -1);
    EXPECT_TRUE(preset.IsItemEnabled(ChoicePage::kListId));
}

}  // namespace
}  // namespace korvalin::mapwin::test

namespace korvalin::mapwin::test {
namespace {

/// A page with an orientation pair, as the fader, meter and scale pages have.
class OrientationPage : public ControlPropertyPage {
public:
    // The field has to outlive the page, which writes clicks into it. Only the first button
    // carries the group style, which puts both in one radio group. The horizontal button stands
    // for 0 and the vertical one for 1.
    explicit OrientationPage(PageField<std::int32_t>& f)
        : ControlPropertyPage({1, "Orientation", 100, 40,
                               {{10, uikit::ControlKind::RadioButton, "Horizontal", 7, 7, 60, 10, uikit::kStyleGroup},
                                {11, uikit::ControlKind::RadioButton, "Vertical", 7, 20, 60, 10}}},
                              "Orientation")
    {
        BindOrientation(10, 11, f);
    }
};

// One object with 1 ticks Vertical, two with 0 tick Horizontal, and 0 with 1 tick neither.
TEST(OrientationPairTest, MixedShowsNeitherAndAClickSetsBoth)
{
    for (auto [values, checks] : {std::pair{std::vector{1}, std::pair{0, 1}}, {std::vector{0, 0}, {1, 0}}, {std::vector{0, 1}, {0, 0}}}) {
        PageField<std::int32_t> field;
        for (int v : values)
            field.Load(v);
        OrientationPage page(field);
        page.Initialise();
        EXPECT_EQ(std::pair(page.Check(10), page.Check(11)), checks);
        // In the first case Vertical is ticked already. The click still marks the field as set, so
        // the count is -1 for all three.
        page.UserClicks(11);
        EXPECT_EQ(std::pair(page.Check(10), page.Check(11)), std::pair(0, 1));
        EXPECT_EQ(field.count, -1);
        EXPECT_EQ(field.value, 1);
    }
    // A field that was never loaded belongs to no selected object, so there is nothing a click
    // could change and both buttons are disabled.
    PageField<std::int32_t> none;
    OrientationPage disabled(none);
    disabled.Initialise();
    EXPECT_FALSE(disabled.IsItemEnabled(10) || disabled.IsItemEnabled(11));
}

}  // namespace
}  // namespace korvalin::mapwin::test
