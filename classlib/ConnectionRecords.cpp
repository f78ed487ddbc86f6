/*
 * Loads and stores the records that join ports, between elements of an implementation or between
 * objects of a macro or an instance, and the parameter bindings. A connection body starts with a
 * type number, which Read checks and, where two layouts exist, uses to choose between them. Read
 * leaves that choice in a flag from which Write derives the type again. Port numbers go through
 * the string translation on loading, except in instance connections, which keep them as they stand
 * in the file.
 */
#include "classlib/ImplementationConnectionRecord.h"
#include "classlib/ConnectionDescriptorRecord.h"
#include "classlib/InstanceConnectionRecord.h"
#include "classlib/ParameterBindingRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassImplementation.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"

namespace korvalin {

namespace {
constexpr const char* kConnectionModule = "PRSConnectionDescriptor";
// The type fixes the shape of the far end: 3, 5 and 7 store one port number, while 4, 6 and 8
// store an object or element and then its port.
enum ConnectionType : std::uint16_t {
    kToMacroPort = 3,
    kToObjectPort = 4,
    kElementToClassPort = 5,
    kElementToElement = 6,
    kRangedToClassPort = 7,
    kRangedToElement = 8,
};
constexpr std::uint16_t kConnectionRecordKind = 17;
}  // namespace

ImplementationConnectionRecord::ImplementationConnectionRecord(const PortFeedRecord& feed, std::uint32_t key,
                                                               std::uint16_t classPort)
    : PRSRecord(feed.Condition), SourceKey(key), SourceIndex(feed.ElementIndex), SourcePort(feed.ElementPort),
      ClassPort(classPort), ToElement(0), Compensate(feed.Compensate)
{
}

// Joins two feeds directly, with a as the source and b as the target. Compensate becomes a plain 0
// or 1, set when either feed has it: values 0 and 2 give 1.
ImplementationConnectionRecord::ImplementationConnectionRecord(const PortFeedRecord& a, std::uint32_t keyA,
                                                               const PortFeedRecord& b, std::uint32_t keyB)
    : SourceKey(keyA), SourceIndex(a.ElementIndex), SourcePort(a.ElementPort), TargetKey(keyB),
      TargetIndex(b.ElementIndex), TargetPort(b.ElementPort), ToElement(1),
      Compensate(a.Compensate != 0 || b.Compensate != 0 ? 1 : 0)
{
    MergeCondition(*this, a, b);
}

std::unique_ptr<PRSRecord> ImplementationConnectionRecord::Clone() const
{
    return CopyShifted(0);
}

// Moves the three port numbers by offset, including the one this kind of connection does not use,
// and leaves keys and indexes alone. Ports are cut to 16 bits: port 20 with offset -3 gives 17,
// and a sum of 65536 wraps to 0.
std::unique_ptr<ImplementationConnectionRecord> ImplementationConnectionRecord::CopyShifted(std::int32_t offset) const
{
    auto copy = std::make_unique<ImplementationConnectionRecord>(Condition);
    copy->SourceKey = SourceKey;
    copy->SourceIndex = SourceIndex;
    copy->SourcePort = static_cast<std::uint16_t>(SourcePort + offset);
    copy->TargetKey = TargetKey;
    copy->TargetIndex = TargetIndex;
    copy->TargetPort = static_cast<std::uint16_t>(TargetPort + offset);
    copy->ClassPort = static_cast<std::uint16_t>(ClassPort + offset);
    copy->ToElement = ToElement;
    copy->Compensate = Compensate;
    return copy;
}

// Indexes are plain numbers, while ports are string numbers translated on the way in. The keys are
// not part of the stored form, so they keep the values they had.
void ImplementationConnectionRecord::ReadEnds(ClassLibReader& in, bool toElement)
{
    SourceIndex = in.ReadU16();
    SourcePort = in.ReadStringId();
    if (toElement) {
        TargetIndex = in.ReadU16();
        TargetPort = in.ReadStringId();
        ToElement = 1;
    } else {
        ClassPort = in.ReadStringId();
        ToElement = 0;
    }
}

void ImplementationConnectionRecord::WriteEnds(ClassLibWriter& out) const
{
    out.WriteU16(SourceIndex);
    out.WriteU16(SourcePort);
    if (ToElement) {
        out.WriteU16(TargetIndex);
        out.WriteU16(TargetPort);
    } else {
        out.WriteU16(ClassPort);
    }
}

void ImplementationConnectionRecord::Read(ClassLibReader& in)
{
    std::uint16_t type = in.ReadU16();
    // Ranged types are refused here: their two index expressions come before the ends and would be
    // taken for port data.
    if (type != kElementToClassPort && type != kElementToElement)
        KORVALIN_PRS_THROW(kPrsGeneralError, kConnectionModule);
    Compensate = in.ReadU16();
    ReadEnds(in, type == kElementToElement);
}

void ImplementationConnectionRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(ToElement ? kElementToElement : kElementToClassPort);
    out.WriteU16(static_cast<std::uint16_t>(Compensate));
    WriteEnds(out);
}

