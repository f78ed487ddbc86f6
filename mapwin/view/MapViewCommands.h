#pragma once

#include "uikit/CommandIds.h"

#include <cstdint>

namespace korvalin::mapwin::view_cmd {

using uikit::CommandId;

inline constexpr CommandId kDesign = 32780;
inline constexpr CommandId kOperate = 32782;
inline constexpr CommandId kImage = 32773;
inline constexpr CommandId kDevice = 32774;
inline constexpr CommandId kSendToBack = 32800;
inline constexpr CommandId kSendBackOne = 32801;
inline constexpr CommandId kBringToFront = 32802;
inline constexpr CommandId kBringForwardOne = 32803;
inline constexpr CommandId kProperties = 32819;
inline constexpr CommandId kDelete = 32804;
inline constexpr CommandId kDeleteDevice = 32795;
/// Renames the device of the one selected device block.
inline constexpr CommandId kRenameDevice = 32811;
inline constexpr CommandId kAddWires = 32814;
inline constexpr CommandId kEditWires = 32815;
inline constexpr CommandId kNoDiagonalLines = 32816;
inline constexpr CommandId kCopySettings = 32886;
inline constexpr CommandId kPasteSettings = 32887;
/// Commands a control answers itself (a parameter-preset bar's states).
inline constexpr CommandId kAddState = 32919;
inline constexpr CommandId kDeleteState = 32920;
inline constexpr CommandId kStoreState = 32921;
inline constexpr CommandId kRecallState = 32922;
/// A preset button captures the open map windows.
inline constexpr CommandId kCapture = 32843;
/// The preset button's context menu.
inline constexpr int kMenuPresetButton = 202;
/// The parameter-preset bar's context menu.
inline constexpr int kMenuParamPresetBar = 255;
inline constexpr CommandId kSameHeight = 32945;
inline constexpr CommandId kSameWidth = 32946;
inline constexpr CommandId kSameSize = 32947;
inline constexpr CommandId kAlignTops = 32948;
inline constexpr CommandId kAlignLefts = 32949;
inline constexpr CommandId kCloseUpHorizontally = 32950;
inline constexpr CommandId kCloseUpVertically = 32951;
inline constexpr CommandId kAddLine = 32772;
inline constexpr CommandId kNothing = 32806;
inline constexpr CommandId kLockedIndicator = 59142;
inline constexpr CommandId kPrintPreview = 57609;
inline constexpr CommandId kExportHandleFile = 32957;
/// Writes the page's objects as a metafile.
inline constexpr CommandId kExportMetafile = 32891;
inline constexpr CommandId kNewTab = 32901;
inline constexpr CommandId kRename = 32789;
inline constexpr CommandId kControlPanel = 32850;

/// One object command and the map object type it places.
struct ObjectCommand {
    CommandId command;
    std::int32_t type;
};

/// The object commands; type 6 has no map object, so its command places nothing.
inline constexpr ObjectCommand kObjectCommands[] = {
    {32860, 21}, {32836, 12}, {32837, 13}, {32849, 18}, {32855, 19}, {32863, 23},
    {32807, 5},  {32777, 9},  {32808, 4},  {32809, 6},  {32822, 14}, {32844, 17},
    {32823, 15}, {32925, 29}, {32835, 11}, {32820, 8},  {32866, 20}, {32883, 24},
};

/// The type an object command places, or -1.
constexpr std::int32_t ObjectTypeOf(CommandId command)
{
    for (const ObjectCommand& entry : kObjectCommands)
        if (entry.command == command)
            return entry.type;
    return -1;
}

}  // namespace korvalin::mapwin::view_cmd
