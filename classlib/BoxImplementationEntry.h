#pragma once

#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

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
