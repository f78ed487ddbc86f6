/*
 * Answers a running script's requests by passing them to one design document, held by reference,
 * which must outlive this host. Nothing is cached, so each call sees the document's presets and
 * user level as they are at that moment.
 */
#include "mapwin/scripts/DocumentScriptHost.h"

#include "document/KorvalinDoc.h"

namespace korvalin::mapwin {

ObjectRegistry* DocumentScriptHost::Registry() { return &document_.Registry(); }

DesignPreset* DocumentScriptHost::FindPreset(const std::string& name) { return document_.FindPreset(name); }

std::int32_t DocumentScriptHost::UserLevel() const { return document_.currentUserLevel; }

void DocumentScriptHost::ShowPage(const std::string& typeName, std::int32_t number)
{
    document_.ShowPageByName(typeName, number);
}

std::vector<std::string> DocumentScriptHost::PresetNames()
{
    std::vector<std::string> names;
    for (const auto& preset : document_.presets)
        names.push_back(preset->name);
    return names;
}

void DocumentScriptHost::CaptureWindowStates(std::vector<std::unique_ptr<CCOMDataSetStatus>>& list)
{
    document_.CaptureWindowStates(list);
}

void DocumentScriptHost::RestoreWindowStates(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list)
{
    document_.RestoreWindowStates(list);
}

void DocumentScriptHost::RecallPreset(DesignPreset& preset)
{
    const auto& presets = document_.presets;
    // The document recalls by position, so the preset is searched for by address, not by name. One
    // that is not in the document's list falls back to its own recall.
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].get() == &preset) {
            document_.RecallPreset(i);
            return;
        }
    preset.Recall();
}

}  // namespace korvalin::mapwin
