/*
 * Registers the runtime classes of the global preset and its device records, and installs a
 * factory that builds each new preset on the registry of the document asking for it.
 */
#include "presets/PresetClasses.h"

#include "document/KorvalinDoc.h"
#include "platform/RuntimeClass.h"
#include "presets/GlobalPreset.h"

namespace korvalin {

namespace {

std::unique_ptr<DesignPreset> MakePreset(CAPPKorvalinDoc& document, const std::string& name)
{
    return std::make_unique<CCOMPreset>(name, &document.Registry());
}

}  // namespace

void RegisterPresetClasses()
{
    platform::ClassRegistry& classes = platform::ClassRegistry::Instance();
    classes.Register(CCOMPreset::Class());
    classes.Register(CCOMPresetRecord::Class());
    SetPresetMaker(&MakePreset);
}

}  // namespace korvalin
