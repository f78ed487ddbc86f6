#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class ClassLibReader;
class ClassLibWriter;
class MacroDescriptor;
class StringTable;

/// @brief One configuration a device type can run: its name, the primitives it provides and,
/// once the library is complete, the classes and macros that can be placed in it.
class ConfigurationDescriptorRecord {
public:
    static constexpr std::uint16_t kNoPrimitive = 0xFFFF;

    /// Name, then primitive sub-records of kind 24.
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;
    std::string GetName() const;
    /// The library's texts, for a configuration made in memory rather than read.
    void SetStrings(const StringTable* strings) { strings_ = strings; }
    /// The position of a primitive in Primitives; 0xFFFF when absent.
    std::uint16_t IndexOfPrimitive(std::uint16_t primitiveId) const;
    std::uint32_t GetUsableClass(std::size_t index) const { return UsableClasses[index]; }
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

private:
    const StringTable* strings_ = nullptr;
};

}  // namespace korvalin
