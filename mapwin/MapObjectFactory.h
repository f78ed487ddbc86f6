#pragma once

#include "gfx/GfxTypes.h"
#include "gfx/LogFont.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korvalin {
class CAES24Path;
}

namespace korvalin::mapwin {

class cCVSControl;

/// Makes a new map object of one type (its default construction).
using MapObjectMaker = std::function<cCVSControl*()>;

/// Registers the maker of a map object type; a later registration of the same id replaces it.
void RegisterMapObjectType(std::int32_t typeId, MapObjectMaker maker);
/// Forgets a registration (tests).
void UnregisterMapObjectType(std::int32_t typeId);
/// A new object of that type; null for an unassigned id or one whose control is not built.
cCVSControl* MakeMapObject(std::int32_t typeId);
/// Makes a device block showing the device at a path.
using DeviceBlockMaker = std::function<cCVSControl*(const CAES24Path& device)>;
/// Registers the maker of device blocks (null forgets it).
void RegisterDeviceBlockMaker(DeviceBlockMaker maker);
/// A new device block for the device at `device`; null while no device block is built.
cCVSControl* MakeDeviceBlock(const CAES24Path& device);
/// The size of a text in a font, as a window measures it.
using TextMeasure = std::function<gfx::Size(std::string_view text, const gfx::LogFont& font)>;
/// Makes a port connector (object type 16) standing for a port of kind `portKind` (1, 2, 4 or
/// 5) labelled `label`, sized to the label as `measure` gives it.
using PortConnectorMaker = std::function<cCVSControl*(int portKind, const std::string& label, const TextMeasure& measure)>;
/// Registers the maker of port connectors (null forgets it).
void RegisterPortConnectorMaker(PortConnectorMaker maker);
/// A new port connector; null while port connectors are not built.
cCVSControl* MakePortConnector(int portKind, const std::string& label, const TextMeasure& measure);
/// Makes a picture (object type 3 or 22) showing the image of that name.
using ImageObjectMaker = std::function<cCVSControl*(std::int32_t typeId, const std::string& imageName)>;
/// Registers the maker of pictures (null forgets it).
void RegisterImageObjectMaker(ImageObjectMaker maker);
/// A new picture of the image; null while pictures are not built or for another type.
cCVSControl* MakeImageObject(std::int32_t typeId, const std::string& imageName);
/// The class name of an assigned type id ("cCVSFader"), or empty for an unassigned id.
std::string MapObjectClassName(std::int32_t typeId);
/// Whether the id is assigned to a map object (whether or not its control is built).
bool IsAssignedMapObjectType(std::int32_t typeId);

}  // namespace korvalin::mapwin
