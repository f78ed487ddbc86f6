#include "controls/ControlClasses.h"

#include "controls/cCVSSwitch.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"

namespace korvalin {

void RegisterControlClasses()
{
    mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new controls::cCVSSwitch; });
}

}  // namespace korvalin
