// Guards the window-free dialog: controls set and read by id, data exchange both ways with the
// framework's validation messages (the dialog stays open and the control takes the focus),
// button commands, radio groups, and property sheets whose pages are created on first show,
// may refuse to be left, and apply on OK only when shown.
#include "platform/ModalWatch.h"
#include "platform/RecordingUiServices.h"
#include "uikit/DataExchange.h"
#include "uikit/Dialog.h"
#include "uikit/DialogHost.h"
#include "uikit/PropertySheet.h"

#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::uikit;

namespace {
// Controls for the grid dialog, found by id. The group flag on 1070 starts the radio buttons that
// 1071 and 1072 continue, and the flag on 1090 starts the next group. The combo box sorts its
// items, so an index into it is a position in the sorted list, not in the order of adding.
DialogTemplate GridTemplate()
{
    return {170,
            "Preferences",
            200,
            120,
            {{1060, ControlKind::CheckBox, "Snap To Grid"},
             {1062, ControlKind::Edit, ""},
             {1063, ControlKind::Edit, ""},
             {1070, ControlKind::RadioButton, "Horizontal", 0, 0, 0, 0, kStyleGroup},
             {1071, ControlKind::RadioButton, "Vertical"},
             {1072, ControlKind::RadioButton, "Angular"},
             {1080, ControlKind::ComboDropList, "", 0, 0, 0, 0, kStyleSort},
             {1090, ControlKind::PushButton, "Defaults", 0, 0, 0, 0, kStyleGroup},
             {kIdOk, ControlKind::DefPushButton, "OK"},
             {kIdCancel, ControlKind::PushButton, "Cancel"}}};
}

// A dialog whose public members are the data: they are loaded into the controls when it opens and
// written back on a successful OK, so a test can read them after DoModal. The initial method 1
// ticks button 1071, and colour -1 means no choice in the list.
class GridDialog : public Dialog {
public:
    bool snap = true;
    int spacing = 10;
    int every = 5;
    int method = 1;
    int colour = -1;
    std::vector<int> focusLog;

    GridDialog() : Dialog(GridTemplate())
    {
        // Sets members, then reloads the controls from them, so whatever was typed but not yet
        // confirmed is overwritten. It sets every to 1, not to its initial 5, which lets a test
        // tell this command from a plain reload. The members change at once, even if the dialog is
        // cancelled afterwards.
        OnCommand(1090, [this] {
            spacing = 10;
            every = 1;
            UpdateData(false);
        });
    }

protected:
    bool OnInitDialog() override
    {
        // The list is filled before the base call so that an index in colour has items to refer to
        // when the members are loaded into the controls.
        for (const char* c : {"Red", "Blue", "Green"})
            AddString(1080, c);
        return Dialog::OnInitDialog();
    }
    // One function serves both directions; dx knows whether it loads or saves. Each MinMax
    // directly follows the Int of the same control, because it checks the number just read and its
    // message concerns that control. Radio stores the offset from the first button of the group,
    // so 1072 gives 2.
    void DoDataExchange(DataExchange& dx) override
    {
        dx.Check(1060, snap);
        dx.Int(1062, spacing);
        dx.MinMax(1062, spacing, 1, 100);
        dx.Int(1063, every);
        dx.MinMax(1063, every, 1, 10);
        dx.Radio(1070, method);
        dx.Index(1080, colour);
    }
};

// Installs recording services and a scripted dialog host as the global ones, so that modal runs
// are played by queued scripts. TearDown clears both globals before the members they point to are
// destroyed.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui_);
        SetDialogHost(&host_);
    }
    void TearDown() override
    {
        SetDialogHost(nullptr);
        platform::SetUi(nullptr);
    }
    platform::RecordingUiServices ui_;
    ScriptedDialogHost host_;
};
}  // namespace

TEST_F(DialogTest, ExchangesDataBothWaysThroughControlIds)
{
    GridDialog d;
    // The script has to be queued before DoModal, which plays it while the dialog is open.
    host_.Queue([](Dialog& dlg) {
        EXPECT_EQ(dlg.Check(1060), 1);
        EXPECT_EQ(dlg.ItemText(1062), "10");
        EXPECT_EQ(dlg.Check(1071), 1);
        // Added as Red, Blue, Green but listed sorted, so index 2, chosen below, is Red.
        EXPECT_EQ(dlg.Items(1080), (std::vector<std::string>{"Blue", "Green", "Red"}));
        dlg.UserClicks(1060);
        // Blanks around a number are accepted: this is read as 25.
        dlg.UserTypes(1062, " 25 ");
        dlg.UserClicks(1072);
        dlg.UserSelects(1080, 2);
        EXPECT_EQ(dlg.Check(1071), 0);
        dlg.UserClicks(kIdOk);
    });
    // The members take the new values through OK: snap from the click, method 2 because 1072 is
    // two buttons after 1070.
    EXPECT_EQ(d.DoModal(), kIdOk);
    EXPECT_FALSE(d.snap);
    EXPECT_EQ(d.spacing, 25);
    EXPECT_EQ(d.method, 2);
    EXPECT_EQ(d.colour, 2);
    EXPECT_TRUE(ui_.Boxes().empty());
}

