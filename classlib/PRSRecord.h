#pragma once

#include "classlib/OptionCondition.h"

#include <memory>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// Sub-record kinds that set and clear the reader-wide current condition.
inline constexpr std::uint16_t kConditionStartKind = 22;
inline constexpr std::uint16_t kConditionEndKind = 23;

/// @brief Root of the class-library records that can depend on an option of their instance:
/// the record applies while its condition holds.
class PRSRecord {
public:
    PRSRecord() = default;
    /// A record read from a file takes the reader's current condition when it is made.
    explicit PRSRecord(const OptionCondition& current) : Condition(current) {}
    virtual ~PRSRecord() = default;
    virtual std::unique_ptr<PRSRecord> Clone() const { return std::make_unique<PRSRecord>(*this); }

    std::uint16_t ConditionOption() const { return Condition.option; }
    std::int16_t ConditionValue() const { return Condition.value; }

    /// For readers that reuse a record object.
    void TakeCurrentCondition(ClassLibReader& in);
    /// A kind-22 record with this record's condition (also when it is unconditional).
    void WriteConditionStart(ClassLibWriter& out) const;
    static void WriteConditionEnd(ClassLibWriter& out);

    /// Unconditional a: target takes b's condition; otherwise target takes a's when b is
    /// unconditional or equal to a; two different conditions leave target as it was.
    static void MergeCondition(PRSRecord& target, const PRSRecord& a, const PRSRecord& b);
    static bool ConditionsCompatible(const PRSRecord& a, const PRSRecord& b);

    OptionCondition Condition;
};

/// @brief Writes condition markers around a record only when it has a condition: the start
/// marker when made, the end marker when it goes out of scope.
class ConditionScope {
public:
    ConditionScope(const PRSRecord& record, ClassLibWriter& out)
        : out_(out), conditional_(!record.Condition.IsUnconditional())
    {
        if (conditional_)
            record.WriteConditionStart(out_);
    }
    ~ConditionScope()
    {
        if (conditional_)
            PRSRecord::WriteConditionEnd(out_);
    }
    ConditionScope(const ConditionScope&) = delete;
    ConditionScope& operator=(const ConditionScope&) = delete;
    /// The records this scope adds to a record count: the two markers, or none.
    int MarkerCount() const { return conditional_ ? 2 : 0; }

private:
    ClassLibWriter& out_;
    bool conditional_;
};

/// Reads the body of a kind-22 record into the current condition (the option through the
/// file's string mapping).
void ReadConditionStart(ClassLibReader& in);
/// A kind-23 record: the current condition becomes unconditional.
void ReadConditionEnd(ClassLibReader& in);
/// Reads a kind-22 or kind-23 record's body; false for any other kind.
bool ReadConditionMarker(std::uint16_t kind, ClassLibReader& in);

}  // namespace korvalin
