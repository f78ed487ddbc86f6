#pragma once

#include <cstdint>

namespace korvalin::uikit {

/// Numeric command id as menus, bars, accelerators and buttons carry it.
using CommandId = std::uint32_t;

/// @brief The framework's standard command and string ids that the designer's windows use by
/// number (menus, accelerators, button bars, status-bar indicators).
namespace cmd {
inline constexpr CommandId kFileNew = 57600;
inline constexpr CommandId kFileOpen = 57601;
inline constexpr CommandId kFileClose = 57602;
inline constexpr CommandId kFileSave = 57603;
inline constexpr CommandId kFileSaveAs = 57604;
inline constexpr CommandId kFilePrintSetup = 57606;
inline constexpr CommandId kFilePrint = 57607;
inline constexpr CommandId kFilePrintPreview = 57609;
/// The File menu's recent-file items, newest first.
inline constexpr CommandId kFileMruFirst = 57616;
inline constexpr CommandId kEditClear = 57632;
inline constexpr CommandId kEditCopy = 57634;
inline constexpr CommandId kEditCut = 57635;
inline constexpr CommandId kEditPaste = 57637;
inline constexpr CommandId kEditUndo = 57643;
inline constexpr CommandId kWindowCascade = 57650;
inline constexpr CommandId kWindowTileHorz = 57651;
inline constexpr CommandId kAppAbout = 57664;
inline constexpr CommandId kAppExit = 57665;
inline constexpr CommandId kHelpIndex = 57666;
inline constexpr CommandId kNextPane = 57680;
inline constexpr CommandId kPrevPane = 57681;
inline constexpr CommandId kViewToolBar = 59392;
inline constexpr CommandId kViewStatusBar = 59393;
/// The idle prompt of the status bar's message pane ("Ready").
inline constexpr CommandId kIdleMessage = 57345;
}  // namespace cmd

}  // namespace korvalin::uikit
