// Guards interning, reference counting and deletion by the registry: an object deleted while
// still held, one never deleted, or one handed out for another's identity is the fault to catch.
#include "ObjectModelFakes.h"

#include "model/CStringList.h"
#include "model/IdentityList.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <utility>

namespace korvalin {
namespace {

using namespace test;
using Events = std::vector<std::string>;

class ObjectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoggedValue::live = 0;
        PlainHolder::live = 0;
    }
    void TearDown() override
    {
        registry.DeleteAll();
        EXPECT_EQ(LoggedValue::live, 0) << "an object was never deleted";
    }

    LoggedValue* Make(const std::string& label, std::uint32_t number, std::int32_t kind = 0)
    {
        return new LoggedValue(&log, label, number, kind);
    }
    LoggedValue* MakeNamed(const std::string& label, const std::string& name)
    {
        return new LoggedValue(&log, label, Identity(name));
    }

    ObjectRegistry registry;
    EventLog log;
    LoggedOwner owner{&registry, &log, "O"};
    LoggedHolder h1{&registry, &log, "H1"};
    LoggedHolder h2{&registry, &log, "H2"};
};

TEST_F(ObjectRegistryTest, EqualIdentitiesInternToOneObject)
{
    Possession* first = registry.Register(Make("A", 5), &h1);
    Possession* second = registry.Register(Make("B", 5), &h2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_EQ(log.events, (Events{"B deleted"}));
    EXPECT_EQ(registry.Register(Make("C", 6), &h1, true), nullptr);  // look-up only
    EXPECT_EQ(LoggedValue::live, 1);
    EXPECT_EQ(registry.Lookup(first->GetIdentity(), &h1), first);
    EXPECT_EQ(first->GetReferenceCount(), 2);  // h1 held it already
}

TEST_F(ObjectRegistryTest, LastReleaseDeletesAfterNoticesOneAndThree)
{
    Possession* value = registry.Register(Make("V", 5), &h1);
    registry.Register(value, &h2);
    registry.Release(value, &h1);
    EXPECT_EQ(log.events, (Events{"V released"}));
    log.Clear();
    registry.Release(value, &h2);
    EXPECT_EQ(log.events, (Events{"V self 1", "V self 3", "V deleted"}));
    EXPECT_EQ(registry.GetRegisteredCount(), 0);
    EXPECT_EQ(h2.GetHeldCount(), 0);
}

TEST_F(ObjectRegistryTest, OwnedObjectsSurviveTheirHolders)
{
    Possession* value = registry.RegisterOwned(Make("V", 5), &owner);
    registry.Register(value, &h1);
    registry.Release(value, &h1);
    EXPECT_EQ(LoggedValue::live, 1);
    EXPECT_EQ(value->GetReferenceCount(), 0);
    EXPECT_FALSE(value->ReleaseBy(&h2));  // holds nothing: nothing changes

    LoggedOwner other(&registry, &log, "P");
    EXPECT_EQ(registry.RegisterOwned(Make("W", 5), &other), nullptr);
    EXPECT_EQ(value->GetOwner(), &owner);
    EXPECT_EQ(LoggedValue::live, 1);  // the duplicate argument was deleted
    registry.RemoveOwned(value, &other);  // not its owner: nothing
    EXPECT_EQ(LoggedValue::live, 1);
    registry.RemoveOwned(value, &owner);
    EXPECT_EQ(LoggedValue::live, 0);
}

TEST_F(ObjectRegistryTest, ObjectWithoutNameOrNumberIsNotDeletedWhileHeld)
{
    Possession* anonymous = registry.Register(new LoggedValue(&log, "X", Identity()), &h1);
    registry.Register(anonymous, &h2);
    EXPECT_EQ(anonymous->GetReferenceCount(), 2);
    EXPECT_EQ(registry.Find(*anonymous), nullptr);  // no look-up reaches it
    registry.Release(anonymous, &h1);
    EXPECT_EQ(LoggedValue::live, 1);
    EXPECT_EQ(h2.GetHeldCount(), 1);
    registry.Release(anonymous, &h2);
    EXPECT_EQ(LoggedValue::live, 0);

    registry.Register(new LoggedValue(&log, "Y", Identity()), &h1);
    registry.DeleteAll();  // reached too
    EXPECT_EQ(LoggedValue::live, 0);
}

TEST_F(ObjectRegistryTest, SameNumberOfAnotherKindIsKeptAndRenumberedByValidation)
{
    Possession* a = registry.Register(Make("A", 5, 1), &h1);
    Possession* b = registry.Register(Make("B", 5, 2), &h2);
    ASSERT_NE(a, b);
    EXPECT_EQ(b->GetKind(), 2);
    EXPECT_EQ(registry.Find(a->GetIdentity()), a);
    EXPECT_EQ(registry.Find(b->GetIdentity()), b);

    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    CStringList report;
    EXPECT_TRUE(registry.ValidateAfterLoad(report));
    platform::SetUi(nullptr);
    EXPECT_EQ(report.GetCount(), 1);
    EXPECT_NE(b->GetNumber(), 5u);
    EXPECT_EQ(registry.GetNumberIndex().GetCount(), 2);
    EXPECT_EQ(registry.Find(b->GetIdentity()), b);
    registry.Release(b, &h2);  // released and deleted as itself
    EXPECT_EQ(LoggedValue::live, 1);
}

TEST_F(ObjectRegistryTest, BulkLoadingAnswersLikeOneByOneRegistration)
{
    // The same objects registered one by one and in bulk leave the same index and clashes.
    registry.AddOwned(Make("Old", 40), &owner);
    registry.BeginBulkLoad();
    LoggedValue* c = Make("C", 30);
    LoggedValue* a = Make("A", 10);
    LoggedValue* clashOld = Make("X", 40, 1);  // number of an indexed object, another kind
    LoggedValue* b = Make("B", 20);
    LoggedValue* clashNew = Make("Y", 10, 2);  // number of an earlier object of the same load
    for (LoggedValue* v : {c, a, clashOld, b, clashNew})
        registry.AddOwned(v, &owner);
    EXPECT_EQ(registry.Find(a->GetIdentity()), a);  // a look-up mid-load sees everything so far
    LoggedValue* d = Make("D", 0xFFFFFFF0u);
    registry.AddOwned(d, &owner);
    registry.EndBulkLoad();

    std::vector<std::uint32_t> numbers;
    registry.GetNumberIndex().ForEachInOrder([&numbers](Possession* object) { numbers.push_back(object->GetNumber()); });
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{10, 20, 30, 40, 0xFFFFFFF0u}));
    EXPECT_EQ(registry.GetRegisteredCount(), 7);
    for (LoggedValue* v : {a, b, c, d, clashOld, clashNew})
        EXPECT_EQ(registry.Find(v->GetIdentity()), v) << v->GetNumber();
    const Identity gone = b->GetIdentity();
    registry.RemoveOwned(clashNew, &owner);
    registry.RemoveOwned(b, &owner);
    EXPECT_EQ(registry.GetRegisteredCount(), 5);
    EXPECT_EQ(registry.Find(gone), nullptr);
}

