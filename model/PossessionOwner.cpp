/*
 * Has the registry remove an owner's objects when the owner is destroyed, and answers notices by
 * their kind.
 */
#include "model/PossessionOwner.h"

#include "model/ObjectRegistry.h"

namespace korvalin {

PossessionOwner::~PossessionOwner()
{
    if (registry_)
        registry_->RemoveAllOwnedBy(this);
}

bool PossessionOwner::OnNotify(Possession* possession, PossessionNotice& notice)
{
    (void)possession;
    return notice.kind >= 0 && notice.kind <= 2;
}

}  // namespace korvalin
