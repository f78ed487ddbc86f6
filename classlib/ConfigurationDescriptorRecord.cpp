/*
 * Reads and writes one configuration as a name number and a list of primitive ids, and works out
 * what can be placed in it. Loading fills Primitives; classes are then tested against that list,
 * and macros against the classes already accepted. The usable list has to be built in that order,
 * and Write does not store it.
 */
#include "classlib/ConfigurationDescriptorRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/MacroDescriptor.h"
#include "classlib/StringTable.h"

#include <algorithm>

namespace korvalin {

namespace {
constexpr std::uint16_t kPrimitiveKind = 24;
}

void ConfigurationDescriptorRecord::Read(ClassLibReader& in)
{
    // The pointer is kept for GetName, so the string table must outlive this record.
    strings_ = &in.Strings();
    NameId = in.ReadStringId();
    std::int16_t count = in.ReadI16();
    // A zero or negative count reads no primitives.
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord record(in);
        if (record.Kind() != kPrimitiveKind)
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, "ConfigurationDescriptor");
        Primitives.push_back(in.ReadU16());
    }
}

void ConfigurationDescriptorRecord::Write(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteI16(static_cast<std::int16_t>(Primitives.size()));
    for (std::uint16_t id : Primitives) {
        out.BeginRecord(kPrimitiveKind);
        out.WriteU16(id);
        out.EndRecord();
    }
}

std::string ConfigurationDescriptorRecord::GetName() const
{
    const std::string* text = strings_ ? strings_->Get(NameId) : nullptr;
    return text ? *text : std::string();
}

std::uint16_t ConfigurationDescriptorRecord::IndexOfPrimitive(std::uint16_t primitiveId) const
{
    auto it = std::find(Primitives.begin(), Primitives.end(), primitiveId);
    // With primitives 5, 9 and 12, id 9 gives 1; a repeated id gives its first position.
    return it == Primitives.end() ? kNoPrimitive : static_cast<std::uint16_t>(it - Primitives.begin());
}

bool ConfigurationDescriptorRecord::IsUsable(std::uint32_t classId) const
{
    return std::find(UsableClasses.begin(), UsableClasses.end(), classId) != UsableClasses.end();
}

void ConfigurationDescriptorRecord::AddClassIfImplemented(const ClassDescriptor& cls)
{
    if (cls.HasImplementationFitting(Primitives))
        AddUsableClass(cls.Id);
}

void ConfigurationDescriptorRecord::AddMacroIfUsable(const MacroDescriptor& macro)
{
    if (IsUsable(macro.Id))
        return;
    // One missing class rejects the macro, while a macro that contains none is accepted.
    for (std::uint32_t id : macro.ContainedClassIds())
        if (!IsUsable(id))
            return;
    AddUsableClass(macro.Id);
}

}  // namespace korvalin
