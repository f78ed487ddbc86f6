#include "model/ObjectRegistry.h"

#include "model/CStringList.h"
#include "model/IdentityList.h"
#include "model/PossessionOwner.h"
#include "model/Possessor.h"

#include <algorithm>
#include <array>
#include <typeinfo>

namespace korvalin {

namespace {

Possession* PayloadOf(const CListNode* node)
{
    return static_cast<const CObjectNode<Possession>*>(node)->payload;
}


bool RemoveFromList(CLinkedList& list, Possession* object, int mode)
{
    for (CListNode* node = list.GetHeadNode(); node; node = node->next) {
        if (PayloadOf(node) == object) {
            list.SetCurrentNode(node);
            list.RemoveCurrent(mode);
            return true;
        }
    }
    return false;
}

}  // namespace

ObjectRegistry::~ObjectRegistry()
{
    DeleteAll();
    DeleteQueuedHolders();
    pending_.RemoveAll(kListFree);
}

ObjectRegistry::ObjectRegistry()
{
    numbered_.SetClashHandler([this](Possession* object) {
        ++listChanges_;
        clashes_.AddTail(object);
        listed_.insert(object);
    });
}

bool ObjectRegistry::IsRegisteredHere(const Possession* object) const
{
    return object->registry_ == this && !object->unregistered_;
}

Possession* ObjectRegistry::Find(const Identity& identity)
{
    if (identity.HasNumber()) {
        // The index is by number alone; an object of another kind with that number is not
        // the one asked for.
        if (Possession* found = numbered_.Find(identity.GetNumber()); found && found->IsEqual(identity))
            return found;
        for (CListNode* node = clashes_.GetHeadNode(); node; node = node->next)
            if (PayloadOf(node)->IsEqual(identity))
                return PayloadOf(node);
        return nullptr;
    }
    return identity.IsNameOnly() ? nameOnly_.Find(identity) : nullptr;
}

Possession* ObjectRegistry::FindRegistered(Possession* object)
{
    return IsRegisteredHere(object) ? object : Find(*object);
}

ObjectRegistry::ListedClass* ObjectRegistry::ListedClassOf(std::int32_t classId)
{
    for (ListedClass& listed : listedClasses_)
        if (listed.classId == classId)
            return &listed;
    return nullptr;
}

void ObjectRegistry::KeepListed(std::int32_t classId)
{
    if (ListedClassOf(classId))
        return;
    ListedClass listed{classId, {}};
    CollectInto(classId, false, [&listed](const Collected& c) { listed.objects.insert(c.object); });
    listedClasses_.push_back(std::move(listed));
}

void ObjectRegistry::Index(Possession* object)
{
    ++listChanges_;
    if (!listedClasses_.empty())
        if (ListedClass* listed = ListedClassOf(object->GetClassId()))
            listed->objects.insert(object);
    if (object->HasNumber()) {
        if (bulk_)
            numbered_.InsertDeferred(object);
        else if (!numbered_.Insert(object)) {
            clashes_.AddTail(object);
            listed_.insert(object);
        }
    } else if (object->IsNameOnly()) {
        ++nameOnlyChanges_;
        nameOnly_.Add(object);
    } else {
        unnamed_.AddTail(object);
        listed_.insert(object);
    }
}

void ObjectRegistry::Unindex(Possession* object, int mode)
{
    ++listChanges_;
    if (!listedClasses_.empty())
        if (ListedClass* listed = ListedClassOf(object->GetClassId()))
            listed->objects.erase(object);
    if (object->HasNumber()) {
        if (!numbered_.Remove(object, mode)) {
            listed_.erase(object);
            RemoveFromList(clashes_, object, mode);
        }
    } else if (object->IsNameOnly()) {
        ++nameOnlyChanges_;
        // Out of the index before it is deleted: its destructor may look things up.
        if (nameOnly_.Remove(object) && mode == kListFree)
            delete object;
    } else {
        listed_.erase(object);
        RemoveFromList(unnamed_, object, mode);
    }
}

void ObjectRegistry::Rename(Possession* object, const std::string& oldName)
{
    if (nameOnly_.Rename(object, oldName))
        ++nameOnlyChanges_;
}

void ObjectRegistry::RegisterNew(Possession* object)
{
    object->registry_ = this;
    object->ResetReferences();
    object->unregistered_ = false;
    Index(object);
}

void ObjectRegistry::TakeReference(Possession* object, Possessor* holder)
{
    if (object->AddHolder(holder))
        ++object->referenceCount_;
}

Possession* ObjectRegistry::Intern(Possession* object, bool lookupOnly, bool& isNew)
{
    isNew = false;
    if (!object)
        return nullptr;
    if (Possession* existing = FindRegistered(object)) {
        if (existing != object)
            delete object;  // a duplicate read or made by the caller
        return existing;
    }
    if (lookupOnly) {
        delete object;
        return nullptr;
    }
    RegisterNew(object);
    isNew = true;
    return object;
}

Possession* ObjectRegistry::Register(Possession* object, Possessor* holder, bool lookupOnly)
{
    bool isNew = false;
    Possession* registered = Intern(object, lookupOnly, isNew);
    if (registered)
        TakeReference(registered, holder);
    return registered;
}

Possession* ObjectRegistry::RegisterOwned(Possession* object, PossessionOwner* owner, bool lookupOnly)
{
    bool isNew = false;
    Possession* registered = Intern(object, lookupOnly, isNew);
    return registered && ClaimOwner(registered, owner, isNew) ? registered : nullptr;
}

bool ObjectRegistry::ClaimOwner(Possession* object, PossessionOwner* owner, bool isNew)
{
    if (!object->owner_)
        object->owner_ = owner;
    else if (object->owner_ != owner && !isNew)
        return false;
    return true;
}

Possession* ObjectRegistry::Lookup(const Identity& identity, Possessor* holder)
{
    // Found from the identity itself: a probe object made and deleted for each look-up cost two
    // trips to the heap for every switchable value a new processing object makes.
    Possession* found = Find(identity);
    if (found)
        TakeReference(found, holder);
    return found;
}

void ObjectRegistry::PrefetchEach(const IdentityList& identities) const
{
    // A look-up of each in turn waits on its slot, its entry and its object before the next is
    // asked for: the index asks for each step of a few dozen at once.
    std::array<std::uint32_t, NumberIndex::kPrefetchBatch> numbers;
    std::size_t asked = 0;
    for (std::size_t i = 0; i < identities.size(); ++i) {
        if (const Identity identity = identities.At(i); identity.HasNumber())
            numbers[asked++] = identity.GetNumber();
        if (asked == numbers.size() || (i + 1 == identities.size() && asked > 0)) {
            numbered_.Prefetch(numbers.data(), asked);
            asked = 0;
        }
    }
}

Possession* ObjectRegistry::LookupEach(const IdentityList& identities, Possessor* holder)
{
    // The objects are all over memory, and taking a reference waits on each in turn: they are
    // all asked for first, so that the trips to memory overlap, and the look-ups that count
    // come after, on objects already at hand.
    const std::size_t count = identities.size();
    if (count > 1)
        PrefetchEach(identities);
    Possession* last = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        last = identities.FindIn(*this, i);
        if (last)
            TakeReference(last, holder);
    }
    return last;
}

