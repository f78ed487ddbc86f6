#include "controls/ControlClasses.h"

#include "controls/cCVSFader.h"
#include "controls/cCVSEditControl.h"
#include "controls/cCVSLed.h"
#include "controls/cCVSMeter.h"
#include "controls/cCVSScale.h"
#include "controls/cCVSSwitch.h"
#include "controls/cCVSTextMeter.h"
#include "controls/cCVSTextObject.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"

namespace korvalin {

void RegisterControlClasses()
{
    mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new controls::cCVSFader; });
    mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new controls::cCVSSwitch; });
    mapwin::RegisterMapObjectType(mapwin::kMapLed, [] { return new controls::cCVSLed; });
    mapwin::RegisterMapObjectType(mapwin::kMapMeter, [] { return new controls::cCVSMeter; });
    mapwin::RegisterMapObjectType(mapwin::kMapTextMeter, [] { return new controls::cCVSTextMeter; });
    mapwin::RegisterMapObjectType(mapwin::kMapEditControl, [] { return new controls::cCVSEditControl; });
    mapwin::RegisterMapObjectType(mapwin::kMapTextObject, [] { return new controls::cCVSTextObject; });
    mapwin::RegisterMapObjectType(mapwin::kMapScale, [] { return new controls::cCVSScale; });
}

}  // namespace korvalin
