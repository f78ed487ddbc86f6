/*
 * Hands the runtime classes of three archivable types to the shared class registry, each through
 * its own static Class().
 */
#include "model/ModelClasses.h"

#include "model/ArchivedObjectList.h"
#include "model/Identity.h"
#include "model/String.h"

namespace korvalin {

void RegisterModelClasses()
{
    auto& registry = platform::ClassRegistry::Instance();
    registry.Register(ArchivedObjectList::Class());
    registry.Register(Identity::Class());
    registry.Register(String::Class());
}

}  // namespace korvalin
