#include "model/Possessor.h"

#include "model/ObjectRegistry.h"
#include "model/Possession.h"

namespace korvalin {

Possessor::Possessor(ObjectRegistry* registry) : registry_(registry) {}

Possessor::~Possessor()
{
    if (!registry_) {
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

void Possessor::DropAll()
{
    while (held_.GetCount() > 0) {
        held_.First();
        Possession* possession = held_.GetCurrent();
        held_.RemoveCurrent(kListKeep);
        if (possession)
            possession->ReleaseBy(this);
    }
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
    while (held_.GetCount() > 0) {
        held_.First();
        Possession* possession = held_.GetCurrent();
        held_.RemoveCurrent(kListKeep);
        registry_->Release(possession, this);
    }
}

}  // namespace korvalin
