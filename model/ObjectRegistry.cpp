#include "model/ObjectRegistry.h"

#include "model/CStringList.h"
#include "model/IdentityList.h"
#include "model/PossessionOwner.h"
#include "model/Possessor.h"

#include <algorithm>
#include <array>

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

std::uint64_t ObjectRegistry::NameKey(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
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
    if (identity.IsNameOnly())
        if (auto it = nameIndex_.find(NameKey(identity.GetName())); it != nameIndex_.end())
            for (CListNode* node : it->second)
                if (PayloadOf(node)->IsEqual(identity))
                    return PayloadOf(node);
    return nullptr;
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
    CollectInto(classId, false, [&listed](Possession* object, bool) { listed.objects.insert(object); });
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
        nameOnly_.AddTail(object);
        nameIndex_[NameKey(object->GetName())].push_back(nameOnly_.GetTailNode());
        listed_.insert(object);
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
        listed_.erase(object);
        UnindexNameOnly(object, mode);
    } else {
        listed_.erase(object);
        RemoveFromList(unnamed_, object, mode);
    }
}

void ObjectRegistry::UnindexNameOnly(Possession* object, int mode)
{
    ++nameOnlyChanges_;
    if (auto it = nameIndex_.find(NameKey(object->GetName())); it != nameIndex_.end()) {
        std::vector<CListNode*>& nodes = it->second;
        for (auto node = nodes.begin(); node != nodes.end(); ++node)
            if (PayloadOf(*node) == object) {
                CListNode* found = *node;
                nodes.erase(node);
                if (nodes.empty())
                    nameIndex_.erase(it);
                nameOnly_.SetCurrentNode(found);
                nameOnly_.RemoveCurrent(mode);
                return;
            }
    }
    // Renamed since it was registered: its name no longer leads to it.
    for (auto& [key, nodes] : nameIndex_)
        std::erase_if(nodes, [object](const CListNode* node) { return PayloadOf(node) == object; });
    std::erase_if(nameIndex_, [](const auto& entry) { return entry.second.empty(); });
    RemoveFromList(nameOnly_, object, mode);
}

