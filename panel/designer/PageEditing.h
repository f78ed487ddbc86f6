#pragma once

#include "network/DevicePage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

/// A rectangle of a page in designer units (two per LCD pixel): left, top, right, bottom.
using PageRect = std::array<std::int32_t, 4>;

/// @brief The addressable parts of a page: the six keys (top row 0 to 2, bottom row 3 to 5),
/// the title, the value element to its right, and none.
enum PageElement : int {
    kElementFirstBottomKey = 3,
    kElementTitle = kPageElementTitle,
    kElementValue = kPageElementValue,
    kElementNone = kPageNoElement,
};

/// The action kinds of a key.
enum PageKeyKind : std::int32_t {
    kKeyNone = kPageKeyNone,
    kKeyPage = kPageKeyPage,
    kKeyPageAndPreset = kPageKeyPageAndPreset,
    kKeyEncoderValue = kPageKeyEncoder,
    kKeyDiscrete = kPageKeyDiscrete,
    kKeyStoreList = kPageKeyStoreList,
    kKeyPreset = kPageKeyPreset,
};

/// The tools of the page designer, as bits of the edit and set masks.
enum PageTool : unsigned {
    kToolPage = kPageToolPage,
    kToolPreset = kPageToolPreset,
    kToolPassword = kPageToolPassword,
    kToolAction = kPageToolAction,
    kToolText = kPageToolText,
    kToolBitmap = 32,
};

inline bool IsKeyElement(int element) { return element >= 0 && element < static_cast<int>(CDEVPage::kKeyCount); }

/// The rectangle of elements 0 to 7; other numbers are ignored.
void SetElementRect(CDEVPage& page, int element, const PageRect& rect);
/// False (leaving `rect` alone) for numbers other than 0 to 7.
bool GetElementRect(const CDEVPage& page, int element, PageRect& rect);
/// The key's kind for 0 to 5, the page kind for the value element, 0 otherwise.
std::int32_t GetElementKind(const CDEVPage& page, int element);

/// The tools open to a key element (PageTool bits); 0 for other elements.
unsigned GetEditMask(const CDEVPage& page, int element);
/// The tools already set for a key element (PageTool bits); 0 for other elements.
unsigned GetSetMask(const CDEVPage& page, int element);

/// Moves every field but the rectangle from key `source` to key `destination` (the source is
/// cleared) and marks the device changed; nothing when they are the same key.
void MoveKey(CDEVPage& page, int destination, int source);
/// Clears the key's action and marks the device changed.
void DeleteKey(CDEVPage& page, int index);
/// Keys going to page `oldName` go to `newName`; marks the device changed in every case.
void RenameTargetPage(CDEVPage& page, const std::string& oldName, const std::string& newName);
/// Clears every key going to page `name`; true (the device marked changed) when any was.
bool ClearKeysTargeting(CDEVPage& page, const std::string& name);
/// A key recalling a global preset that is not among `presets` (it was deleted) is left as the
/// user leaves it by choosing no preset: a preset key unassigned, a page-and-preset key a page
/// change. True (the device marked changed) when any key was.
bool UnassignLostPresets(CDEVPage& page, const std::vector<std::string>& presets);

/// The option list of a two-state key: value 0 shows the off glyph, value 1 the on glyph.
std::vector<std::uint8_t> TwoStateOptions(std::uint8_t offGlyph, std::uint8_t onGlyph);

/// The panel icon a key shows (0xFF: none): by its kind, one further for a bottom-row key.
int GetIconCode(const CDEVPageKey& key, bool bottomRow);

}  // namespace korvalin
