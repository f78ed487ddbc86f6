// Morph: a bound control turned into the types its value allows, bound to the same value,
// through the choice and text dialogs; every way out that should change nothing changes
// nothing.
#include "DescriptorFixture.h"

#include "controls/cCVSComboBox.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSLed.h"
#include "controls/cCVSSpinButton.h"
#include "controls/cCVSSwitch.h"
#include "mapwin/descriptors/Morph.h"
#include "mapwin/descriptors/MorphDialogs.h"
#include "uikit/DialogHost.h"

#include <gtest/gtest.h>

namespace korvalin::test {
namespace {

using mapwin::MorphChoiceDialog;

// Drives mapwin::Morph on a page with one control and checks what stands on the page afterwards.
// Answers go into the scripted dialog host before Morph is called, because Morph opens its dialogs
// itself: first the choice list, then, for a combo box, one text per state. A queued function runs
// inside that call, so what it writes to must outlive the call. The host is registered in SetUp
// and taken back in TearDown, while the member it points to still exists.
class MorphTest : public DescriptorFixture {
protected:
    void SetUp() override
    {
        DescriptorFixture::SetUp();
        uikit::SetDialogHost(&dialogs);
    }
    void TearDown() override
    {
        uikit::SetDialogHost(nullptr);
        DescriptorFixture::TearDown();
    }
    // Sets the selection flag directly, without mouse input. The pointer returned must not be used
    // after a Morph that succeeded, since the control has then left the page; after one that
    // changed nothing it still names the page's item.
    template <class Control>
    Control* PlaceSelected(CCOMManagedAES24Link* value)
    {
        auto* control = Place<Control>(value, {40, 30, 40, 30});
        control->selected = 1;
        return control;
    }
    /// The user picks entry `index` of "Select object to morph to" (-1: Cancel).
    void Choose(int index, std::vector<std::string>* offered = nullptr)
    {
        dialogs.Queue([index, offered](uikit::Dialog& d) {
            EXPECT_EQ(d.Caption(), MorphChoiceDialog::kCaption);
            if (offered != nullptr)
                *offered = d.Items(MorphChoiceDialog::kListId);
            // A negative index ends here, so UserSelects only gets a zero-based list position.
            if (index < 0) {
                d.UserCancels();
                return;
            }
            d.UserSelects(MorphChoiceDialog::kListId, index);
            d.UserClicks(uikit::kIdOk);
        });
    }
    // Keeps the order of the page's item list. The spin pair and LED checks rely on it, as they
    // take position 0 for the first control Morph added.
    template <class Control>
    std::vector<Control*> All()
    {
        std::vector<Control*> controls;
        for (diagram::CDiagramItem* item : page->ItemList())
            if (auto* c = dynamic_cast<Control*>(item))
                controls.push_back(c);
        return controls;
    }

