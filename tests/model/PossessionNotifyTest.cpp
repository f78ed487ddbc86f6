// Guards the order in which a notice reaches link group, object, owner and holders, and that
// receivers letting go while being told neither lose the rest of the walk nor touch freed memory.
#include "ObjectModelFakes.h"

#include "model/LinkGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace korvalin {
namespace {

using namespace test;
using Events = std::vector<std::string>;

/// A holder that lets go of the object (or of another holder's hold) when told `kind`.
class LettingGoHolder : public LoggedHolder {
public:
    using test::LoggedReceiver<Possessor>::LoggedReceiver;
    // The base class logs the call before the hold is released, so a walk that lets go reads "A
    // 1", then "V released". Releasing inside the callback changes the holder list while the
    // caller is still walking it, which is the situation these tests need.
    bool OnNotify(Possession* p, PossessionNotice& notice) override
    {
        LoggedHolder::OnNotify(p, notice);
        if (notice.kind == kind)
            GetRegistry()->Release(p, victim ? victim : this);
        // The base class's answer is dropped, so a `refuse` list set on this holder has no effect
        // and the walk goes on past it.
        return true;
    }
    // The default suits removal of an object; tests that need the release during another notice
    // overwrite it before notifying.
    int kind = kNoticeGoingAway;
    // Null means the holder releases its own hold. Otherwise the named holder loses its hold and
    // this one keeps its own.
    Possessor* victim = nullptr;
};

// Vetoes each change it is asked about, so a test can separate the group's refusal from a refusal
// by the object, its owner or a holder.
class RefusingGroup : public LinkGroup {
public:
    bool AllowChange(Possession*, PossessionNotice&) override { return false; }
};

// Counts the calls to OnLinkGroupChanged, which shows whether a repeated Add or Remove was treated
// as a real change of membership.
class CountingValue : public LoggedValue {
public:
    using LoggedValue::LoggedValue;
    void OnLinkGroupChanged() override { ++changes; }
    int changes = 0;
};

// Starts each test with one value "V", owned by "O" and held by "H1" and then "H2". Expected logs
// rely on that order: the object itself, the owner, then holders as they registered.
class PossessionNotifyTest : public ::testing::Test {
protected:
    // Clearing the log last keeps events from the setup out of the exact comparisons the tests
    // make.
    void SetUp() override
    {
        value = static_cast<LoggedValue*>(registry.RegisterOwned(new LoggedValue(&log, "V", 1), &owner));
        registry.Register(value, &h1);
        registry.Register(value, &h2);
        log.Clear();
    }

