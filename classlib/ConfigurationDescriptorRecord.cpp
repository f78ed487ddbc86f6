#include "classlib/ConfigurationDescriptorRecord.h"

#include "classlib/MacroDescriptor.h"

#include <algorithm>

namespace korvalin {

bool ConfigurationDescriptorRecord::IsUsable(std::uint32_t classId) const
{
    return std::find(UsableClasses.begin(), UsableClasses.end(), classId) != UsableClasses.end();
}

void ConfigurationDescriptorRecord::AddClassIfImplemented(const ClassDescriptor& cls)
{
    if (cls.HasImplementationFitting(Primitives))
        AddUsableClass(cls.Id);
}

void ConfigurationDescriptorRecord::AddMacroIfUsable(const MacroDescriptor& macro)
{
    if (IsUsable(macro.Id))
        return;
    for (std::uint32_t id : macro.ContainedClassIds)
        if (!IsUsable(id))
            return;
    AddUsableClass(macro.Id);
}

}  // namespace korvalin
