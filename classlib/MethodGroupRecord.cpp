#include "classlib/MethodGroupRecord.h"

#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"

namespace korvalin {

void MethodGroupRecord::Read(ClassLibReader& in)
{
    TypeCode = in.ReadU16();
    Law = in.ReadU16();
    const std::uint16_t count = in.ReadU16();
    // Each pair is read before it is kept, so a count larger than the record fails on the
    // read rather than on an allocation.
    for (std::uint16_t i = 0; i < count; ++i) {
        Pair pair;
        pair.MethodCode = in.ReadI32();
        pair.NameId = in.ReadStringId();
        Pairs.push_back(pair);
    }
}

void MethodGroupRecord::Write(ClassLibWriter& out) const
{
    out.BeginRecord(kMethodGroupKind);
    out.WriteU16(TypeCode);
    out.WriteU16(Law);
    out.WriteU16(static_cast<std::uint16_t>(Pairs.size()));
    for (const Pair& pair : Pairs) {
        out.WriteI32(pair.MethodCode);
        out.WriteU16(pair.NameId);
    }
    out.EndRecord();
}

}  // namespace korvalin
