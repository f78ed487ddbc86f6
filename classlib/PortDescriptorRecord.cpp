/*
 * Reads and writes port records, with each WriteBody laying the fields down in the order the
 * matching Read takes them. The plain port supplies the shared name, type and direction. The
 * ranged port adds two expressions that are evaluated only when its index range is asked for,
 * while the device port has a layout of its own with framed channel names. Condition markers come
 * from Write alone, so callers that use WriteBody must frame the body themselves.
 */
#include "classlib/PortDescriptorRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ChannelPins.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/PrimitiveRecord.h"

namespace korvalin {

namespace {
constexpr std::uint16_t kChannelNameKind = 4;
}

std::unique_ptr<PortDescriptorRecord> PortDescriptorRecord::PlainCopy(const PortDescriptorRecord& other)
{
    // The result is a plain port whatever the source's real type, so index expressions and channel
    // lists do not come along.
    auto copy = std::make_unique<PortDescriptorRecord>(other.Condition);
    copy->NameId = other.NameId;
    copy->PortType = other.PortType;
    copy->IsOutput = other.IsOutput;
    return copy;
}

void PortDescriptorRecord::Read(ClassLibReader& in)
{
    // Replaces any condition left from an earlier use of this object.
    TakeCurrentCondition(in);
    NameId = in.ReadStringId();
    PortType = in.ReadI32();
    IsOutput = in.ReadU16();
}

void PortDescriptorRecord::GetIndexRange(std::int32_t& first, std::int32_t& last, const OptionSettings* instance,
                                         const ClassDescriptor* cls, const void* primitive, std::uint32_t key,
                                         std::uint32_t useIndex) const
{
    (void)instance, (void)cls, (void)primitive, (void)key, (void)useIndex;
    first = last = 0;
}

void PortDescriptorRecord::WriteBody(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteI32(PortType);
    out.WriteU16(IsOutput);
}

void PortDescriptorRecord::Write(ClassLibWriter& out) const
{
    WriteConditionStart(out);
    out.BeginRecord(kPortKind);
    // Kind 8 promises just these three fields, so a derived port written through here loses its
    // extra data.
    PortDescriptorRecord::WriteBody(out);
    out.EndRecord();
    WriteConditionEnd(out);
}

void RangedPortDescriptorRecord::Read(ClassLibReader& in)
{
    PortDescriptorRecord::Read(in);
    FirstIndex.Read(in);
    LastIndex.Read(in);
}

void RangedPortDescriptorRecord::GetIndexRange(std::int32_t& first, std::int32_t& last,
                                               const OptionSettings* instance, const ClassDescriptor* cls,
                                               const void* primitive, std::uint32_t key, std::uint32_t useIndex) const
{
    // The cast is unchecked: callers must pass a PrimitiveRecord or null.
    auto* prim = static_cast<const PrimitiveRecord*>(primitive);
    first = FirstIndex.Evaluate(instance, cls, prim, key, useIndex);
    last = LastIndex.Evaluate(instance, cls, prim, key, useIndex);
}

void RangedPortDescriptorRecord::WriteBody(ClassLibWriter& out) const
{
    PortDescriptorRecord::WriteBody(out);
    FirstIndex.Write(out);
    LastIndex.Write(out);
}

void DevicePortDescriptorRecord::Read(ClassLibReader& in)
{
    TakeCurrentCondition(in);
    NameId = in.ReadStringId();
    PortType = in.ReadI32();
    InputCount = in.ReadU16();
    OutputCount = in.ReadU16();
    InputNumber = in.ReadU16();
    OutputNumber = in.ReadU16();
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord name(in);
        if (name.Kind() != kChannelNameKind)
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, "PortDescriptor");
        // The stored list has no divider: the first InputCount names are inputs and the rest
        // outputs. With InputCount 2 and five names, two go to InputNames and three to
        // OutputNames.
        std::uint16_t id = in.ReadStringId();
        (InputNames.size() < InputCount ? InputNames : OutputNames).push_back(id);
    }
}

void DevicePortDescriptorRecord::WriteBody(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteI32(PortType);
    out.WriteU16(InputCount);
    out.WriteU16(OutputCount);
    out.WriteU16(InputNumber);
    out.WriteU16(OutputNumber);
    out.WriteI16(static_cast<std::int16_t>(InputNames.size() + OutputNames.size()));
    // Inputs must go first, because Read splits the names by position.
    for (const auto* names : {&InputNames, &OutputNames})
        for (std::uint16_t id : *names) {
            out.BeginRecord(kChannelNameKind);
            out.WriteU16(id);
            out.EndRecord();
        }
}

std::string ChannelPinName(int index, bool output)
{
    if (index < 0 || index >= kChannelPinCount)
        return {};
    // Numbers restart after eight: index 7 gives "In8", index 10 gives "Channel3 In".
    const std::string number = std::to_string(index % 8 + 1);
    if (index < 8)
        return (output ? "Out" : "In") + number;
    return "Channel" + number + (output ? " Out" : " In");
}

}  // namespace korvalin
