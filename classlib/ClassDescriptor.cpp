/*
 * Reads a class description from a library, writes it back as counted records and answers queries
 * about it. ReadHeader takes the fixed fields, then calls ReadRecord for each record, which files
 * it in the matching list; Write emits those lists again. Questions about connections and
 * coefficients pass to a ClassImplementation, which receives this descriptor to resolve index
 * ranges and sizes. The switch in ReadRecord does not fill Implementations and Write does not emit
 * it directly, so the list has to be filled before those queries can give more than empty results.
 */
#include "classlib/ClassDescriptor.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/NameCounter.h"

#include <algorithm>

namespace korvalin {

namespace {
constexpr const char* kDescriptorModule = "_ClassDescriptor";
enum DescriptorRecordKind : std::uint16_t {
    kDescriptorPort = 8,
    kDescriptorSkipped = 26,
    kDescriptorExtraValue = 28,
    kDescriptorGroup = 29,
    kLinkDescriptor = 33,
    kValueTableSet = 35,
    kOptionName = 43,
    kParameterBinding = 47,
    kDescriptorRangedPort = 48,
};
}  // namespace

void ClassDescriptor::ReadHeader(ClassLibReader& in)
{
    strings_ = &in.Strings();
    Id = in.ReadU32();
    NameId = in.ReadStringId();
    HeaderValue = in.ReadU32();
    ProcessingObjectNameCounter().SetPrefix(std::string(1, 'P'));
    // The count covers condition markers as well as data records, and a negative one reads
    // nothing. ReadRecord is virtual, so a derived class that overrides it receives these records
    // instead.
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i)
        ReadRecord(in);
}

void ClassDescriptor::ReadRecord(ClassLibReader& in)
{
    SubRecord record(in);
    std::uint16_t kind = record.Kind();
    // Kinds shared with the base class are tried first. Only those it does not take reach the
    // switch, where an unknown kind raises kPrsUnrecognisedBlock and abandons the read.
    if (ReadCommonRecord(kind, in))
        return;
    switch (kind) {
    case kDescriptorPort:
    case kDescriptorRangedPort: {
        // The record is built with the condition the reader holds at this moment, so it depends on
        // the markers read before it. The kind also selects the type, which Write later needs to
        // choose the matching body.
        std::unique_ptr<PortDescriptorRecord> port =
            kind == kDescriptorPort ? std::make_unique<PortDescriptorRecord>(in.CurrentCondition())
                          : std::make_unique<RangedPortDescriptorRecord>(in.CurrentCondition());
        port->Read(in);
        Ports.push_back(std::move(port));
        break;
    }
    // Accepted so that it does not fall into the default case and throw, but nothing of its
    // content is kept.
    case kDescriptorSkipped:
        break;
    case kLinkDescriptor: {
        auto link = std::make_unique<LinkDescriptorRecord>(in.CurrentCondition());
        link->Read(in);
        LinkDescriptors.push_back(std::move(link));
        break;
    }
    case kValueTableSet: {
        auto tables = std::make_unique<ValueTableSet>(in.CurrentCondition());
        tables->Read(in);
        ValueTableSets.push_back(std::move(tables));
        break;
    }
    // This value and the group below are single fields: a repeated record replaces the earlier
    // one, whereas option names, ports and bindings accumulate.
    case kDescriptorExtraValue:
        ExtraValue = in.ReadU32();
        break;
    case kDescriptorGroup:
        GroupId = in.ReadStringId();
        break;
    case kOptionName:
        OptionNames.push_back(in.ReadStringId());
        break;
    case kParameterBinding: {
        auto binding = std::make_unique<ParameterBindingRecord>(in.CurrentCondition());
        binding->Read(in);
        ParameterBindings.push_back(std::move(binding));
        break;
    }
    default:
        KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kDescriptorModule);
    }
}

