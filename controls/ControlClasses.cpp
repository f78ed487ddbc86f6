#include "controls/ControlClasses.h"

#include "controls/cCVSCrossoverGraph.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSGraphicEqGraph.h"
#include "controls/cCVSLed.h"
#include "controls/cCVSPushButton.h"
#include "controls/cCVSRotary.h"
#include "controls/cCVSSpinButton.h"
#include "controls/cCVSParametricEqGraph.h"
#include "controls/cCVSScriptButton.h"
#include "controls/cCVSSwitch.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"

namespace korvalin {

void RegisterControlClasses()
{
    mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new controls::cCVSFader; });
    mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new controls::cCVSSwitch; });
    mapwin::RegisterMapObjectType(mapwin::kMapLed, [] { return new controls::cCVSLed; });
    mapwin::RegisterMapObjectType(mapwin::kMapRotary, [] { return new controls::cCVSRotary; });
    mapwin::RegisterMapObjectType(mapwin::kMapPushButton, [] { return new controls::cCVSPushButton; });
    mapwin::RegisterMapObjectType(mapwin::kMapSpinButton, [] { return new controls::cCVSSpinButton; });
    mapwin::RegisterMapObjectType(mapwin::kMapParametricEqGraph, [] { return new controls::cCVSParametricEqGraph; });
    mapwin::RegisterMapObjectType(mapwin::kMapGraphicEqGraph, [] { return new controls::cCVSGraphicEqGraph; });
    mapwin::RegisterMapObjectType(mapwin::kMapCrossoverGraph, [] { return new controls::cCVSCrossoverGraph; });
    mapwin::RegisterMapObjectType(mapwin::kMapComboBox, [] { return new controls::cCVSComboBox; });
    mapwin::RegisterMapObjectType(mapwin::kMapScriptButton, [] { return new controls::cCVSScriptButton; });
    mapwin::RegisterMapObjectType(mapwin::kMapDropDownList, [] { return new controls::cCVSDropDownList; });
}

}  // namespace korvalin