TEST_F(ObjectRegistryTest, LookingUpAListTakesWhatLookingUpEachInTurnWould)
{
    Possession* one = registry.Register(Make("One", 1), &h1);
    Possession* two = registry.Register(Make("Two", 2), &h1);
    Possession* twoOther = registry.Register(Make("TwoOther", 2, 3), &h1);  // a number taken by another kind
    Possession* named = registry.Register(MakeNamed("N", "Name"), &h1);
    const Identity missing = Identity::WithFields(0, one->GetIdentity().GetFlags(), 99, "99");
    struct Case {
        std::vector<Identity> identities;
        Possession* last;
    };
    const Case cases[] = {
        {{one->GetIdentity(), twoOther->GetIdentity(), named->GetIdentity(), one->GetIdentity()}, one},
        {{two->GetIdentity(), missing}, nullptr},
        {{missing, twoOther->GetIdentity()}, twoOther},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        IdentityList list;
        for (const Identity& identity : c.identities)
            list.Add(identity);
        LoggedHolder each{&registry, &log, "Each"};
        LoggedHolder all{&registry, &log, "All"};
        Possession* last = nullptr;
        for (const Identity& identity : c.identities)
            last = registry.Lookup(identity, &each);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(registry.LookupEach(list, &all), c.last);
        for (Possession* object : {one, two, twoOther, named})
            EXPECT_EQ(object->IsHeldBy(&all), object->IsHeldBy(&each)) << object->GetNumber();
        EXPECT_EQ(all.Holds(one), each.Holds(one));
        registry.ReleaseAllHeldBy(&each);
        registry.ReleaseAllHeldBy(&all);
    }
    EXPECT_EQ(one->GetReferenceCount(), 1);
    EXPECT_EQ(LoggedValue::live, 4);
}

TEST_F(ObjectRegistryTest, PendingReferencesResolveAfterLoad)
{
    Possession* numbered = registry.RegisterOwned(Make("V", 3), &owner);
    Possession* named = registry.RegisterOwned(MakeNamed("N", "Mix"), &owner);
    Identity numberedId = numbered->GetIdentity();
    Possession* held = nullptr;
    Possession* byName = nullptr;
    Possession sentinel;
    Possession* missing = &sentinel;
    registry.AddPendingReference(numberedId, &h1, &held);
    registry.AddPendingReference(Identity("Mix"), nullptr, &byName);
    Identity absent;
    absent.SetNumber(99, true);
    registry.AddPendingReference(absent, &h2, &missing);

    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    CStringList report;
    EXPECT_FALSE(registry.ValidateAfterLoad(report));
    platform::SetUi(nullptr);
    EXPECT_EQ(held, numbered);
    EXPECT_EQ(numbered->GetReferenceCount(), 1);
    EXPECT_EQ(byName, named);
    EXPECT_EQ(missing, &sentinel);
    EXPECT_EQ(registry.GetPendingCount(), 0);
    ASSERT_FALSE(ui.StatusTexts().empty());
    EXPECT_EQ(ui.StatusTexts().front(), "Validating file");
}

/// Asks to be removed when validated, and says so in the report.
class SelfRemovingValue : public LoggedValue {
public:
    using LoggedValue::LoggedValue;
    bool Validate(bool& remove, CStringList& report) override
    {
        report.AddTail(GetName().empty() ? std::to_string(GetNumber()) : GetName());
        remove = true;
        return true;
    }
};

