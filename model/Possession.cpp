/*
 * Keeps the two-sided tie between a model object and its holders, and carries notices along it.
 * AddHolder writes both sides, while RemoveHolder and TakeFirstHolder clear the object's side
 * only, so the other side is cleared by ForgetHeld or by the holder emptying its own list. Holder
 * storage grows from one tagged word to a linked list, then to a list with a lookup table, and
 * removal keeps these in step. Notify runs NotifyOwner and then NotifyHolders, whose walks stay
 * usable while receivers let go. Release and notices test the registry's shutdown state before
 * anything else.
 */
#include "model/Possession.h"

#include "model/LinkGroup.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "model/Possessor.h"

#include <algorithm>
#include <new>
#include <vector>

namespace korvalin {

template <>
void TPointerNode<Possession>::DeletePayload(int mode)
{
    if (mode != kListFree || !payload)
        return;
    // The node is emptied before the delete, so code reached from the destructor finds no pointer
    // to the dying object here.
    Possession* doomed = payload;
    payload = nullptr;
    delete doomed;
}

template <>
void CObjectNode<Possession>::DeletePayload(int mode)
{
    static_assert(std::has_virtual_destructor_v<Possession>, "object nodes hold polymorphic objects");
    TPointerNode<Possession>::DeletePayload(mode);
}

Possession::Possession() = default;

Possession::Possession(std::string name) : Identity(std::move(name)) {}

Possession::Possession(const Identity& identity) : Identity(identity) {}

Possession::~Possession()
{
    // In shutdown no holder is called back. Outside it, only an object still marked unregistered
    // unties itself here.
    if (ObjectRegistry::IsShuttingDown()) {
        unregistered_ = false;
        return;
    }
    if (unregistered_) {
        // Holders must not keep pointing at a deleted object.
        Possessor* holder = nullptr;
        // TakeFirstHolder clears this side and ForgetHeld the other. Neither calls the other, so
        // each turn takes off exactly one holder.
        while (TakeFirstHolder(holder))
            if (holder)
                holder->ForgetHeld(this);
    }
}

Possession::Ties& Possession::MakeTies()
{
    if (Ties* ties = holding_.Block())
        return *ties;
    auto ties = std::make_unique<Ties>();
    // The sole holder enters the new list before SetBlock overwrites the word that held it. Until
    // release() the unique_ptr owns the block, so a failed AddTail throws with the sole holder
    // still in place.
    if (Possessor* sole = holding_.Sole(); sole && !ties->list.AddTail(sole))
        throw std::bad_alloc();
    holding_.SetBlock(ties.release());
    return *holding_.Block();
}

bool Possession::TakeFirstHolder(Possessor*& holder)
{
    if (Possessor* sole = holding_.Sole()) {
        holding_.SetSole(nullptr);
        holder = sole;
        return true;
    }
    Ties* ties = holding_.Block();
    CListNode* node = ties ? ties->list.GetHeadNode() : nullptr;
    // The block stays when its list runs empty, so it is the missing head node that ends the
    // callers' loops.
    if (!node)
        return false;
    holder = HolderOf(node);
    RemoveHolderNode(node);
    return true;
}

std::int32_t Possession::GetHolderCount() const
{
    if (holding_.Sole())
        return 1;
    const Ties* ties = holding_.Block();
    return ties ? ties->list.GetCount() : 0;
}

Possessor* Possession::HolderOf(CListNode* node)
{
    return static_cast<CHolderNode<Possessor>*>(node)->payload;
}

// A sole holder has no node and gives null here, which is why the callers test Sole() first.
CListNode* Possession::FindHolderNode(const Possessor* holder) const
{
    const Ties* ties = holding_.Block();
    if (!ties)
        return nullptr;
    if (ties->many) {
        const auto found = ties->many->nodes.find(holder);
        return found == ties->many->nodes.end() ? nullptr : found->second;
    }
    for (CListNode* node = ties->list.GetHeadNode(); node; node = node->next)
        if (HolderOf(node) == holder)
            return node;
    return nullptr;
}

bool Possession::IsHeldBy(const Possessor* holder) const
{
    if (const Possessor* sole = holding_.Sole())
        return sole == holder;
    return FindHolderNode(holder) != nullptr;
}

std::vector<Possessor*> Possession::Holders() const
{
    std::vector<Possessor*> holders;
    if (Possessor* sole = holding_.Sole())
        holders.push_back(sole);
    else if (const Ties* ties = holding_.Block())
        for (CListNode* node = ties->list.GetHeadNode(); node; node = node->next)
            holders.push_back(HolderOf(node));
    return holders;
}

bool Possession::AddHolder(Possessor* holder)
{
    // Casting to void pointer yields the address of the complete object. An object that is both
    // Possession and Possessor is thus recognised as itself, although its two base parts lie at
    // different addresses.
    if (!holder || dynamic_cast<const void*>(holder) == dynamic_cast<const void*>(this))
        return false;
    if (IsHeldBy(holder))
        return false;
    // Empty means no sole holder and no block. An object that got its block from a link group puts
    // even its first holder into the list.
    if (holding_.IsEmpty()) {
        holding_.SetSole(holder);
    } else {
        Ties& ties = MakeTies();
        if (!ties.list.AddTail(holder))
            return false;
        if (ties.many) {
            ties.many->nodes.emplace(holder, ties.list.GetTailNode());
            Sort(*ties.many, holder);
        } else if (ties.list.GetCount() >= kHolderTableFrom) {
            // With 15 holders a lookup still walks the list. The 16th is appended first, so the
            // count is 16 and the table takes in all 16 nodes; the 17th then goes through the
            // branch above. RemoveHolderNode keeps the table when the count falls again.
            ties.many = std::make_unique<ManyHolders>();
            ties.many->nodes.reserve(static_cast<std::size_t>(ties.list.GetCount()));
            for (CListNode* node = ties.list.GetHeadNode(); node; node = node->next) {
                ties.many->nodes.emplace(HolderOf(node), node);
                Sort(*ties.many, HolderOf(node));
            }
        }
    }
    // The held list is a plain vector that would accept a duplicate, so this test keeps it to one
    // entry per object.
    if (!holder->Holds(this))
        holder->held_.push_back(this);
    return true;
}

// The holder is asked for its kinds once, when it is filed. narrowKinds is the union over the
// narrow holders: {64, 65} and then {65, 86} give 64, 65, 86. Kinds stay after their holder lets
// go, which costs at most a full walk that was not needed.
void Possession::Sort(ManyHolders& many, Possessor* holder)
{
    const auto kinds = holder->NoticeKindsActedOn();
    if (!kinds) {
        many.listeners.push_back(holder);
        return;
    }
    for (std::int32_t kind : *kinds)
        if (std::find(many.narrowKinds.begin(), many.narrowKinds.end(), kind) == many.narrowKinds.end())
            many.narrowKinds.push_back(kind);
}

bool Possession::RemoveHolder(Possessor* holder)
{
    if (Possessor* sole = holding_.Sole()) {
        if (sole != holder)
            return false;
        holding_.SetSole(nullptr);
        return true;
    }
    CListNode* node = FindHolderNode(holder);
    if (!node)
        return false;
    RemoveHolderNode(node);
    return true;
}

void Possession::RemoveHolderNode(CListNode* node)
{
    // Needs the block to exist, so a sole holder must not come this way. The node itself goes
    // last, because the walks read its next pointer and the table its holder.
    Ties& ties = *holding_.Block();
    // A holder may let go while the holders are being told: walks in progress skip the node.
    for (HolderWalk* walk = ties.walks; walk; walk = walk->outer)
        if (walk->next == node)
            walk->next = node->next;
    if (ManyHolders* many = ties.many.get()) {
        Possessor* holder = HolderOf(node);
        many->nodes.erase(holder);
        if (auto it = std::find(many->listeners.begin(), many->listeners.end(), holder); it != many->listeners.end()) {
            // TellListeners goes by index. Erasing entry 1 while it is being told would move entry
            // 2 into its place, and the next step would pass over it.
            if (many->listenerWalks > 0) {
                *it = nullptr;
                many->listenerHoles = true;
            } else {
                many->listeners.erase(it);
            }
        }
    }
    ties.list.SetCurrentNode(node);
    ties.list.RemoveCurrent(kListKeep);
}

bool Possession::ReleaseBy(Possessor* holder)
{
    // The holder is taken off so that no pointer to it remains, but the count is left alone and
    // the answer never asks for a deletion.
    if (ObjectRegistry::IsShuttingDown()) {
        RemoveHolder(holder);
        return false;
    }
    if (referenceCount_ == 0)
        return false;
    // The result is ignored, because a holder emptying its own list has already taken this object
    // out of it.
    if (holder)
        holder->ForgetHeld(this);
    if (!RemoveHolder(holder))
        return false;
    --referenceCount_;
    // With a count of 2 and no owner, the first release leaves 1 and returns false, and the second
    // leaves 0 and returns true. With an owner the second returns false as well.
    if (referenceCount_ > 0 || owner_) {
        OnReleasedBy(holder);
        return false;
    }
    return true;
}

bool Possession::Validate(bool& remove, CStringList& report)
{
    (void)remove;
    (void)report;
    return false;
}

void Possession::Abandon()
{
    Possessor* holder = nullptr;
    // Each holder is off this object before its DropAll runs, so a ReleaseBy coming back from
    // there finds no node to remove. DropAll lets go of everything that holder has, not just this
    // object.
    while (TakeFirstHolder(holder))
        if (holder)
            holder->DropAll();
    if (owner_) {
        owner_->OnAbandoned();
        owner_ = nullptr;
    }
}

bool Possession::NotifyLinkGroupAndSelf(PossessionNotice& notice, bool force, bool viaLinks)
{
    bool linksActive = !registry_ || registry_->GetLinkSuspension() == 0;
    LinkGroup* group = GetLinkGroup();
    // A notice already marked as propagated came from a group member and is not sent round again,
    // which would otherwise go on without end. An object without a registry counts its links as
    // active.
    if (viaLinks && group && !notice.propagated && linksActive) {
        bool ok = group->Propagate(this, notice);
        if (ok || force) {
            // Kept in its own variable so that a refusal by the group cannot short-circuit the
            // object's own handler when the notice is forced.
            bool own = OnNotify(notice);
            ok = ok && own;
        }
        return ok;
    }
    return OnNotify(notice);
}

bool Possession::NotifyOwner(PossessionNotice& notice, bool force, bool viaLinks)
{
    if (ObjectRegistry::IsShuttingDown())
        return true;
    bool ok = NotifyLinkGroupAndSelf(notice, force, viaLinks);
    if (!ok && !force)
        return false;
    if (owner_) {
        bool owned = owner_->OnNotify(this, notice);
        // A forced notice reaches the owner even after a refusal, yet the refusal still shows in
        // the result.
        return ok && owned;
    }
    return ok;
}

bool Possession::NotifyHolders(PossessionNotice& notice, Possessor* except, bool force, bool viaLinks)
{
    if (ObjectRegistry::IsShuttingDown())
        return true;
    bool ok = true;
    // Without via-links the caller (Notify) has run the link group and own handler already.
    if (viaLinks) {
        ok = NotifyLinkGroupAndSelf(notice, force, viaLinks);
        if (!ok && !force)
            return false;
    }
    // `except` and the holders' answers play no part for this kind.
    if (notice.kind == kNoticeGoingAway) {
        // Holders let go while being told: tell them from a copy of the list.
        for (Possessor* holder : Holders())
            if (holder)
                holder->OnNotify(this, notice);
        return true;
    }
    if (holding_.IsEmpty())
        return ok;
    // The telling stands left of `&& ok`, so an earlier refusal changes the result but does not
    // keep the holders from being told.
    if (ListenersOnly(notice.kind, force))
        return TellListeners(notice, except) && ok;
    return WalkHolders(notice, except, force, false) && ok;
}

// Needs at least one holder or a block, since the block is used unchecked; the callers test
// IsEmpty first.
bool Possession::WalkHolders(PossessionNotice& notice, Possessor* except, bool force, bool skipNarrow)
{
    if (Possessor* sole = holding_.Sole()) {
        // One holder: whoever takes hold while it is told is not told, as in the list's walk.
        if (sole == except || (skipNarrow && sole->NoticeKindsActedOn()))
            return true;
        return sole->OnNotify(this, notice);
    }
    bool ok = true;
    // The holder block lives as long as the object: the walk may keep pointing into it.
    Ties& ties = *holding_.Block();
    // Walks form a stack, as a receiver may send another notice from this object. If A is being
    // told and B is next, B letting go moves `next` on to C in each open walk. Restore pops this
    // walk on every way out, including the early return.
    HolderWalk walk{ties.list.GetHeadNode(), ties.walks};
    ties.walks = &walk;
    struct Restore {
        Ties& holders;
        HolderWalk* outer;
        ~Restore() { holders.walks = outer; }
    } restore{ties, walk.outer};
    while (CListNode* node = walk.next) {
        walk.next = node->next;
        Possessor* holder = HolderOf(node);
        if (!holder || holder == except || (skipNarrow && holder->NoticeKindsActedOn()))
            continue;
        bool accepted = holder->OnNotify(this, notice);
        ok = ok && accepted;
        if (!ok && !force)
            return false;
    }
    return ok;
}

bool Possession::ListenersOnly(std::int32_t kind, bool force) const
{
    // An unforced notice stops at the first refusal, which may be a narrow holder's.
    const Ties* ties = holding_.Block();
    // Kinds 0 to 3 go to narrow holders too, so they need the full walk. With narrowKinds {65}, a
    // forced 64 can go to the listeners alone, while 65 cannot.
    if (!force || !ties || !ties->many || (kind >= 0 && kind <= kNoticeRemoved))
        return false;
    const std::vector<std::int32_t>& narrow = ties->many->narrowKinds;
    return std::find(narrow.begin(), narrow.end(), kind) == narrow.end();
}

bool Possession::NotifyListeners(PossessionNotice& notice)
{
    if (ObjectRegistry::IsShuttingDown())
        return true;
    const bool first = NotifyOwner(notice, true, true);
    if (holding_.IsEmpty())
        return first;
    const Ties* ties = holding_.Block();
    // Both branches leave out the narrow holders: the table has them sorted apart already, and
    // without it WalkHolders asks each holder. A sole holder has no block and takes the second
    // way.
    const bool holders = ties && ties->many ? TellListeners(notice, nullptr) : WalkHolders(notice, nullptr, true, true);
    return first && holders;
}

bool Possession::TellListeners(PossessionNotice& notice, Possessor* except)
{
    ManyHolders& many = *holding_.Block()->many;
    ++many.listenerWalks;
    struct Settle {
        ManyHolders& many;
        ~Settle()
        {
            // Only the outermost walk closes the gaps, since an inner one would shift entries
            // under the index of the walk around it.
            if (--many.listenerWalks == 0 && many.listenerHoles) {
                std::erase(many.listeners, nullptr);
                many.listenerHoles = false;
            }
        }
    } settle{many};
    bool ok = true;
    // By index: a listener that takes hold meanwhile is told too, as the list's walk would.
    for (std::size_t i = 0; i < many.listeners.size(); ++i) {
        // Read afresh each turn: taking hold may move the vector's storage, and letting go may
        // have set this entry to null.
        Possessor* holder = many.listeners[i];
        if (!holder || holder == except)
            continue;
        const bool accepted = holder->OnNotify(this, notice);
        ok = ok && accepted;
    }
    return ok;
}

bool Possession::Notify(PossessionNotice& notice, Possessor* except, bool force)
{
    if (ObjectRegistry::IsShuttingDown())
        return true;
    // `except` spares a holder only; the link group, the object's own handler and the owner are
    // told regardless.
    bool first = NotifyOwner(notice, force, true);
    if (!first && !force)
        return false;
    bool holders = NotifyHolders(notice, except, force, false);
    return first && holders;
}

bool Possession::OnNotify(PossessionNotice& notice)
{
    switch (notice.kind) {
    case kNoticeGoingAway:
        if (LinkGroup* group = GetLinkGroup(); group && group->Remove(this)) {
            // A link class that cleared the pointer itself while removing keeps its group.
            if (GetLinkGroup() && group->GetMemberCount() == 0)
                delete group;
            // Comes last because the test before the delete reads this pointer.
            ClearLinkGroup();
        }
        return true;
    case 0:
    case 2:
    case kNoticeRemoved:
        return true;
    default:
        return false;
    }
}

void Possession::OnNameChanged(const std::string& oldName)
{
    // An object without a registry, or marked unregistered, changes its name without the registry
    // being told.
    if (registry_ && !unregistered_)
        registry_->Rename(this, oldName);
}

}  // namespace korvalin
