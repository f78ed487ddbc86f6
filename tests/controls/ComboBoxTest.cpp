// The combo box: the list must offer exactly the states the value offers, a pick must send the
// state it names (never an index of the list), and a state the names do not reach must show
// nothing rather than the wrong name.
#include "ControlFixture.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSDropListBox.h"

#include <algorithm>
#include <memory>

namespace korvalin::test {
namespace {

using controls::cCVSComboBox;
using controls::DropList;

// The tests drive the combo and its drop list by calling their mouse handlers directly, then judge
// the outcome by the messages the recording host kept. Each test shapes the mute first and places
// the combo second, because a placed combo takes its current state from the value.
class ComboBoxTest : public ControlFixture {
protected:
    void TearDown() override
    {
        // The list is not a member of the fixture, so it is closed here, while the page and its
        // combos still exist; the base TearDown destroys the page.
        DropList().Close();
        ControlFixture::TearDown();
    }
    /// Gives the mute `count` states, offered by `flags` (none: no flag bytes), in `state`.
    void ShapeMute(int count, std::vector<std::uint8_t> flags, int state)
    {
        mute->stateCount = static_cast<std::uint16_t>(count);
        // The same mute is reshaped for case after case, so flag bytes of an earlier shape are
        // dropped first. With `flags` empty the value then really has none, which means every
        // state is offered, unlike flags that are all zero.
        mute->stateFlags.reset();
        if (!flags.empty())
            mute->stateFlags = StateFlags(flags.data(), flags.size());
        mute->intValue = state;
    }
    // The combo goes onto the page bound to the mute, always with four names whatever the mute's
    // state count, so a test can give the value fewer or more states than there are names. Tests
    // take it off again with RemoveItem and do not use the pointer afterwards.
    cCVSComboBox* PlaceCombo(gfx::Rect r = {10, 10, 110, 30})
    {
        auto* combo = Place<cCVSComboBox>(mute, r);
        combo->stateNames = {"Off", "Low", "Mid", "High"};
        Show();
        return combo;
    }
    /// The states that reached the device since `from`.
    std::vector<int> StatesSent(std::size_t from) const
    {
        std::vector<int> states;
        // The state is read from the last byte of each message's payload, which is enough for the
        // small state numbers used here. `from` is the count of messages noted before the action
        // under test.
        for (std::size_t i = from; i < host.sent.size(); ++i)
            states.push_back(host.sent[i].Payload().back());
        return states;
    }
    /// A client point of the open list's entry.
    static gfx::Point EntryPoint(int entry) { return {5, entry * 13 + 6}; }
};

TEST_F(ComboBoxTest, TheListOffersTheValuesStatesAndAPickSendsTheStateItNames)
{
    const gfx::Point outside{-5, -5};
    const struct {
        const char* name;
        int count;
        std::vector<std::uint8_t> flags;
        int state;
        std::vector<std::string> shown;
        int selected;
        gfx::Point click;  // in the list
        std::vector<int> sent;
    } cases[] = {
        {"offered states only", 4, {1, 0, 1, 1}, 3, {"Off", "Mid", "High"}, 2, EntryPoint(1), {2}},
        {"an unoffered state selects nothing", 4, {1, 0, 1, 1}, 1, {"Off", "Mid", "High"}, -1, EntryPoint(0), {0}},
        {"no flag bytes: every state", 3, {}, 0, {"Off", "Low", "Mid"}, 0, EntryPoint(2), {2}},
        {"one state with flags", 1, {0}, 0, {"Off"}, 0, outside, {0}},
        {"outside sends the state again", 4, {1, 0, 1, 1}, 2, {"Off", "Mid", "High"}, 1, outside, {2}},
        {"the chosen entry again sends nothing", 4, {}, 2, {"Off", "Low", "Mid", "High"}, 2, EntryPoint(2), {}},
        {"outside with no state of the value sends nothing", 3, {}, -1, {"Off", "Low", "Mid"}, -1, outside, {}},
    };
    // With flags {1, 0, 1, 1} the list holds Off, Mid and High, so a click at y = 19 hits entry 1,
    // Mid, and must send state 2; sending the list index would give 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeMute(c.count, c.flags, c.state);
        cCVSComboBox* combo = PlaceCombo();
        // Counted after placing, so that only what the clicks send is compared.
        const std::size_t before = host.sent.size();
        combo->OnOperateLButtonDown(uikit::kMkLButton, {20, 20}, {});
        ASSERT_TRUE(DropList().IsOpenFor(*combo));
        EXPECT_EQ(DropList().Entries(), c.shown);
        EXPECT_EQ(DropList().Selected(), c.selected);
        // This point lies over entry 0. Taken as a pick, the release of the opening click would
        // choose Off at once and close the list.
        DropList().OnLButtonUp(0, {20, 5});  // the opening click comes up: no pick
        EXPECT_TRUE(DropList().IsOpen());
        DropList().OnLButtonDown(uikit::kMkLButton, c.click);
        DropList().OnLButtonUp(0, c.click);
        EXPECT_FALSE(DropList().IsOpen());
        EXPECT_EQ(StatesSent(before), c.sent);
        if (!c.sent.empty()) {
            EXPECT_EQ(combo->currentState, c.sent.back());
        }
        page->RemoveItem(combo, {});
    }
}

TEST_F(ComboBoxTest, AValueOfferingNothingHidesTheComboAndAGoneComboClosesItsList)
{
    // Three states with every flag zero leave no entry to show, so the click opens no list and
    // hides the combo instead.
    ShapeMute(3, {0, 0, 0}, 0);
    cCVSComboBox* combo = PlaceCombo();
    combo->OnOperateLButtonDown(uikit::kMkLButton, {20, 20}, {});
    EXPECT_FALSE(DropList().IsOpen());
    EXPECT_EQ(combo->visible, 0);

    // The same combo is clicked again after the value changed, which shows that the click goes by
    // the value's present states and not by those found at placing.
    ShapeMute(3, {}, 0);
    combo->OnOperateLButtonDown(uikit::kMkLButton, {20, 20}, {});
    ASSERT_TRUE(DropList().IsOpenFor(*combo));
    EXPECT_TRUE(windowHost.PopupRect(DropList()).has_value());
    page->RemoveItem(combo, {});
    EXPECT_FALSE(DropList().IsOpen());
    EXPECT_FALSE(windowHost.PopupRect(DropList()).has_value());
}

TEST_F(ComboBoxTest, TheListOpensUnderTheComboAndMovesUpToStayInTheView)
{
    // The view is 400 by 300; items of the combo's 10-point font are 13 pixels high, and the
    // list has room for one more than it holds.
    const struct {
        gfx::Rect combo;
        int states;
        gfx::Rect list;
    } cases[] = {
        {{10, 10, 110, 30}, 3, {10, 32, 90, 84}},
        {{10, 10, 20, 30}, 2, {10, 32, 20, 71}},       // no button on a narrow combo
        {{50, 250, 150, 270}, 4, {50, 235, 130, 300}},  // would pass the bottom
    };
    // First row: three states need (3 + 1) * 13 = 52 pixels, from 2 below the combo, 32 to 84, and
    // the width is 100 less 20 for the button. Last row: 5 * 13 = 65 from 272 would end at 337, so
    // the list moves up to 235 and ends at 300.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.combo.top << " " << c.states);
        ShapeMute(c.states, {}, 0);
        cCVSComboBox* combo = PlaceCombo(c.combo);
        combo->OnOperateLButtonDown(uikit::kMkLButton, {c.combo.left + 2, c.combo.top + 2}, {});
        EXPECT_EQ(windowHost.PopupRect(DropList()), c.list);
        DropList().Close();
        page->RemoveItem(combo, {});
    }
}

