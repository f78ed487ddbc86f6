/*
 * Connects the concrete controls to the code that creates them, so that code needs no knowledge of
 * their classes. Most controls are registered as a pair of object type id and function that makes
 * a default object, which the map-object factory can call later. Controls that need a path, a
 * label or an image name at creation also get a separate maker taking those arguments. The same
 * function sets the prompts of the parameter-preset commands and registers the preset list, which
 * takes another route than the type ids.
 */
#include "controls/ControlClasses.h"

#include "controls/cCVSBitmapImage.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSCrossoverGraph.h"
#include "controls/cCVSDeviceBlock.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSEditControl.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSGraphicEqGraph.h"
#include "controls/cCVSLed.h"
#include "controls/cCVSMetafileImage.h"
#include "controls/cCVSMeter.h"
#include "controls/cCVSLinkButton.h"
#include "controls/cCVSParamPresetBar.h"
#include "controls/cCVSPresetButton.h"
#include "controls/cCVSPresetCombo.h"
#include "controls/cCVSPresetList.h"
#include "controls/cCVSWindowLinkButton.h"
#include "document/KorvalinDoc.h"
#include "uikit/MenuTable.h"
#include "controls/cCVSParametricEqGraph.h"
#include "controls/cCVSPortConnector.h"
#include "controls/cCVSPushButton.h"
#include "controls/cCVSRotary.h"
#include "controls/cCVSScale.h"
#include "controls/cCVSScriptButton.h"
#include "controls/cCVSSpinButton.h"
#include "controls/cCVSSwitch.h"
#include "controls/cCVSTextMeter.h"
#include "controls/cCVSTextObject.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"

namespace korvalin {

void RegisterControlClasses()
{
    // Each lambda captures nothing and runs only when an object is wanted, so registering builds
    // no control. A new control needs its header above and a line here under its own type id.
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
    mapwin::RegisterMapObjectType(mapwin::kMapMeter, [] { return new controls::cCVSMeter; });
    mapwin::RegisterMapObjectType(mapwin::kMapTextMeter, [] { return new controls::cCVSTextMeter; });
    mapwin::RegisterMapObjectType(mapwin::kMapEditControl, [] { return new controls::cCVSEditControl; });
    mapwin::RegisterMapObjectType(mapwin::kMapTextObject, [] { return new controls::cCVSTextObject; });
    mapwin::RegisterMapObjectType(mapwin::kMapScale, [] { return new controls::cCVSScale; });
    mapwin::RegisterMapObjectType(mapwin::kMapBitmapImage, [] { return new controls::cCVSBitmapImage; });
    mapwin::RegisterMapObjectType(mapwin::kMapMetafileImage, [] { return new controls::cCVSMetafileImage; });
    mapwin::RegisterMapObjectType(mapwin::kMapDeviceBlock, [] { return new controls::cCVSDeviceBlock; });
    mapwin::RegisterMapObjectType(mapwin::kMapPortConnector, [] { return new controls::cCVSPortConnector; });
    mapwin::RegisterMapObjectType(mapwin::kMapParamPresetBar, [] { return new controls::cCVSParamPresetBar; });
    // These four prompts belong to the commands of the parameter-preset combo, so they are set
    // beside the registration of its bar.
    uikit::SetCommandPrompt(controls::kCmdAddState, "Adds a state to the parameter-preset combo");
    uikit::SetCommandPrompt(controls::kCmdDeleteState, "Deletes a state from the parameter-preset combo");
    uikit::SetCommandPrompt(controls::kCmdStoreState, "Stores control values in the current parameter-preset state");
    uikit::SetCommandPrompt(controls::kCmdRecallState, "Recalls control values in the current parameter-preset");
    mapwin::RegisterMapObjectType(mapwin::kMapLinkButton, [] { return new controls::cCVSLinkButton; });
    mapwin::RegisterMapObjectType(mapwin::kMapPresetButton, [] { return new controls::cCVSPresetButton; });
    mapwin::RegisterMapObjectType(mapwin::kMapPresetCombo, [] { return new controls::cCVSPresetCombo; });
    // The preset list gets no map object type id here. Its run-time class goes into the class
    // registry instead, and the document receives a plain function pointer that makes its block,
    // so the document code need not include the control.
    platform::ClassRegistry::Instance().Register(controls::cCVSPresetList::Class());
    SetPresetListBlockMaker(&controls::MakePresetListBlock);
    mapwin::RegisterMapObjectType(mapwin::kMapWindowLinkButton, [] { return new controls::cCVSWindowLinkButton; });
    // The type id registered above makes an empty device block; this maker builds one for a given
    // device path.
    mapwin::RegisterDeviceBlockMaker([](const CAES24Path& path) { return new controls::cCVSDeviceBlock(path); });
    // The connector is built from its port kind and label, with the caller's text measure handed
    // through to ForPort.
    mapwin::RegisterPortConnectorMaker(
        [](int kind, const std::string& label, const mapwin::TextMeasure& measure) -> mapwin::cCVSControl* {
            return controls::cCVSPortConnector::ForPort(kind, label, measure);
        });
    // The return type is spelled out because the branches return pointers to different classes,
    // which a lambda cannot deduce to one type.
    mapwin::RegisterImageObjectMaker([](std::int32_t type, const std::string& name) -> mapwin::cCVSControl* {
        if (type == mapwin::kMapBitmapImage)
            return new controls::cCVSBitmapImage(name);
        if (type == mapwin::kMapMetafileImage)
            return new controls::cCVSMetafileImage(name);
        // Any type other than the two image kinds yields null, so a caller has to check the result
        // before using it.
        return nullptr;
    });
}

}  // namespace korvalin
