#include "classlib/BoxDescriptorRecord.h"

#include "classlib/MacroDescriptor.h"

namespace korvalin {

void BoxDescriptorRecord::AddLibraryClassesToConfigurations(const std::vector<const ClassDescriptor*>& classes)
{
    for (const ClassDescriptor* cls : classes)
        for (auto& configuration : Configurations)
            configuration->AddClassIfImplemented(*cls);
}

void BoxDescriptorRecord::AddMacroToConfigurations(const MacroDescriptor& macro)
{
    for (auto& configuration : Configurations)
        configuration->AddMacroIfUsable(macro);
}

}  // namespace korvalin
