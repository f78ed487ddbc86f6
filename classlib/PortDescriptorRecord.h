#pragma once

#include "classlib/Expression.h"
#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class ClassLibReader;
class ClassLibWriter;
class OptionSettings;

/// @brief A signal input or output of a class or primitive (record kind 8), or a connector of
/// a device type (in the derived device port).
class PortDescriptorRecord : public PRSRecord {
public:
    static constexpr std::uint16_t kPortKind = 8;
    static constexpr std::uint16_t kRangedPortKind = 48;

    using PRSRecord::PRSRecord;
    PortDescriptorRecord(const PortDescriptorRecord&) = default;
    /// A plain port from any port: condition, name, type and direction.
    static std::unique_ptr<PortDescriptorRecord> PlainCopy(const PortDescriptorRecord& other);

    virtual void Read(ClassLibReader& in);
    virtual std::uint16_t GetRecordKind() const { return kPortKind; }
    /// The indexes this port stands for: 0 to 0 for a plain port. The three context values
    /// come from the compiler and are handed to the expressions.
    virtual void GetIndexRange(std::int32_t& first, std::int32_t& last, const OptionSettings* instance,
                               const ClassDescriptor* cls, const void* primitive, std::uint32_t key,
                               std::uint32_t useIndex) const;
    /// The port between condition markers as {kind 8, length, name, type, is-output}.
    void Write(ClassLibWriter& out) const;
    /// The body alone, for readers and generators that frame it themselves.
    void WriteBody(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;
    std::int32_t PortType = 0;
    std::uint16_t IsOutput = 0;
};

/// @brief A port that stands for the ports NameId + i for i from FirstIndex to LastIndex.
class RangedPortDescriptorRecord : public PortDescriptorRecord {
public:
    using PortDescriptorRecord::PortDescriptorRecord;
    void Read(ClassLibReader& in) override;
    std::uint16_t GetRecordKind() const override { return kRangedPortKind; }
    void GetIndexRange(std::int32_t& first, std::int32_t& last, const OptionSettings* instance,
                       const ClassDescriptor* cls, const void* primitive, std::uint32_t key,
                       std::uint32_t useIndex) const override;
    void WriteBody(ClassLibWriter& out) const;

    Expression FirstIndex;
    Expression LastIndex;
};

/// @brief A connector of a device type with its input and output channel names.
class DevicePortDescriptorRecord : public PortDescriptorRecord {
public:
    using PortDescriptorRecord::PortDescriptorRecord;
    void Read(ClassLibReader& in) override;
    void WriteBody(ClassLibWriter& out) const;

    std::uint16_t InputCount = 0;
    std::uint16_t OutputCount = 0;
    std::uint16_t InputNumber = 0;
    std::uint16_t OutputNumber = 0;
    std::vector<std::uint16_t> InputNames;
    std::vector<std::uint16_t> OutputNames;
};

}  // namespace korvalin
