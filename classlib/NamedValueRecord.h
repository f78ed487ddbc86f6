#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;
class StringTable;

/// @brief A named amount: a capacity of a processor type or a named value of a device type.
struct NamedValueRecord {
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;
    std::int32_t Value = 0;
    std::uint16_t SecondId = 0;
};

/// The value of the first named value whose name text equals `name` exactly; 0 when none.
std::int32_t FindNamedValue(const std::vector<std::unique_ptr<NamedValueRecord>>& values, const StringTable* strings,
                            const std::string& name);

}  // namespace korvalin