void ObjectRegistry::RemoveAndDelete(Possession* object, bool clearOwner)
{
    PossessionNotice goingAway(kNoticeGoingAway);
    object->NotifyHolders(goingAway, nullptr, false, true);
    PossessionNotice removed(kNoticeRemoved);
    object->Notify(removed, nullptr, true);
    if (clearOwner)
        object->owner_ = nullptr;
    object->unregistered_ = true;
    Unindex(object, kListFree);
}

void ObjectRegistry::Unregister(Possession* object)
{
    object->owner_ = nullptr;
    object->unregistered_ = true;
    Unindex(object, kListKeep);
}

Possession* ObjectRegistry::TakeRegistered(Possession* object)
{
    Possession* registered = FindRegistered(object);
    if (registered != object)
        delete object;
    return registered;
}

void ObjectRegistry::Release(Possession* object, Possessor* holder)
{
    // While shutting down a release changes nothing: the holder and the object keep each other
    // until DeleteAll lets go of both sides at once.
    if (!object || shuttingDown_)
        return;
    // An object registered here is released as itself even when no look-up reaches it
    // (no name and no number, or a number taken by another kind): it may be held by others.
    Possession* registered = TakeRegistered(object);
    if (!registered)
        return;
    if (registered->ReleaseBy(holder))
        RemoveAndDelete(registered, false);
    DeleteQueuedHolders();
}

