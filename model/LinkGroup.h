#pragma once

#include "model/PossessionNotice.h"
#include "model/TLinkedList.h"

#include <vector>

namespace korvalin {

class Possession;

/// @brief The engine shared by the link classes: a set of linked objects that pass changes to
/// each other, subject to the link rule of AllowChange.
class LinkGroup {
public:
    LinkGroup() = default;
    LinkGroup(const LinkGroup&) = delete;
    LinkGroup& operator=(const LinkGroup&) = delete;
    /// Disables the group and, unless the registry is shutting down, clears the link-group
    /// pointer of every member that points here.
    virtual ~LinkGroup();
    /// Appends the member unless present, and tells it.
    virtual void Add(Possession* member);
    /// Removes the member and tells it; false when it was absent.
    virtual bool Remove(Possession* member);
    virtual void Enable() { enabled_ = true; }
    virtual void Disable() { enabled_ = false; }
    /// The link rule, asked before a change is passed on; the base accepts.
    virtual bool AllowChange(Possession* source, PossessionNotice& notice);

    /// Passes `notice` to every member but the source (forced, marked propagated). Kinds 1 to 3
    /// are never passed on. False when the link rule refused. A change that reaches a member
    /// while the group is passing one on does not come back through the group, and a member
    /// that leaves (or is deleted) meanwhile is not told.
    bool Propagate(Possession* source, PossessionNotice& notice);

    bool IsEnabled() const { return enabled_; }
    std::int32_t GetMemberCount() const { return members_.GetCount(); }
    bool HasMember(Possession* member) { return members_.Contains(member); }

protected:
    TDirectLinkedList<Possession>& Members() { return members_; }
    /// The members a change is being passed to; valid inside AllowChange, which may add to it
    /// or empty it.
    std::vector<Possession*>& TemporaryList() { return *temporary_; }

private:
    /// Marks the propagations running on this group, so that they stop when it is deleted.
    struct PropagationGuard {
        bool destroyed = false;
        PropagationGuard* outer = nullptr;
    };

    TDirectLinkedList<Possession> members_;
    bool enabled_ = false;
    std::vector<Possession*>* temporary_ = nullptr;
    PropagationGuard* propagations_ = nullptr;
};

}  // namespace korvalin
