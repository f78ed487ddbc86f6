/*
 * Reads and writes method descriptors and makes starting value packets from them. ReadMethod takes
 * the common header, opens the description sub-record, picks the continuous or discrete class by
 * its kind and lets that class read the body. Write emits the same header and leaves the body to
 * WriteDescription. Each class's Read and WriteDescription must agree on field order and units,
 * since the stream does not label its fields.
 */
#include "classlib/MethodDescriptorRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "model/WireEncoding.h"
#include "platform/NumberCast.h"

#include <algorithm>

namespace korvalin {

namespace {
constexpr const char* kMethodModule = "MethodDescriptor";
}  // namespace

std::unique_ptr<MethodDescriptorRecord> MethodDescriptorRecord::ReadMethod(ClassLibReader& in)
{
    // The header precedes the kind that decides the class, so it is parked in a plain record until
    // the real object can be made.
    MethodDescriptorRecord plain(in.CurrentCondition());
    plain.MethodCode = in.ReadI16();
    plain.NameId = in.ReadStringId();
    plain.Direction = in.ReadI16();
    if (in.ReadU16() != 1)
        KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kMethodModule);
    SubRecord description(in);
    std::unique_ptr<MethodDescriptorRecord> method;
    if (description.Kind() == kContinuous)
        method = std::make_unique<ContinuousMethodDescriptorRecord>(in.CurrentCondition());
    else if (description.Kind() == kDiscrete)
        method = std::make_unique<DiscreteMethodDescriptorRecord>(in.CurrentCondition());
    else
        KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kMethodModule);
    // The condition was passed to the constructor, but the header fields are copied by hand; a new
    // header field must be added here too.
    method->MethodCode = plain.MethodCode;
    method->NameId = plain.NameId;
    method->Direction = plain.Direction;
    method->MethodKind = description.Kind();
    method->Read(in);
    return method;
}

void MethodDescriptorRecord::Write(ClassLibWriter& out) const
{
    out.WriteI16(static_cast<std::int16_t>(MethodCode));
    out.WriteU16(NameId);
    out.WriteI16(static_cast<std::int16_t>(Direction));
    out.WriteU16(1);
    // MethodKind labels the body while the object's class decides what WriteDescription writes, so
    // the two must agree. The field starts as kContinuous, and a discrete descriptor built in code
    // has to set kDiscrete.
    out.BeginRecord(static_cast<std::uint16_t>(MethodKind));
    WriteDescription(out);
    out.EndRecord();
}

void ContinuousMethodDescriptorRecord::Read(ClassLibReader& in)
{
    DataType = in.ReadI16();
    Minimum = in.ReadDoubleLE();
    Maximum = in.ReadDoubleLE();
    Default = in.ReadDoubleLE();
    Law = in.ReadU16();
    if (Law >= 9)
        KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kMethodModule);
    Step = in.ReadDoubleLE();
    // Every value bound to the method takes its range, default and step: one that is not a
    // finite number of a sane size would make the value's curve, its controls' arithmetic and
    // the device's code meaningless. Such a number is held to a stand-in and told, and the
    // rest of the library is read: refusing the file would drop every device type after it.
    // A lost bound takes 0 where that keeps the range the right way round and not empty.
    Minimum = in.HeldReal(Minimum, ClassLibReader::IsSoundReal(Maximum) ? std::min(0.0, Maximum - 1.0) : 0.0);
    // This relies on Minimum having been held first. With a lost Maximum, a Minimum of 20 gives 21
    // and one of -5 gives 0. In the line before, a lost Minimum with a Maximum of -3 gives -4.
    Maximum = in.HeldReal(Maximum, std::max(0.0, Minimum + 1.0));
    Default = in.HeldReal(Default, Minimum);
    Step = in.HeldReal(Step, 0.0);
    if (DataType == kWireSeconds) {
        Minimum /= 1000.0, Maximum /= 1000.0, Default /= 1000.0, Step /= 1000.0;
    }
    // The integer copies come from the scaled values, so times are cut to whole seconds: 1500 ms
    // is held as 1.5 and as 1.
    MinimumInt = platform::TruncateTo<std::int32_t>(Minimum);
    MaximumInt = platform::TruncateTo<std::int32_t>(Maximum);
    DefaultInt = platform::TruncateTo<std::int32_t>(Default);
}

void ContinuousMethodDescriptorRecord::WriteDescription(ClassLibWriter& out) const
{
    // Turns seconds back into the stored milliseconds. The integer copies are not written, since
    // Read derives them again.
    double scale = DataType == kWireSeconds ? 1000.0 : 1.0;
    out.WriteI16(static_cast<std::int16_t>(DataType));
    out.WriteDoubleLE(Minimum * scale);
    out.WriteDoubleLE(Maximum * scale);
    out.WriteDoubleLE(Default * scale);
    out.WriteU16(Law);
    out.WriteDoubleLE(Step * scale);
}

std::unique_ptr<CValuePacket> ContinuousMethodDescriptorRecord::MakeValuePacket() const
{
    // Bidirectional methods get no packet either, so callers must handle null.
    if (Direction != kMethodInput)
        return nullptr;
    std::unique_ptr<CValuePacket> packet;
    if (DataType == kWireSeconds || DataType == kWireCoefficient)
        packet = std::make_unique<CDwordValuePacket>(Condition);
    else
        packet = std::make_unique<CWordValuePacket>(Condition);
    packet->DataType = DataType;
    packet->Code = static_cast<std::uint32_t>(MethodCode);
    packet->IsContinuous = 1;
    packet->SetFromDouble(Default);
    return packet;
}

void DiscreteMethodDescriptorRecord::Read(ClassLibReader& in)
{
    Count = in.ReadU16();
    // A leading 0 is a marker, not a count: the words 0, 5, 1 give CountFromMetric 1, Count 5 and
    // DefaultState 1, whereas 5, 1 give a plain Count of 5.
    if (Count == 0) {
        CountFromMetric = 1;
        Count = in.ReadU16();
    }
    DefaultState = in.ReadU16();
}

void DiscreteMethodDescriptorRecord::WriteDescription(ClassLibWriter& out) const
{
    // Puts the marker back in front. A plain Count must not be 0, because Read would take it for
    // the marker.
    if (CountFromMetric) {
        out.WriteU16(0);
        out.WriteU16(Count);
    } else {
        out.WriteU16(Count);
    }
    out.WriteU16(DefaultState);
}

std::unique_ptr<CValuePacket> DiscreteMethodDescriptorRecord::MakeValuePacket() const
{
    if (Direction != kMethodInput)
        return nullptr;
    auto packet = std::make_unique<CWordValuePacket>(Condition);
    packet->DataType = CValuePacket::kNoDataType;
    packet->Code = static_cast<std::uint32_t>(MethodCode);
    packet->Value = DefaultState;
    packet->IsContinuous = 0;
    return packet;
}

}  // namespace korvalin
