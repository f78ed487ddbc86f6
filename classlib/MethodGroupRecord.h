#pragma once

#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// Record kind of a method group in class and box bodies.
inline constexpr std::uint16_t kMethodGroupKind = 50;

/// @brief A group of methods whose values the network makes together: plain values, switchable
/// values with their targets and a selector shared by the switchables, laid out by the type
/// code. Every value made takes the next (method code, name) pair, in order.
class MethodGroupRecord : public PRSRecord {
public:
    /// The kind a group has among the records that make values.
    static constexpr std::int32_t kGroupKind = 4;
    /// Layouts (type code AND 0xFFE0); the low 5 bits are the member count.
    static constexpr std::uint16_t kLayoutMask = 0xFFE0;
    static constexpr std::uint16_t kMemberMask = 0x001F;

    struct Pair {
        std::int32_t MethodCode = 0;
        std::uint16_t NameId = 0;
    };

    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<MethodGroupRecord>(*this); }
    /// Type code, law, pair count, then each pair as a 32-bit code and a string number.
    void Read(ClassLibReader& in);
    /// Writes the whole kind-50 record.
    void Write(ClassLibWriter& out) const;

    std::uint16_t TypeCode = 0;
    std::uint16_t Law = 0;
    std::vector<Pair> Pairs;
};

}  // namespace korvalin
