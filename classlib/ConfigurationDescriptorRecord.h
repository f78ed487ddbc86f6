#pragma once

#include <cstdint>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class MacroDescriptor;

/// @brief One configuration a device type can run: its name, the primitives it provides and,
/// once the library is complete, the classes and macros that can be placed in it.
class ConfigurationDescriptorRecord {
public:
    void AddUsableClass(std::uint32_t classId) { UsableClasses.push_back(classId); }
    bool IsUsable(std::uint32_t classId) const;
    /// Appends the class when one of its implementations fits the primitives of this
    /// configuration.
    void AddClassIfImplemented(const ClassDescriptor& cls);
    /// Appends the macro once every class it contains is usable here.
    void AddMacroIfUsable(const MacroDescriptor& macro);

    std::uint16_t NameId = 0;
    std::vector<std::uint32_t> UsableClasses;
    std::vector<std::uint16_t> Primitives;
};

}  // namespace korvalin
