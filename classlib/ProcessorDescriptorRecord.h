#pragma once

#include "classlib/NamedValueRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;
class StringTable;

/// @brief A processor type and its DSP capacities by name ("PROC" block).
class ProcessorDescriptorRecord {
public:
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;
    std::int32_t GetCapacity(const std::string& name) const { return FindNamedValue(Capacities, strings_, name); }

    std::uint16_t NameId = 0;
    std::uint16_t AltNameId = 0;
    std::vector<std::unique_ptr<NamedValueRecord>> Capacities;

private:
    const StringTable* strings_ = nullptr;
};

}  // namespace korvalin
