#pragma once

#include "classlib/DialogBoxDescriptor.h"
#include "mapwin/DialogBoxElement.h"
#include "model/Identity.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {
class OptionSettings;
class PRSInfo;
}

namespace korvalin::mapwin {

/// @brief One element of a dialog-box descriptor as a page is built from it: which control
/// family it describes, whether it shows, the settings its control takes, and what only some
/// families carry (the scripts of buttons and drop-down lists, the parameters of graphs).
struct PageElement : DialogBoxElement {
    /// 0 discrete, 1 continuous, 2 picture, 3 text, 4 response graph, 5 scale, 6 window link,
    /// 7 button or drop-down list.
    std::int32_t itemKind = 1;
    /// Clear: the control takes its identity from the list and is then discarded.
    std::uint8_t shown = 1;
    /// A button's scripts; the second is empty for a button with one script.
    std::string pressText, releaseText;
    /// 1: a drop-down list of (name, script) entries instead of a button.
    std::int32_t hasDropList = 0;
    std::vector<std::string> entryNames, entryScripts;
    /// A graph's parameter keys, in the order the graph takes their values.
    std::vector<std::uint32_t> graphKeys;
};

/// @brief The elements of a descriptor, or why it cannot become a page.
struct PageElements {
    std::vector<PageElement> elements;
    /// Empty when every element was understood.
    std::string error;
};

/// The descriptor's elements in element order, with texts looked up in `library` (null: texts
/// stay empty). An element of a kind no page knows, a button of neither form or a graph whose
/// parameters are not in pairs makes the descriptor damaged: no element is returned, and
/// `error` names the descriptor and the element. With `options`, the elements tied to a setting
/// those options do not have are left out (every element is still checked).
PageElements ReadPageElements(const DialogBoxDescriptorRecord& descriptor, const PRSInfo* library,
                              const OptionSettings* options = nullptr);

/// The control type id an element of kind 0 or 1 becomes; the factory makes nothing of 6.
std::int32_t ValueControlType(std::int32_t itemKind, std::int32_t code);
/// A graph element's type id and band count by the class id in its code; none for other codes.
struct GraphType {
    std::int32_t typeId;
    int bands;
};
std::optional<GraphType> GraphTypeOf(std::int32_t classId);

/// The identity of the value a parameter key names on the page's instance; none when it has
/// no such value.
using ValueByKey = std::function<std::optional<Identity>(std::uint32_t key)>;

/// The identity list a page of `elements` takes its values from: one per control of kind 0
/// or 1 that is made, and one per parameter of a graph that is made, in element order. A key
/// without a value gives an empty identity, which the control built on it refuses.
std::vector<Identity> IdentitiesFor(const std::vector<PageElement>& elements, const ValueByKey& valueOf);

}  // namespace korvalin::mapwin
