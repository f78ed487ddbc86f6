#pragma once

#include "mapwin/ManagedValueRef.h"
#include "mapwin/descriptors/PageElement.h"
#include "mapwin/scripts/ActionScriptMacro.h"

#include <string>
#include <vector>

#include <memory>

namespace korvalin {
class CDEVInstanceBase;
class ObjectRegistry;
class OptionSettings;
class PRSInfo;
}  // namespace korvalin

namespace korvalin::mapwin {

class CCVSDataSet;
class cCVSObjectList;

/// What building a page asks besides the elements: where a macro's scripts find the names
/// their numbers stand for (null: the scripts are in the name form already), and the options of
/// the device or processing object whose panel it is, which leave out the elements tied to
/// another setting (null: every element).
struct PageBuildContext {
    MacroScriptNames* scriptNames = nullptr;
    const OptionSettings* options = nullptr;
};

/// Fills `page` from the elements, each control taking its values from `cursor` in element
/// order. Unless `strict` the page goes to Operate with snapping on a 5 by 5 grid. A control
/// of kind 0 or 1 whose value is not the parameter its element names is dropped; a strict
/// build then stops and answers false. Objects join the page directly: no snapping, no undo.
bool BuildFromDescriptor(cCVSObjectList& page, const std::vector<PageElement>& elements, IdentityCursor& cursor,
                         bool strict, const PageBuildContext& context = {});

/// Makes `page` the control panel that `descriptor` describes, bound through `identities`:
/// its name becomes the title when the page has none, its background the page's, and the
/// scroll extent leaves as much room right and below as left and above. A damaged
/// descriptor is refused with a message and leaves the page as it was: false.
bool BuildFromDialogDescriptor(CCVSDataSet& page, const DialogBoxDescriptorRecord& descriptor, const PRSInfo* library,
                               const ValueByKey& valueOf, const PageBuildContext& context = {});

/// A new control-panel page of `typeName` (the instance's path text) built from
/// `descriptor`: no map window, no title block. Null when the descriptor is damaged, which
/// has been reported.
std::unique_ptr<CCVSDataSet> MakeControlPanelPage(const std::string& typeName, const DialogBoxDescriptorRecord& descriptor,
                                                  const PRSInfo* library, const ValueByKey& valueOf,
                                                  const PageBuildContext& context = {});

/// The values of a device or processing object by their parameter keys.
ValueByKey ValuesOf(const CDEVInstanceBase& instance, ObjectRegistry& registry);

/// @brief The names the numbers of a panel's scripts stand for, on the device or processing
/// object whose panel it is: its parameter-preset stores in the instance's order, its
/// control-panel pages from 0.
class InstanceScriptNames final : public MacroScriptNames {
public:
    InstanceScriptNames(const CDEVInstanceBase& instance, ObjectRegistry& registry)
        : instance_(instance), registry_(registry)
    {
    }
    std::optional<std::string> PresetStoreName(std::int32_t n) override;
    std::optional<std::pair<std::int32_t, std::string>> ControlPanelPage(std::int32_t n) override;

private:
    const CDEVInstanceBase& instance_;
    ObjectRegistry& registry_;
};

}  // namespace korvalin::mapwin
