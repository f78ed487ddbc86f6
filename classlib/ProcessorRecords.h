#pragma once

#include "classlib/PRSRecord.h"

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

/// @brief A named block of data of the library (pictures of dialogs and controls).
struct ResourceDescriptorRecord {
    /// Name, 32-bit size, then the bytes; the size is checked against the file first.
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;
    std::uint32_t Size = 0;
    std::vector<std::uint8_t> Data;
};

/// @brief An entry of a device type's implementation ("BOXI" kind 12), under a condition.
class BoxImplementationEntry : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<BoxImplementationEntry>(*this); }
    /// The value is present only when the record is 5 bytes long or more.
    void Read(ClassLibReader& in, std::uint16_t recordLength);
    void Write(ClassLibWriter& out) const;

    std::uint16_t FirstId = 0;
    std::uint16_t SecondId = 0;
    std::int32_t Value = 0;
};

}  // namespace korvalin
