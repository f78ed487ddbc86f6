/*
 * Maintains a holder's list of held objects and empties it in one of two ways. With a registry,
 * each object is handed to Release; without one, DropAll calls ReleaseBy directly and ignores the
 * answer. Both take the object out of the list first, so a ForgetHeld called during the release
 * finds nothing left to remove.
 */
#include "model/Possessor.h"

#include "model/ObjectRegistry.h"
#include "model/Possession.h"

#include <algorithm>

namespace korvalin {

Possessor::Possessor(ObjectRegistry* registry) : registry_(registry) {}

Possessor::~Possessor()
{
    if (!registry_) {
        // Within the destructor this runs Possessor's own DropAll, not an override.
        DropAll();  // no registry to release through: at least let go of every object
        return;
    }
    // A holder queued for deletion but deleted by its owner must not be deleted again.
    registry_->ForgetQueued(this);
    registry_->ForgetPending(this);
    if (!ObjectRegistry::IsShuttingDown()) {
        ReleaseAllThroughRegistry();
        registry_->DeleteQueuedHolders();
    }
}

bool Possessor::Holds(const Possession* possession) const
{
    return std::find(held_.begin(), held_.end(), possession) != held_.end();
}

Possession* Possessor::TakeFirstHeld()
{
    if (held_.empty())
        return nullptr;
    Possession* first = held_.front();
    // Erasing at the front shifts the rest down, which keeps the order of taking hold.
    held_.erase(held_.begin());
    return first;
}

bool Possessor::ForgetHeld(const Possession* possession)
{
    const auto found = std::find(held_.begin(), held_.end(), possession);
    if (found == held_.end())
        return false;
    held_.erase(found);
    return true;
}

void Possessor::DropAll()
{
    while (!held_.empty())
        if (Possession* possession = TakeFirstHeld())
            possession->ReleaseBy(this);
}

bool Possessor::OnNotify(Possession* possession, PossessionNotice& notice)
{
    (void)possession;
    if (notice.kind == kNoticeGoingAway && registry_)
        registry_->QueueForDeletion(this);
    return notice.kind >= 0 && notice.kind <= 2;
}

void Possessor::ReleaseAll()
{
    if (ObjectRegistry::IsShuttingDown())
        return;
    ReleaseAllThroughRegistry();
    if (registry_)
        registry_->DeleteQueuedHolders();
}

void Possessor::ReleaseAllThroughRegistry()
{
    if (ObjectRegistry::IsShuttingDown())
        return;
    if (!registry_) {
        DropAll();
        return;
    }
    // The list is tested anew each turn, because a release may change it through ForgetHeld.
    while (!held_.empty())
        registry_->Release(TakeFirstHeld(), this);
}

}  // namespace korvalin