    // The registry and the log come before the owner and holders because those take their
    // addresses: members are built in declaration order and destroyed in reverse.
    ObjectRegistry registry;
    EventLog log;
    LoggedOwner owner{&registry, &log, "O"};
    LoggedHolder h1{&registry, &log, "H1"};
    LoggedHolder h2{&registry, &log, "H2"};
    // Not an owning pointer. After RemoveOwned the object is deleted, so tests that call it check
    // only the log and the holders from then on.
    LoggedValue* value = nullptr;
};

// With `acceptValues` left unset the value itself refuses kind 6. Unforced, that ends the walk
// before the owner hears anything; forced, the walk completes and the refusal still makes the
// result false.
TEST_F(PossessionNotifyTest, BaseRefusesValueKindsUnlessForced)
{
    PossessionNotice changed(kNoticeValueChanged);
    EXPECT_FALSE(value->Notify(changed, nullptr, false));
    EXPECT_EQ(log.events, (Events{"V self 6"}));

    log.Clear();
    EXPECT_FALSE(value->Notify(changed, nullptr, true));  // told everybody, answered the AND
    EXPECT_EQ(log.events, (Events{"V self 6", "O 6", "H1 6", "H2 6"}));

    log.Clear();
    value->acceptValues = true;
    // The value now accepts, so the false result can come only from the owner. H2 is still told
    // after that refusal because the notice is forced.
    owner.refuse = {6};
    EXPECT_TRUE(value->Notify(changed, &h1, true) == false);
    EXPECT_EQ(log.events, (Events{"V self 6", "O 6", "H2 6"}));  // the except holder is skipped
}

// Value and owner accept here, so H1's refusal alone decides. Unforced, H2 is never reached;
// forced, H2 hears the notice but the result stays false.
TEST_F(PossessionNotifyTest, HolderRefusalStopsTheRestUnlessForced)
{
    value->acceptValues = true;
    h1.refuse = {6};
    PossessionNotice changed(kNoticeValueChanged);
    EXPECT_FALSE(value->Notify(changed, nullptr, false));
    EXPECT_EQ(log.events, (Events{"V self 6", "O 6", "H1 6"}));
    log.Clear();
    EXPECT_FALSE(value->Notify(changed, nullptr, true));
    EXPECT_EQ(log.events, (Events{"V self 6", "O 6", "H1 6", "H2 6"}));
}

// Both values share one owner, so a notice passed through the group logs "O 6" twice: once within
// W's complete walk, and again within V's own walk, which follows it.
TEST_F(PossessionNotifyTest, LinkGroupHearsFirstAndOnlyTheKindsItPasses)
{
    auto* other = static_cast<LoggedValue*>(registry.RegisterOwned(new LoggedValue(&log, "W", 2), &owner));
    LoggedHolder otherHolder(&registry, &log, "HW");
    registry.Register(other, &otherHolder);
    value->acceptValues = other->acceptValues = true;
    LinkGroup group;
    group.Add(value);
    group.Add(other);
    value->SetLinkGroup(&group);
    other->SetLinkGroup(&group);
    group.Enable();
    log.Clear();

    PossessionNotice changed(kNoticeValueChanged);
    EXPECT_TRUE(value->Notify(changed, nullptr, false));
    EXPECT_EQ(log.events, (Events{"W self 6", "O 6", "HW 6", "V self 6", "O 6", "H1 6", "H2 6"}));
    // The sender's notice ends with a zero `propagated` count even though it went through the
    // group to W.
    EXPECT_EQ(changed.propagated, 0);

    struct Case {
        const char* what;
        int kind;
        bool enabled;
        int suspend;
    };
    const Case quiet[] = {{"kind 3 is never passed on", kNoticeRemoved, true, 0},
                          {"disabled group", kNoticeValueChanged, false, 0},
                          {"links suspended", kNoticeValueChanged, true, 1}};
    for (const Case& c : quiet) {
        log.Clear();
        // Every row sets the state explicitly, so the suspended row turns the group back on after
        // the disabled row and tests suspension by itself.
        c.enabled ? group.Enable() : group.Disable();
        for (int i = 0; i < c.suspend; ++i)
            registry.SuspendLinks();
        PossessionNotice notice(c.kind);
        value->Notify(notice, nullptr, true);
        // The letter W occurs both in the linked value's events and in those of its holder "HW",
        // so one search catches either being told.
        for (const std::string& e : log.events)
            EXPECT_EQ(e.find('W'), std::string::npos) << c.what << ": " << e;
        // Suspension is counted, so each SuspendLinks needs its own ResumeLinks; the check after
        // the loop confirms the count is back at zero.
        for (int i = 0; i < c.suspend; ++i)
            registry.ResumeLinks();
    }
    EXPECT_EQ(registry.GetLinkSuspension(), 0);
    // The group is local to this test while the values belong to the fixture's registry, so both
    // are detached before the group is destroyed.
    value->ClearLinkGroup();
    other->ClearLinkGroup();
}

// The group is asked before anybody is told. Unforced, its veto leaves the log empty, without even
// "V self 6". Forced, V's own walk runs in full, W stays silent and the result is still false.
TEST_F(PossessionNotifyTest, RefusedLinkRuleSilencesUnlessForced)
{
    auto* other = static_cast<LoggedValue*>(registry.RegisterOwned(new LoggedValue(&log, "W", 2), &owner));
    value->acceptValues = other->acceptValues = true;
    RefusingGroup group;
    group.Add(value);
    group.Add(other);
    value->SetLinkGroup(&group);
    group.Enable();
    log.Clear();
    PossessionNotice changed(kNoticeValueChanged);
    EXPECT_FALSE(value->Notify(changed, nullptr, false));
    EXPECT_TRUE(log.events.empty());
    PossessionNotice forced(kNoticeValueChanged);
    EXPECT_FALSE(value->Notify(forced, nullptr, true));
    EXPECT_EQ(log.events, (Events{"V self 6", "O 6", "H1 6", "H2 6"}));
    value->ClearLinkGroup();
}

// A, B and C each drop their hold while hearing kind 1, yet the next in line is still told. Having
// let go, they are absent from the kind 3 walk that follows. H1 and H2 keep their holds, hear both
// kinds, and lose those holds without a "released" event.
TEST_F(PossessionNotifyTest, HoldersLettingGoDuringKindOneAreAllTold)
{
    LettingGoHolder a(&registry, &log, "A"), b(&registry, &log, "B"), c(&registry, &log, "C");
    for (Possessor* h : {static_cast<Possessor*>(&a), static_cast<Possessor*>(&b), static_cast<Possessor*>(&c)})
        registry.Register(value, h);
    log.Clear();
    registry.RemoveOwned(value, &owner);
    EXPECT_EQ(log.events, (Events{"V self 1", "H1 1", "H2 1", "A 1", "V released", "B 1", "V released", "C 1",
                                  "V released", "V self 3", "O 3", "H1 3", "H2 3", "V deleted"}));
    EXPECT_EQ(a.GetHeldCount(), 0);
    EXPECT_EQ(h1.GetHeldCount(), 0);
}

// N is released by K before its turn, so it must not be told although it was registered when the
// walk began. The second "V released" is N's hold. Six holders less S and N leaves the four
// counted at the end.
TEST_F(PossessionNotifyTest, HoldersLettingGoDuringAValueNoticeKeepTheWalkValid)
{
    value->acceptValues = true;
    LettingGoHolder self(&registry, &log, "S");  // lets go of itself
    LettingGoHolder killer(&registry, &log, "K");  // makes the next holder let go
    LoggedHolder next(&registry, &log, "N");
    LoggedHolder last(&registry, &log, "L");
    self.kind = killer.kind = kNoticeValueChanged;
    killer.victim = &next;
    for (Possessor* h : std::initializer_list<Possessor*>{&self, &killer, &next, &last})
        registry.Register(value, h);
    log.Clear();
    PossessionNotice changed(kNoticeValueChanged);
    EXPECT_TRUE(value->Notify(changed, nullptr, true));
    EXPECT_EQ(log.events, (Events{"V self 6", "O 6", "H1 6", "H2 6", "S 6", "V released", "K 6", "V released", "L 6"}));
    EXPECT_EQ(value->GetHolderCount(), 4);
    EXPECT_EQ(value->GetReferenceCount(), 4);
}

/// A holder that makes another take hold of the object while it is told.
class HoldingHolder : public LoggedHolder {
public:
    using test::LoggedReceiver<Possessor>::LoggedReceiver;
    // `std::exchange` empties `newcomer` before Register runs, so later kind 6 notices do not
    // register the same holder again.
    bool OnNotify(Possession* p, PossessionNotice& notice) override
    {
        LoggedHolder::OnNotify(p, notice);
        if (newcomer && notice.kind == kNoticeValueChanged)
            GetRegistry()->Register(p, std::exchange(newcomer, nullptr));
        return true;
    }
    Possessor* newcomer = nullptr;
};

// The steps form one sequence on W, whose holder count goes 1, 1, 1, 0, 2, 2. Each step starts
// from the holders the previous one left, so reordering or removing one changes what the later
// ones expect.
TEST_F(PossessionNotifyTest, AnObjectsFirstHolderIsToldAsAnyAndKeepsItsPlaceWhenOthersComeAndGo)
{
    auto* w = static_cast<LoggedValue*>(registry.RegisterOwned(new LoggedValue(&log, "W", 2), &owner));
    w->acceptValues = true;
    LettingGoHolder first(&registry, &log, "F");  // lets go of itself when told kind 6
    first.kind = kNoticeValueChanged;
    HoldingHolder second(&registry, &log, "S");
    LoggedHolder third(&registry, &log, "T");
    LoggedHolder fourth(&registry, &log, "U");
    PossessionNotice changed(kNoticeValueChanged);
    PossessionNotice created(kNoticeDeviceCreated);
    const struct {
        const char* step;
        std::function<void()> act;
        Events told;
        std::int32_t holders;
    } steps[] = {
        {"one holder", [&] { registry.Register(w, &first); w->Notify(created, nullptr, true); },
         {"W self 64", "O 64", "F 64"}, 1},
        {"the holder passed over", [&] { w->Notify(created, &first, true); }, {"W self 64", "O 64"}, 1},
        {"a refusal stops an unforced notice", [&] { w->refuse = {64}; w->Notify(created, nullptr, false); w->refuse.clear(); },
         {"W self 64"}, 1},
        {"the one holder lets go while told", [&] { w->Notify(changed, nullptr, true); }, {"W self 6", "O 6", "F 6", "W released"}, 0},
        {"a holder taking hold while the one holder is told hears the next notice",
         [&] {
             // T takes hold while S is being told kind 6. The walk under way does not reach T, but
             // the kind 64 notice sent next does.
             second.newcomer = &third;
             registry.Register(w, &second);
             w->Notify(changed, nullptr, true);
             w->Notify(created, nullptr, true);
         },
         {"W self 6", "O 6", "S 6", "W self 64", "O 64", "S 64", "T 64"}, 2},
        {"the first holder stays first after the second lets go and another comes",
         [&] {
             registry.Release(w, &third);
             registry.Register(w, &fourth);
             w->Notify(created, nullptr, true);
         },
         {"W released", "W self 64", "O 64", "S 64", "U 64"}, 2},
    };
    // The log is cleared per step, so `told` lists that step's events alone. Reference count and
    // holder count must agree after every step, including the one that ends with no holders.
    for (const auto& step : steps) {
        log.Clear();
        step.act();
        EXPECT_EQ(log.events, step.told) << step.step;
        EXPECT_EQ(w->GetHolderCount(), step.holders) << step.step;
        EXPECT_EQ(w->GetReferenceCount(), step.holders) << step.step;
    }
    EXPECT_EQ(first.GetHeldCount(), 0);
    EXPECT_EQ(third.GetHeldCount(), 0);

    // A link group joining an object with one holder keeps the holder; the object going tells
    // both holders in the order they took hold, and neither keeps pointing at it.
    auto* v = static_cast<LoggedValue*>(registry.RegisterOwned(new LoggedValue(&log, "X", 3), &owner));
    registry.Register(v, &third);
    auto* group = new LinkGroup;  // deleted when its last member leaves
    group->Add(v);
    v->SetLinkGroup(group);
    registry.Register(v, &fourth);
    EXPECT_EQ(v->Holders(), (std::vector<Possessor*>{&third, &fourth}));
    log.Clear();
    registry.RemoveOwned(v, &owner);
    EXPECT_EQ(log.events, (Events{"X self 1", "T 1", "U 1", "X self 3", "O 3", "T 3", "U 3", "X deleted"}));
    EXPECT_EQ(third.GetHeldCount(), 0);
    // U lost its hold on X but still holds W from the last step above, hence one and not zero.
    EXPECT_EQ(fourth.GetHeldCount(), 1);
}

// The repeated registration of V6 must leave nothing behind: one "V6 released" is logged and its
// holder count reaches zero. The values can still be read after ReleaseAll because their owner
// keeps them alive.
TEST_F(PossessionNotifyTest, AHolderLetsGoOfWhatItHoldsInTheOrderItTookHold)
{
    LoggedHolder holder(&registry, &log, "H");
    std::vector<LoggedValue*> held;
    for (std::uint32_t n : {5u, 6u, 7u}) {
        held.push_back(static_cast<LoggedValue*>(registry.RegisterOwned(new LoggedValue(&log, "V" + std::to_string(n), n), &owner)));
        registry.Register(held.back(), &holder);
    }
    registry.Register(held[1], &holder);  // a second hold of one object counts once
    EXPECT_EQ(holder.GetHeldCount(), 3);
    EXPECT_TRUE(holder.Holds(held[2]));
    log.Clear();
    holder.ReleaseAll();
    EXPECT_EQ(log.events, (Events{"V5 released", "V6 released", "V7 released"}));
    EXPECT_EQ(holder.GetHeldCount(), 0);
    EXPECT_FALSE(holder.Holds(held[2]));
    for (LoggedValue* v : held)
        EXPECT_EQ(v->GetHolderCount(), 0);
}

/// A holder that acts on value notices (kind 6) alone.
class NarrowHolder : public LoggedHolder {
public:
    using test::LoggedReceiver<Possessor>::LoggedReceiver;
    // The span points into a static array, so it stays valid after the call returns.
    std::optional<std::span<const std::int32_t>> NoticeKindsActedOn() const override { return kKinds; }
    static constexpr std::int32_t kKinds[] = {kNoticeValueChanged};
};

// The value has 24 holders here: H1, H2, twenty narrow ones, S and L. With that many, a forced
// notice skips narrow holders for kinds outside their list, whereas with three holders the same
// kind 64 notice does reach a narrow one.
TEST_F(PossessionNotifyTest, AnObjectHeldByManyTellsNarrowHoldersOnlyTheirKindsWhenForced)
{
    // Held through pointers so that the addresses given to the registry stay the same when the
    // vector grows.
    std::vector<std::unique_ptr<NarrowHolder>> narrow;
    for (int i = 0; i < 20; ++i) {
        narrow.push_back(std::make_unique<NarrowHolder>(&registry, &log, "N" + std::to_string(i)));
        registry.Register(value, narrow.back().get());
    }
    LettingGoHolder leaving(&registry, &log, "S");  // a listener that lets go while told
    leaving.kind = kNoticeDeviceCreated;
    LoggedHolder last(&registry, &log, "L");
    registry.Register(value, &leaving);
    registry.Register(value, &last);
    value->acceptValues = true;
    // Matches the name plus a space at the start of an event, so counting "N1" does not also count
    // "N10" to "N19".
    auto heard = [&](const std::string& who) {
        return std::count_if(log.events.begin(), log.events.end(),
                             [&](const std::string& e) { return e.rfind(who + " ", 0) == 0; });
    };

    // A forced notice of a kind no narrow holder acts on reaches the others, in their order.
    log.Clear();
    PossessionNotice created(kNoticeDeviceCreated);
    EXPECT_TRUE(value->Notify(created, nullptr, true));
    EXPECT_EQ(log.events, (Events{"V self 64", "O 64", "H1 64", "H2 64", "S 64", "V released", "L 64"}));
    log.Clear();
    // S let go during the previous notice and H2 is the except holder, which leaves H1 and L as
    // the listeners told.
    EXPECT_TRUE(value->Notify(created, &h2, true));
    EXPECT_EQ(log.events, (Events{"V self 64", "O 64", "H1 64", "L 64"}));

    // Their own kind reaches every holder in the order they took hold.
    log.Clear();
    PossessionNotice changed(kNoticeValueChanged);
    EXPECT_TRUE(value->Notify(changed, nullptr, true));
    // V and O, then H1 and H2, then twenty narrow holders, then L: 25 events, which puts N0 at
    // index 4.
    ASSERT_EQ(log.events.size(), 2u + 2u + 20u + 1u);
    EXPECT_EQ(log.events[4], "N0 6");
    EXPECT_EQ(log.events.back(), "L 6");

    // Unforced, a refusal stops the walk wherever it is, as with few holders.
    narrow[0]->refuse = {kNoticeDeviceSelected};
    log.Clear();
    PossessionNotice selected(kNoticeDeviceSelected);
    // Unforced, narrow holders are asked even about kinds outside their list: N0 hears this one
    // and refuses, so neither N1 nor L is reached.
    EXPECT_FALSE(value->Notify(selected, nullptr, false));
    EXPECT_EQ(heard("L"), 0);
    EXPECT_EQ(heard("N1"), 0);
    EXPECT_EQ(heard("N0"), 1);

    // A sender that tells the narrow holders otherwise passes them even on their own kind.
    log.Clear();
    EXPECT_TRUE(value->NotifyListeners(changed));
    EXPECT_EQ(log.events, (Events{"V self 6", "O 6", "H1 6", "H2 6", "L 6"}));

    // The going-away notice reaches all of them.
    log.Clear();
    // Kinds 1 and 3 are not in the narrow holders' list either, but removal tells them regardless,
    // so that no holder misses the object's end.
    registry.RemoveOwned(value, &owner);
    EXPECT_EQ(heard("N19"), 2);  // kinds 1 and 3
    EXPECT_EQ(heard("L"), 2);
}

// With three holders the narrow one hears a forced notice of a kind it does not list.
// NotifyListeners passes it over even for kind 6, which it does list.
TEST_F(PossessionNotifyTest, AnObjectHeldByFewPassesNarrowHoldersOnlyWhenAsked)
{
    NarrowHolder narrow(&registry, &log, "N");
    registry.Register(value, &narrow);
    value->acceptValues = true;
    log.Clear();
    PossessionNotice created(kNoticeDeviceCreated);
    EXPECT_TRUE(value->Notify(created, nullptr, true));
    EXPECT_EQ(log.events, (Events{"V self 64", "O 64", "H1 64", "H2 64", "N 64"}));
    log.Clear();
    PossessionNotice changed(kNoticeValueChanged);
    EXPECT_TRUE(value->NotifyListeners(changed));
    EXPECT_EQ(log.events, (Events{"V self 6", "O 6", "H1 6", "H2 6"}));
}

// Calls the value's OnNotify directly, without the registry, to show that kind 1 alone makes it
// leave its group and forget the pointer.
TEST_F(PossessionNotifyTest, LeavingTheLinkGroupOnKindOne)
{
    // Allocated with `new` because the value's departure deletes an emptied group.
    auto* group = new LinkGroup;
    group->Add(value);
    value->SetLinkGroup(group);
    PossessionNotice goingAway(kNoticeGoingAway);
    EXPECT_TRUE(value->OnNotify(goingAway));  // the last member leaves: the group is deleted
    EXPECT_EQ(value->GetLinkGroup(), nullptr);

    auto* other = static_cast<CountingValue*>(registry.RegisterOwned(new CountingValue(&log, "W", 2), &owner));
    // This group is on the stack, so it must not be emptied through OnNotify. `other` stays a
    // member while the value leaves that way, and is then taken out with Remove, which does not
    // delete the group.
    LinkGroup kept;
    kept.Add(other);
    kept.Add(other);
    EXPECT_EQ(other->changes, 1);
    kept.Add(value);
    value->SetLinkGroup(&kept);
    EXPECT_TRUE(value->OnNotify(goingAway));
    EXPECT_EQ(kept.GetMemberCount(), 1);
    EXPECT_EQ(value->GetLinkGroup(), nullptr);
    EXPECT_TRUE(kept.Remove(other));
    EXPECT_FALSE(kept.Remove(other));
    // One change for joining and one for leaving. The repeated Add, the failed second Remove, and
    // the value's coming and going do not notify `other`.
    EXPECT_EQ(other->changes, 2);
}

/// A bitmap's chain: 7, 6, 9, -1.
class BitmapLike : public Possession {
public:
    std::int32_t GetClassIdAt(int level) const override
    {
        // Two levels are added in front of the base chain, so deeper levels are shifted by two:
        // level 2 asks the base for level 0 and gets 9, level 3 asks for level 1 and gets -1.
        return level == 0 ? kClassIdManagedBitmap : level == 1 ? kClassIdManagedResource : Possession::GetClassIdAt(level - 2);
    }
    std::int32_t GetClassId() const override { return kClassIdManagedBitmap; }
};

TEST(ClassIdTest, KindWalksTheChain)
{
    BitmapLike bitmap;
    EXPECT_TRUE(bitmap.IsKindOf(kClassIdManagedResource));
    EXPECT_TRUE(bitmap.IsKindOf(kClassIdPossession));
    // The end marker counts as part of the chain, so asking for it succeeds too.
    EXPECT_TRUE(bitmap.IsKindOf(kClassIdEnd));
    EXPECT_FALSE(bitmap.IsKindOf(kClassIdManagedValue));
    ObjectRegistry registry;
    Possessor holder(&registry);
    // A holder's chain is separate from that of held objects: it contains 0 but not 9, which the
    // bitmap's chain does contain.
    EXPECT_TRUE(holder.IsKindOf(0));
    EXPECT_FALSE(holder.IsKindOf(9));
}

}  // namespace
}  // namespace korvalin
