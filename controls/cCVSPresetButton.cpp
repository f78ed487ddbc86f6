/*
 * Ties a button to a preset through its name. The name is what gets stored; AttachView and
 * StoreAttributes turn it into the preset pointer and the script text. Pressing runs that script
 * through the base class and then has the script host restore the window states that OnCapture
 * collected earlier.
 */
#include "controls/cCVSPresetButton.h"

#include "document/DocumentWindows.h"
#include "mapwin/ControlPages.h"
#include "mapwin/scripts/ActionScript.h"
#include "model/CurrentDocument.h"
#include "model/OwnedObjects.h"
#include "platform/Text.h"

#include <algorithm>

namespace korvalin::controls {

namespace {

std::string RecallScript(const std::string& name) { return Format("PRESET %s", name.c_str()); }

}  // namespace

cCVSPresetButton::cCVSPresetButton(cCVSPresetButton& source)
    : cCVSAttributeBase(source), cCVSScriptButton(source), preset(source.preset), presetName(source.presetName),
      pageIndex(source.pageIndex)
{
    // Each state is cloned because the vector owns its elements, so capturing again on one button
    // leaves the other's windows alone.
    for (const auto& state : source.windowStates)
        windowStates.push_back(std::make_unique<CCOMDataSetStatus>(*state));
}

void cCVSPresetButton::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    cCVSButtonAttributes::Serialize(ar);
    faceColour = colour;
    if (ar.IsStoring()) {
        SerializeOwnedObjects(ar, windowStates, "window state");
        ar.WriteString(presetName);
        ar << reserved;
        return;
    }
    windowStates.clear();
    SerializeOwnedObjects(ar, windowStates, "window state");
    presetName = ar.ReadString();
    // Files before version 9 lack this int32, and reading it would consume bytes of whatever
    // follows. The field then keeps its value, -1 in a new button.
    if (DesignFileVersion(ar) >= kFirstVersionWithReserved)
        ar >> reserved;
}

void cCVSPresetButton::AttachView(uikit::ScrollView* v)
{
    cCVSScriptButton::AttachView(v);
    mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost();
    // Without a host the pointer is null, yet the script is still made from the name.
    preset = host != nullptr ? host->FindPreset(presetName) : nullptr;
    scripts[0] = RecallScript(presetName);
}

void cCVSPresetButton::RunScript(int state)
{
    // The recall comes first so that the windows are restored after it. A button with no view or
    // no captured windows stops there.
    cCVSScriptButton::RunScript(state);
    if (view == nullptr || windowStates.empty())
        return;
    if (mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost())
        host->RestoreWindowStates(windowStates);
}

void cCVSPresetButton::OnCapture()
{
    if (view == nullptr)
        return;
    if (mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost())
        host->CaptureWindowStates(windowStates);
}

bool cCVSPresetButton::OnControlCommand(int command)
{
    // False means the command was not handled here; in UpdateControlCommand it also leaves the
    // enabled flag untouched.
    if (command != kCmdCapture)
        return false;
    OnCapture();
    return true;
}

bool cCVSPresetButton::UpdateControlCommand(int command, bool& enabled)
{
    if (command != kCmdCapture)
        return false;
    enabled = view != nullptr;
    return true;
}

void cCVSPresetButton::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSScriptButton::LoadAttributes(pages);
    mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost();
    pages.preset.presets = host != nullptr ? host->PresetNames() : std::vector<std::string>{};
    const auto& names = pages.preset.presets;
    const auto at = std::find(names.begin(), names.end(), presetName);
    // The page works with positions in the name list: with presets A, B and C, a button for C
    // loads 2. An unresolved preset or an unlisted name loads -1.
    pages.preset.preset.Load(preset != nullptr && at != names.end() ? static_cast<std::int32_t>(at - names.begin()) : -1);
}

void cCVSPresetButton::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSScriptButton::StoreAttributes(pages);
    // An untouched selection must change nothing: a button whose preset is gone shows -1 here but
    // keeps its name.
    if (!pages.preset.preset.Changed())
        return;
    pageIndex = pages.preset.preset.value;
    const auto& names = pages.preset.presets;
    if (pageIndex < 0) {
        preset = nullptr;
        presetName.clear();
        return;
    }
    // Negative values have already returned, so the cast is sound. With three names, 0 to 2 are
    // valid and 3 clears the name.
    if (static_cast<std::size_t>(pageIndex) >= names.size()) {
        presetName.clear();
        pageIndex = -1;
    } else {
        presetName = names[static_cast<std::size_t>(pageIndex)];
    }
    mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost();
    preset = host != nullptr && !presetName.empty() ? host->FindPreset(presetName) : nullptr;
    scripts[0] = RecallScript(presetName);
}

}  // namespace korvalin::controls