TEST_F(ObjectRegistryTest, ValidationRemovesOnRequestAndKeepsDeviceInfoForLast)
{
    registry.RegisterOwned(new SelfRemovingValue(&log, "D", Identity("DEVICE INFO")), &owner);
    registry.RegisterOwned(new SelfRemovingValue(&log, "S", Identity("Store")), &owner);
    registry.RegisterOwned(new SelfRemovingValue(&log, "V", 7, 0), &owner);
    CStringList report;
    EXPECT_TRUE(registry.ValidateAfterLoad(report));
    std::vector<std::string> lines;
    for (report.First(); report.IsValid(); report.Next())
        lines.push_back(report.GetCurrent());
    EXPECT_EQ(lines, (std::vector<std::string>{"7", "Store", "DEVICE INFO"}));
    EXPECT_EQ(registry.GetRegisteredCount(), 1);  // the network object is never removed
    EXPECT_NE(registry.Find(Identity("DEVICE INFO")), nullptr);
}

TEST_F(ObjectRegistryTest, ShutdownDeletesEverythingOnceWithoutNotices)
{
    registry.RegisterOwned(MakeNamed("D", "DEVICE INFO"), &owner);
    Possession* owned = registry.RegisterOwned(Make("V", 0x80000000u), &owner);
    Possession* held = registry.Register(Make("W", 4), &h1);
    registry.Register(owned, &h2);
    auto* plain = new PlainHolder(&registry);
    registry.Register(held, plain);
    log.Clear();

    registry.BeginShutdown();
    EXPECT_TRUE(ObjectRegistry::IsShuttingDown());
    EXPECT_EQ(h1.GetHeldCount(), 0);  // every holder dropped what it held
    registry.RemoveAllOwnedBy(&owner);
    registry.ReleaseAllHeldBy(&h2);
    registry.Release(held, &h1);
    PossessionNotice changed(kNoticeValueChanged);
    EXPECT_TRUE(owned->Notify(changed, nullptr, true));
    EXPECT_TRUE(log.events.empty());
    delete plain;  // a holder closed during shutdown releases nothing

    registry.DeleteAll();
    EXPECT_FALSE(ObjectRegistry::IsShuttingDown());
    // Numbered in ascending number first; the name-only network object last.
    EXPECT_EQ(log.events, (Events{"W deleted", "V deleted", "D deleted"}));
}

TEST_F(ObjectRegistryTest, ManyNumberedObjectsAcrossIndexRebuilds)
{
    std::vector<Possession*> objects;
    for (std::uint32_t i = 0; i < 1200; ++i)
        objects.push_back(registry.Register(new LoggedValue(nullptr, "", i * 2654435761u), (i % 2) ? &h1 : &h2));
    EXPECT_EQ(registry.GetNumberIndex().GetCapacity(), 1500);
    registry.ReleaseAllHeldBy(&h1);  // every odd one goes
    EXPECT_EQ(LoggedValue::live, 600);
    for (std::uint32_t i = 0; i < 1200; i += 2)
        ASSERT_EQ(registry.Find(objects[i]->GetIdentity()), objects[i]) << i;
    registry.Register(new LoggedValue(nullptr, "", 1), &h1);
    EXPECT_EQ(registry.GetNumberIndex().GetCapacity(), 1500);  // 1000 is not more than a step below
    for (std::uint32_t i = 0; i < 1200; i += 2)
        ASSERT_EQ(registry.Find(objects[i]->GetIdentity()), objects[i]) << i;
}

TEST_F(ObjectRegistryTest, PlainHoldersAreDeletedOnceWhenWhatTheyHeldGoes)
{
    auto* plain = new PlainHolder(&registry);
    registry.Register(registry.RegisterOwned(Make("V", 1), &owner), plain);
    registry.Register(registry.RegisterOwned(Make("W", 2), &owner), plain);
    EXPECT_EQ(plain->GetHeldCount(), 2);
    registry.RemoveAllOwnedBy(&owner);  // told twice, queued once
    EXPECT_EQ(PlainHolder::live, 0);
    EXPECT_EQ(LoggedValue::live, 0);
    EXPECT_EQ(registry.GetQueuedCount(), 0);
}

/// A value of another class, collected by its class id.
class ListedValue : public LoggedValue {
public:
    static constexpr std::int32_t kClassId = kClassIdLocalPresetStore;
    using LoggedValue::LoggedValue;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassId : LoggedValue::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassId; }
};

