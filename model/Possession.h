#pragma once

#include "model/ClassId.h"
#include "model/Identity.h"
#include "model/PossessionNotice.h"
// Complete, because the holder list frees holders through their own destructor.
#include "model/Possessor.h"
#include "model/TLinkedList.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvalin {

class CStringList;
class LinkGroup;
class ObjectRegistry;
class PossessionOwner;

/// @brief A registered, reference-counted model object: an Identity interned in the
/// ObjectRegistry, held by Possessors, optionally owned by a PossessionOwner and optionally a
/// member of a LinkGroup.
///
/// A notice goes to the other members of the link group, then to the object's own OnNotify,
/// then to its owner, then to its holders; a refusal stops the rest unless the notice is
/// forced. Possessions are deleted only by the registry. They report Identity's run-time
/// class and store themselves in the identity's form unless a derived class says otherwise.
class Possession : public Identity {
public:
    Possession();
    explicit Possession(std::string name);
    explicit Possession(const Identity& identity);
    Possession(const Possession&) = delete;
    Possession& operator=(const Possession&) = delete;
    ~Possession() override;

    /// Lets `holder` go. True when no reference and no owner remain (the registry then
    /// deletes the object).
    virtual bool ReleaseBy(Possessor* holder);
    /// Checks and repairs after loading; true when errors were found. Set `remove` to have the
    /// registry delete the object.
    virtual bool Validate(bool& remove, CStringList& report);
    /// Registry shutdown: drops every holder and the owner.
    virtual void Abandon();
    virtual void OnLinkGroupChanged() {}
    /// A holder let go while references or an owner remain.
    virtual void OnReleasedBy(Possessor* holder) { (void)holder; }
    virtual std::int32_t GetClassIdAt(int level) const { return level == 0 ? kClassIdPossession : kClassIdEnd; }
    virtual std::int32_t GetClassId() const { return kClassIdPossession; }
    /// Called by the registry when it registers the object.
    virtual void ResetReferences() { referenceCount_ = 0; }
    virtual bool NotifyHolders(PossessionNotice& notice, Possessor* except, bool force, bool viaLinks);
    virtual bool NotifyOwner(PossessionNotice& notice, bool force, bool viaLinks);
    /// The usual entry: link group, own handler and owner, then the holders.
    virtual bool Notify(PossessionNotice& notice, Possessor* except, bool force);
    /// Accepts kinds 0, 2 and 3; kind 1 leaves the link group and is accepted; refuses the rest.
    virtual bool OnNotify(PossessionNotice& notice);
    /// A forced Notify that passes the holders acting on a few kinds only: for a sender that
    /// tells those by one notice for many afterwards.
    bool NotifyListeners(PossessionNotice& notice);

    using platform::Object::IsKindOf;
    bool IsKindOf(std::int32_t classId) const { return ClassIdChainContains(*this, classId); }

    ObjectRegistry* GetRegistry() const { return registry_; }
    std::int32_t GetReferenceCount() const { return referenceCount_; }
    PossessionOwner* GetOwner() const { return owner_; }
    LinkGroup* GetLinkGroup() const
    {
        const Ties* ties = holding_.Block();
        return ties ? ties->linkGroup : nullptr;
    }
    /// Sets and clears the pointer only (the link classes keep the group's list themselves).
    void SetLinkGroup(LinkGroup* group)
    {
        if (group)
            MakeTies().linkGroup = group;
        else if (Ties* ties = holding_.Block())
            ties->linkGroup = nullptr;
    }
    void ClearLinkGroup() { SetLinkGroup(nullptr); }
    bool IsUnregistered() const { return unregistered_; }
    std::int32_t GetHolderCount() const;
    bool IsHeldBy(const Possessor* holder) const;
    /// The holders in the order they took hold.
    std::vector<Possessor*> Holders() const;
    /// Whether `test` (given a holder) is true of any holder, asked in the order they took hold
    /// without a list of them made.
    template <class Test>
    bool AnyHolder(Test test) const
    {
        if (const Possessor* sole = holding_.Sole())
            return test(*sole);
        if (const Ties* ties = holding_.Block())
            for (CListNode* node = ties->list.GetHeadNode(); node; node = node->next)
                if (const Possessor* holder = HolderOf(node); holder && test(*holder))
                    return true;
        return false;
    }

protected:
    void SetReferenceCount(std::int32_t count) { referenceCount_ = count; }
    /// Gives an object that has no owner yet one (from ResetReferences: an object that belongs
    /// to its design whoever registers it).
    void TakeOwnerIfNone(PossessionOwner* owner)
    {
        if (!owner_)
            owner_ = owner;
    }
    /// A registered object renamed is found by its new name.
    void OnNameChanged(const std::string& oldName) override;

private:
    friend class ObjectRegistry;

