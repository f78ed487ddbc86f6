#pragma once

#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// @brief The smallest conditional record: one string number, such as a conditional class
/// name.
class StringIdRecord : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<StringIdRecord>(*this); }
    void Read(ClassLibReader& in) { NameId = ReadId(in); }
    void Write(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;

private:
    static std::uint16_t ReadId(ClassLibReader& in);
};

}  // namespace korvalin