    uikit::ScriptedDialogHost dialogs;
};

TEST_F(MorphTest, AFaderBecomesASpinPairOnItsPlaceAndBelow)
{
    auto* fader = PlaceSelected<controls::cCVSFader>(level);
    // Copied before Morph runs, because the fader is gone when the new places are compared with
    // its old one.
    const gfx::Rect was = fader->ItemRect();
    std::vector<std::string> offered;
    // Position 5, counted from 0, is the last of the six entries, "Spin pair".
    Choose(5, &offered);
    ASSERT_TRUE(mapwin::Morph(*page, {}));
    EXPECT_EQ(offered, (std::vector<std::string>{"Fader", "Rotary", "Edit control", "Spin increment", "Spin decrement",
                                                 "Spin pair"}));
    const std::vector<controls::cCVSSpinButton*> spins = All<controls::cCVSSpinButton>();
    ASSERT_EQ(spins.size(), 2u);
    ASSERT_EQ(page->ItemList().size(), 2u);  // the fader went
    // The decrementing button comes first in the page and takes the fader's top left corner; the
    // incrementing one starts at its bottom edge, with the same left edge.
    const gfx::Rect down = spins[0]->ItemRect(), up = spins[1]->ItemRect();
    EXPECT_EQ(spins[0]->increment, -1.0);
    EXPECT_EQ(spins[0]->shape, 4);
    EXPECT_EQ(spins[1]->increment, 1.0);
    EXPECT_EQ(spins[1]->shape, 3);
    EXPECT_EQ((gfx::Point{down.left, down.top}), (gfx::Point{was.left, was.top}));
    EXPECT_EQ((gfx::Point{up.left, up.top}), (gfx::Point{was.left, down.bottom}));
    for (controls::cCVSSpinButton* spin : spins) {
        EXPECT_TRUE(spin->IsEqual(*level));
        EXPECT_EQ(spin->stepInPositions, 1);
    }
}

TEST_F(MorphTest, ASwitchOnAFourStateValueBecomesAStackOfLeds)
{
    // The number of states decides what is offered, so it is set before Morph runs: with 4 states
    // entry 1 is "Led group", while in the combo box test below the same entry gives a combo box.
    mute->stateCount = 4;
    auto* source = PlaceSelected<controls::cCVSSwitch>(mute);
    const gfx::Rect was = source->ItemRect();
    std::vector<std::string> offered;
    Choose(1, &offered);
    ASSERT_TRUE(mapwin::Morph(*page, {}));
    EXPECT_EQ(offered, (std::vector<std::string>{"Switch group", "Led group"}));
    const std::vector<controls::cCVSLed*> leds = All<controls::cCVSLed>();
    ASSERT_EQ(leds.size(), 4u);
    ASSERT_EQ(page->ItemList().size(), 4u);
    // Follows the stack down: LED 0 is expected at the switch's old top, and each later one
    // exactly at the bottom of the one before, with no gap.
    int top = was.top;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const gfx::Rect r = leds[static_cast<std::size_t>(i)]->ItemRect();
        EXPECT_EQ((gfx::Point{r.left, r.top}), (gfx::Point{was.left, top}));
        top = r.bottom;
        // Each LED lights for one state, its own position in the stack, so the third has onState
        // 2.
        EXPECT_EQ(leds[static_cast<std::size_t>(i)]->onState, i);
        EXPECT_EQ(leds[static_cast<std::size_t>(i)]->offState, 0xFFFF);
        EXPECT_EQ(leds[static_cast<std::size_t>(i)]->forcedOff, 0);
        EXPECT_TRUE(leds[static_cast<std::size_t>(i)]->IsEqual(*mute));
    }
}

TEST_F(MorphTest, ASwitchBecomesAComboBoxWithTheTwoTextsAsked)
{
    PlaceSelected<controls::cCVSSwitch>(mute);
    Choose(1);
    std::vector<std::string> asked;
    // Queued in the order Morph asks. The literal's pointer is captured by value, since the loop
    // variable is gone when the dialog opens.
    for (const char* text : {"Off", "On"})
        dialogs.Queue([&asked, text](uikit::Dialog& d) {
            asked.push_back(d.Caption() + ": " + d.ItemText(mapwin::TextEntryDialog::kPromptId));
            d.UserTypes(mapwin::TextEntryDialog::kEditId, text);
            d.UserClicks(uikit::kIdOk);
        });
    ASSERT_TRUE(mapwin::Morph(*page, {}));
    // The prompts count states from 1, while stateNames starts at 0: the answer to "State 1" ends
    // up in stateNames[0].
    EXPECT_EQ(asked, (std::vector<std::string>{"State 1: Enter text for state 1", "State 2: Enter text for state 2"}));
    const std::vector<controls::cCVSComboBox*> combos = All<controls::cCVSComboBox>();
    ASSERT_EQ(combos.size(), 1u);
    ASSERT_EQ(page->ItemList().size(), 1u);
    EXPECT_EQ(combos[0]->stateNames, (std::vector<std::string>{"Off", "On"}));
    EXPECT_TRUE(combos[0]->IsEqual(*mute));
}

TEST_F(MorphTest, WaysOutChangeNothing)
{
    struct Case {
        const char* what;
        int choice;  // -1 Cancel
        bool secondTextCancelled;  // the combo box's second text
        bool operate;              // the page in Operate mode
        bool selected;
        // Counts the dialogs that really opened: 1 for the choice list alone, 3 when the list is
        // followed by both text prompts, 0 when Morph returns before asking anything.
        int dialogsShown;
    };
    // Outside Design mode the page takes no new object: a replaced control would be lost, so
    // Morph is not offered there even when a choice would be made.
    const Case cases[] = {
        {"own type", 0, false, false, true, 1},
        {"cancelled", -1, false, false, true, 1},
        {"combo box with a text cancelled", 1, true, false, true, 3},
        {"nothing selected", 2, false, false, false, 0},
        {"in Operate mode", 2, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new page for each row, so that neither Operate mode nor the control of the row before
        // carries over.
        page = std::make_unique<mapwin::cCVSObjectList>();
        page->BindView(&view);
        dialogs = uikit::ScriptedDialogHost{};  // no answer left over from the row before
        auto* source = PlaceSelected<controls::cCVSSwitch>(mute);
        source->selected = c.selected ? 1 : 0;
        if (c.operate)
            page->SetMode(mapwin::kModeOperate, {-1, -1});
        // Queued even for the rows that should show no dialog. There the answer stays unused, and
        // the run count of 0 shows that Morph never asked.
        Choose(c.choice);
        if (c.secondTextCancelled) {
            // The first text is accepted and only the second cancelled, so Morph already holds one
            // answer when it has to give up.
            dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(uikit::kIdOk); });
            dialogs.Queue([](uikit::Dialog& d) { d.UserCancels(); });
        }
        // CanMorph only tells whether the command applies to the page, so it is true for the three
        // rows that a dialog answer ends without a change.
        EXPECT_EQ(mapwin::CanMorph(*page), !c.operate && c.selected);
        EXPECT_FALSE(mapwin::Morph(*page, {}));
        EXPECT_EQ(dialogs.Runs(), c.dialogsShown);
        ASSERT_EQ(page->ItemList().size(), 1u);
        // Compares addresses: the very same control must remain, not a new one of the same type.
        EXPECT_EQ(page->ItemList()[0], source);
    }
}

}  // namespace
}  // namespace korvalin::test