TEST_F(ComboBoxTest, TheFaceShowsTheStatesNameAndNothingForAStateTheNamesDoNotReach)
{
    // Four names cover states 0 to 3, so 0 and 3 are the ends of the named range, 4 is the first
    // state past it, 9 the last of the value's ten, and -1 lies below them all.
    for (const int state : {0, 3, 4, 9, -1}) {
        SCOPED_TRACE(state);
        ShapeMute(10, {}, state);
        cCVSComboBox* combo = PlaceCombo();
        EXPECT_EQ(combo->currentState, state) << "the value's state is kept, never replaced";
        gfx::RecordingDeviceContext dc;
        combo->Draw(dc, {});
        const std::vector<std::string> texts = dc.CallsNamed("DrawText");
        if (state >= 0 && state < 4) {
            const std::string& name = combo->stateNames[static_cast<std::size_t>(state)];
            ASSERT_FALSE(texts.empty());
            EXPECT_NE(texts.back().find(name), std::string::npos);
        } else {
            EXPECT_TRUE(texts.empty());
        }
        EXPECT_FALSE(dc.CallsNamed("Polygon").empty()) << "the scroll-down button";
        page->RemoveItem(combo, {});
    }
}

TEST_F(ComboBoxTest, TheStoredFormKeepsNamesAndStateAndRefusesAStateBeyondTheNames)
{
    ShapeMute(4, {}, 2);
    cCVSComboBox* combo = PlaceCombo();
    combo->textColour = 0x0000FF;
    combo->horizontalAlignment = mapwin::kAlignCentre;
    // This combo is never placed on the page, so what it holds afterwards comes from the stored
    // record and not from the mute.
    cCVSComboBox back;
    StoreAndReadBack(*combo, back);
    EXPECT_EQ(back.stateNames, combo->stateNames);
    EXPECT_EQ(back.currentState, 2);
    EXPECT_EQ(back.textColour, 0x0000FFu);
    EXPECT_EQ(back.horizontalAlignment, mapwin::kAlignCentre);
    EXPECT_EQ(back.ItemRect(), combo->ItemRect());
    EXPECT_EQ(back.GetNumber(), mute->GetIdentity().GetNumber());

    // State 4 is the first without a name. A state out of range reads back as 0, not as the
    // nearest named state, and the names after it in the comparison must still be whole.
    for (const std::int16_t beyond : {4, 30000, -3}) {
        combo->currentState = beyond;
        cCVSComboBox damaged;
        StoreAndReadBack(*combo, damaged);
        EXPECT_EQ(damaged.currentState, 0) << beyond;
        EXPECT_EQ(damaged.stateNames, combo->stateNames);
    }
}

