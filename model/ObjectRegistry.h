#pragma once

#include "model/NameOnlyIndex.h"
#include "model/NumberIndex.h"
#include "model/PendingReference.h"
#include "model/Possession.h"
#include "model/TLinkedList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvalin {

class CStringList;
class IdentityList;
class PossessionOwner;
class Possessor;

/// @brief The one registry of possessions: interns objects by identity, counts their holders,
/// deletes an object when its last holder lets go and no owner keeps it, resolves references
/// read from a design file, validates after loading and tears the model down on close.
///
/// Numbered objects are found by their number in a hash table, name-only objects by their
/// name in another (their list keeps the order of registration).
/// Beside the two indexes the registry keeps the objects that no look-up can reach but that are
/// registered all the same (identities with neither name nor number, and objects whose number
/// was taken by an object of another kind), so that they are released, shut down and deleted
/// like the others; the validation pass gives the latter a number of their own.
class ObjectRegistry {
public:
    ObjectRegistry();
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;
    /// Deletes every object, the queued holders and the pending references.
    ~ObjectRegistry();

    /// Program-wide: set from BeginShutdown to the end of DeleteAll. Notices, releases and
    /// holder bookkeeping do nothing meanwhile.
    static bool IsShuttingDown() { return shuttingDown_; }

    /// The registered object with an equal identity (same kind), or null. Takes no reference.
    Possession* Find(const Identity& identity);
    /// Interns `object`: an equal registered object is returned instead (the argument, when a
    /// different object, is deleted). With lookupOnly nothing new is registered and the
    /// argument is deleted. The holder, when given, takes a reference.
    Possession* Register(Possession* object, Possessor* holder, bool lookupOnly = false);
    /// As Register, with an owner instead of a holder; null when another owner has it.
    Possession* RegisterOwned(Possession* object, PossessionOwner* owner, bool lookupOnly = false);
    /// The holder takes a reference to the registered object with that identity, if any.
    Possession* Lookup(const Identity& identity, Possessor* holder);
    /// Asks for the numbered objects of the list and their entries in the index without
    /// waiting for them, so that finding each in turn soon after finds it at hand.
    void PrefetchEach(const IdentityList& identities) const;
    /// Lookup of each identity of the list in turn; what the last one found, or null.
    Possession* LookupEach(const IdentityList& identities, Possessor* holder);
    /// The holder lets go; the object is deleted, after notices 1 and 3, when nothing keeps it.
    void Release(Possession* object, Possessor* holder);
    void ReleaseAllHeldBy(Possessor* holder);  ///< Only tests call it.
    void RemoveOwned(Possession* object, PossessionOwner* owner);
    void RemoveAllOwnedBy(PossessionOwner* owner);
    /// A registered name-only object renamed: it is found by its new name from now on.
    void Rename(Possession* object, const std::string& oldName);
    /// Takes an object out without notices and without deleting it: one whose reading failed,
    /// about to be deleted by its reader.
    void Unregister(Possession* object);
    /// Registers a new object without any look-up.
    void AddOwned(Possession* object, PossessionOwner* owner);
    /// Registers an object read from a file: no reference, no ResetReferences. Unless noLookup,
    /// does nothing when an equal object is registered (the caller keeps its object).
    void AddLoaded(Possession* object, bool noLookup);
    /// Notifies the registered object with that identity, when there is one. No caller now: an
    /// object tells its values through their numbers in its list (`IdentityList::FindIn`).
    void NotifyByIdentity(const Identity& identity, PossessionNotice& notice, bool force);
    /// Between these, numbered objects registered are sorted into the ordered list of the
    /// number index at the end, in one pass: for reading a file with many objects. Every
    /// look-up answers as it would without.
    void BeginBulkLoad() { bulk_ = true; }
    bool IsBulkLoading() const { return bulk_; }
    void EndBulkLoad()
    {
        bulk_ = false;
        numbered_.Settle();
    }

    /// Appends every object of that kind: name-only objects first, then the numbered ones.
    template <class List>
    int CollectByKind(std::int32_t classId, List& list)
    {
        return CollectInto(classId, true, [&](const Collected& c) { list.AddTail(c.object); });
    }
    /// Appends every object whose own class id is classId: numbered ones first.
    template <class List>
    int CollectByClassId(std::int32_t classId, List& list)
    {
        return CollectInto(classId, false, [&](const Collected& c) { list.AddTail(c.object); });
    }
    /// From now on the registry keeps the objects of that class id listed, so that collecting
    /// them by class id walks them alone rather than every registered object: for classes of
    /// few objects collected often (on every save). The order collected stays the same.
    void KeepListed(std::int32_t classId);
    bool NotifyAllOfKind(std::int32_t classId, PossessionNotice& notice, bool force);
    bool NotifyAllOfClassId(std::int32_t classId, PossessionNotice& notice, bool force);

    void SuspendLinks() { --linkSuspension_; }
    void ResumeLinks()
    {
        if (linkSuspension_ < 0)
            ++linkSuspension_;
    }
    std::int32_t GetLinkSuspension() const { return linkSuspension_; }

    /// Storing writes the object's identity (an empty one for null); loading reads one and
    /// finds it (null when absent). No reference is taken.
    void ReferenceSerialize(Possession*& reference, platform::Archive& archive);
    void AddPendingReference(const Identity& identity, Possessor* holder, Possession** target);
    std::int32_t GetPendingCount() const { return pending_.GetCount(); }
    /// Drops the pending references of a holder being destroyed before they are resolved.
    void ForgetPending(const Possessor* holder);
    /// Resolves the pending references and validates every object; true when errors were
    /// found (and repaired), described in `report`.
    bool ValidateAfterLoad(CStringList& report);

