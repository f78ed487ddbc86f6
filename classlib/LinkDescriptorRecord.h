#pragma once

#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// Record kinds of links and value tables in class and macro bodies.
inline constexpr std::uint16_t kLinkDescriptorKind = 33;
inline constexpr std::uint16_t kLinkMemberKind = 4;
inline constexpr std::uint16_t kValueTableSetKind = 35;
inline constexpr std::uint16_t kValueTableKind = 36;
inline constexpr std::uint16_t kValueTablePairKind = 37;

/// @brief A link between parameters of a class or macro: the link's type as the device knows
/// it, whether it starts enabled, and the keys of its members, from which the link is built
/// again when the object is placed.
class LinkDescriptorRecord : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<LinkDescriptorRecord>(*this); }
    /// Reads the body of a kind-33 record (its frame is the caller's).
    void Read(ClassLibReader& in);
    /// Reads one member sub-record; another kind than 4 is an unrecognised-block error.
    void ReadMember(ClassLibReader& in);
    /// Writes the whole kind-33 record.
    void Write(ClassLibWriter& out) const;

    std::uint16_t LinkType = 0;
    std::uint16_t Enabled = 0;
    std::vector<std::uint32_t> MemberKeys;
};

/// @brief One named table of (key, value) pairs: a state of a parameter preset that a macro
/// carries.
class ValueTableRecord {
public:
    /// Reads the body of a kind-36 sub-record (its frame is the caller's).
    void Read(ClassLibReader& in);
    /// Reads one kind-37 pair sub-record, frame included.
    void ReadPair(ClassLibReader& in);
    /// Writes the whole kind-36 record with its pairs.
    void Write(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;
    std::vector<std::uint32_t> Keys;
    std::vector<float> Values;
};

/// @brief The value tables of a class or macro (record kind 35).
class ValueTableSet : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override;
    void Read(ClassLibReader& in);
    /// Writes the whole kind-35 record.
    void Write(ClassLibWriter& out) const;

    std::vector<std::unique_ptr<ValueTableRecord>> Tables;
};

}  // namespace korvalin
