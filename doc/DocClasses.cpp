/*
 * Puts the classes of users and saved window states into the shared run-time class registry.
 */
#include "doc/DocClasses.h"

#include "doc/MapWindowRecord.h"
#include "doc/User.h"

namespace korvalin {

void RegisterDocClasses()
{
    auto& registry = platform::ClassRegistry::Instance();
    registry.Register(cSECUser::Class());
    registry.Register(CCOMDataSetStatus::Class());
}

}  // namespace korvalin
