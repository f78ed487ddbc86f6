/*
 * Loads, saves and evaluates the building blocks of a class library. A block is a short head and a
 * counted list of framed sub-records; Read sorts these by kind into separate vectors, and Write
 * puts them out grouped by vector. Read also keeps a pointer to the reader's string table, which
 * the lookups by resource name need, so the table has to outlive the record. The evaluating
 * methods pass the record itself to the expression, along with the caller's settings, class, key
 * and use index.
 */
#include "classlib/PrimitiveRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/StringTable.h"

namespace korvalin {

namespace {
constexpr const char* kPrimitiveModule = "PRSPrimitive";
enum PrimitiveRecordKind : std::uint16_t {
    kPrimitivePort = 8,
    kTableValue = 13,
    kResource = 16,
    // PrimitiveRecord declares enumerators with these two names as well, and inside its methods
    // the class's names win. The two pairs must stay equal, 45 and 46.
    kValueBlock = 45,
    kComputedWord = 46,
    kSubExpression = 47,
    kPrimitiveRangedPort = 48,
};
}  // namespace

void PrimitiveResourceRecord::Read(ClassLibReader& in)
{
    // The flag comes ahead of the name although the amount it announces comes last. With flag 0
    // SharedAmount is left as it was, empty in a new record.
    std::uint8_t hasShared = 0;
    in.ReadBytes(&hasShared, 1);
    NameId = in.ReadStringId();
    Amount.Read(in);
    if (hasShared)
        SharedAmount.Read(in);
}

void PrimitiveResourceRecord::Write(ClassLibWriter& out) const
{
    std::uint8_t hasShared = SharedAmount.IsEmpty() ? 0 : 1;
    out.WriteBytes(&hasShared, 1);
    out.WriteU16(NameId);
    Amount.Write(out);
    if (hasShared)
        SharedAmount.Write(out);
}

void PrimitiveUseRecord::Read(ClassLibReader& in)
{
    TakeCurrentCondition(in);
    NameId = in.ReadStringId();
    PrimitiveId = in.ReadU16();
    UseIndex = in.ReadU16();
    // The key is not in the stored record, which holds just three 16-bit numbers; a reused object
    // must not keep an old one.
    Key = 0;
}

void PrimitiveUseRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteU16(PrimitiveId);
    out.WriteU16(UseIndex);
}

void PrimitiveRecord::Read(ClassLibReader& in)
{
    strings_ = &in.Strings();
    NameId = in.ReadStringId();
    PrimitiveId = in.ReadU16();
    AltNameId = in.ReadStringId();
    // A count of 0 or below reads nothing. Sub-records are appended to what the vectors already
    // hold, so reading expects a new object.
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        // The frame lasts as long as this object, one pass of the loop, so the fields of a kind
        // must be read inside its case.
        SubRecord record(in);
        switch (record.Kind()) {
        case kPrimitivePort:
        case kPrimitiveRangedPort: {
            std::unique_ptr<PortDescriptorRecord> port =
                record.Kind() == kPrimitivePort ? std::make_unique<PortDescriptorRecord>(in.CurrentCondition())
                                       : std::make_unique<RangedPortDescriptorRecord>(in.CurrentCondition());
            port->Read(in);
            Ports.push_back(std::move(port));
            break;
        }
        case kTableValue:
            TableValue = in.ReadU16();
            break;
        case kResource: {
            auto resource = std::make_unique<PrimitiveResourceRecord>(in.CurrentCondition());
            resource->Read(in);
            Resources.push_back(std::move(resource));
            break;
        }
        case kValueBlock:
        case kComputedWord: {
            Parameter p;
            // Both kinds share one vector, so the kind is kept: SumValueBlocks counts 45 and
            // passes over 46, and Write reuses it as the record kind.
            p.Kind = record.Kind();
            p.Number = in.ReadU16();
            p.Value.Read(in);
            Parameters.push_back(std::move(p));
            break;
        }
        case kSubExpression: {
            SubExpression s;
            s.Number = in.ReadU16();
            s.Value.Read(in);
            SubExpressions.push_back(std::move(s));
            break;
        }
        default:
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kPrimitiveModule);
        }
    }
}

void PrimitiveRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteU16(PrimitiveId);
    out.WriteU16(AltNameId);
    // The 1 is the table value, written even when it is 0. With 3 ports, 2 resources, 4 parameters
    // and 1 sub-expression the count is 11; it must match the records below, since Read loops by
    // it.
    std::size_t count = Ports.size() + Resources.size() + Parameters.size() + SubExpressions.size() + 1;
    out.WriteI16(static_cast<std::int16_t>(count));
    out.BeginRecord(kTableValue);
    out.WriteU16(TableValue);
    out.EndRecord();
    for (const auto& port : Ports) {
        out.BeginRecord(port->GetRecordKind());
        // Read picks the port's type from the kind, so the body has to match the kind just
        // written.
        if (auto* ranged = dynamic_cast<const RangedPortDescriptorRecord*>(port.get()))
            ranged->WriteBody(out);
        else
            port->WriteBody(out);
        out.EndRecord();
    }
    for (const auto& resource : Resources) {
        out.BeginRecord(kResource);
        resource->Write(out);
        out.EndRecord();
    }
    for (const auto& p : Parameters) {
        out.BeginRecord(p.Kind);
        out.WriteU16(p.Number);
        p.Value.Write(out);
        out.EndRecord();
    }
    for (const auto& s : SubExpressions) {
        out.BeginRecord(kSubExpression);
        out.WriteU16(s.Number);
        s.Value.Write(out);
        out.EndRecord();
    }
}

const PrimitiveResourceRecord* PrimitiveRecord::FindResource(const std::string& name) const
{
    // Set by Read; a record filled in by code has no table, so its resources are not found by name
    // and evaluate to 0.
    if (!strings_)
        return nullptr;
    for (const auto& resource : Resources) {
        const std::string* text = strings_->Get(resource->NameId);
        if (text && *text == name)
            return resource.get();
    }
    return nullptr;
}

std::int32_t PrimitiveRecord::EvaluateResource(const std::string& name, const OptionSettings* instance,
                                               const ClassDescriptor* cls, std::uint32_t key,
                                               std::uint32_t useIndex) const
{
    const PrimitiveResourceRecord* resource = FindResource(name);
    return resource ? resource->Amount.Evaluate(instance, cls, this, key, useIndex) : 0;
}

std::int32_t PrimitiveRecord::EvaluateSharedResource(const std::string& name, const OptionSettings* instance,
                                                     const ClassDescriptor* cls, std::uint32_t key,
                                                     std::uint32_t useIndex) const
{
    const PrimitiveResourceRecord* resource = FindResource(name);
    return resource ? resource->SharedAmount.Evaluate(instance, cls, this, key, useIndex) : 0;
}

void PrimitiveRecord::EvaluateSubExpression(std::int32_t& value, std::uint16_t number, const OptionSettings* instance,
                                            const ClassDescriptor* cls, std::uint32_t key, std::uint32_t useIndex,
                                            int depth) const
{
    for (const auto& s : SubExpressions) {
        if (s.Number == number) {
            value = s.Value.Evaluate(instance, cls, this, key, useIndex, depth);
            return;
        }
    }
}

std::int32_t PrimitiveRecord::SumValueBlocks(const OptionSettings* instance, const ClassDescriptor* cls,
                                             std::uint32_t key, std::uint32_t useIndex) const
{
    // Summed in 64 bits: a primitive has far fewer than 2^32 entries of 32 bits each.
    std::int64_t sum = 0;
    for (const auto& p : Parameters)
        if (p.Kind == kValueBlock)
            sum += p.Value.Evaluate(instance, cls, this, key, useIndex);
    // The range is applied to the total, not to each size: 600000 and 600000 give 1048576, while
    // 100 and -5 give 95.
    return HoldCoefficientWords(sum);
}

}  // namespace korvalin
