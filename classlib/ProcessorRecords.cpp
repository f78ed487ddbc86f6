/*
 * Reads and writes four small kinds of library record, with the fields taken in the order they are
 * put out. Processor capacities are named values found by text: Read stores a pointer to the
 * reader's string table, and GetCapacity passes it with the vector to FindNamedValue. That table
 * must therefore outlive the descriptor.
 */
#include "classlib/NamedValueRecord.h"
#include "classlib/ProcessorDescriptorRecord.h"
#include "classlib/ResourceDescriptorRecord.h"
#include "classlib/BoxImplementationEntry.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/StringTable.h"

namespace korvalin {

namespace {
constexpr std::uint16_t kSkippedKind = 8;
constexpr std::uint16_t kNamedValueKind = 15;
}  // namespace

void NamedValueRecord::Read(ClassLibReader& in)
{
    NameId = in.ReadStringId();
    Value = in.ReadI32();
    SecondId = in.ReadStringId();
}

void NamedValueRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteI32(Value);
    out.WriteU16(SecondId);
}

std::int32_t FindNamedValue(const std::vector<std::unique_ptr<NamedValueRecord>>& values, const StringTable* strings,
                            const std::string& name)
{
    if (!strings)
        return 0;
    for (const auto& v : values) {
        const std::string* text = strings->Get(v->NameId);
        if (text && *text == name)
            return v->Value;
    }
    // A missing name gives the same 0 as a stored value of 0, so a caller cannot tell them apart.
    return 0;
}

void ProcessorDescriptorRecord::Read(ClassLibReader& in)
{
    strings_ = &in.Strings();
    NameId = in.ReadStringId();
    AltNameId = in.ReadStringId();
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord record(in);
        // Skipped records still use up the count: 5 records with two of kind 8 leave 3 capacities,
        // and Write then stores 3.
        if (record.Kind() == kSkippedKind)
            continue;
        if (record.Kind() != kNamedValueKind)
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, "PRSProcessorDescriptor");
        auto capacity = std::make_unique<NamedValueRecord>();
        capacity->Read(in);
        Capacities.push_back(std::move(capacity));
    }
}

void ProcessorDescriptorRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteU16(AltNameId);
    out.WriteI16(static_cast<std::int16_t>(Capacities.size()));
    for (const auto& capacity : Capacities) {
        out.BeginRecord(kNamedValueKind);
        capacity->Write(out);
        out.EndRecord();
    }
}

void ResourceDescriptorRecord::Read(ClassLibReader& in)
{
    NameId = in.ReadStringId();
    Size = in.ReadU32();
    in.Archive().RequireAvailable(Size);  // a stored size never allocates beyond the file
    // After this Size equals Data.size(). Write goes by Data alone, so a later change of Data is
    // stored at its own length even if Size is not updated.
    Data.resize(Size);
    if (Size > 0)
        in.ReadBytes(Data.data(), Size);
}

void ResourceDescriptorRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteU32(static_cast<std::uint32_t>(Data.size()));
    out.WriteBytes(Data.data(), Data.size());
}

void BoxImplementationEntry::Read(ClassLibReader& in, std::uint16_t recordLength)
{
    TakeCurrentCondition(in);
    FirstId = in.ReadStringId();
    SecondId = in.ReadStringId();
    // The two ids take 4 bytes, so a record of that length has no value and gets 0. Write puts the
    // value out even when it is 0, 8 bytes in total.
    Value = recordLength >= 5 ? in.ReadI32() : 0;
}

void BoxImplementationEntry::Write(ClassLibWriter& out) const
{
    out.WriteU16(FirstId);
    out.WriteU16(SecondId);
    out.WriteI32(Value);
}

}  // namespace korvalin
