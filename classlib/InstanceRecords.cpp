/*
 * Reads, writes and copies the fixed objects and wires of a device type, and finds the method that
 * a code addresses within an object. A descriptor's body is a count followed by framed
 * sub-records, told apart by kind. An instance writes its own frame, whereas a connection writes
 * only its fields and relies on the descriptor for the frame. When reading, the descriptor opens
 * the frame for both.
 */
#include "classlib/StringIdRecord.h"
#include "classlib/ContainedInstanceRecord.h"
#include "classlib/InstanceDescriptorRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/MethodDescriptorRecord.h"
#include "classlib/PRSInfo.h"

namespace korvalin {

namespace {
constexpr std::uint16_t kInstanceConnectionKind = 17;

bool SameObject(std::uint32_t a, std::uint32_t b)
{
    // Only bits 16 to 23 name the object: 0x00050012 and 0x00050000 match, and the top byte is
    // ignored.
    return ((a >> 16) & 0xFF) == ((b >> 16) & 0xFF);
}
}  // namespace

std::uint16_t StringIdRecord::ReadId(ClassLibReader& in)
{
    return in.ReadStringId();
}

void StringIdRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
}

void ContainedInstanceRecord::Read(ClassLibReader& in)
{
    ClassId = in.ReadU32();
    NameId = in.ReadStringId();
    Code = in.ReadU32();
}

void ContainedInstanceRecord::Write(ClassLibWriter& out) const
{
    out.BeginRecord(kKind);
    out.WriteU32(ClassId);
    out.WriteU16(NameId);
    out.WriteU32(Code);
    out.EndRecord();
}

const PRSDescriptor* ContainedInstanceRecord::GetClass(const PRSInfo& library) const
{
    return library.FindClass(ClassId);
}

MethodDescriptorRecord* ContainedInstanceRecord::FindMethodForCode(const PRSInfo& library,
                                                                   std::uint32_t methodCode) const
{
    if (!SameObject(methodCode, Code))
        return nullptr;
    // The low 16 bits select the method, so 0x00050012 looks up method 0x12 (18). The result is
    // null when the object differs or the class is not found.
    const PRSDescriptor* cls = GetClass(library);
    return cls ? cls->FindMethod(static_cast<std::int32_t>(methodCode & 0xFFFF)) : nullptr;
}

std::unique_ptr<PRSRecord> InstanceDescriptorRecord::Clone() const
{
    // The vectors own their records through unique pointers, so each record is copied and the
    // clone shares none of them with the original.
    auto copy = std::make_unique<InstanceDescriptorRecord>(Condition);
    for (const auto& i : Instances)
        copy->Instances.push_back(std::make_unique<ContainedInstanceRecord>(*i));
    for (const auto& c : Connections)
        copy->Connections.push_back(std::make_unique<InstanceConnectionRecord>(*c));
    return copy;
}

void InstanceDescriptorRecord::Read(ClassLibReader& in)
{
    TakeCurrentCondition(in);
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord record(in);
        // The two kinds may be mixed in the input. Each list keeps its own order, but Write puts
        // all instances before the connections, so the mixing itself is not preserved.
        if (record.Kind() == ContainedInstanceRecord::kKind) {
            auto instance = std::make_unique<ContainedInstanceRecord>();
            instance->Read(in);
            Instances.push_back(std::move(instance));
        } else if (record.Kind() == kInstanceConnectionKind) {
            auto connection = std::make_unique<InstanceConnectionRecord>();
            connection->Read(in);
            Connections.push_back(std::move(connection));
        } else {
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, "instancedescriptor");
        }
    }
}

void InstanceDescriptorRecord::Write(ClassLibWriter& out) const
{
    // One count covers both kinds, because Read takes them from a single loop: 3 instances and 2
    // connections give 5.
    out.WriteI16(static_cast<std::int16_t>(Instances.size() + Connections.size()));
    for (const auto& i : Instances)
        i->Write(out);
    for (const auto& c : Connections) {
        out.BeginRecord(kInstanceConnectionKind);
        c->Write(out);
        out.EndRecord();
    }
}

}  // namespace korvalin