void ObjectRegistry::ReleaseAllHeldBy(Possessor* holder)
{
    if (shuttingDown_ || !holder)
        return;
    holder->ReleaseAllThroughRegistry();
    DeleteQueuedHolders();
}

void ObjectRegistry::RemoveOwned(Possession* object, PossessionOwner* owner)
{
    if (!object)
        return;
    // Given a duplicate of the registered object, handle the registered one instead.
    Possession* registered = TakeRegistered(object);
    if (!registered || registered->owner_ != owner)
        return;
    RemoveAndDelete(registered, true);
    DeleteQueuedHolders();
}

void ObjectRegistry::RemoveAllOwnedBy(PossessionOwner* owner)
{
    if (shuttingDown_)
        return;
    // Receivers of the notices may register, release and remove objects: each collected
    // object is checked to be still registered before it is touched.
    const NameOnlyIndex::KeptPositions kept(nameOnly_);
    for (const Collected& entry : Snapshot(true, true, true))
        if (StillRegistered(entry) && entry.object->owner_ == owner)
            RemoveAndDelete(entry.object, true);
    DeleteQueuedHolders();
}

void ObjectRegistry::AddOwned(Possession* object, PossessionOwner* owner)
{
    if (!object)
        return;
    RegisterNew(object);
    ClaimOwner(object, owner, true);
}

void ObjectRegistry::AddLoaded(Possession* object, bool noLookup)
{
    if (!object)
        return;
    if (!noLookup && FindRegistered(object))
        return;
    object->registry_ = this;
    object->unregistered_ = false;
    Index(object);
}

void ObjectRegistry::NotifyByIdentity(const Identity& identity, PossessionNotice& notice, bool force)
{
    if (Possession* object = Find(identity))
        object->Notify(notice, nullptr, force);
}

std::vector<ObjectRegistry::Collected> ObjectRegistry::Snapshot(bool numbered, bool nameOnly, bool unreachable) const
{
    std::vector<Collected> out;
    auto add = [&out](const CLinkedList& list) {
        for (CListNode* node = list.GetHeadNode(); node; node = node->next)
            out.push_back({PayloadOf(node), PayloadOf(node)->GetNumber(), Where::kListed});
    };
    if (numbered) {
        numbered_.ForEachInOrder([&out](Possession* object) { out.push_back({object, object->GetNumber(), Where::kNumbered}); });
        add(clashes_);
    }
    if (nameOnly)
        nameOnly_.ForEach([&out](Possession* object, std::uint32_t position) {
            out.push_back({object, position, Where::kNameOnly});
        });
    if (unreachable)
        add(unnamed_);
    return out;
}

bool ObjectRegistry::StillRegistered(const Collected& entry)
{
    if (entry.where == Where::kNumbered)
        return numbered_.Find(entry.number) == entry.object;
    if (entry.where == Where::kNameOnly)
        return nameOnly_.Holds(entry.object, entry.number);
    // The set answers without touching the object, which may have been deleted.
    return listed_.count(entry.object) > 0;
}