TEST_F(ObjectRegistryTest, ObjectsKeptListedAreCollectedInTheRegistrysOwnOrder)
{
    // Numbered ones by number, then one whose number another kind holds, then name-only ones
    // in the order they came; never an unnamed one, a removed one or one of another class.
    // Listing begun before, amid or never must not change what a save writes.
    enum class Listing { Never, Before, Amid };
    for (Listing when : {Listing::Never, Listing::Before, Listing::Amid}) {
        ObjectRegistry r;
        LoggedOwner o{&r, &log, "O"};
        if (when == Listing::Before)
            r.KeepListed(ListedValue::kClassId);
        for (std::uint32_t n : {9u, 3u, 12u})
            r.AddOwned(new ListedValue(&log, "S", n), &o);
        for (std::uint32_t n : {5u, 4u})
            r.AddOwned(new LoggedValue(&log, "V", n), &o);
        r.AddOwned(new ListedValue(&log, "S", 5, 1), &o);  // number 5 is another kind's
        r.AddOwned(new ListedValue(&log, "S", Identity("Mix")), &o);
        r.AddOwned(new LoggedValue(&log, "V", Identity("Other")), &o);
        r.AddOwned(new ListedValue(&log, "S", Identity()), &o);
        if (when == Listing::Amid)
            r.KeepListed(ListedValue::kClassId);
        r.BeginBulkLoad();
        r.AddLoaded(new ListedValue(&log, "S", 1), false);
        r.EndBulkLoad();
        r.AddOwned(new ListedValue(&log, "S", Identity("Amp")), &o);
        Identity twelve;
        twelve.SetNumber(12, true);
        r.RemoveOwned(r.Find(twelve), &o);
        Identity three;
        three.SetNumber(3, true);
        Possession* unregistered = r.Find(three);
        r.Unregister(unregistered);
        delete unregistered;

        std::vector<std::string> collected;
        struct {
            std::vector<std::string>* out;
            void AddTail(Possession* p)
            {
                out->push_back(p->IsNameOnly() ? p->GetName()
                                               : std::to_string(p->GetNumber()) + "/" + std::to_string(p->GetKind()));
            }
        } sink{&collected};
        EXPECT_EQ(r.CollectByClassId(ListedValue::kClassId, sink), 5) << static_cast<int>(when);
        EXPECT_EQ(collected, (std::vector<std::string>{"1/0", "9/0", "5/1", "Mix", "Amp"})) << static_cast<int>(when);
    }
}

TEST_F(ObjectRegistryTest, CollectAndReferenceForms)
{
    registry.RegisterOwned(Make("V", 2), &owner);
    registry.RegisterOwned(Make("U", 1), &owner);
    registry.RegisterOwned(MakeNamed("N", "Mix"), &owner);
    TDirectLinkedList<Possession> all;
    EXPECT_EQ(registry.CollectByKind(kClassIdEnd, all), 3);
    std::vector<std::uint32_t> numbers;
    for (all.First(); all.IsValid(); all.Next())
        numbers.push_back(all.GetCurrent()->IsNameOnly() ? 1000 : all.GetCurrent()->GetNumber());
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1000, 1, 2}));
    TDirectLinkedList<Possession> byId;
    EXPECT_EQ(registry.CollectByClassId(kClassIdPossession, byId), 3);
    byId.Last();
    EXPECT_TRUE(byId.GetCurrent()->IsNameOnly());

    Identity two;
    two.SetNumber(2, true);
    Possession* reference = registry.Find(two);
    platform::MemFile file;
    {
        platform::Archive ar(file, platform::Archive::Mode::Store);
        registry.ReferenceSerialize(reference, ar);
        ar.Close();
    }
    platform::MemFile in(file.Data());
    platform::Archive ar(in, platform::Archive::Mode::Load);
    Possession* back = nullptr;
    registry.ReferenceSerialize(back, ar);
    EXPECT_EQ(back, reference);
    EXPECT_EQ(reference->GetReferenceCount(), 0);

    Possession* none = nullptr;  // a null reference is stored and read back as null
    platform::MemFile nullFile;
    {
        platform::Archive store(nullFile, platform::Archive::Mode::Store);
        registry.ReferenceSerialize(none, store);
        store.Close();
    }
    platform::MemFile nullIn(nullFile.Data());
    platform::Archive load(nullIn, platform::Archive::Mode::Load);
    none = reference;
    registry.ReferenceSerialize(none, load);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ObjectRegistryTest, LoadedObjectsAreIndexedWithoutReferences)
{
    Possession* first = Make("A", 8);
    registry.AddLoaded(first, false);
    EXPECT_EQ(registry.Find(first->GetIdentity()), first);
    LoggedValue duplicate(nullptr, "B", 8);
    registry.AddLoaded(&duplicate, false);  // an equal one is registered: the caller keeps it
    EXPECT_TRUE(duplicate.IsUnregistered());
    EXPECT_EQ(registry.GetRegisteredCount(), 1);
    Possession* added = Make("C", 9);
    registry.AddOwned(added, &owner);
    EXPECT_EQ(added->GetOwner(), &owner);
    EXPECT_EQ(registry.Find(added->GetIdentity()), added);
}

// Which objects heard notice kind 6 through their own handler, in order.
Events HeardSelf(const EventLog& log)
{
    Events heard;
    for (const std::string& e : log.events)
        if (e.find(" self ") != std::string::npos)
            heard.push_back(e);
    return heard;
}

TEST_F(ObjectRegistryTest, ForcedBroadcastsGoOnPastARefusal)
{
    auto* first = Make("V1", 1);
    first->refuse = {6};
    registry.RegisterOwned(first, &owner);
    registry.RegisterOwned(Make("V2", 2), &owner);
    registry.RegisterOwned(Make("V3", 3), &owner);
    using Broadcast = bool (ObjectRegistry::*)(std::int32_t, PossessionNotice&, bool);
    for (Broadcast broadcast : {&ObjectRegistry::NotifyAllOfKind, &ObjectRegistry::NotifyAllOfClassId}) {
        log.Clear();
        PossessionNotice asked(6);
        EXPECT_FALSE((registry.*broadcast)(kClassIdPossession, asked, false));
        EXPECT_EQ(HeardSelf(log), (Events{"V1 self 6"})) << "an unforced broadcast stops at the refusal";
        log.Clear();
        PossessionNotice forced(6);
        (registry.*broadcast)(kClassIdPossession, forced, true);
        EXPECT_EQ(HeardSelf(log), (Events{"V1 self 6", "V2 self 6", "V3 self 6"}));
        log.Clear();
        PossessionNotice other(6);
        EXPECT_TRUE((registry.*broadcast)(987654, other, true));  // no object of that class
        EXPECT_TRUE(HeardSelf(log).empty());
    }
}

