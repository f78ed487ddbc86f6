#pragma once

#include "uikit/MenuTable.h"

namespace korvalin {

/// @brief Command ids of the designer's menus, bars and status bar that are not the
/// framework's own (those are in `uikit::cmd`).
namespace dcmd {
inline constexpr uikit::CommandId kGoOnline = 32910;
inline constexpr uikit::CommandId kGoOffline = 32911;
inline constexpr uikit::CommandId kPreferences = 32914;
/// "Map...": the active map window's "Map Window Preferences" (the map view handles it).
inline constexpr uikit::CommandId kMapPreferences = 32916;
inline constexpr uikit::CommandId kHelpContents = 32796;
inline constexpr uikit::CommandId kHelpSearch = 32797;
inline constexpr uikit::CommandId kObjectBar = 32859;
inline constexpr uikit::CommandId kMapBar = 32877;
inline constexpr uikit::CommandId kPresetBar = 32876;
inline constexpr uikit::CommandId kNetStatusBar = 32952;
inline constexpr uikit::CommandId kMakeFullSize = 32881;
inline constexpr uikit::CommandId kWhatsNew = 32938;
inline constexpr uikit::CommandId kConfigure = 32793;
inline constexpr uikit::CommandId kControlPorts = 32885;
inline constexpr uikit::CommandId kSerial = 32899;
inline constexpr uikit::CommandId kButtonSetup = 32937;
inline constexpr uikit::CommandId kNetworkStatus = 111;
inline constexpr uikit::CommandId kExportHandleFile = 32957;
/// The active map page as a metafile.
inline constexpr uikit::CommandId kExportMap = 32891;
// The design's commands.
inline constexpr uikit::CommandId kEventLog = 32942;
inline constexpr uikit::CommandId kNetworkView = 32818;
inline constexpr uikit::CommandId kMacroCreationView = 32867;
inline constexpr uikit::CommandId kPresetView = 32786;
inline constexpr uikit::CommandId kKitList = 32913;
inline constexpr uikit::CommandId kGoTo = 32781;
inline constexpr uikit::CommandId kNewWindow = 32778;
inline constexpr uikit::CommandId kDeleteMap = 32790;
inline constexpr uikit::CommandId kRenameMap = 32789;
inline constexpr uikit::CommandId kImageGallery = 32839;
inline constexpr uikit::CommandId kFileProperties = 32915;
inline constexpr uikit::CommandId kProperties = 32819;
inline constexpr uikit::CommandId kDesignMenu = 32780;
inline constexpr uikit::CommandId kOperateMenu = 32782;
}  // namespace dcmd

/// The title of the object menu, shown while a map window is active. Alt+O is the Operate key
/// of the frame's accelerators, which a menu's mnemonic must not share.
inline constexpr const char* kObjectMenuTitle = "O&bject";
/// The map window's object menu: a control, picture or device to place on the page, and the
/// wiring tools.
uikit::MenuItem ObjectMenu();
/// The title of the layout menu, shown while a window with a configuration layout is active.
inline constexpr const char* kLayoutMenuTitle = "&Layout";
/// The layout menu: wiring tools, lock, grid, diagonal lines, z-order and the grid preferences.
uikit::MenuItem LayoutMenu();
/// The main frame's menu bar: File, Edit, View, Design, Object, Layout, Preferences, Window, Help.
uikit::MenuBar MainMenu();
/// The main frame's keys.
uikit::AcceleratorTable MainAccelerators();

}  // namespace korvalin
