#pragma once

#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// @brief A value a class gives one variable of its primitives' expressions for one use.
class ParameterBindingRecord : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<ParameterBindingRecord>(*this); }
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    std::uint16_t VariableNumber = 0;
    std::uint32_t UseIndex = 0;
    std::int32_t Value = 0;
};

}  // namespace korvalin
