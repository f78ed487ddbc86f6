#pragma once

#include "classlib/Expression.h"
#include "classlib/PRSRecord.h"
#include "classlib/PortDescriptorRecord.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class ClassLibReader;
class ClassLibWriter;
class OptionSettings;
class StringTable;

/// @brief A resource a primitive consumes ("Cycles", "X-memory" ...), per instance and shared.
class PrimitiveResourceRecord : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<PrimitiveResourceRecord>(*this); }
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;
    Expression Amount;
    Expression SharedAmount;  ///< empty when the record has none
};

/// @brief One use of a primitive in a class implementation.
class PrimitiveUseRecord : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<PrimitiveUseRecord>(*this); }
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;
    std::uint16_t PrimitiveId = 0;
    std::uint16_t UseIndex = 0;
    std::uint32_t Key = 0;
};

/// More coefficient words than any device's memory holds. The sizes of value blocks are
/// expressions of a class library: a size, or a sum of sizes, beyond this (or below 0) is
/// damage, held to this range so that sums stay in range and no object is given more
/// coefficients than can exist.
inline constexpr std::int32_t kMostCoefficientWords = 1 << 20;

/// `words` held to 0 to kMostCoefficientWords.
inline std::int32_t HoldCoefficientWords(std::int64_t words)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(words, 0, kMostCoefficientWords));
}

/// @brief One DSP building block of the devices' processors: ports, parameter words and the
/// resources it needs, all as expressions of the instance using it.
class PrimitiveRecord {
public:
    enum ParameterKind : std::uint16_t { kValueBlock = 45, kComputedWord = 46 };
    struct Parameter {
        std::uint16_t Kind = kValueBlock;
        std::uint16_t Number = 0;
        Expression Value;
    };
    struct SubExpression {
        std::uint16_t Number = 0;
        Expression Value;
    };

    /// Reads a "PRIM" block body.
    void Read(ClassLibReader& in);
    /// Writes a "PRIM" block body.
    void Write(ClassLibWriter& out) const;

    /// The amount of the first resource with that name (exact); 0 when none has it.
    std::int32_t EvaluateResource(const std::string& name, const OptionSettings* instance, const ClassDescriptor* cls,
                                  std::uint32_t key, std::uint32_t useIndex) const;
    std::int32_t EvaluateSharedResource(const std::string& name, const OptionSettings* instance,
                                        const ClassDescriptor* cls, std::uint32_t key, std::uint32_t useIndex) const;
    /// Stores the value of the first sub-expression with that number; untouched when none.
    void EvaluateSubExpression(std::int32_t& value, std::uint16_t number, const OptionSettings* instance,
                               const ClassDescriptor* cls, std::uint32_t key, std::uint32_t useIndex,
                               int depth = 0) const;
    /// Sum of the value-block parameter sizes (computed words do not count), held to 0 to
    /// kMostCoefficientWords.
    std::int32_t SumValueBlocks(const OptionSettings* instance, const ClassDescriptor* cls, std::uint32_t key,
                                std::uint32_t useIndex) const;

    std::uint16_t PrimitiveId = 0;
    std::uint16_t NameId = 0;
    std::uint16_t AltNameId = 0;
    std::uint16_t TableValue = 0;
    std::vector<Parameter> Parameters;
    std::vector<std::unique_ptr<PrimitiveResourceRecord>> Resources;
    std::vector<std::unique_ptr<PortDescriptorRecord>> Ports;
    std::vector<SubExpression> SubExpressions;

private:
    const PrimitiveResourceRecord* FindResource(const std::string& name) const;
    const StringTable* strings_ = nullptr;
};

}  // namespace korvalin
