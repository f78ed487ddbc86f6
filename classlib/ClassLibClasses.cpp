/*
 * Enters the three value packet classes and CAES24Path in the shared registry returned by
 * ClassRegistry::Instance(), keeping no state of its own.
 */
#include "classlib/ClassLibClasses.h"

#include "classlib/CAES24Path.h"
#include "classlib/ValuePacket.h"

namespace korvalin {

void RegisterClassLibraryClasses()
{
    auto& registry = platform::ClassRegistry::Instance();
    registry.Register(CValuePacket::Class());
    registry.Register(CWordValuePacket::Class());
    registry.Register(CDwordValuePacket::Class());
    registry.Register(CAES24Path::Class());
}

}  // namespace korvalin
