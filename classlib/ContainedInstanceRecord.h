#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;
class MethodDescriptorRecord;
class PRSDescriptor;
class PRSInfo;

/// @brief One processing object inside an instance descriptor or a macro: its name, class and
/// code base (bits 16 to 23 number the object within its owner).
struct ContainedInstanceRecord {
    static constexpr std::uint16_t kKind = 7;

    void Read(ClassLibReader& in);
    /// The sub-record {kind 7, length, class id, name, code base}.
    void Write(ClassLibWriter& out) const;
    const PRSDescriptor* GetClass(const PRSInfo& library) const;
    /// The contained class's method for a code whose bits 16 to 23 name this object.
    MethodDescriptorRecord* FindMethodForCode(const PRSInfo& library, std::uint32_t methodCode) const;

    std::uint16_t NameId = 0;
    std::uint32_t ClassId = 0;
    std::uint32_t Code = 0;
};

}  // namespace korvalin
