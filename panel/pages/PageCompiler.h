#pragma once

#include "network/DevicePage.h"
#include "panel/pages/CDEVOptionList.h"
#include "panel/pages/CDEVParameterTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvalin
{

class ObjectRegistry;

/// @brief What compiling a page needs of the design around it.
struct PageCompileContext {
    /// The device's pages in order: a page-change key goes to the position of its target.
    const std::vector<std::unique_ptr<CDEVPage>>* pages = nullptr;
    /// The registry holding the values, stores and images the keys and pages name.
    ObjectRegistry* registry = nullptr;
    /// The position of a global preset in the design's list; none when the design has none.
    std::function<std::optional<std::int32_t>(const std::string&)> presetIndex;
    /// Online, a conflicting key is compiled empty without a warning box.
    bool online = false;
};

/// The panel's page bitmap: 64 rows of 16 bytes, top row first, bit 0 the leftmost pixel, a
/// set bit dark.
using PanelPageBitmap = std::array<std::uint8_t, 1024>;

/// Refreshes every key's reference from its target: the current value (and owner and
/// address) of a value key, the store form of a store list.
void ResolveKeyTargets(CDEVPage& page, ObjectRegistry* registry);
/// For the simulator: every target becomes a parameter of one object, numbered by its name's
/// position in `names` (names not yet there are appended).
void NumberTargetsForSimulation(CDEVPage& page, std::vector<std::string>& names);
/// Compiles the page into its "pf" image (kept in `page.Image`), adding what its keys refer
/// to into `table` and `list`.
void BuildImage(CDEVPage& page, CDEVParameterTable& table, CDEVOptionList& list,
                const PageCompileContext& context);

/// The icon a key shows on the panel (0xFF: none).
int KeyIconCode(const CDEVPageKey& key);
/// The page's background as the panel draws it, or nothing when the page has none or its
/// image is missing or not 128 x 64.
std::optional<PanelPageBitmap> PageBitmap(const CDEVPage& page, ObjectRegistry* registry);

/// Why the page cannot be compiled when one of its keys recalls a global preset that the
/// design no longer has (the panel would recall another one); empty when every key's preset is
/// there.
std::string MissingPresetText(const CDEVPage& page, const PageCompileContext& context);

/// The warning shown when a key's parameter conflicts with one already in the table.
std::string ConflictingKeyText(const std::string& pageName);

} // namespace korvalin
