#include "model/Possession.h"

#include "model/LinkGroup.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "model/Possessor.h"

#include <algorithm>
#include <vector>

namespace korvalin {

template <>
void TPointerNode<Possession>::DeletePayload(int mode)
{
    if (mode != kListFree || !payload)
        return;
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
    if (ObjectRegistry::IsShuttingDown()) {
        unregistered_ = false;
        return;
    }
    if (unregistered_ && ties_) {
        // Holders must not keep pointing at a deleted object.
        while (CListNode* node = ties_->list.GetHeadNode()) {
            Possessor* holder = HolderOf(node);
            RemoveHolderNode(node);
            if (holder)
                holder->held_.RemovePayload(this);
        }
    }
}

Possessor* Possession::HolderOf(CListNode* node)
{
    return static_cast<CHolderNode<Possessor>*>(node)->payload;
}

CListNode* Possession::FindHolderNode(const Possessor* holder) const
{
    if (!ties_)
        return nullptr;
    if (ties_->many) {
        const auto found = ties_->many->nodes.find(holder);
        return found == ties_->many->nodes.end() ? nullptr : found->second;
    }
    for (CListNode* node = ties_->list.GetHeadNode(); node; node = node->next)
        if (HolderOf(node) == holder)
            return node;
    return nullptr;
}

bool Possession::IsHeldBy(const Possessor* holder) const
{
    return FindHolderNode(holder) != nullptr;
}

std::vector<Possessor*> Possession::Holders() const
{
    std::vector<Possessor*> holders;
    if (ties_)
        for (CListNode* node = ties_->list.GetHeadNode(); node; node = node->next)
            holders.push_back(HolderOf(node));
    return holders;
}

bool Possession::AddHolder(Possessor* holder)
{
    if (!holder || dynamic_cast<const void*>(holder) == dynamic_cast<const void*>(this))
        return false;
    if (IsHeldBy(holder))
        return false;
    if (!ties_)
        ties_ = std::make_unique<Ties>();
    if (!ties_->list.AddTail(holder))
        return false;
    if (ties_->many) {
        ties_->many->nodes.emplace(holder, ties_->list.GetTailNode());
        Sort(*ties_->many, holder);
    } else if (ties_->list.GetCount() >= kHolderTableFrom) {
        ties_->many = std::make_unique<ManyHolders>();
        ties_->many->nodes.reserve(static_cast<std::size_t>(ties_->list.GetCount()));
        for (CListNode* node = ties_->list.GetHeadNode(); node; node = node->next) {
            ties_->many->nodes.emplace(HolderOf(node), node);
            Sort(*ties_->many, HolderOf(node));
        }
    }
    if (!holder->held_.Contains(this))
        holder->held_.AddTail(this);
    return true;
}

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
    CListNode* node = FindHolderNode(holder);
    if (!node)
        return false;
    RemoveHolderNode(node);
    return true;
}

void Possession::RemoveHolderNode(CListNode* node)
{
    // A holder may let go while the holders are being told: walks in progress skip the node.
    for (HolderWalk* walk = ties_->walks; walk; walk = walk->outer)
        if (walk->next == node)
            walk->next = node->next;
    if (ManyHolders* many = ties_->many.get()) {
        Possessor* holder = HolderOf(node);
        many->nodes.erase(holder);
        if (auto it = std::find(many->listeners.begin(), many->listeners.end(), holder); it != many->listeners.end()) {
            if (many->listenerWalks > 0) {
                *it = nullptr;
                many->listenerHoles = true;
            } else {
                many->listeners.erase(it);
            }
        }
    }
    ties_->list.SetCurrentNode(node);
    ties_->list.RemoveCurrent(kListKeep);
}

bool Possession::ReleaseBy(Possessor* holder)
{
    if (ObjectRegistry::IsShuttingDown()) {
        RemoveHolder(holder);
        return false;
    }
    if (referenceCount_ == 0)
        return false;
    if (holder)
        holder->held_.RemovePayload(this);
    if (!RemoveHolder(holder))
        return false;
    --referenceCount_;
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
    while (CListNode* node = ties_ ? ties_->list.GetHeadNode() : nullptr) {
        Possessor* holder = HolderOf(node);
        RemoveHolderNode(node);
        if (holder)
            holder->DropAll();
    }
    if (owner_) {
        owner_->OnAbandoned();
        owner_ = nullptr;
    }
}

bool Possession::NotifyLinkGroupAndSelf(PossessionNotice& notice, bool force, bool viaLinks)
{
    bool linksActive = !registry_ || registry_->GetLinkSuspension() == 0;
    LinkGroup* group = GetLinkGroup();
    if (viaLinks && group && !notice.propagated && linksActive) {
        bool ok = group->Propagate(this, notice);
        if (ok || force) {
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
    if (notice.kind == kNoticeGoingAway) {
        // Holders let go while being told: tell them from a copy of the list.
        std::vector<Possessor*> told;
        if (ties_) {
            told.reserve(static_cast<std::size_t>(ties_->list.GetCount()));
            for (CListNode* node = ties_->list.GetHeadNode(); node; node = node->next)
                told.push_back(HolderOf(node));
        }
        for (Possessor* holder : told)
            if (holder)
                holder->OnNotify(this, notice);
        return true;
    }
    if (!ties_)
        return ok;
    if (ListenersOnly(notice.kind, force))
        return TellListeners(notice, except) && ok;
    return WalkHolders(notice, except, force, false) && ok;
}

bool Possession::WalkHolders(PossessionNotice& notice, Possessor* except, bool force, bool skipNarrow)
{
    bool ok = true;
    // The holder block lives as long as the object: the walk may keep pointing into it.
    HolderWalk walk{ties_->list.GetHeadNode(), ties_->walks};
    ties_->walks = &walk;
    struct Restore {
        Ties& holders;
        HolderWalk* outer;
        ~Restore() { holders.walks = outer; }
    } restore{*ties_, walk.outer};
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
    if (!force || !ties_ || !ties_->many || (kind >= 0 && kind <= kNoticeRemoved))
        return false;
    const std::vector<std::int32_t>& narrow = ties_->many->narrowKinds;
    return std::find(narrow.begin(), narrow.end(), kind) == narrow.end();
}

bool Possession::NotifyListeners(PossessionNotice& notice)
{
    if (ObjectRegistry::IsShuttingDown())
        return true;
    const bool first = NotifyOwner(notice, true, true);
    if (!ties_)
        return first;
    const bool holders = ties_->many ? TellListeners(notice, nullptr) : WalkHolders(notice, nullptr, true, true);
    return first && holders;
}

bool Possession::TellListeners(PossessionNotice& notice, Possessor* except)
{
    ManyHolders& many = *ties_->many;
    ++many.listenerWalks;
    struct Settle {
        ManyHolders& many;
        ~Settle()
        {
            if (--many.listenerWalks == 0 && many.listenerHoles) {
                std::erase(many.listeners, nullptr);
                many.listenerHoles = false;
            }
        }
    } settle{many};
    bool ok = true;
    // By index: a listener that takes hold meanwhile is told too, as the list's walk would.
    for (std::size_t i = 0; i < many.listeners.size(); ++i) {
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
    if (registry_ && !unregistered_)
        registry_->Rename(this, oldName);
}

}  // namespace korvalin
