#pragma once

#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// @brief A wire between the contained objects of a macro: to a macro port (type 3) or to an
/// object's port (type 4).
class ConnectionDescriptorRecord : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    ConnectionDescriptorRecord(const ConnectionDescriptorRecord& other)
        : PRSRecord(other), FromObject(other.FromObject), FromPort(other.FromPort), ToObject(other.ToObject),
          ToPort(other.ToPort), ToMacroPort(other.ToMacroPort), ToObjectPort(other.ToObjectPort)
    {
    }
    /// Copies everything but the builder's work flag, which a copy starts without.
    ConnectionDescriptorRecord& operator=(const ConnectionDescriptorRecord& other)
    {
        PRSRecord::operator=(other);
        FromObject = other.FromObject, FromPort = other.FromPort, ToObject = other.ToObject;
        ToPort = other.ToPort, ToMacroPort = other.ToMacroPort, ToObjectPort = other.ToObjectPort;
        Marked = 0;
        return *this;
    }
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<ConnectionDescriptorRecord>(*this); }
    void Read(ClassLibReader& in);
    /// Writes the record between condition markers, so a macro file states its condition.
    void Write(ClassLibWriter& out) const;

    std::uint16_t FromObject = 0;
    std::uint16_t FromPort = 0;
    std::uint16_t ToObject = 0;
    std::uint16_t ToPort = 0;
    std::uint16_t ToMacroPort = 0;
    std::int32_t ToObjectPort = 0;
    std::int32_t Marked = 0;  ///< work flag of the macro builder; never stored or copied
};

}  // namespace korvalin
