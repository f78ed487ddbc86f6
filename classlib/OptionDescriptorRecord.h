#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;
class StringTable;

/// @brief One option of a class, device type or macro: its name, default value, value names
/// and flags. Carries no condition of its own.
class OptionDescriptorRecord {
public:
    /// Reads an option body (name, default, flags, value-name sub-records of kind 4).
    void Read(ClassLibReader& in);
    /// Writes the body as read; the numbers are written as they are held.
    void Write(ClassLibWriter& out) const;

    std::string GetName(const StringTable& strings) const;
    /// The name of a value; "Error" when the index is outside the list.
    std::string GetValueName(std::size_t index, const StringTable& strings) const;

    std::uint16_t NameId = 0;
    std::uint16_t InitialValue = 0;
    std::uint16_t DefaultValue = 0;
    std::vector<std::uint16_t> ValueNames;
    /// Bit 0 clear: a physical set-up item the kit list reports.
    std::uint16_t Flags = 0;
};

}  // namespace korvalin