int ObjectRegistry::CollectInto(std::int32_t classId, bool byKind, const Collect& add)
{
    if (!byKind)
        if (const ListedClass* listed = ListedClassOf(classId))
            return CollectListed(*listed, add);
    int appended = 0;
    // A class's ids are those of each of its objects: the answer for the class of the object
    // before is not asked again through the chain of classes (a walk of a design's values
    // meets a handful of classes, over and over).
    struct Answer {
        const std::type_info* type = nullptr;
        bool matches = false;
    };
    std::array<Answer, 4> answers{};
    std::size_t nextAnswer = 0;
    auto matches = [&](const Possession* object) {
        const std::type_info* type = &typeid(*object);
        for (const Answer& answer : answers)
            if (answer.type == type)
                return answer.matches;
        const bool match = byKind ? object->IsKindOf(classId) : object->GetClassId() == classId;
        answers[nextAnswer++ % answers.size()] = {type, match};
        return match;
    };
    auto offer = [&](const Collected& entry) {
        if (matches(entry.object)) {
            add(entry);
            ++appended;
        }
    };
    auto visitNameOnly = [&] {
        nameOnly_.ForEach([&](Possession* object, std::uint32_t position) { offer({object, position, Where::kNameOnly}); });
    };
    if (byKind)
        visitNameOnly();
    // Numbers are no order in memory: each numbered object is asked for a few places before
    // it is offered, so that a walk of a large design does not wait on each in turn. Only
    // asked for: the offers keep their order.
    constexpr std::size_t kAhead = 16;
    std::array<Possession*, kAhead> waiting{};
    std::size_t seen = 0;
    auto offerNumbered = [&](Possession* object) {
        if (matches(object)) {
            add({object, object->GetNumber(), Where::kNumbered});
            ++appended;
        }
    };
    numbered_.ForEachInOrder([&](Possession* object) {
        __builtin_prefetch(object);
        Possession*& slot = waiting[seen % kAhead];
        if (seen >= kAhead)
            offerNumbered(slot);
        slot = object;
        ++seen;
    });
    for (std::size_t i = seen >= kAhead ? seen - kAhead : 0; i < seen; ++i)
        offerNumbered(waiting[i % kAhead]);
    for (CListNode* node = clashes_.GetHeadNode(); node; node = node->next)
        offer({PayloadOf(node), PayloadOf(node)->GetNumber(), Where::kListed});
    if (!byKind)
        visitNameOnly();
    return appended;
}

int ObjectRegistry::CollectListed(const ListedClass& listed, const Collect& add)
{
    // Numbered objects in ascending number, then the clashes and the name-only objects in
    // their order.
    std::vector<std::pair<std::uint32_t, Possession*>> numbered;
    for (Possession* object : listed.objects)
        if (numbered_.Find(object->GetNumber()) == object)
            numbered.emplace_back(object->GetNumber(), object);
    std::sort(numbered.begin(), numbered.end());
    for (const auto& [number, object] : numbered)
        add({object, number, Where::kNumbered});
    int appended = static_cast<int>(numbered.size());
    for (CListNode* node = clashes_.GetHeadNode(); node; node = node->next)
        if (listed.objects.count(PayloadOf(node))) {
            add({PayloadOf(node), PayloadOf(node)->GetNumber(), Where::kListed});
            ++appended;
        }
    nameOnly_.ForEach([&](Possession* object, std::uint32_t position) {
        if (listed.objects.count(object)) {
            add({object, position, Where::kNameOnly});
            ++appended;
        }
    });
    return appended;
}

