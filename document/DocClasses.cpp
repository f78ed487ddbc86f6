/*
 * Enters the classes for users and saved window states in the one registry the program shares.
 */
#include "document/DocClasses.h"

#include "document/MapWindowRecord.h"
#include "document/User.h"

namespace korvalin {

void RegisterDocClasses()
{
    auto& registry = platform::ClassRegistry::Instance();
    registry.Register(cSECUser::Class());
    registry.Register(CCOMDataSetStatus::Class());
}

}  // namespace korvalin
