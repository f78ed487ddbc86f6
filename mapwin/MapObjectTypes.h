#pragma once

#include <cstdint>

namespace korvalin::mapwin {

/// Object type ids of map objects: the container's factory makes them by id, the design file
/// stores the id before each object and macro descriptors carry it. 6, 10, 30 and 32 and
/// above are not assigned.
enum MapObjectType : std::int32_t {
    kMapPlainControl = 2,
    kMapBitmapImage = 3,
    kMapMeter = 4,
    kMapFader = 5,
    kMapDeviceBlock = 7,
    kMapTextMeter = 8,
    kMapTextObject = 9,
    kMapLed = 11,
    kMapRotary = 12,
    kMapComboBox = 13,
    kMapSwitch = 14,
    kMapWindowLinkButton = 15,
    kMapPortConnector = 16,
    kMapPresetButton = 17,
    kMapParametricEqGraph = 18,
    kMapScale = 19,
    kMapSpinButton = 20,
    kMapEditControl = 21,
    kMapMetafileImage = 22,
    kMapCrossoverGraph = 23,
    kMapParamPresetBar = 24,
    kMapGraphicEqGraph = 25,
    kMapLinkButton = 26,
    kMapScriptButton = 27,
    kMapDropDownList = 28,
    kMapPresetCombo = 29,
    kMapPushButton = 31,
};

/// Page modes of a map page.
enum MapPageMode : std::int32_t { kModeDesign = 0, kModeOperate = 1, kModeCopy = 2, kModeAttaching = 3 };

/// Value kinds a control reports (GetValueKind).
enum MapValueKind : int { kValueKindNone = 0, kValueKindDiscrete = 1, kValueKindContinuous = 2 };

// Menus of map pages and controls.
inline constexpr int kMenuZOrder = 151;
inline constexpr int kMenuPage = 152;
inline constexpr int kMenuControl = 156;
/// A device block's, with the program's device commands (on the design's selected device).
inline constexpr int kMenuDeviceBlock = 155;
inline constexpr int kCmdConfigure = 32793;
inline constexpr int kCmdControlPanel = 32850;
inline constexpr int kCmdControlPorts = 32885;
inline constexpr int kCmdSerial = 32899;
inline constexpr int kCmdButtonSetup = 32937;
/// Switches the selected device between the 4760 and the 4760II.
inline constexpr int kCmdConvertDevice = 110;
/// A parametric equaliser band's shape and bypass; its choice goes back to the graph.
inline constexpr int kMenuEqBand = 207;
inline constexpr int kCmdEqBandBell = 33201;
inline constexpr int kCmdEqBandHighShelf = 33202;
inline constexpr int kCmdEqBandLowShelf = 33203;
inline constexpr int kCmdEqBandBypass = 33204;
// Pop-ups of the page menu.
inline constexpr int kPopupMulti = 0;
inline constexpr int kPopupDesign = 1;
inline constexpr int kPopupOperate = 2;
inline constexpr int kPopupOperateOnly = 3;
inline constexpr int kPopupDesignNoDevices = 4;
inline constexpr int kPopupDesignMinimal = 5;

// Commands.
inline constexpr int kCmdSendToBack = 32800;
inline constexpr int kCmdSendBackOne = 32801;
inline constexpr int kCmdBringToFront = 32802;
inline constexpr int kCmdBringForwardOne = 32803;
inline constexpr int kCmdCopySettings = 32886;
inline constexpr int kCmdPasteSettings = 32887;
inline constexpr int kCmdMorph = 49152;

}  // namespace korvalin::mapwin
