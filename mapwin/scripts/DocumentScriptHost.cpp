#include "mapwin/scripts/DocumentScriptHost.h"

#include "doc/KorvalinDoc.h"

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

}  // namespace korvalin::mapwin
