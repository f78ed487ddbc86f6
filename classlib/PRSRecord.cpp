#include "classlib/PRSRecord.h"

#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"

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
    std::uint16_t option = in.ReadStringId();
    std::int16_t value = in.ReadI16();
    in.CurrentCondition() = OptionCondition{option, value};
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
