#pragma once

#include "classlib/Expression.h"
#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class ClassLibReader;
class ClassLibWriter;
struct PortFeedRecord;

/// @brief A wire of a class implementation: from an element's port to a class port (type 5)
/// or to another element's port (type 6).
class ImplementationConnectionRecord : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    /// A connection from a feed record to a class port of a macro.
    ImplementationConnectionRecord(const PortFeedRecord& feed, std::uint32_t key, std::uint16_t classPort);
    /// An element-to-element connection from two feed records.
    ImplementationConnectionRecord(const PortFeedRecord& a, std::uint32_t keyA, const PortFeedRecord& b,
                                   std::uint32_t keyB);

    /// A plain copy (a ranged connection's copy has no range).
    std::unique_ptr<PRSRecord> Clone() const override;
    virtual void Read(ClassLibReader& in);
    virtual void Write(ClassLibWriter& out) const;
    virtual void GetIndexRange(std::int32_t& first, std::int32_t& last, const ClassDescriptor* cls) const;
    /// A plain copy with the three port name numbers raised by `offset`.
    std::unique_ptr<ImplementationConnectionRecord> CopyShifted(std::int32_t offset) const;

    std::uint32_t SourceKey = 0;
    std::uint16_t SourceIndex = 0;
    std::uint16_t SourcePort = 0;
    std::uint32_t TargetKey = 0;
    std::uint16_t TargetIndex = 0;
    std::uint16_t TargetPort = 0;
    std::uint16_t ClassPort = 0;
    std::int32_t ToElement = 0;
    std::int32_t Compensate = 1;

protected:
    void ReadEnds(ClassLibReader& in, bool toElement);
    void WriteEnds(ClassLibWriter& out) const;
};

/// @brief An implementation connection repeated over an index range given by two expressions
/// (types 7 and 8).
class RangedConnectionRecord : public ImplementationConnectionRecord {
public:
    using ImplementationConnectionRecord::ImplementationConnectionRecord;
    void Read(ClassLibReader& in) override;
    void Write(ClassLibWriter& out) const override;
    void GetIndexRange(std::int32_t& first, std::int32_t& last, const ClassDescriptor* cls) const override;

    Expression FirstIndex;
    Expression LastIndex;
};

}  // namespace korvalin