TEST_F(ComboBoxTest, TheComboPageEditsTheOfferedStatesAndKeepsTheCurrentOneOffered)
{
    ShapeMute(4, {1, 1, 1, 1}, 1);
    cCVSComboBox* combo = PlaceCombo();
    EXPECT_EQ(combo->GetPropertyPageMask(), 0x11u) << "not selected";
    // Selection alone adds bit 0x4000 to the mask here; the end of the test keeps the combo
    // selected and loses the bit through the value's shape instead.
    combo->selected = 1;
    ASSERT_EQ(combo->GetPropertyPageMask(), 0x4011u);
    mapwin::ControlPages pages;
    combo->LoadAttributes(pages);
    EXPECT_EQ(pages.combo.texts, combo->stateNames);
    EXPECT_EQ(pages.combo.active.value, (std::vector<std::uint8_t>{1, 1, 1, 1}));

    // State 1 is the current one and is withdrawn here, which leaves 0 and 2 offered. The combo
    // must therefore move to 0 and send it to the device.
    pages.combo.active.Set({1, 0, 1, 0});
    pages.combo.texts[2] = "Loud";
    const std::size_t before = host.sent.size();
    EXPECT_TRUE(combo->KeepSheetEdits(pages));
    combo->StoreAttributes(pages);
    EXPECT_EQ(combo->stateNames[2], "Loud");
    EXPECT_FALSE(combo->IsStateEnabled(1));
    EXPECT_TRUE(combo->IsStateEnabled(2));
    EXPECT_EQ(combo->currentState, 0) << "the state no longer offered moves to the lowest offered";
    EXPECT_EQ(StatesSent(before), (std::vector<int>{0}));
    // An option's id is the state, not its place in the list: the second option carries id 2.
    const auto options = combo->PanelOptions();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[1].id, 2);
    EXPECT_EQ(options[1].text, "Loud");

    // Two states are too few for the page, and so is a value without flag bytes.
    ShapeMute(2, {1, 1}, 0);
    EXPECT_EQ(combo->GetPropertyPageMask(), 0x11u);
    ShapeMute(4, {}, 0);
    EXPECT_EQ(combo->GetPropertyPageMask(), 0x11u);
    EXPECT_TRUE(combo->IsStateEnabled(3));
}

TEST_F(ComboBoxTest, RegisteredAtItsSizeWithAMacroRecordOfInactiveStatesAndNames)
{
    RegisterControlClasses();
    std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeMapObject(mapwin::kMapComboBox));
    auto* fresh = dynamic_cast<cCVSComboBox*>(made.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ItemRect(), (gfx::Rect{0, 0, 100, 20}));
    EXPECT_EQ(fresh->colour, 0xFFFFFFu);
    EXPECT_EQ(fresh->edgeStyle, 10);
    EXPECT_EQ(fresh->GetContextMenuId(), mapwin::kMenuControl);

    ShapeMute(4, {1, 0, 1, 1}, 0);
    cCVSComboBox* combo = PlaceCombo({20, 30, 120, 50});
    MacroTables tables;
    const std::vector<std::uint8_t> record = Record(*combo, tables);
    // ... code 64, count 4, the attributes (the tables write the code 13), then the state 1
    // that is not offered, the empty value field and the four names (tag 4, length 2, id 0).
    const std::vector<std::uint8_t> tail = {
        0x00, 0x00, 0x00, 0x40, 0x00, 0x04, 0x00, 0x0D,  // code, count, attributes
        0x09, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x01,  // state 1 is not offered
        0x00, 0x00, 0x00, 0x00, 0x00, 0x04,              // value field, four names
        0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00,
        0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00,
    };
    // Without this check a shorter record would put the iterator below before the start of the
    // vector.
    ASSERT_GE(record.size(), tail.size());
    EXPECT_EQ(std::vector<std::uint8_t>(record.end() - static_cast<std::ptrdiff_t>(tail.size()), record.end()), tail);
    EXPECT_EQ(record[0], 0x00);
    EXPECT_EQ(record[1], 0x01) << "the discrete record";
    EXPECT_EQ(tables.records, 1);
}

}  // namespace
}  // namespace korvalin::test