void ImplementationConnectionRecord::GetIndexRange(std::int32_t& first, std::int32_t& last,
                                                   const ClassDescriptor* cls) const
{
    (void)cls;
    first = last = 0;
}

void RangedConnectionRecord::Read(ClassLibReader& in)
{
    std::uint16_t type = in.ReadU16();
    if (type != kRangedToClassPort && type != kRangedToElement)
        KORVALIN_PRS_THROW(kPrsGeneralError, kConnectionModule);
    Compensate = in.ReadU16();
    FirstIndex.Read(in);
    LastIndex.Read(in);
    ReadEnds(in, type == kRangedToElement);
}

void RangedConnectionRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(ToElement ? kRangedToElement : kRangedToClassPort);
    out.WriteU16(static_cast<std::uint16_t>(Compensate));
    FirstIndex.Write(out);
    LastIndex.Write(out);
    WriteEnds(out);
}

void RangedConnectionRecord::GetIndexRange(std::int32_t& first, std::int32_t& last, const ClassDescriptor* cls) const
{
    // Both bounds are worked out again from cls on each call, and nothing here puts them in order.
    first = FirstIndex.Evaluate(nullptr, cls, nullptr, 0, 0);
    last = LastIndex.Evaluate(nullptr, cls, nullptr, 0, 0);
}

void ConnectionDescriptorRecord::Read(ClassLibReader& in)
{
    std::uint16_t type = in.ReadU16();
    if (type != kToMacroPort && type != kToObjectPort)
        KORVALIN_PRS_THROW(kPrsGeneralError, kConnectionModule);
    FromObject = in.ReadStringId();
    FromPort = in.ReadStringId();
    // The fields of the other kind keep their earlier values, so ToObjectPort has to be checked
    // before they are used.
    if (type == kToObjectPort) {
        ToObject = in.ReadStringId();
        ToPort = in.ReadStringId();
        ToObjectPort = 1;
    } else {
        ToMacroPort = in.ReadStringId();
        ToObjectPort = 0;
    }
}

void ConnectionDescriptorRecord::Write(ClassLibWriter& out) const
{
    // The markers stand outside the record, so its length does not include them.
    WriteConditionStart(out);
    out.BeginRecord(kConnectionRecordKind);
    out.WriteU16(ToObjectPort ? kToObjectPort : kToMacroPort);
    out.WriteU16(FromObject);
    out.WriteU16(FromPort);
    if (ToObjectPort) {
        out.WriteU16(ToObject);
        out.WriteU16(ToPort);
    } else {
        out.WriteU16(ToMacroPort);
    }
    out.EndRecord();
    WriteConditionEnd(out);
}

void InstanceConnectionRecord::Read(ClassLibReader& in)
{
    std::uint16_t type = in.ReadU16();
    FromObject = in.ReadU16();
    FromPort = in.ReadU16();
    if (type != kToObjectPort)
        KORVALIN_PRS_THROW(kPrsGeneralError, kConnectionModule);
    ToObject = in.ReadU16();
    ToPort = in.ReadU16();
    // Set last, so a failed read does not mark the record as loaded.
    Loaded = 1;
}

void InstanceConnectionRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(kToObjectPort);
    out.WriteU16(FromObject);
    out.WriteU16(FromPort);
    out.WriteU16(ToObject);
    out.WriteU16(ToPort);
}

void ParameterBindingRecord::Read(ClassLibReader& in)
{
    // The condition comes from the reader and not from the 10 bytes of the body, and Write does
    // not store it.
    TakeCurrentCondition(in);
    VariableNumber = in.ReadU16();
    UseIndex = in.ReadU32();
    Value = in.ReadI32();
}

void ParameterBindingRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(VariableNumber);
    out.WriteU32(UseIndex);
    out.WriteI32(Value);
}

}  // namespace korvalin
