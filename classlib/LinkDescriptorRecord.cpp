#include "classlib/LinkDescriptorRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"

#include <cmath>

namespace korvalin {

namespace {
constexpr const char* kLinksModule = "Links";
constexpr const char* kTablesModule = "_ValueTables";

}  // namespace

void LinkDescriptorRecord::Read(ClassLibReader& in)
{
    TakeCurrentCondition(in);
    LinkType = in.ReadU16();
    Enabled = in.ReadU16();
    const std::int16_t count = in.ReadI16();
    // Members are appended as they are read: a count larger than the record holds ends in a
    // read error, never in a large allocation.
    for (std::int16_t i = 0; i < count; ++i)
        ReadMember(in);
}

void LinkDescriptorRecord::ReadMember(ClassLibReader& in)
{
    SubRecord member(in);
    if (member.Kind() != kLinkMemberKind)
        throw CPRSException(kPrsUnrecognisedBlock, kLinksModule, 63);
    MemberKeys.push_back(in.ReadU32());
}

void LinkDescriptorRecord::Write(ClassLibWriter& out) const
{
    ConditionScope condition(*this, out);
    out.BeginRecord(kLinkDescriptorKind);
    out.WriteU16(LinkType);
    out.WriteU16(Enabled);
    out.WriteI16(static_cast<std::int16_t>(MemberKeys.size()));
    for (std::uint32_t key : MemberKeys) {
        out.BeginRecord(kLinkMemberKind);
        out.WriteU32(key);
        out.EndRecord();
    }
    out.EndRecord();
}

void ValueTableRecord::Read(ClassLibReader& in)
{
    NameId = in.ReadStringId();
    const std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i)
        ReadPair(in);
}

void ValueTableRecord::ReadPair(ClassLibReader& in)
{
    SubRecord pair(in);
    if (pair.Kind() != kValueTablePairKind)
        KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kTablesModule);
    const std::uint32_t key = in.ReadU32();
    const float value = in.ReadFloatLE();
    // A preset of the table sets the value to this number: one that is no number would reach
    // every store made from the table. The pair is left out and told.
    if (!std::isfinite(value)) {
        in.NoteDamagedNumber();
        return;
    }
    Keys.push_back(key);
    Values.push_back(value);
}

void ValueTableRecord::Write(ClassLibWriter& out) const
{
    out.BeginRecord(kValueTableKind);
    out.WriteU16(NameId);
    out.WriteI16(static_cast<std::int16_t>(Keys.size()));
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        out.BeginRecord(kValueTablePairKind);
        out.WriteU32(Keys[i]);
        out.WriteFloatLE(i < Values.size() ? Values[i] : 0.0f);
        out.EndRecord();
    }
    out.EndRecord();
}

std::unique_ptr<PRSRecord> ValueTableSet::Clone() const
{
    auto copy = std::make_unique<ValueTableSet>(Condition);
    for (const auto& table : Tables)
        copy->Tables.push_back(std::make_unique<ValueTableRecord>(*table));
    return copy;
}

void ValueTableSet::Read(ClassLibReader& in)
{
    TakeCurrentCondition(in);
    const std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord frame(in);
        if (frame.Kind() != kValueTableKind)
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kTablesModule);
        // A table that fails part-way is dropped whole; the error passes on.
        auto table = std::make_unique<ValueTableRecord>();
        table->Read(in);
        Tables.push_back(std::move(table));
    }
}

void ValueTableSet::Write(ClassLibWriter& out) const
{
    ConditionScope condition(*this, out);
    out.BeginRecord(kValueTableSetKind);
    out.WriteI16(static_cast<std::int16_t>(Tables.size()));
    for (const auto& table : Tables)
        table->Write(out);
    out.EndRecord();
}

}  // namespace korvalin
