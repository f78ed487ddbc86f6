/*
 * Makes map objects from numeric type ids and turns those ids into class names. Makers sit in one
 * map keyed by id, filled by registration and read by MakeMapObject. Device blocks, port
 * connectors and pictures need arguments, so each has a single maker slot of its own. The name
 * table is fixed and separate, so an id can have a name while no maker is registered for it.
 */
#include "mapwin/MapObjectFactory.h"

#include "mapwin/cCVSControl.h"

#include <array>
#include <map>

namespace korvalin::mapwin {
namespace {

struct TypeName {
    std::int32_t id;
    const char* name;
};
constexpr std::array<TypeName, 27> kTypeNames{{
    {kMapPlainControl, "cCVSControl"},
    {kMapBitmapImage, "cCVSBitmapImage"},
    {kMapMeter, "cCVSMeter"},
    {kMapFader, "cCVSFader"},
    {kMapDeviceBlock, "cCVSDeviceBlock"},
    {kMapTextMeter, "cCVSTextMeter"},
    {kMapTextObject, "cCVSTextObject"},
    {kMapLed, "cCVSLed"},
    {kMapRotary, "cCVSRotary"},
    {kMapComboBox, "cCVSComboBox"},
    {kMapSwitch, "cCVSSwitch"},
    {kMapWindowLinkButton, "cCVSWindowLinkButton"},
    {kMapPortConnector, "cCVSPortConnector"},
    {kMapPresetButton, "cCVSPresetButton"},
    {kMapParametricEqGraph, "cCVSParametricEqGraph"},
    {kMapScale, "cCVSScale"},
    {kMapSpinButton, "cCVSSpinButton"},
    {kMapEditControl, "cCVSEditControl"},
    {kMapMetafileImage, "cCVSMetafileImage"},
    {kMapCrossoverGraph, "cCVSCrossoverGraph"},
    {kMapParamPresetBar, "cCVSParamPresetBar"},
    {kMapGraphicEqGraph, "cCVSGraphicEqGraph"},
    {kMapLinkButton, "cCVSLinkButton"},
    {kMapScriptButton, "cCVSScriptButton"},
    {kMapDropDownList, "cCVSDropDownList"},
    {kMapPresetCombo, "cCVSPresetCombo"},
    {kMapPushButton, "cCVSPushButton"},
}};

// Built on the first call, so a registration made while other static objects are still being
// constructed finds the map ready.
std::map<std::int32_t, MapObjectMaker>& Makers()
{
    static std::map<std::int32_t, MapObjectMaker> makers{{kMapPlainControl, [] { return new cCVSControl; }}};
    return makers;
}

}  // namespace

// The maker must be callable, since MakeMapObject checks only that an entry exists before calling
// it.
void RegisterMapObjectType(std::int32_t typeId, MapObjectMaker maker) { Makers()[typeId] = std::move(maker); }

namespace {
// An empty std::function tests false, so a slot that was never set, or was set to an empty maker,
// makes MakeDeviceBlock answer null. The other two slots work alike.
DeviceBlockMaker& DeviceBlocks()
{
    static DeviceBlockMaker maker;
    return maker;
}
}  // namespace

void RegisterDeviceBlockMaker(DeviceBlockMaker maker) { DeviceBlocks() = std::move(maker); }

cCVSControl* MakeDeviceBlock(const CAES24Path& device) { return DeviceBlocks() ? DeviceBlocks()(device) : nullptr; }

namespace {
PortConnectorMaker& PortConnectors()
{
    static PortConnectorMaker maker;
    return maker;
}
}  // namespace

void RegisterPortConnectorMaker(PortConnectorMaker maker) { PortConnectors() = std::move(maker); }

cCVSControl* MakePortConnector(int portKind, const std::string& label, const TextMeasure& measure)
{
    return PortConnectors() ? PortConnectors()(portKind, label, measure) : nullptr;
}

namespace {
ImageObjectMaker& ImageObjects()
{
    static ImageObjectMaker maker;
    return maker;
}
}  // namespace

void RegisterImageObjectMaker(ImageObjectMaker maker) { ImageObjects() = std::move(maker); }

cCVSControl* MakeImageObject(std::int32_t typeId, const std::string& imageName)
{
    return ImageObjects() ? ImageObjects()(typeId, imageName) : nullptr;
}

void UnregisterMapObjectType(std::int32_t typeId)
{
    // The plain control stays registered, so MakeMapObject can still make type 2.
    if (typeId != kMapPlainControl)
        Makers().erase(typeId);
}

cCVSControl* MakeMapObject(std::int32_t typeId)
{
    auto it = Makers().find(typeId);
    return it != Makers().end() ? it->second() : nullptr;
}

std::string MapObjectClassName(std::int32_t typeId)
{
    for (const TypeName& t : kTypeNames)
        if (t.id == typeId)
            return t.name;
    return {};
}

// Type 16 has a name and gives true; type 6 is not in the table, so its name is empty and the
// answer false.
bool IsAssignedMapObjectType(std::int32_t typeId) { return !MapObjectClassName(typeId).empty(); }

}  // namespace korvalin::mapwin
