#include "model/LinkGroup.h"

#include "model/ObjectRegistry.h"
#include "model/Possession.h"

#include <vector>

namespace korvalin {

LinkGroup::~LinkGroup()
{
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
    notice.propagated = 1;
    // A local copy rather than a member list: members' handlers may propagate again through
    // this group with a new notice while this one is being passed on.
    std::vector<Possession*> others;
    for (CListNode* node = members_.GetHeadNode(); node; node = node->next)
        if (Possession* member = static_cast<CObjectNode<Possession>*>(node)->payload; member != source)
            others.push_back(member);
    if (!AllowChange(source, notice))
        return false;
    for (Possession* member : others)
        member->Notify(notice, nullptr, true);
    notice.propagated = 0;
    return true;
}

}  // namespace korvalin