    void BeginShutdown();
    /// Deletes every registered object without notices, numbered ones first.
    void DeleteAll();
    /// A new pseudo-random number for a unique identity (callers retry while it is in use).
    std::uint32_t MakeRandomNumber();

    /// Plain holders queue themselves here when what they held goes away.
    void QueueForDeletion(Possessor* holder);
    /// Takes a holder off the queue without deleting it.
    void ForgetQueued(Possessor* holder);
    void DeleteQueuedHolders();
    std::int32_t GetQueuedCount() const { return deferred_.GetCount(); }

    /// Differs between any two registries and changes whenever a name-only object is listed
    /// here, taken off or renamed: a look-up by name alone found under one stamp stands while
    /// the stamp is the same, however many numbered objects come and go meanwhile.
    std::pair<std::uint64_t, std::uint64_t> NameOnlyStamp() const { return {serial_, nameOnlyChanges_}; }
    /// Differs between any two registries and changes whenever any object is listed here,
    /// taken off, renumbered or renamed: while it is the same, every object found under it is
    /// still registered and a look-up finds again what it found then.
    std::pair<std::uint64_t, std::uint64_t> ListStamp() const { return {serial_, listChanges_ + nameOnlyChanges_}; }

    NumberIndex& GetNumberIndex() { return numbered_; }
    /// Every registered object: indexed, name-only and unreachable ones.
    std::int32_t GetRegisteredCount() const;

private:
    using PossessionList = TDirectLinkedList<Possession>;

    /// Where a collected object was found.
    enum class Where : std::uint8_t { kNumbered, kNameOnly, kListed };
    /// An object collected before a call-out, with what is needed to check, without touching
    /// it, that it is still registered afterwards: its number in the number index, or its
    /// position among the name-only objects (kept while the collection is in use).
    struct Collected {
        Possession* object;
        std::uint32_t number;
        Where where;
    };
    using Collect = std::function<void(const Collected&)>;

    /// The registered objects of a class id kept listed (some may be unreachable).
    struct ListedClass {
        std::int32_t classId;
        std::unordered_set<Possession*> objects;
    };

    bool IsRegisteredHere(const Possession* object) const;
    ListedClass* ListedClassOf(std::int32_t classId);
    /// Hands `add` the listed objects in the order a walk of the whole registry gives.
    int CollectListed(const ListedClass& listed, const Collect& add);
    /// The object itself when it is registered here, else the registered one equal to it.
    Possession* FindRegistered(Possession* object);
    /// The registered object equal to `object`, or `object` newly registered (isNew); null
    /// when lookupOnly finds nothing. A different argument is deleted.
    Possession* Intern(Possession* object, bool lookupOnly, bool& isNew);
    void RegisterNew(Possession* object);
    /// The registered object for `object`, or null; the argument is deleted unless it is the
    /// registered object itself.
    Possession* TakeRegistered(Possession* object);
    void TakeReference(Possession* object, Possessor* holder);
    /// Gives a registered object without an owner this one; false when another owns it already
    /// (an object just registered takes the new owner regardless).
    static bool ClaimOwner(Possession* object, PossessionOwner* owner, bool isNew);
    void Index(Possession* object);
    void Unindex(Possession* object, int mode);
    /// Notices 1 and 3, then unregisters and deletes the object.
    void RemoveAndDelete(Possession* object, bool clearOwner);
    std::vector<Collected> Snapshot(bool numbered, bool nameOnly, bool unreachable) const;
    bool StillRegistered(const Collected& entry);
    /// Hands `add` each object of the class, in the order CollectByKind or CollectByClassId
    /// gives, with where it was found.
    int CollectInto(std::int32_t classId, bool byKind, const Collect& add);
    bool NotifyAll(std::int32_t classId, bool byKind, PossessionNotice& notice, bool force);
    bool ValidateObject(const Collected& entry, bool honourRemove, CStringList& report);
    bool ValidateRegistered(Possession* object, bool honourRemove, CStringList& report);
    void RenumberClashes(CStringList& report);
    void ResolvePending();
    void AbandonList(const CLinkedList& list);

    static inline bool shuttingDown_ = false;

    TDirectLinkedList<PendingReference, CRecordNode<PendingReference>> pending_;
    NumberIndex numbered_;
    /// Designs hold thousands of name-only objects (every device and processing object), and
    /// every look-up, release and check of one would otherwise walk them all.
    NameOnlyIndex nameOnly_;
    /// Numbered objects whose number an object of another kind holds in the index.
    PossessionList clashes_;
    /// Objects with neither name nor number.
    PossessionList unnamed_;
    /// Every object of the two lists above, so that a walk can ask whether one it collected
    /// is still registered without a walk of each list.
    std::unordered_set<const Possession*> listed_;
    /// Counts every change of the lists: a walk of a snapshot taken since the last change
    /// knows that each object it collected is still registered without asking the index.
    std::uint64_t listChanges_ = 0;
    /// Counts every change of the name-only objects.
    std::uint64_t nameOnlyChanges_ = 0;
    static inline std::atomic<std::uint64_t> serials_{0};
    const std::uint64_t serial_ = ++serials_;
    std::vector<ListedClass> listedClasses_;
    TDirectLinkedList<Possessor, CHolderNode<Possessor>> deferred_;
    std::int32_t linkSuspension_ = 0;
    bool bulk_ = false;
    bool seeded_ = false;
    std::uint32_t seed_ = 0;
    /// The number generator's state: 1 until the first number reseeds it with itself.
    std::uint32_t generator_ = 1;
};

}  // namespace korvalin