void ClassDescriptor::Write(ClassLibWriter& out) const
{
    out.WriteU32(Id);
    out.WriteU16(NameId);
    out.WriteU32(HeaderValue);
    out.BeginCount();
    int count = WriteCommonRecords(out);
    // 0xFFFFFF is the member's initial value and stands for no record. Leaving it out gives the
    // same value when read into a new descriptor; GroupId works the same way with 0.
    if (ExtraValue != 0xFFFFFF) {
        out.BeginRecord(kDescriptorExtraValue);
        out.WriteU32(ExtraValue);
        out.EndRecord();
        ++count;
    }
    if (GroupId != 0) {
        out.BeginRecord(kDescriptorGroup);
        out.WriteU16(GroupId);
        out.EndRecord();
        ++count;
    }
    for (std::uint16_t name : OptionNames) {
        out.BeginRecord(kOptionName);
        out.WriteU16(name);
        out.EndRecord();
        ++count;
    }
    for (const auto& port : Ports) {
        port->WriteConditionStart(out);
        out.BeginRecord(port->GetRecordKind());
        // The body has to match the kind just written, because ReadRecord picks the class from the
        // kind alone. A ranged port therefore goes through its own WriteBody.
        if (auto* ranged = dynamic_cast<const RangedPortDescriptorRecord*>(port.get()))
            ranged->WriteBody(out);
        else
            port->WriteBody(out);
        out.EndRecord();
        PRSRecord::WriteConditionEnd(out);
        // The start marker, the record and the end marker each count as one record. Two ports and
        // one binding thus add 9, even if none of them has a real condition.
        count += 3;
    }
    for (const auto& binding : ParameterBindings) {
        binding->WriteConditionStart(out);
        out.BeginRecord(kParameterBinding);
        binding->Write(out);
        out.EndRecord();
        PRSRecord::WriteConditionEnd(out);
        count += 3;
    }
    // Links and value tables carry condition markers only when they have a condition.
    for (const auto& link : LinkDescriptors) {
        link->Write(out);
        count += link->Condition.IsUnconditional() ? 1 : 3;
    }
    for (const auto& tables : ValueTableSets) {
        tables->Write(out);
        count += tables->Condition.IsUnconditional() ? 1 : 3;
    }
    out.EndCount(static_cast<std::uint16_t>(count));
}

bool ClassDescriptor::HasOption(std::uint16_t nameId) const
{
    return FindOption(nameId) || std::find(OptionNames.begin(), OptionNames.end(), nameId) != OptionNames.end();
}

bool ClassDescriptor::HasImplementationFitting(const std::vector<std::uint16_t>& primitives) const
{
    // The first fitting implementation settles the answer. A class without implementations fits no
    // list, while an implementation without primitive uses fits every list.
    for (const auto& implementation : Implementations)
        if (implementation->FitsConfiguration(primitives))
            return true;
    return false;
}

std::vector<std::unique_ptr<PortFeedRecord>> ClassDescriptor::GetConnectionsTo(std::uint16_t implementationId,
                                                                               std::uint16_t portName) const
{
    // An unknown implementation id yields an empty list, not an error; the two queries below do
    // the same.
    const ClassImplementation* implementation = FindImplementation(implementationId);
    return implementation ? implementation->GetConnectionsTo(portName, this)
                          : std::vector<std::unique_ptr<PortFeedRecord>>{};
}

std::vector<std::unique_ptr<ImplementationConnectionRecord>>
ClassDescriptor::GetExpandedConnections(std::uint16_t implementationId) const
{
    const ClassImplementation* implementation = FindImplementation(implementationId);
    return implementation ? implementation->GetExpandedConnections(this)
                          : std::vector<std::unique_ptr<ImplementationConnectionRecord>>{};
}

std::vector<PrimitiveUseRecord*> ClassDescriptor::GetPrimitiveEntries(std::uint16_t implementationId) const
{
    const ClassImplementation* implementation = FindImplementation(implementationId);
    return implementation ? implementation->GetPrimitiveEntries() : std::vector<PrimitiveUseRecord*>{};
}