TEST_F(ObjectRegistryTest, ANoticeByIdentityReachesThatObjectAloneAndNothingWhenNoneIsThere)
{
    registry.RegisterOwned(Make("V1", 1), &owner);
    Possession* second = registry.RegisterOwned(Make("V2", 2), &owner);
    registry.RegisterOwned(MakeNamed("N", "Mix"), &owner);
    const std::uint32_t flags = second->GetIdentity().GetFlags();
    const struct {
        Identity identity;
        Events heard;
    } cases[] = {
        {second->GetIdentity(), {"V2 self 6"}},
        {Identity("Mix"), {"N self 6"}},
        {Identity::WithFields(0, flags, 3, "3"), {}},
        {Identity("Amp"), {}},
    };
    for (const auto& c : cases) {
        log.Clear();
        PossessionNotice notice(6);
        registry.NotifyByIdentity(c.identity, notice, false);
        EXPECT_EQ(HeardSelf(log), c.heard) << c.identity.GetName();
    }
}

TEST_F(ObjectRegistryTest, RemovingAllOwnedSkipsWhatAReceiverRemovedMeanwhile)
{
    // A value whose removal notice removes another owned value before the sweep reaches it.
    class Remover : public LoggedValue {
    public:
        using LoggedValue::LoggedValue;
        bool OnNotify(PossessionNotice& notice) override
        {
            if (notice.kind == kNoticeRemoved && victim) {
                Possession* gone = victim;
                victim = nullptr;
                registry->RemoveOwned(gone, owner);
            }
            return LoggedValue::OnNotify(notice);
        }
        ObjectRegistry* registry = nullptr;
        PossessionOwner* owner = nullptr;
        Possession* victim = nullptr;
    };
    auto* remover = new Remover(&log, "R", 1);
    registry.RegisterOwned(remover, &owner);
    Possession* victim = registry.RegisterOwned(Make("W", 2), &owner);
    registry.RegisterOwned(Make("X", 3), &owner);
    remover->registry = &registry;
    remover->owner = &owner;
    remover->victim = victim;
    registry.RemoveAllOwnedBy(&owner);
    EXPECT_EQ(LoggedValue::live, 0);
    EXPECT_EQ(registry.GetRegisteredCount(), 0);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "W deleted"), 1);
}

// The paths below are the registry's defences: each test fails, or crashes under the
// sanitizers, when the check it names is taken out.

TEST_F(ObjectRegistryTest, NothingIsReleasedOrRemovedWhileShuttingDown)
{
    Possession* before = registry.Register(Make("B", 8), &h1);
    registry.Register(before, &h2);
    registry.BeginShutdown();
    EXPECT_EQ(h1.GetHeldCount(), 0);  // every holder dropped what it held, and no count fell
    EXPECT_EQ(before->GetReferenceCount(), 2);
    // Objects that gain a holder or an owner after the shutdown began are kept to the end too.
    Possession* held = registry.Register(Make("N", 9), &h1);
    registry.RegisterOwned(Make("M", 10), &owner);
    registry.Release(held, &h1);
    registry.ReleaseAllHeldBy(&h1);
    registry.RemoveAllOwnedBy(&owner);
    EXPECT_EQ(LoggedValue::live, 3);
    EXPECT_EQ(h1.GetHeldCount(), 1);  // holder bookkeeping waits too
    EXPECT_TRUE(log.events.empty());

    registry.DeleteAll();
    std::sort(log.events.begin(), log.events.end());
    EXPECT_EQ(log.events, (Events{"B deleted", "M deleted", "N deleted"}));
    EXPECT_EQ(h1.GetHeldCount(), 0);  // no holder keeps pointing at a deleted object
}

TEST_F(ObjectRegistryTest, ReleasingOrRemovingWhatIsNotRegisteredChangesNothing)
{
    Possession* kept = registry.RegisterOwned(Make("V", 5), &owner);
    registry.Register(kept, &h1);
    // Objects never registered (the registry takes them, as it takes every argument).
    registry.Release(Make("X", 77), &h1);
    registry.RemoveOwned(Make("Y", 78), &owner);
    registry.Release(nullptr, &h1);
    registry.RemoveOwned(nullptr, &owner);
    EXPECT_EQ(log.events, (Events{"X deleted", "Y deleted"}));
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    EXPECT_EQ(LoggedValue::live, 1);
}

TEST_F(ObjectRegistryTest, AHolderReleasingTwiceLetsGoOnce)
{
    Possession* value = registry.Register(Make("V", 5), &h1);
    registry.Register(value, &h2);
    registry.Release(value, &h1);
    registry.Release(value, &h1);  // h1 holds it no more: h2's reference stays
    EXPECT_EQ(LoggedValue::live, 1);
    EXPECT_EQ(value->GetReferenceCount(), 1);
    EXPECT_EQ(h2.GetHeldCount(), 1);
    registry.Release(value, &h2);
    EXPECT_EQ(LoggedValue::live, 0);
}

