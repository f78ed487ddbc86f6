#include "classlib/PRSRecord.h"

#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/StringTable.h"

namespace korvalin {

void PRSRecord::TakeCurrentCondition(ClassLibReader& in)
{
    Condition = in.CurrentCondition();
}

void PRSRecord::WriteConditionStart(ClassLibWriter& out) const
{
    out.BeginRecord(kConditionStartKind);
    out.WriteU16(Condition.option);
    out.WriteI16(Condition.value);
    out.EndRecord();
}

void PRSRecord::WriteConditionEnd(ClassLibWriter& out)
{
    out.EmptyRecord(kConditionEndKind);
}

void PRSRecord::MergeCondition(PRSRecord& target, const PRSRecord& a, const PRSRecord& b)
{
    if (a.Condition.IsUnconditional())
        target.Condition = b.Condition;
    else if (b.Condition.IsUnconditional() || b.Condition == a.Condition)
        target.Condition = a.Condition;
}

bool PRSRecord::ConditionsCompatible(const PRSRecord& a, const PRSRecord& b)
{
    return a.Condition.IsUnconditional() || b.Condition.IsUnconditional() || a.Condition == b.Condition;
}

void ReadConditionStart(ClassLibReader& in)
{
    const std::uint16_t stored = in.ReadU16();
    const std::int16_t value = in.ReadI16();
    // The marker the writer puts around an unconditional record ({0, -1}) stays the
    // unconditional condition: mapping its 0 through the file's texts would give it an option
    // of its own, and look-ups for {0, -1} would no longer find the record.
    if (stored == 0 && value == -1) {
        in.CurrentCondition() = OptionCondition{};
        return;
    }
    in.CurrentCondition() = OptionCondition{in.Strings().MapFileNumber(stored), value};
}

void ReadConditionEnd(ClassLibReader& in)
{
    in.CurrentCondition() = OptionCondition{};
}

}  // namespace korvalin

namespace korvalin {

bool ReadConditionMarker(std::uint16_t kind, ClassLibReader& in)
{
    if (kind == kConditionStartKind)
        ReadConditionStart(in);
    else if (kind == kConditionEndKind)
        ReadConditionEnd(in);
    else
        return false;
    return true;
}

}  // namespace korvalin
