/*
 * Enters the class records of CAspect and CCluster in the shared class registry, one call for
 * each.
 */
#include "mapwin/MapWinClasses.h"

#include "mapwin/AspectClusterSet.h"
#include "model/Possession.h"

namespace korvalin {

void RegisterMapWindowClasses()
{
    platform::ClassRegistry& classes = platform::ClassRegistry::Instance();
    classes.Register(mapwin::CAspect::Class());
    classes.Register(mapwin::CCluster::Class());
}

}  // namespace korvalin
