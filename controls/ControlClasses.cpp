#include "controls/ControlClasses.h"

#include "controls/cCVSFader.h"
#include "mapwin/MapObjectFactory.h"

namespace korvalin {

void RegisterControlClasses()
{
    mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new controls::cCVSFader; });
}

}  // namespace korvalin
