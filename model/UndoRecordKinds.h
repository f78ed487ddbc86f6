#pragma once

// The kind of every undo record class of the program, in one place. Editors look for their own
// records among everyone's in the one history; a number two classes shared would let one take
// another's record for its own.

#include <array>
#include <cstdint>
#include <string_view>

namespace korvalin {

namespace undo_kind {
// The diagram's edits (items, wires, z-order).
inline constexpr std::int32_t kItemMoved = 0;
inline constexpr std::int32_t kItemDeleted = 1;
inline constexpr std::int32_t kItemAdded = 2;
inline constexpr std::int32_t kItemChanged = 3;
inline constexpr std::int32_t kWireChanged = 4;
inline constexpr std::int32_t kWireAdded = 5;
inline constexpr std::int32_t kWireDeleted = 6;
inline constexpr std::int32_t kZOrder = 7;
// A device renamed through its block on a map page.
inline constexpr std::int32_t kDevicePath = 8;
// The configurations dialog.
inline constexpr std::int32_t kConfigurationAdded = 20;
inline constexpr std::int32_t kConfigurationRenamed = 21;
inline constexpr std::int32_t kConfigurationActivated = 22;
// The macro creation window.
inline constexpr std::int32_t kMacroAdded = 30;
inline constexpr std::int32_t kMacroRenamed = 31;
// The control-port window's assignments.
inline constexpr std::int32_t kPortItems = 40;
}  // namespace undo_kind

/// One record class and its kind.
struct UndoRecordClass {
    std::string_view name;
    std::int32_t kind;
};

/// Every record class the program makes, by its class name.
inline constexpr std::array<UndoRecordClass, 15> kUndoRecordClasses{{
    {"CDiagramItemMovedUndo", undo_kind::kItemMoved},
    {"CDiagramItemDeletedUndo", undo_kind::kItemDeleted},
    {"CDiagramItemAddedUndo", undo_kind::kItemAdded},
    {"CDiagramItemChangedUndo", undo_kind::kItemChanged},
    {"CDiagramWireChangedUndo", undo_kind::kWireChanged},
    {"CDiagramWireAddedUndo", undo_kind::kWireAdded},
    {"CDiagramWireDeletedUndo", undo_kind::kWireDeleted},
    {"CDiagramZOrderUndo", undo_kind::kZOrder},
    {"cCVSDevicePathUndo", undo_kind::kDevicePath},
    {"ConfigurationAdded", undo_kind::kConfigurationAdded},
    {"ConfigurationRenamed", undo_kind::kConfigurationRenamed},
    {"ConfigurationActivated", undo_kind::kConfigurationActivated},
    {"MacroAdded", undo_kind::kMacroAdded},
    {"MacroRenamed", undo_kind::kMacroRenamed},
    {"PortItemsUndo", undo_kind::kPortItems},
}};

/// True when no two classes of the table share a kind or a name.
constexpr bool UndoRecordKindsAreUnique()
{
    for (std::size_t i = 0; i < kUndoRecordClasses.size(); ++i)
        for (std::size_t j = i + 1; j < kUndoRecordClasses.size(); ++j)
            if (kUndoRecordClasses[i].kind == kUndoRecordClasses[j].kind ||
                kUndoRecordClasses[i].name == kUndoRecordClasses[j].name)
                return false;
    return true;
}
static_assert(UndoRecordKindsAreUnique(), "every undo record class has a kind of its own");

}  // namespace korvalin
