/*
 * Moves an option between its stream form and its fields, and looks up its texts. Names are held
 * as string numbers, so the getters need the StringTable those numbers belong to.
 */
#include "classlib/OptionDescriptorRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/StringTable.h"

namespace korvalin {

namespace {
constexpr std::uint16_t kValueNameKind = 4;
}

void OptionDescriptorRecord::Read(ClassLibReader& in)
{
    NameId = in.ReadStringId();
    // Both fields start from one stored number, but Write saves only DefaultValue.
    InitialValue = DefaultValue = in.ReadU16();
    Flags = in.ReadU16();
    // The count is signed, and a negative one reads no names. Names are appended, so Read expects
    // a fresh record.
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord name(in);
        if (name.Kind() != kValueNameKind)
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, "OptionDescriptor");
        ValueNames.push_back(in.ReadStringId());
    }
}

void OptionDescriptorRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteU16(DefaultValue);
    out.WriteU16(Flags);
    out.WriteI16(static_cast<std::int16_t>(ValueNames.size()));
    for (std::uint16_t name : ValueNames) {
        out.BeginRecord(kValueNameKind);
        out.WriteU16(name);
        out.EndRecord();
    }
}

std::string OptionDescriptorRecord::GetName(const StringTable& strings) const
{
    const std::string* text = strings.Get(NameId);
    return text ? *text : std::string();
}

std::string OptionDescriptorRecord::GetValueName(std::size_t index, const StringTable& strings) const
{
    if (index >= ValueNames.size())
        return "Error";
    // A string number without text gives an empty name, which differs from the "Error" of a bad
    // index.
    const std::string* text = strings.Get(ValueNames[index]);
    return text ? *text : std::string();
}

}  // namespace korvalin
