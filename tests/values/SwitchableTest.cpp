// Switchable values follow the selected target both ways and forget a target that goes.
#include "ValueFixture.h"

namespace korvalin::test {
namespace {

class SwitchableTest : public ValueTest {
protected:
    template <class Switchable>
    Switchable* MakeSwitchable(std::uint32_t number)
    {
        Identity identity;
        identity.SetNameAndNumber(number, std::to_string(number));
        auto* value = new Switchable(identity);
        registry.AddOwned(value, &network->owner);
        return value;
    }
};

TEST_F(SwitchableTest, AContinuousSwitchableShowsAndMovesTheSelectedBand)
{
    FakeObject* eq = AddObject(310, 1024);
    auto* gainA = MakeValue<CCOMManagedContinuous>(eq, 2);
    auto* gainB = MakeValue<CCOMManagedContinuous>(eq, 6);
    gainB->law.SetValue(4.0);
    auto* fader = MakeSwitchable<CCOMSwitchableContinuous>(5000);
    RecordingHolder control(&registry);
    registry.Lookup(*fader, &control);

    fader->AddTarget(*gainA);
    fader->AddTarget(*gainB);
    EXPECT_EQ(fader->holder.target, gainB);  // the last one added is selected
    EXPECT_EQ(fader->law.GetValue(), 4.0);
    EXPECT_EQ(fader->LacksDeviceMethod(), 1);
    EXPECT_EQ(fader->MakeStore() ? 1 : 0, 0);

    // Moving the fader moves the target, and the target's key goes to the device.
    network->sent.clear();
    fader->law.SetValue(-6.0);
    PossessionValueNotice moved(kNoticeValueChanged, 0);
    fader->Notify(moved, nullptr, true);
    EXPECT_EQ(gainB->law.GetValue(), -6.0);
    EXPECT_NE(std::find(network->sent.begin(), network->sent.end(), gainB->GetValueKey()), network->sent.end());

    // A device report for the band not selected leaves the fader; one for the selected band
    // reaches it and its control.
    control.kinds.clear();
    gainA->law.SetValue(2.0);
    PossessionValueNotice reportA(kNoticeValueChanged, 0);
    gainA->Notify(reportA, nullptr, true);
    EXPECT_EQ(fader->law.GetValue(), -6.0);
    EXPECT_TRUE(control.kinds.empty());
    gainB->law.SetValue(1.5);
    PossessionValueNotice reportB(kNoticeValueChanged, 0);
    gainB->Notify(reportB, nullptr, true);
    EXPECT_EQ(fader->law.GetValue(), 1.5);
    EXPECT_EQ(control.kinds, std::vector<std::int32_t>{kNoticeValueChanged});

    // Deselected: an empty law, shown to the control.
    PossessionNotice deselect(kNoticeNoTarget);
    gainB->Notify(deselect, nullptr, true);
    EXPECT_EQ(fader->holder.target, nullptr);
    EXPECT_EQ(fader->law.GetValue(), 0.0);
    double lo = 1, hi = 1;
    fader->law.GetValueRange(lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    control.ReleaseAll();
}

TEST_F(SwitchableTest, ATargetsHeldBackSelectionIsToldOnlyWhenNoLaterTargetReplacesIt)
{
    FakeObject* eq = AddObject(310, 1024);
    std::vector<CCOMManagedContinuous*> gains;
    std::vector<std::unique_ptr<RecordingHolder>> heard;
    for (std::int32_t code : {2, 6, 10, 14, 18}) {
        gains.push_back(MakeValue<CCOMManagedContinuous>(eq, code));
        gains.back()->law.SetValue(-static_cast<double>(code));
        heard.push_back(std::make_unique<RecordingHolder>(&registry));
        registry.Lookup(*gains.back(), heard.back().get());
    }
    auto* fader = MakeSwitchable<CCOMSwitchableContinuous>(5000);
    RecordingHolder control(&registry);
    registry.Lookup(*fader, &control);
    auto told = [&](std::size_t i) { return std::count(heard[i]->kinds.begin(), heard[i]->kinds.end(), kNoticeMakeTarget); };

    fader->holder.AddTarget(*gains[0], true);
    fader->holder.AddTarget(*gains[1], true);  // replaces the first before anyone heard it
    EXPECT_EQ(fader->holder.target, nullptr);
    fader->holder.AddTarget(*gains[2]);  // told in its turn, after the one waiting
    EXPECT_EQ(fader->holder.target, gains[2]);
    EXPECT_EQ(fader->law.GetValue(), -10.0);
    fader->holder.AddTarget(*gains[3], true);
    EXPECT_EQ(fader->holder.target, gains[2]);
    fader->holder.SelectHeldBack();
    fader->holder.SelectHeldBack();  // nothing waits any more
    EXPECT_EQ(fader->holder.target, gains[3]);
    EXPECT_EQ(fader->law.GetValue(), -14.0);
    EXPECT_EQ((std::vector<long>{told(0), told(1), told(2), told(3)}), (std::vector<long>{0, 1, 1, 1}));
    EXPECT_EQ(control.kinds, (std::vector<std::int32_t>(3, kNoticeValueChanged)));

    // A waiting target that goes away is not selected afterwards.
    fader->holder.AddTarget(*gains[4], true);
    heard[4]->ReleaseAll();
    registry.RemoveOwned(gains[4], &network->owner);
    std::erase(network->values, gains[4]);
    fader->holder.SelectHeldBack();
    EXPECT_EQ(fader->holder.target, gains[3]);
    EXPECT_EQ(fader->holder.targets.size(), 5u);
    for (auto& holder : heard)
        holder->ReleaseAll();
    control.ReleaseAll();
}

TEST_F(SwitchableTest, RebindingHoldsEachTargetFoundAndSelectsTheLastOnlyWhenItIsFound)
{
    // Targets are found by the numbers their list keeps: a number the registry gives to an
    // object of another kind, or to none, finds nothing, as the whole identity would.
    FakeObject* eq = AddObject(310, 1024);
    auto* a = MakeValue<CCOMManagedContinuous>(eq, 2);
    auto* b = MakeValue<CCOMManagedContinuous>(eq, 6);
    Identity otherKind = a->GetIdentity();
    otherKind.SetKind(12);
    Identity missing;
    missing.SetNameAndNumber(999999, "999999");
    struct Case {
        const char* what;
        std::vector<Identity> targets;
        Possession* selected;
        bool holdsA;
    } cases[] = {
        {"both found", {a->GetIdentity(), b->GetIdentity()}, b, true},
        {"the last is registered to none", {a->GetIdentity(), b->GetIdentity(), missing}, nullptr, true},
        {"the last's number is another kind's", {b->GetIdentity(), otherKind}, nullptr, false},
    };
    std::uint32_t number = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* fader = MakeSwitchable<CCOMSwitchableContinuous>(number++);
        for (const Identity& identity : c.targets)
            fader->holder.targets.Add(identity);
        fader->Rebind();
        EXPECT_EQ(fader->holder.target, c.selected);
        EXPECT_EQ(a->IsHeldBy(&fader->holder), c.holdsA);
        EXPECT_TRUE(b->IsHeldBy(&fader->holder));
        fader->holder.ReleaseAll();
    }
}

TEST_F(SwitchableTest, ADiscreteSwitchableKeepsReadableFlagsWhenItsTargetMakesNewOnes)
{
    FakeObject* eq = AddObject(310, 1024);
    auto* bypass = MakeValue<CCOMManagedDiscrete>(eq, 4);
    auto* button = MakeSwitchable<CCOMSwitchableDiscrete>(5001);
    button->AddTarget(*bypass);
    ASSERT_EQ(button->holder.target, bypass);
    const std::uint16_t count = button->stateCount;
    ASSERT_GT(count, 0);
    // The target's method now has another state count, as after loading an older design.
    bypass->stateCount = static_cast<std::uint16_t>(count + 3);
    bypass->AllocateData();
    for (std::int32_t state = 0; state < count; ++state)
        EXPECT_TRUE(button->IsStateOffered(state)) << state;
}

TEST_F(SwitchableTest, ADiscreteSwitchableSharesTheTargetsFlagsAndForgetsATargetThatGoes)
{
    FakeObject* eq = AddObject(310, 1024);
    auto* bypassA = MakeValue<CCOMManagedDiscrete>(eq, 4);
    auto* bypassB = MakeValue<CCOMManagedDiscrete>(eq, 8);
    auto* button = MakeSwitchable<CCOMSwitchableDiscrete>(5001);
    button->AddTarget(*bypassB);
    button->AddTarget(*bypassA);
    EXPECT_EQ(button->holder.target, bypassA);
    EXPECT_EQ(button->stateFlags, bypassA->stateFlags);
    EXPECT_FALSE(button->ownsStateFlags);

    // Selecting another band: the button follows, and its changes go to that band.
    PossessionNotice select(kNoticeMakeTarget);
    bypassB->Notify(select, nullptr, true);
    EXPECT_EQ(button->holder.target, bypassB);
    button->intValue = 1;
    PossessionValueNotice pressed(kNoticeValueChanged, 1);
    button->Notify(pressed, nullptr, true);
    EXPECT_EQ(bypassB->intValue, 1);
    EXPECT_EQ(bypassA->intValue, 0);

    // The target goes away: the button keeps nothing of it.
    registry.RemoveOwned(bypassB, &network->owner);
    std::erase(network->values, bypassB);
    EXPECT_EQ(button->holder.target, nullptr);
    EXPECT_EQ(button->stateFlags, nullptr);
    PossessionValueNotice again(kNoticeValueChanged, 0);
    EXPECT_TRUE(button->Notify(again, nullptr, true));
}

TEST_F(SwitchableTest, ValuesOfferingEveryStateShareTheirFlagsUntilOneChangesThem)
{
    auto* bypassA = MakeValue<CCOMManagedDiscrete>(AddObject(310, 1024), 4);
    auto* bypassB = MakeValue<CCOMManagedDiscrete>(AddObject(310, 2048), 4);
    ASSERT_GT(bypassA->stateCount, 1);
    ASSERT_EQ(bypassA->stateCount, bypassB->stateCount);
    EXPECT_EQ(bypassA->stateFlags, bypassB->stateFlags);
    auto* button = MakeSwitchable<CCOMSwitchableDiscrete>(5001);
    button->AddTarget(*bypassB);
    button->AddTarget(*bypassA);
    ASSERT_EQ(button->holder.target, bypassA);

    // A change made through the switchable value is its target's alone, and it shows it.
    button->WritableStateFlags()[1] = 0;
    EXPECT_FALSE(bypassA->IsStateOffered(1));
    EXPECT_FALSE(button->IsStateOffered(1));
    EXPECT_TRUE(bypassB->IsStateOffered(1));
    EXPECT_TRUE(bypassA->ownsStateFlags);
    EXPECT_FALSE(button->ownsStateFlags);

    // A change made on the other target reaches the switchable value once it shows that one,
    // and one made on the target shown reaches it at once.
    PossessionNotice select(kNoticeMakeTarget);
    bypassB->Notify(select, nullptr, true);
    ASSERT_EQ(button->holder.target, bypassB);
    EXPECT_TRUE(button->IsStateOffered(1));
    bypassB->WritableStateFlags()[0] = 0;
    EXPECT_FALSE(button->IsStateOffered(0));
    EXPECT_TRUE(bypassA->IsStateOffered(0));

    // A value made afterwards offers every state.
    auto* bypassC = MakeValue<CCOMManagedDiscrete>(AddObject(310, 3072), 4);
    for (std::int32_t state = 0; state < bypassC->stateCount; ++state)
        EXPECT_TRUE(bypassC->IsStateOffered(state)) << state;
}

}  // namespace
}  // namespace korvalin::test