    /// A walk over the holder list in progress; removals move it past the removed node.
    struct HolderWalk {
        CListNode* next;
        HolderWalk* outer;
    };
    using HolderList = TDirectLinkedList<Possessor, CHolderNode<Possessor>>;
    /// What an object keeps once it has many holders (the network is held by every preset
    /// store of the design). Each holder's node: taking hold and letting go then cost the same
    /// however many hold it, where a walk of the list made building a large design grow with
    /// its square. The holders that may act on any notice apart from those that act on a few
    /// kinds: a forced notice of another kind walks only the former, so telling the network's
    /// windows and presets of a device made does not walk every preset store.
    struct ManyHolders {
        std::unordered_map<const Possessor*, CListNode*> nodes;
        /// In the order they took hold; one that lets go during a walk of them leaves a null.
        std::vector<Possessor*> listeners;
        /// The kinds the narrow holders act on, besides 0 to 3 (which every holder hears).
        std::vector<std::int32_t> narrowKinds;
        std::int32_t listenerWalks = 0;
        bool listenerHoles = false;
    };
    /// The holders, the walks over them and the link group, made with the second holder or the
    /// group: most values of a large design are never held nor linked, most held ones have one
    /// holder (the switchable value selecting among them), and the block is nine words.
    struct Ties {
        HolderList list;
        HolderWalk* walks = nullptr;
        LinkGroup* linkGroup = nullptr;
        std::unique_ptr<ManyHolders> many;
    };
    /// Who holds the object in one word: no one, a sole holder kept in place, or the ties. A
    /// holder is at least word-aligned, so its lowest address bit tells the two apart. The
    /// block, once made, stays until the object goes: a walk of the holders may point into it.
    class Holding {
    public:
        Holding() = default;
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;
        ~Holding() { delete Block(); }

        bool IsEmpty() const { return bits_ == 0; }
        Possessor* Sole() const { return (bits_ & kSoleBit) ? reinterpret_cast<Possessor*>(bits_ & ~kSoleBit) : nullptr; }
        Ties* Block() const { return (bits_ & kSoleBit) ? nullptr : reinterpret_cast<Ties*>(bits_); }
        void SetSole(Possessor* holder)
        {
            static_assert(alignof(Possessor) > 1, "the lowest bit of a holder's address must be free");
            bits_ = holder ? reinterpret_cast<std::uintptr_t>(holder) | kSoleBit : 0;
        }
        /// Only over a sole holder or no one: the holder must be in the block's list already.
        void SetBlock(Ties* ties) { bits_ = reinterpret_cast<std::uintptr_t>(ties); }

    private:
        static constexpr std::uintptr_t kSoleBit = 1;
        std::uintptr_t bits_ = 0;
    };
    /// Holders an object has before it keeps their nodes in a table: below it a walk of the
    /// list is as quick and costs no memory.
    static constexpr std::int32_t kHolderTableFrom = 16;

    /// The ties, made with a sole holder moved into their list.
    Ties& MakeTies();
    /// Takes the holder that took hold first off the object (not off its held list); false when
    /// none holds it.
    bool TakeFirstHolder(Possessor*& holder);
    bool NotifyLinkGroupAndSelf(PossessionNotice& notice, bool force, bool viaLinks);
    /// Adds `holder` to the holder list and this object to its held list; false when it was
    /// there already or is this object itself.
    bool AddHolder(Possessor* holder);
    /// Removes the holder's node, keeping walks in progress valid; false when absent.
    bool RemoveHolder(Possessor* holder);
    void RemoveHolderNode(CListNode* node);
    /// Files a holder of an object with many holders among the listeners or the narrow ones.
    static void Sort(ManyHolders& many, Possessor* holder);
    /// True when a forced notice of that kind need reach the listeners only.
    bool ListenersOnly(std::int32_t kind, bool force) const;
    bool TellListeners(PossessionNotice& notice, Possessor* except);
    /// The walk of the holder list; `skipNarrow` passes the holders that act on few kinds.
    bool WalkHolders(PossessionNotice& notice, Possessor* except, bool force, bool skipNarrow);
    /// The node of `holder` in the holder list, or null.
    CListNode* FindHolderNode(const Possessor* holder) const;
    static Possessor* HolderOf(CListNode* node);

    // The count fills the padding at the end of the identity and the flag goes last, where a
    // derived class's first small member joins it: a large design holds a hundred thousand
    // possessions.
    std::int32_t referenceCount_ = 0;
    ObjectRegistry* registry_ = nullptr;
    Holding holding_;
    PossessionOwner* owner_ = nullptr;
    bool unregistered_ = true;
};

}  // namespace korvalin
