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

}  // namespace korvalin::mapwin