void ObjectRegistry::Rename(Possession* object, const std::string& oldName)
{
    auto it = nameIndex_.find(NameKey(oldName));
    if (it == nameIndex_.end())
        return;
    std::vector<CListNode*>& nodes = it->second;
    const auto node = std::find_if(nodes.begin(), nodes.end(), [object](const CListNode* n) { return PayloadOf(n) == object; });
    if (node == nodes.end())
        return;
    ++nameOnlyChanges_;
    CListNode* found = *node;
    nodes.erase(node);
    if (nodes.empty())
        nameIndex_.erase(it);
    nameIndex_[NameKey(object->GetName())].push_back(found);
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
    if (!registered)
        return nullptr;
    if (!registered->owner_)
        registered->owner_ = owner;
    else if (registered->owner_ != owner && !isNew)
        return nullptr;
    return registered;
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

Possession* ObjectRegistry::LookupEach(const IdentityList& identities, Possessor* holder)
{
    // The objects are all over memory, and taking a reference waits on each in turn. Those of
    // numbered identities are asked for first, found through the index without touching them,
    // so that the trips to memory overlap; the look-ups that count come after, on objects
    // already at hand.
    const std::size_t count = identities.size();
    if (count > 1)
        for (std::size_t i = 0; i < count; ++i)
            if (const Identity identity = identities.At(i); identity.HasNumber())
                __builtin_prefetch(numbered_.Find(identity.GetNumber()));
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
    if (!object->owner_)
        object->owner_ = owner;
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
    auto add = [&out](const CLinkedList& list, bool isNumbered) {
        for (CListNode* node = list.GetHeadNode(); node; node = node->next)
            out.push_back({PayloadOf(node), PayloadOf(node)->GetNumber(), isNumbered});
    };
    if (numbered) {
        numbered_.ForEachInOrder([&out](Possession* object) { out.push_back({object, object->GetNumber(), true}); });
        add(clashes_, false);
    }
    if (nameOnly)
        add(nameOnly_, false);
    if (unreachable)
        add(unnamed_, false);
    return out;
}

bool ObjectRegistry::StillRegistered(const Collected& entry)
{
    if (entry.numbered)
        return numbered_.Find(entry.number) == entry.object;
    // The set answers without touching the object, which may have been deleted.
    return listed_.count(entry.object) > 0;
}

int ObjectRegistry::CollectInto(std::int32_t classId, bool byKind,
                                const std::function<void(Possession*, bool numbered)>& add)
{
    if (!byKind)
        if (const ListedClass* listed = ListedClassOf(classId))
            return CollectListed(*listed, add);
    int appended = 0;
    auto offer = [&](Possession* object, bool numbered) {
        if (byKind ? object->IsKindOf(classId) : object->GetClassId() == classId) {
            add(object, numbered);
            ++appended;
        }
    };
    auto visit = [&](const CLinkedList& list, bool numbered) {
        for (CListNode* node = list.GetHeadNode(); node; node = node->next)
            offer(PayloadOf(node), numbered);
    };
    if (byKind)
        visit(nameOnly_, false);
    // Numbers are no order in memory: each numbered object is asked for a few places before
    // it is offered, so that a walk of a large design does not wait on each in turn. Only
    // asked for: the offers keep their order.
    constexpr std::size_t kAhead = 16;
    std::array<Possession*, kAhead> waiting{};
    std::size_t seen = 0;
    numbered_.ForEachInOrder([&](Possession* object) {
        __builtin_prefetch(object);
        Possession*& slot = waiting[seen % kAhead];
        if (seen >= kAhead)
            offer(slot, true);
        slot = object;
        ++seen;
    });
    for (std::size_t i = seen >= kAhead ? seen - kAhead : 0; i < seen; ++i)
        offer(waiting[i % kAhead], true);
    visit(clashes_, false);
    if (!byKind)
        visit(nameOnly_, false);
    return appended;
}

int ObjectRegistry::CollectListed(const ListedClass& listed,
                                  const std::function<void(Possession*, bool numbered)>& add)
{
    // Numbered objects in ascending number, then those of the two lists in their order.
    std::vector<std::pair<std::uint32_t, Possession*>> numbered;
    for (Possession* object : listed.objects)
        if (numbered_.Find(object->GetNumber()) == object)
            numbered.emplace_back(object->GetNumber(), object);
    std::sort(numbered.begin(), numbered.end());
    for (const auto& [number, object] : numbered)
        add(object, true);
    int appended = static_cast<int>(numbered.size());
    for (const CLinkedList* list : {static_cast<const CLinkedList*>(&clashes_), static_cast<const CLinkedList*>(&nameOnly_)})
        for (CListNode* node = list->GetHeadNode(); node; node = node->next)
            if (listed.objects.count(PayloadOf(node))) {
                add(PayloadOf(node), false);
                ++appended;
            }
    return appended;
}

bool ObjectRegistry::NotifyAll(std::int32_t classId, bool byKind, PossessionNotice& notice, bool force)
{
    // All are chosen before the first is told: a receiver may register or remove objects.
    std::vector<Collected> chosen;
    CollectInto(classId, byKind, [&chosen](Possession* object, bool numbered) {
        chosen.push_back({object, object->GetNumber(), numbered});
    });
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
    AbandonList(nameOnly_);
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
    for (const CLinkedList* list : {static_cast<const CLinkedList*>(&clashes_),
                                    static_cast<const CLinkedList*>(&unnamed_), static_cast<const CLinkedList*>(&nameOnly_)})
        for (CListNode* node = list->GetHeadNode(); node; node = node->next)
            PayloadOf(node)->unregistered_ = true;
    // Numbered objects first: the network object "DEVICE INFO" is name-only and goes last.
    ++listChanges_;
    for (ListedClass& listed : listedClasses_)
        listed.objects.clear();
    numbered_.RemoveAll(kListFree);
    listed_.clear();
    clashes_.RemoveAll(kListFree);
    unnamed_.RemoveAll(kListFree);
    ++nameOnlyChanges_;
    nameIndex_.clear();
    nameOnly_.RemoveAll(kListFree);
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