bool ObjectRegistry::NotifyAll(std::int32_t classId, bool byKind, PossessionNotice& notice, bool force)
{
    // All are chosen before the first is told: a receiver may register or remove objects.
    const NameOnlyIndex::KeptPositions kept(nameOnly_);
    std::vector<Collected> chosen;
    // Told to every value of a design, the list grew step by step through megabytes.
    if (byKind || !ListedClassOf(classId))
        chosen.reserve(static_cast<std::size_t>(GetRegisteredCount()));
    CollectInto(classId, byKind, [&chosen](const Collected& entry) { chosen.push_back(entry); });
    const std::uint64_t listsAtSnapshot = listChanges_;
    // The objects come in number order, which is no order in memory: a notice to every value
    // of a large design waited on memory for each of them. The objects a few places on are
    // asked for while this one is told; only the asking, so one deleted meanwhile is harmless.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (i + kAhead < chosen.size()) {
            const char* ahead = reinterpret_cast<const char*>(chosen[i + kAhead].object);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        const Collected& entry = chosen[i];
        if (listChanges_ != listsAtSnapshot && !StillRegistered(entry))
            continue;  // deleted by an earlier receiver
        if (!entry.object->Notify(notice, nullptr, force) && !force)
            return false;
    }
    return true;
}

bool ObjectRegistry::NotifyAllOfKind(std::int32_t classId, PossessionNotice& notice, bool force)
{
    return NotifyAll(classId, true, notice, force);
}

bool ObjectRegistry::NotifyAllOfClassId(std::int32_t classId, PossessionNotice& notice, bool force)
{
    return NotifyAll(classId, false, notice, force);
}

void ObjectRegistry::AbandonList(const CLinkedList& list)
{
    for (CListNode* node = list.GetHeadNode(); node; node = node->next)
        PayloadOf(node)->Abandon();
}

void ObjectRegistry::BeginShutdown()
{
    shuttingDown_ = true;
    nameOnly_.ForEach([](Possession* object, std::uint32_t) { object->Abandon(); });
    numbered_.ForEachInOrder([](Possession* object) { object->Abandon(); });
    AbandonList(clashes_);
    AbandonList(unnamed_);
}

void ObjectRegistry::DeleteAll()
{
    // Deleting without the shutdown first would leave holders, owners and link groups pointing
    // at deleted objects, and let destructors re-enter the registry mid-way. Begun again when it
    // was begun already: an object that found a holder or an owner meanwhile is let go too.
    BeginShutdown();
    numbered_.ForEachInOrder([](Possession* object) { object->unregistered_ = true; });
    for (const CLinkedList* list : {static_cast<const CLinkedList*>(&clashes_), static_cast<const CLinkedList*>(&unnamed_)})
        for (CListNode* node = list->GetHeadNode(); node; node = node->next)
            PayloadOf(node)->unregistered_ = true;
    nameOnly_.ForEach([](Possession* object, std::uint32_t) { object->unregistered_ = true; });
    // Numbered objects first: the network object "DEVICE INFO" is name-only and goes last.
    ++listChanges_;
    for (ListedClass& listed : listedClasses_)
        listed.objects.clear();
    numbered_.RemoveAll(kListFree);
    listed_.clear();
    clashes_.RemoveAll(kListFree);
    unnamed_.RemoveAll(kListFree);
    ++nameOnlyChanges_;
    for (Possession* object : nameOnly_.TakeAll())
        delete object;
    shuttingDown_ = false;
}

void ObjectRegistry::QueueForDeletion(Possessor* holder)
{
    // Queued once only: a holder told of two objects going away must be deleted once.
    if (holder && !deferred_.Contains(holder))
        deferred_.AddTail(holder);
}

void ObjectRegistry::ForgetQueued(Possessor* holder)
{
    deferred_.RemovePayload(holder);
}

void ObjectRegistry::DeleteQueuedHolders()
{
    deferred_.RemoveAll(kListFree);
}

std::int32_t ObjectRegistry::GetRegisteredCount() const
{
    // The index first: counting it lists the clashes among objects it has yet to take.
    const std::int32_t numbered = numbered_.GetCount();
    return numbered + nameOnly_.GetCount() + clashes_.GetCount() + unnamed_.GetCount();
}

}  // namespace korvalin