std::vector<ClassImplementation*> ClassDescriptor::GetImplementations() const
{
    // The pointers stay owned by Implementations, so they are valid only while this descriptor
    // keeps those entries.
    std::vector<ClassImplementation*> list;
    for (const auto& implementation : Implementations)
        list.push_back(implementation.get());
    return list;
}

std::vector<std::unique_ptr<PortDescriptorRecord>> ClassDescriptor::GetPorts() const
{
    std::vector<std::unique_ptr<PortDescriptorRecord>> ports;
    for (const auto& port : Ports) {
        std::int32_t first = 0, last = 0;
        // No instance is passed and the port's condition is not tested, so ports that exclude each
        // other by condition all appear in the result.
        port->GetIndexRange(first, last, nullptr, this, nullptr, 0, 0);
        LimitIndexRange(first, last);
        // The 64-bit counter can step past a last index of 2147483647 without overflowing. The
        // limit applies to the whole result, not to each port, so a long range leaves less room
        // for the ports after it.
        for (std::int64_t i = first; i <= last && ports.size() < kMaxExpandedRecords; ++i) {
            auto copy = PortDescriptorRecord::PlainCopy(*port);
            // A port with NameId 100 and the range 0 to 3 gives the names 100, 101, 102 and 103.
            // The sum is cut to 16 bits.
            copy->NameId = static_cast<std::uint16_t>(copy->NameId + i);
            ports.push_back(std::move(copy));
        }
    }
    return ports;
}

std::vector<OptionDescriptorRecord*> ClassDescriptor::GetOptions() const
{
    std::vector<OptionDescriptorRecord*> list;
    for (const auto& option : Options)
        list.push_back(option.get());
    return list;
}

ClassImplementation* ClassDescriptor::FindImplementation(std::uint16_t id) const
{
    // If two implementations share an id, the earlier one is found.
    for (const auto& implementation : Implementations)
        if (implementation->Id == id)
            return implementation.get();
    return nullptr;
}

void ClassDescriptor::GetMethodDefaultAsShort(std::int32_t methodCode, std::uint16_t& out, bool skip) const
{
    // When skip is set or the method is unknown, out keeps its value, so the caller must give it a
    // default first. The double version follows the same rule.
    if (skip)
        return;
    if (const MethodDescriptorRecord* m = FindMethod(methodCode))
        m->GetDefaultAsShort(out);
}

void ClassDescriptor::GetMethodDefaultAsDouble(std::int32_t methodCode, double& out, bool skip) const
{
    if (skip)
        return;
    if (const MethodDescriptorRecord* m = FindMethod(methodCode))
        m->GetDefaultAsDouble(out);
}

void ClassDescriptor::GetParameterValue(std::int32_t& value, std::uint16_t variable, const OptionSettings* instance,
                                        std::uint32_t key, std::uint32_t useIndex) const
{
    (void)key;
    for (const auto& binding : ParameterBindings) {
        // Without an instance only unconditional bindings count. The loop does not stop at a
        // match, so with applicable values 3 and then 7 the result is 7; with no match the
        // caller's value stays.
        bool applies = instance ? instance->IsApplicable(*binding) : binding->Condition.IsUnconditional();
        if (applies && binding->UseIndex == useIndex && binding->VariableNumber == variable)
            value = binding->Value;
    }
}

std::int32_t ClassDescriptor::GetCoefficientCount(const OptionSettings* instance, std::uint32_t key) const
{
    (void)key;
    // Only the first implementation is measured, whatever others exist. GetCoefficientBase uses
    // the same one, so its offsets belong to this count.
    return Implementations.empty() ? 0 : Implementations.front()->GetCoefficientCount(instance, this);
}

void ClassDescriptor::GetCoefficientBase(const OptionSettings* instance, std::uint32_t key, std::uint16_t useIndex,
                                         std::int32_t& base, std::int32_t& length) const
{
    (void)key;
    // Cleared first, so that a class without implementations reports an empty range instead of the
    // caller's old values.
    base = length = 0;
    if (!Implementations.empty())
        Implementations.front()->GetCoefficientBase(instance, useIndex, base, length, this);
}

}  // namespace korvalin