// A rejected value stops the OK, shows exactly one message and leaves the dialog open. Numbers
// outside the limits name the limits; text that is no number gets the general message. 99999999999
// does not fit an int, so it fails as unreadable and not as out of range.
TEST_F(DialogTest, ValidationKeepsTheDialogOpenWithTheFrameworkMessage)
{
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {1063, "12", "Please enter an integer between 1 and 10."},
        {1062, "0", "Please enter an integer between 1 and 100."},
        {1062, "ten", "Please enter an integer."},
        {1062, "", "Please enter an integer."},
        {1062, "99999999999", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Boxes from the case before are dropped, so that the count of one below belongs to this
        // case alone.
        ui_.Clear();
        GridDialog d;
        host_.Queue([&c](Dialog& dlg) {
            dlg.UserTypes(c.id, c.text);
            dlg.UserClicks(kIdOk);
            EXPECT_FALSE(dlg.IsEnded());
            // The refused OK did not end the dialog, so the script has to close it; cancelling
            // does not validate, and no second box appears.
            dlg.UserCancels();
        });
        EXPECT_EQ(d.DoModal(), kIdCancel);
        ASSERT_EQ(ui_.Boxes().size(), 1u);
        EXPECT_EQ(ui_.Boxes()[0].text, c.message);
    }
}

TEST_F(DialogTest, ButtonCommandsDisabledControlsAndUnscriptedRuns)
{
    GridDialog d;
    host_.Queue([](Dialog& dlg) {
        // This 50 is never confirmed, so the Defaults command replaces it with the member's 10.
        dlg.UserTypes(1062, "50");
        dlg.UserClicks(1090);  // Defaults reloads the controls from the members
        EXPECT_EQ(dlg.ItemText(1062), "10");
        EXPECT_EQ(dlg.ItemText(1063), "1");
        dlg.EnableItem(1060, false);
        // A click on a disabled control does nothing, so the box keeps the tick it got from snap.
        dlg.UserClicks(1060);
        EXPECT_EQ(dlg.Check(1060), 1);
        dlg.UserClicks(kIdOk);
    });
    EXPECT_EQ(d.DoModal(), kIdOk);
    EXPECT_EQ(d.every, 1);
    // A run without a script is cancelled.
    EXPECT_EQ(d.DoModal(), kIdCancel);
    EXPECT_EQ(host_.Runs(), 2);
}

// Works on the dialog's controls directly, without a modal run, so it needs no host. The selection
// is reported in ascending order whatever the order of selecting, and an index outside the list is
// ignored.
TEST(DialogMultiSelect, SelectedItemsFollowTheListAndTheUser)
{
    Dialog d({1, "Devices", 100, 100, {{101, ControlKind::ListBox, "", 0, 0, 0, 0, kStyleMultiSelect}}});
    for (const char* item : {"A", "B", "C"})
        d.AddString(101, item);
    d.SetSel(101, 2, true);
    d.SetSel(101, 0, true);
    d.SetSel(101, 7, true);  // no such item
    EXPECT_EQ(d.SelectedItems(101), (std::vector<int>{0, 2}));
    d.SetSel(101, 0, false);
    EXPECT_EQ(d.SelectedItems(101), std::vector<int>{2});
    // A user's choice replaces the old selection instead of adding to it. The repeated 2 counts
    // once, and -1 and 3 lie outside the three items, which leaves 1 and 2.
    d.UserSelectsItems(101, {2, 1, 2, -1, 3});
    EXPECT_EQ(d.SelectedItems(101), (std::vector<int>{1, 2}));
    d.EnableItem(101, false);
    d.UserSelectsItems(101, {0});
    EXPECT_EQ(d.SelectedItems(101), (std::vector<int>{1, 2})) << "a disabled list takes no choice";
    // Emptying the list drops its selection too, even while the list is disabled.
    d.ResetContent(101);
    EXPECT_TRUE(d.SelectedItems(101).empty());
}

