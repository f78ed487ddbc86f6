#include "controls/ControlClasses.h"

#include "controls/cCVSComboBox.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSLed.h"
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
    mapwin::RegisterMapObjectType(mapwin::kMapComboBox, [] { return new controls::cCVSComboBox; });
    mapwin::RegisterMapObjectType(mapwin::kMapScriptButton, [] { return new controls::cCVSScriptButton; });
    mapwin::RegisterMapObjectType(mapwin::kMapDropDownList, [] { return new controls::cCVSDropDownList; });
}

}  // namespace korvalin