TEST_F(ObjectRegistryTest, ARemovedObjectNoLongerPointsAtItsOwner)
{
    // A value that tells its owner of its end, as a value kept in its owner's list does: a
    // removed value must not call back an owner that may be going away itself.
    std::vector<std::string> endings;
    struct Ending : LoggedValue {
        using LoggedValue::LoggedValue;
        ~Ending() override { ends->push_back(GetOwner() ? "owned" : "free"); }
        std::vector<std::string>* ends = nullptr;
    };
    for (int how = 0; how < 2; ++how) {
        auto* value = new Ending(nullptr, "", 5);
        value->ends = &endings;
        registry.RegisterOwned(value, &owner);
        if (how == 0)
            registry.RemoveOwned(value, &owner);
        else
            registry.RemoveAllOwnedBy(&owner);
    }
    EXPECT_EQ(endings, (Events{"free", "free"}));

    // Taken out without deletion, for its reader to delete: it keeps no owner either.
    Possession* failed = registry.RegisterOwned(Make("F", 6), &owner);
    registry.Unregister(failed);
    EXPECT_EQ(failed->GetOwner(), nullptr);
    EXPECT_EQ(registry.GetRegisteredCount(), 0);
    delete failed;
}

TEST_F(ObjectRegistryTest, AHolderLettingGoByItselfWhileShuttingDownKeepsTheCount)
{
    // Views drop what they hold themselves (DropAll) when they close during the shutdown.
    registry.BeginShutdown();
    Possession* value = registry.Register(Make("V", 5), &h1);
    registry.Register(value, &h2);
    h1.DropAll();
    EXPECT_FALSE(value->IsHeldBy(&h1));  // no holder keeps pointing at it
    EXPECT_EQ(value->GetReferenceCount(), 2);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ObjectRegistryTest, AnObjectHeldByManyCountsEachOnceAndLetsThemGoInAnyOrder)
{
    // Enough holders for the object to find them through a table instead of its list (the
    // network object is held by every preset store of a design).
    std::vector<std::unique_ptr<PlainHolder>> holders;
    for (int i = 0; i < 40; ++i)
        holders.push_back(std::make_unique<PlainHolder>(&registry));
    Possession* value = registry.Register(Make("V", 5), holders[0].get());
    for (const auto& holder : holders) {
        registry.Register(value, holder.get());
        registry.Lookup(value->GetIdentity(), holder.get());  // held already: not counted again
    }
    EXPECT_EQ(value->GetReferenceCount(), 40);
    EXPECT_EQ(value->GetHolderCount(), 40);

    // Every other one lets go, from the last.
    for (int i = 39; i >= 0; i -= 2)
        registry.Release(value, holders[static_cast<std::size_t>(i)].get());
    EXPECT_EQ(value->GetReferenceCount(), 20);
    std::vector<Possessor*> kept;
    for (int i = 0; i < 40; ++i) {
        Possessor* holder = holders[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(value->IsHeldBy(holder), i % 2 == 0) << i;
        if (i % 2 == 0)
            kept.push_back(holder);
    }
    // A holder that comes back is told last, after those that stayed.
    registry.Register(value, holders[1].get());
    kept.push_back(holders[1].get());
    EXPECT_EQ(value->Holders(), kept);

    for (Possessor* holder : kept)
        registry.Release(value, holder);
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(Events(log.events.end() - 3, log.events.end()), (Events{"V self 1", "V self 3", "V deleted"}));
    EXPECT_EQ(registry.GetRegisteredCount(), 0);
}

TEST_F(ObjectRegistryTest, ReleasingAnObjectWithNoReferenceLeftDeletesNothing)
{
    // Taken out and registered anew (a failed read retried): its count starts again at zero
    // while the holders from before are still listed.
    Possession* value = registry.Register(Make("V", 5), &h1);
    registry.Register(value, &h2);
    registry.Unregister(value);
    registry.Register(value, nullptr);
    registry.Release(value, &h1);
    EXPECT_EQ(LoggedValue::live, 1);
    EXPECT_EQ(value->GetReferenceCount(), 0);
    EXPECT_TRUE(value->IsHeldBy(&h2));
}

TEST_F(ObjectRegistryTest, AnObjectTakenOutIsAStrayArgumentToReleaseAndRemove)
{
    // Its read failed: taken out, still held. Given back, it is a stray argument, deleted
    // without notices like every argument the registry does not keep.
    Possession* failed = registry.Register(Make("F", 5), &h1);
    registry.Unregister(failed);
    log.Clear();
    registry.Release(failed, &h1);
    EXPECT_EQ(log.events, (Events{"F deleted"}));
    EXPECT_EQ(h1.GetHeldCount(), 0);

    // With an equal object registered meanwhile, the calls reach that one instead.
    Possession* stray = registry.Register(Make("S", 6), &h1);
    registry.Unregister(stray);
    const Identity goodId = registry.RegisterOwned(Make("G", 6), &owner)->GetIdentity();
    log.Clear();
    registry.RemoveOwned(stray, &owner);
    EXPECT_EQ(log.events, (Events{"S deleted", "G self 1", "G self 3", "O 3", "G deleted"}));
    EXPECT_EQ(registry.Find(goodId), nullptr);
    EXPECT_EQ(LoggedValue::live, 0);
}

TEST_F(ObjectRegistryTest, AQueuedHolderIsQueuedOnceAndDeletedOnce)
{
    // The owner closes the view that held the values (deletes the holder) when told the
    // second value is removed: by then the holder is queued, and must stay deleted once.
    struct ClosingOwner : PossessionOwner {
        using PossessionOwner::PossessionOwner;
        bool OnNotify(Possession*, PossessionNotice& notice) override
        {
            if (notice.kind == kNoticeRemoved && ++removed == 2) {
                queuedWhenClosing = GetRegistry()->GetQueuedCount();
                delete std::exchange(view, nullptr);
            }
            return true;
        }
        PlainHolder* view = nullptr;
        int removed = 0;
        int queuedWhenClosing = -1;
    };
    ClosingOwner closing(&registry);
    closing.view = new PlainHolder(&registry);
    registry.Register(registry.RegisterOwned(Make("V", 1), &closing), closing.view);
    registry.Register(registry.RegisterOwned(Make("W", 2), &closing), closing.view);
    registry.RemoveAllOwnedBy(&closing);  // the view is told twice that a value goes
    EXPECT_EQ(closing.queuedWhenClosing, 1);
    EXPECT_EQ(PlainHolder::live, 0);
    EXPECT_EQ(LoggedValue::live, 0);
    EXPECT_EQ(registry.GetQueuedCount(), 0);
}

TEST_F(ObjectRegistryTest, ValidationSkipsObjectsAnEarlierOneRemoved)
{
    // Validating the first value lets go of the second, which nothing else keeps.
    struct Releasing : LoggedValue {
        using LoggedValue::LoggedValue;
        bool Validate(bool&, CStringList&) override
        {
            if (victim)
                GetRegistry()->Release(std::exchange(victim, nullptr), holder);
            return false;
        }
        Possession* victim = nullptr;
        Possessor* holder = nullptr;
    };
    auto* first = new Releasing(&log, "V1", 1);
    registry.RegisterOwned(first, &owner);
    first->victim = registry.Register(Make("V2", 2), &h1);
    first->holder = &h1;
    CStringList report;
    EXPECT_FALSE(registry.ValidateAfterLoad(report));
    EXPECT_EQ(LoggedValue::live, 1);
}

TEST_F(ObjectRegistryTest, BroadcastsSkipObjectsAnEarlierReceiverDeleted)
{
    // The first value, told of the broadcast, lets go of the second, which nothing else keeps.
    struct Releaser : LoggedValue {
        using LoggedValue::LoggedValue;
        bool OnNotify(PossessionNotice& notice) override
        {
            if (notice.kind == 6 && victim)
                std::exchange(registry, nullptr)->Release(std::exchange(victim, nullptr), holder);
            return LoggedValue::OnNotify(notice);
        }
        ObjectRegistry* registry = nullptr;
        Possession* victim = nullptr;
        Possessor* holder = nullptr;
    };
    // Numbered objects, and objects known by their name alone, after others of those were let
    // go (the receiver's release leaves holes enough that registering more would close them).
    for (const bool named : {false, true}) {
        for (auto broadcast : {&ObjectRegistry::NotifyAllOfKind, &ObjectRegistry::NotifyAllOfClassId}) {
            for (int i = 0; i < 3 && named; ++i)
                registry.Release(registry.Register(MakeNamed("E", "E" + std::to_string(i)), &h2), &h2);
            auto* first = named ? new Releaser(&log, "V1", Identity("V1")) : new Releaser(&log, "V1", 1);
            registry.Register(first, &h1);
            Possession* second = registry.Register(named ? MakeNamed("V2", "V2") : Make("V2", 2), &h1);
            first->acceptValues = true;
            first->registry = &registry;
            first->victim = second;
            first->holder = &h1;
            log.Clear();
            PossessionNotice notice(6);
            EXPECT_TRUE((registry.*broadcast)(kClassIdPossession, notice, true));
            EXPECT_EQ(HeardSelf(log), (Events{"V2 self 1", "V2 self 3", "V1 self 6"}));
            EXPECT_EQ(LoggedValue::live, 1);
            EXPECT_EQ(registry.Find(Identity("V1")), named ? first : nullptr);
            registry.ReleaseAllHeldBy(&h1);
            EXPECT_EQ(registry.GetRegisteredCount(), 0);
        }
    }
}

TEST_F(ObjectRegistryTest, ManyNameOnlyObjectsAnswerInOrderThroughRemovalsAndRenames)
{
    // Enough taken out and put back that the index closes its holes more than once.
    std::vector<Possession*> kept;
    for (int round = 0; round < 3; ++round) {
        std::vector<Possession*> made;
        for (int i = 0; i < 40; ++i)
            made.push_back(registry.RegisterOwned(MakeNamed("N", "N" + std::to_string(round) + "." + std::to_string(i)), &owner));
        for (int i = 0; i < 40; ++i)
            if (i % 4 == 0)
                kept.push_back(made[i]);
            else
                registry.RemoveOwned(made[i], &owner);
    }
    // Another kind under a kept name, and a kept object renamed to the name of a removed one.
    Identity otherKind("N1.0");
    otherKind.SetKind(3);
    Possession* other = registry.RegisterOwned(new LoggedValue(&log, "K", otherKind), &owner);
    kept[1]->SetName("N0.1", true);
    EXPECT_EQ(registry.GetRegisteredCount(), 31);
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(registry.Find(kept[i]->GetIdentity()), kept[i]) << kept[i]->GetName();
    EXPECT_EQ(registry.Find(Identity("N0.4")), nullptr) << "renamed away";
    EXPECT_EQ(registry.Find(Identity("N0.2")), nullptr) << "removed";
    EXPECT_EQ(registry.Find(otherKind), other);
    EXPECT_EQ(registry.Find(Identity("N1.0")), kept[10]);

    std::vector<Possession*> collected;
    struct Into {
        std::vector<Possession*>& out;
        void AddTail(Possession* p) { out.push_back(p); }
    } into{collected};
    registry.CollectByKind(kClassIdPossession, into);
    kept.push_back(other);
    EXPECT_EQ(collected, kept) << "in the order they were registered";

    registry.RemoveOwned(kept[1], &owner);
    EXPECT_EQ(registry.Find(Identity("N0.1")), nullptr);
    EXPECT_EQ(registry.GetRegisteredCount(), 30);
}

// Code elsewhere keeps what it found under a stamp and trusts it while the stamp stands: a
// stamp left standing across a change that touches what it guards hands out a stale answer.
TEST_F(ObjectRegistryTest, StampsChangeWithWhatTheyGuardAndOnlyThen)
{
    ObjectRegistry other;
    EXPECT_NE(registry.ListStamp(), other.ListStamp()) << "two registries never share a stamp";
    EXPECT_NE(registry.NameOnlyStamp(), other.NameOnlyStamp());

    Possession* numbered = nullptr;
    Possession* named = nullptr;
    struct Step {
        const char* what;
        std::function<void()> run;
        bool listChanges, nameOnlyChanges;
    };
    const Step steps[] = {
        {"a numbered object registered", [&] { numbered = registry.RegisterOwned(Make("V", 5), &owner); }, true, false},
        {"a name-only object registered", [&] { named = registry.RegisterOwned(MakeNamed("N", "Mix"), &owner); }, true, true},
        {"look-ups", [&] { registry.Find(Identity("Mix")), registry.Find(numbered->GetIdentity()); }, false, false},
        {"a hold taken and let go", [&] { registry.Release(registry.Register(Make("V'", 5), &h1), &h1); }, false, false},
        {"a name-only object renamed", [&] { named->SetName("Gain", true); }, true, true},
        {"a numbered object removed", [&] { registry.RemoveOwned(numbered, &owner); }, true, false},
        {"a name-only object removed", [&] { registry.RemoveOwned(named, &owner); }, true, true},
        {"a second numbered object", [&] { registry.RegisterOwned(Make("W", 6), &owner); }, true, false},
        {"everything deleted", [&] { registry.DeleteAll(); }, true, true},
    };
    for (const Step& step : steps) {
        const auto list = registry.ListStamp();
        const auto nameOnly = registry.NameOnlyStamp();
        step.run();
        EXPECT_EQ(registry.ListStamp() != list, step.listChanges) << step.what;
        EXPECT_EQ(registry.NameOnlyStamp() != nameOnly, step.nameOnlyChanges) << step.what;
    }
}

TEST_F(ObjectRegistryTest, NameOnlyObjectsAreFoundByNameAndKindThroughRemovalsAndRenames)
{
    auto named = [&](const std::string& label, const std::string& name, std::int32_t kind) {
        Identity identity(name);
        identity.SetKind(kind);
        return new LoggedValue(&log, label, identity);
    };
    auto find = [&](const std::string& name, std::int32_t kind) {
        Identity identity(name);
        identity.SetKind(kind);
        return registry.Find(identity);
    };
    Possession* mix0 = registry.RegisterOwned(named("M0", "Mix", 0), &owner);
    Possession* mix1 = registry.RegisterOwned(named("M1", "Mix", 1), &owner);
    Possession* amp = registry.Register(named("A", "Amp", 0), &h1);
    EXPECT_EQ(find("Mix", 0), mix0);
    EXPECT_EQ(find("Mix", 1), mix1);
    EXPECT_EQ(find("Mix", 2), nullptr);
    EXPECT_EQ(find("Amp", 0), amp);
    EXPECT_EQ(find("mix", 0), nullptr) << "names are compared byte for byte";

    registry.RemoveOwned(mix0, &owner);
    EXPECT_EQ(find("Mix", 0), nullptr);
    EXPECT_EQ(find("Mix", 1), mix1);
    // Renamed while registered: found by its new name only, and its release takes it out.
    amp->SetName("Gain", true);
    EXPECT_EQ(find("Gain", 0), amp);
    EXPECT_EQ(find("Amp", 0), nullptr);
    registry.Release(amp, &h1);
    EXPECT_EQ(find("Amp", 0), nullptr);
    EXPECT_EQ(find("Gain", 0), nullptr);
    EXPECT_EQ(registry.GetRegisteredCount(), 1);
    EXPECT_EQ(LoggedValue::live, 1);

    // A name let go of can be registered again.
    Possession* again = registry.RegisterOwned(named("M2", "Mix", 0), &owner);
    EXPECT_EQ(find("Mix", 0), again);
    EXPECT_EQ(find("Mix", 1), mix1);
}

TEST_F(ObjectRegistryTest, RandomNumbersAreDistinct)
{
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(registry.MakeRandomNumber());
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace korvalin