TEST(DialogListEdits, AnItemInsertedOrDeletedInPlaceMovesTheSelectionsAndLooksWithTheirItems)
{
    // A list that changes one item at a time (a device's row after its load) keeps what the
    // user chose on the items they chose.
    Dialog d({1, "Devices", 100, 100,
              {{101, ControlKind::ListBox, "", 0, 0, 0, 0, 0}, {102, ControlKind::ListBox, "", 0, 0, 0, 0, kStyleMultiSelect}}});
    // The same items go into a single-selection list, 101, and a multiple-selection list, 102,
    // since the two keep their selection differently and both have to follow an edit.
    for (int id : {101, 102})
        for (const char* item : {"A", "C", "D"})
            d.AddString(id, item);
    const ItemLook bold{.bold = true};
    d.SetItemLook(101, 2, bold);
    d.SetCurSel(101, 1);
    d.SetSel(102, 0, true);
    d.SetSel(102, 2, true);

    // B goes in before C. In 101 the selected C moves from 1 to 2 and the bold D from 2 to 3; in
    // 102 the selection 0 and 2 becomes 0 and 3.
    EXPECT_EQ(d.InsertString(101, 1, "B"), 1);
    EXPECT_EQ(d.InsertString(102, 1, "B"), 1);
    EXPECT_EQ(d.InsertString(101, 99, "E"), 4) << "held to the list's end";
    EXPECT_EQ(d.Items(101), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(d.CurSel(101), 2);
    EXPECT_EQ(d.GetItemLook(101, 3), bold);
    EXPECT_EQ(d.SelectedItems(102), (std::vector<int>{0, 3}));

    // Deleting A moves what follows down by one: the selected C from 2 to 1, the bold D from 3 to
    // 2.
    d.DeleteString(101, 0);
    d.DeleteString(102, 0);
    d.DeleteString(101, 9);  // no such item: nothing
    EXPECT_EQ(d.Items(101), (std::vector<std::string>{"B", "C", "D", "E"}));
    EXPECT_EQ(d.CurSel(101), 1);
    EXPECT_EQ(d.GetItemLook(101, 2), bold);
    EXPECT_EQ(d.SelectedItems(102), std::vector<int>{2}) << "the deleted item's selection goes";
    // C is the selected item here. The selection becomes empty and does not pass to the neighbour
    // that takes its place.
    d.DeleteString(101, 1);
    EXPECT_EQ(d.CurSel(101), -1) << "the selected item went";
}

TEST(DialogOwnerDrawnList, LooksStayWithTheirItemsAndUnselectableItemsAreNeverChosen)
{
    Dialog d({1, "Devices", 100, 100,
              {{101, ControlKind::ListBox, "", 0, 0, 0, 0, kStyleMultiSelect | kStyleSort}}});
    const ItemLook bold{.bold = true};
    const ItemLook detail{.italic = true, .indent = 10, .selectable = false};
    d.SetItemLook(101, 0, bold);  // no such item yet: nothing
    d.AddString(101, "Mixer");
    d.SetItemLook(101, 0, bold);
    // AddString returns the place the sort gave the item, which need not be the end, so the look
    // is set with that result.
    d.SetItemLook(101, d.AddString(101, "Type: 4760"), detail);
    d.AddString(101, "Amp");  // sorted in before both: their looks move with them
    EXPECT_EQ(d.Items(101), (std::vector<std::string>{"Amp", "Mixer", "Type: 4760"}));
    EXPECT_EQ(d.GetItemLook(101, 0), ItemLook{});
    EXPECT_EQ(d.GetItemLook(101, 1), bold);
    EXPECT_EQ(d.GetItemLook(101, 2), detail);
    // Asking for an item that does not exist gives the plain look and not an error.
    EXPECT_EQ(d.GetItemLook(101, 9), ItemLook{});

    d.UserSelectsItems(101, {0, 1, 2});
    EXPECT_EQ(d.SelectedItems(101), (std::vector<int>{0, 1})) << "a detail line is never chosen";
    d.ResetContent(101);
    // Index 0 held a look before the reset; had looks outlived their items, this one would inherit
    // it.
    d.AddString(101, "Amp");
    EXPECT_EQ(d.GetItemLook(101, 0), ItemLook{}) << "a new list starts plain";
}

namespace {
// Counts how often a page is initialised and applied, and can refuse to be left. With allowLeave
// false the base OnKillActive is not called at all, so the refusal comes from the flag alone.
class CountingPage : public PropertyPage {
public:
    int inits = 0;
    int applies = 0;
    bool allowLeave = true;
    explicit CountingPage(int id) : PropertyPage(DialogTemplate{id, "Page", 10, 10, {}}) {}
    bool OnKillActive() override { return allowLeave && PropertyPage::OnKillActive(); }
    void OnApply() override { ++applies; }

protected:
    bool OnInitDialog() override
    {
        ++inits;
        return true;
    }
};
}  // namespace

// Leaving a page and pressing OK both ask the active page first; a refusal keeps the sheet open on
// that page. OK then applies the pages that have been shown, including options, which is no longer
// the active one, but not filter.
TEST_F(DialogTest, PropertySheetCreatesPagesOnFirstShowAndHonoursVeto)
{
    CountingPage device(1);
    CountingPage options(2);
    CountingPage filter(3);
    PropertySheet sheet("Object Properties");
    sheet.AddPage(device);
    sheet.AddPage(options);
    sheet.AddPage(filter);
    host_.QueueSheet([&](PropertySheet& s) {
        // The first page is shown as the sheet opens, so it is already initialised, while the
        // others wait for their turn.
        EXPECT_EQ(device.inits, 1);
        EXPECT_EQ(options.inits, 0);
        device.allowLeave = false;
        EXPECT_FALSE(s.SetActivePage(1));
        EXPECT_EQ(s.ActiveIndex(), 0);
        device.allowLeave = true;
        EXPECT_TRUE(s.SetActivePage(1));
        EXPECT_TRUE(s.SetActivePage(0));
        EXPECT_EQ(options.inits, 1);  // once, however often shown
        device.allowLeave = false;
        EXPECT_FALSE(s.PressOk());
        device.allowLeave = true;
        EXPECT_TRUE(s.PressOk());
    });
    EXPECT_EQ(sheet.DoModal(), kIdOk);
    EXPECT_EQ(device.applies, 1);
    EXPECT_EQ(options.applies, 1);
    EXPECT_EQ(filter.applies, 0);  // never shown, never applied
    EXPECT_EQ(filter.inits, 0);
}

// A going (the link lost, a design closing) ends every window waiting in a loop as Cancel. A
// sheet whose page holds what the user typed and a dialog over it whose box was ticked are named
// in one box, once the going has run and said its own; nothing of theirs is applied. A window
// the user left untouched closes without a word.
TEST_F(DialogTest, AGoingTellsOnceWhichWindowsItClosedWithTheUsersEntries)
{
    // The second pass makes no entries and expects the link message alone, which shows that the
    // notice depends on entries and not just on windows being closed.
    for (const bool entered : {true, false}) {
        SCOPED_TRACE(entered ? "entries made" : "untouched");
        CountingPage page(1);
        PropertySheet sheet("Object Properties");
        sheet.AddPage(page);
        Dialog grid(GridTemplate());
        host_.QueueSheet([&](PropertySheet& shown) {
            if (entered)
                shown.Page(0).UserTypes(7, "12");
            // Queued from inside the sheet's script, so the grid dialog runs while the sheet is
            // still waiting and two modal loops are open at once.
            host_.Queue([&](Dialog& over) {
                if (entered)
                    over.UserClicks(1060);
                // The dialog is already marked as ended when this call returns, but the message is
                // not shown until both loops have unwound.
                platform::WhenLoopsEnd(nullptr, [this] { ui_.MessageBox("The link to the devices was lost."); });
                EXPECT_TRUE(over.IsEnded());
            });
            EXPECT_EQ(grid.DoModal(), kIdCancel);
            EXPECT_TRUE(shown.IsEnded());
        });
        EXPECT_EQ(sheet.DoModal(), kIdCancel);
        EXPECT_EQ(page.applies, 0);
        EXPECT_TRUE(ui_.Boxes().empty()) << "told once the loops have returned";
        // Runs the work posted while the loops were ending: first the message about the link, then
        // the notice. The notice names the inner dialog before the sheet beneath it.
        ui_.RunPosted();
        std::vector<std::string> told;
        for (const auto& box : ui_.Boxes())
            told.push_back(box.text);
        std::vector<std::string> expected{"The link to the devices was lost."};
        if (entered)
            expected.push_back(
                "\"Preferences\" was closed before you confirmed it: its changes were not applied.\n"
                "\"Object Properties\" was closed before you confirmed it: its changes were not applied.");
        EXPECT_EQ(told, expected);
        ui_.Clear();
    }
}
