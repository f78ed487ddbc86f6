#include "model/LinkGroup.h"

#include "model/ObjectRegistry.h"
#include "model/Possession.h"

#include <vector>

namespace korvalin {

LinkGroup::~LinkGroup()
{
    for (PropagationGuard* guard = propagations_; guard; guard = guard->outer)
        guard->destroyed = true;
    enabled_ = false;
    if (!ObjectRegistry::IsShuttingDown())
        for (CListNode* node = members_.GetHeadNode(); node; node = node->next)
            if (Possession* member = static_cast<CObjectNode<Possession>*>(node)->payload;
                member && member->GetLinkGroup() == this)
                member->ClearLinkGroup();
}

void LinkGroup::Add(Possession* member)
{
    if (members_.Contains(member))
        return;
    members_.AddTail(member);
    member->OnLinkGroupChanged();
}

bool LinkGroup::Remove(Possession* member)
{
    if (!members_.Contains(member))
        return false;
    members_.RemoveCurrent(kListKeep);
    member->OnLinkGroupChanged();
    return true;
}

bool LinkGroup::AllowChange(Possession* source, PossessionNotice& notice)
{
    (void)source;
    (void)notice;
    return true;
}

bool LinkGroup::Propagate(Possession* source, PossessionNotice& notice)
{
    if (!enabled_)
        return true;
    if (notice.kind >= 1 && notice.kind <= 3)
        return true;
    // A member told of a change may change again and notify anew: the change must not come
    // back through this group while it is still passing the first one on.
    if (propagations_)
        return true;
    notice.propagated = 1;
    // A local copy rather than a member list: members' handlers may change the membership
    // while this notice is being passed on.
    std::vector<Possession*> others;
    for (CListNode* node = members_.GetHeadNode(); node; node = node->next)
        if (Possession* member = static_cast<CObjectNode<Possession>*>(node)->payload; member != source)
            others.push_back(member);
    PropagationGuard guard{false, propagations_};
    propagations_ = &guard;
    temporary_ = &others;
    const bool allowed = AllowChange(source, notice);
    temporary_ = nullptr;
    if (!allowed) {
        propagations_ = guard.outer;
        return false;
    }
    for (Possession* member : others) {
        // Only pointers are compared here: a member that left, or was deleted, is skipped.
        if (!members_.Contains(member))
            continue;
        member->Notify(notice, nullptr, true);
        if (guard.destroyed) {
            notice.propagated = 0;
            return true;  // the group itself went away with its last member
        }
    }
    propagations_ = guard.outer;
    notice.propagated = 0;
    return true;
}

}  // namespace korvalin
