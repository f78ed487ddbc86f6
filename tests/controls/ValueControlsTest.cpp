// Value controls bound to real managed values of a network: a control that does not send what
// the engineer moved, does not follow the device, keeps drawing a deleted value or sends
// unsnapped values would put the wrong level on a show.
#include "ControlFixture.h"

#include "mapwin/DialogBoxElement.h"
#include "uikit/MenuTable.h"

namespace korvalin::test {
namespace {

using ValueControlsTest = ControlFixture;

// Hands back the last n payload bytes, so the tests can check the value a message ends with
// without spelling out what precedes it. n must not exceed the payload length, since the start
// iterator is simply counted back from the end.
std::vector<std::uint8_t> Tail(const DeviceMessage& m, std::size_t n)
{
    auto p = m.Payload();
    return {p.end() - static_cast<std::ptrdiff_t>(n), p.end()};
}

TEST_F(ValueControlsTest, MovingAFaderSendsTheSnappedValueAndTheDeviceMovesItBack)
{
    auto* fader = Place<TestFader>(level, {10, 10, 40, 170});
    Show();
    ASSERT_EQ(fader->BoundValue(), level);
    EXPECT_EQ(fader->visible, 1);
    fader->positionMode = 0;

    // A move to where the value already is sends nothing unless it is the final one.
    const std::size_t before = host.sent.size();
    fader->SetValueFromControl(level->law.GetValue(), false);
    EXPECT_EQ(host.sent.size(), before);

    level->law.SetStep(0.5);
    // The expectation is worked out on a copy of the law, with the same set and snap steps, so the
    // value under test is not moved before the fader moves it.
    ValueLaw expected = level->law;
    expected.SetValue(-6.2);
    expected.SnapToStep();
    // Guards the test itself: -6.2 does not lie on a 0.5 step, so a fader that skipped the snap
    // would give a different number and be caught below.
    ASSERT_NE(expected.GetValue(), -6.2);
    fader->SetValueFromControl(-6.2, true);
    EXPECT_EQ(level->law.GetValue(), expected.GetValue());
    EXPECT_EQ(fader->current, expected.GetValue());
    // One final move gives exactly one message, even though the law, the fader and the device are
    // all involved.
    ASSERT_EQ(host.sent.size(), before + 1);

    fader->SetValueFromControl(-6.0, true);
    ASSERT_EQ(host.sent.size(), before + 2);
    // Read as a signed 16-bit number with the high byte first, 0xFA00 is -1536, and -1536 / 256 =
    // -6.
    EXPECT_EQ(Tail(host.sent.back(), 2), (std::vector<std::uint8_t>{0xFA, 0x00}));  // -6 dB on the wire

    // The device reports another level: the control follows and redraws.
    windowHost.ClearInvalidated();
    // The same coding as the sent level: 0xF400 is -3072 as a signed 16-bit number, and -3072 /
    // 256 = -12.
    const std::vector<std::uint8_t> minus12{0xF4, 0x00};
    services->OnValueReport(static_cast<std::uint32_t>(level->parameterAddress), level->GetValueKey(), minus12.data(), 2);
    EXPECT_EQ(fader->current, -12.0);
    EXPECT_FALSE(windowHost.Invalidated().empty());

    // A selected control takes the position without redrawing.
    fader->selected = 1;
    // The earlier report left invalidated areas behind; without clearing them the check for no
    // redraw would fail whatever the selected fader did.
    windowHost.ClearInvalidated();
    const std::vector<std::uint8_t> minus3{0xFD, 0x00};
    services->OnValueReport(static_cast<std::uint32_t>(level->parameterAddress), level->GetValueKey(), minus3.data(), 2);
    EXPECT_EQ(fader->current, -3.0);
    EXPECT_TRUE(windowHost.Invalidated().empty());
}

TEST_F(ValueControlsTest, ASwitchSendsItsStateAndFollowsTheDevice)
{
    auto* sw = Place<TestSwitch>(mute, {10, 10, 30, 30});
    Show();
    // The switch takes its number of marks from the value it was placed with, one for each state.
    EXPECT_EQ(sw->marks, static_cast<std::int16_t>(mute->stateCount));
    const std::size_t before = host.sent.size();
    sw->SetState(1);
    EXPECT_EQ(mute->intValue, 1);
    EXPECT_EQ(sw->currentState, 1);
    ASSERT_EQ(host.sent.size(), before + 1);
    // The state travels as a 16-bit word with the high byte first, so state 1 ends the message as
    // 00 01.
    EXPECT_EQ(Tail(host.sent.back(), 2), (std::vector<std::uint8_t>{0x00, 0x01}));

    const std::vector<std::uint8_t> off{0x00, 0x00};
    services->OnValueReport(static_cast<std::uint32_t>(mute->parameterAddress), mute->GetValueKey(), off.data(), 2);
    EXPECT_EQ(sw->currentState, 0);
}

TEST_F(ValueControlsTest, AttachingCopiesTheStateAndReplacesOneAboveTheCount)
{
    struct Case {
        std::int32_t state;
        std::int16_t shown;
    };
    // With a count of 2, state 5 is above the count and is shown as 0. State 2 equals the count
    // and is kept, so the comparison is strictly "above", and -1 passes through unchanged.
    for (Case c : {Case{5, 0}, Case{2, 2}, Case{-1, -1}}) {
        // The state is written straight into the value before the switch exists, so what the
        // switch shows can come only from attaching to it.
        mute->intValue = c.state;
        const auto count = mute->stateCount;
        mute->stateCount = 2;
        auto* sw = Place<TestSwitch>(mute, {10, 10, 30, 30});
        Show();
        EXPECT_EQ(sw->currentState, c.shown) << c.state;
        // The same value serves every case, so its real count goes back before the next one saves
        // it again.
        mute->stateCount = count;
        page->Clear();
        // The page is emptied and given its view again, so the next case attaches a new switch to
        // the changed value.
        page->BindView(&view);
    }
}

TEST_F(ValueControlsTest, EnableNoticesShowAndHideWithoutChangingTheState)
{
    auto* sw = Place<TestSwitch>(mute, {10, 10, 30, 30});
    auto* fader = Place<TestFader>(level, {40, 10, 70, 170});
    Show();
    sw->SetState(1);
    // The casts bring the two value types to their common base; a braced list in a range-for needs
    // one element type.
    for (CCOMManagedAES24Link* value : {static_cast<CCOMManagedAES24Link*>(mute), static_cast<CCOMManagedAES24Link*>(level)}) {
        PossessionNotice off(kNoticeValueNotInUse);
        value->Notify(off, nullptr, true);
    }
    EXPECT_EQ(sw->visible, 0);
    EXPECT_EQ(fader->visible, 0);
    // Hiding must leave the state alone: the switch was set to 1 before the notice and has to show
    // 1 when it comes back.
    EXPECT_EQ(sw->currentState, 1);
    PossessionNotice on(kNoticeValueInUse);
    mute->Notify(on, nullptr, true);
    EXPECT_EQ(sw->visible, 1);
}

TEST_F(ValueControlsTest, AControlWhoseValueGoesLeavesThePageAndNeverTouchesIt)
{
    Place<TestFader>(level, {10, 10, 40, 170});
    Place<TestSwitch>(mute, {50, 10, 70, 30});
    auto* other = Place<TestFader>(DeviceValue(3), {80, 10, 110, 170});
    Show();
    ASSERT_EQ(page->ItemList().size(), 3u);
    // The three controls are bound to values of this device, so deleting it must empty the page
    // through the values' own going, with no call to the page.
    network->DeleteDevice(device);
    EXPECT_TRUE(page->ItemList().empty());
    (void)other;

    // A control loaded or placed with a value that no longer exists leaves when shown, while
    // the controls beside it stay.
    auto* gone = Place<TestFader>(nullptr, {10, 10, 40, 170});
    // The number stands in for an identity read from a stored page: no value of the network
    // answers to it, so showing the page finds nothing to bind.
    gone->SetNumber(0x7FFFFFF0, true);
    auto* unbound = Place<TestSwitch>(nullptr, {50, 10, 70, 30});
    unbound->SetNumber(0x7FFFFFF1, true);
    // A plain control has no value to lose, so it is the one that must remain after the two
    // unbound ones leave.
    page->AddItem(new mapwin::cCVSControl, {});
    Show();
    ASSERT_EQ(page->ItemList().size(), 1u);
    gfx::RecordingDeviceContext dc;
    page->Draw(dc, {});
}

TEST_F(ValueControlsTest, ADeletedValueIsNoLongerDrawnOrChanged)
{
    // A control outside any page keeps existing when its value goes: it forgets the value.
    TestFader fader;
    fader.AssignIdentity(level->GetIdentity());
    // Attaching is the step that turns the assigned identity into a bound value; no view is needed
    // for it.
    fader.AttachView(nullptr);
    ASSERT_EQ(fader.BoundValue(), level);
    network->DeleteDevice(device);
    EXPECT_EQ(fader.BoundValue(), nullptr);
    // From here on the fader has no value. A move, a reset and a draw must each cope with that
    // instead of reaching for the deleted one.
    fader.SetValueFromControl(3.0, true);
    fader.ResetToDefault();
    gfx::RecordingDeviceContext dc;
    fader.Draw(dc, {});
    EXPECT_EQ(fader.GetBoundValue(), nullptr);
}

TEST_F(ValueControlsTest, LimitsGoThroughTheLawAndMarksNeverZero)
{
    auto* fader = Place<TestFader>(level, {10, 10, 40, 170});
    Show();
    mapwin::ControlPages pages;
    fader->LoadAttributes(pages);
    double lower = 0, upper = 0;
    level->law.GetLimitRange(lower, upper);
    EXPECT_EQ(pages.continuous.lowerLimit.value, lower);
    pages.continuous.marks.Set(0);
    pages.continuous.lowerLimit.Set(upper);  // reversed: the law corrects them
    pages.continuous.upperLimit.Set(lower);
    fader->StoreAttributes(pages);
    EXPECT_EQ(fader->marks, 1);
    double lawLower = 0, lawUpper = 0;
    // The range is read again after storing, because the law decides what a reversed pair becomes;
    // the fader must hold the law's answer and not the numbers typed on the page.
    level->law.GetLimitRange(lawLower, lawUpper);
    EXPECT_EQ(fader->lowerLimit, lawLower);
    EXPECT_EQ(fader->upperLimit, lawUpper);

    fader->positionMin = fader->positionMax = 5.0;  // an empty range never divides by zero
    // With both ends at 5, the plain formula would be (7 - 5) / (5 - 5); the fraction is defined
    // as 0 instead.
    EXPECT_EQ(fader->PositionFraction(7.0), 0.0);
}

TEST_F(ValueControlsTest, MenusKindsAndCollectedValues)
{
    auto* fader = Place<TestFader>(level, {10, 10, 40, 170});
    auto* sw = Place<TestSwitch>(mute, {50, 10, 70, 30});
    Show();
    uikit::MenuItem menu = uikit::MenuItem::Popup("Control", {uikit::MenuItem::Command(mapwin::kCmdSendToBack, "Send To Back")});
    fader->PrepareContextMenu(menu);
    // The menu began with one command, so the fader has added exactly one, at the end.
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items.back().id, mapwin::kCmdMorph);
    EXPECT_EQ(fader->GetValueKind(), mapwin::kValueKindContinuous);
    EXPECT_EQ(sw->GetValueKind(), mapwin::kValueKindDiscrete);
    EXPECT_EQ(fader->GetLawType(), level->law.GetLawType());

    mapwin::BoundValueList values;
    page->CollectBoundValues(values);
    // The page has already put the fader's value in the list. Asking the fader again must not add
    // it twice, and the order stays that of the controls on the page.
    fader->CollectBoundValues(values);  // each value once
    EXPECT_EQ(values, (mapwin::BoundValueList{level, mute}));
    EXPECT_EQ(page->IsValueUsed(mute), 1);
    EXPECT_EQ(page->IsValueUsed(DeviceValue(3)), 0);

    mapwin::DialogBoxElement element;
    element.parameterKey = level->methodCode;
    // A descriptor fits when its key is the method code of the bound value, so the fader accepts
    // its own level's code and refuses the one of the mute.
    EXPECT_EQ(fader->ValidateBinding(element), 1);
    element.parameterKey = mute->methodCode;
    EXPECT_EQ(fader->ValidateBinding(element), 0);

    page->SelectControlsBoundTo(*mute);
    EXPECT_EQ(sw->selected, 1);
    EXPECT_EQ(fader->selected, 0);

    CDEVParameterRef entry;
    level->panelFormat = 5;
    fader->AdjustPanelEntry(entry, nullptr);
    EXPECT_EQ(entry.words[7], 11);
}

}  // namespace
}  // namespace korvalin::test
