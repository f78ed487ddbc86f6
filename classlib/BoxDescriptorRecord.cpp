/*
 * Reads and writes a device type as two separate bodies, the main one and the implementation
 * entries. Each holds a count followed by records whose kind decides which child record is
 * created; this object then owns the child in one of its lists. Writing groups the records by
 * kind, so their order in the file may change while the order within each list stays. The
 * configurations read here are later offered the library's classes and macros.
 */
#include "classlib/BoxDescriptorRecord.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/MacroDescriptor.h"
#include "classlib/NameCounter.h"

namespace korvalin {

namespace {
constexpr const char* kBoxModule = "BoxDescriptor";
enum Kind : std::uint16_t {
    kInstanceDescriptor = 6,
    kDevicePort = 8,
    kConfiguration = 9,
    kImplementationEntry = 12,
    kNamedValue = 15,
    kBoxSecondName = 27,
    kBoxExtraValue = 28,
    kBoxSkipped = 31,
    kKeyedOption = 42,
};
}  // namespace

void BoxDescriptorRecord::ReadHeader(ClassLibReader& in)
{
    // GetNamedValue looks names up through this table, so the header has to be read first and the
    // table must outlive such lookups.
    strings_ = &in.Strings();
    Id = in.ReadU32();
    NameId = in.ReadStringId();
    HeaderValue = in.ReadU32();
    DeviceNameCounter().SetPrefix(std::string(1, 'U'));
    // The count is signed; zero or a negative number reads no records.
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i)
        ReadRecord(in);
}

void BoxDescriptorRecord::ReadRecord(ClassLibReader& in)
{
    SubRecord record(in);
    std::uint16_t kind = record.Kind();
    // The common kinds are tried first; one that is taken there never reaches the switch.
    if (ReadCommonRecord(kind, in))
        return;
    switch (kind) {
    case kInstanceDescriptor: {
        // The condition in force at this point of the stream goes into the descriptor, because
        // Write has to put it around the record again. Ports are handled alike, while
        // configurations are created without one.
        auto descriptor = std::make_unique<InstanceDescriptorRecord>(in.CurrentCondition());
        descriptor->Read(in);
        InstanceDescriptors.push_back(std::move(descriptor));
        break;
    }
    case kDevicePort: {
        auto port = std::make_unique<DevicePortDescriptorRecord>(in.CurrentCondition());
        port->Read(in);
        DevicePorts.push_back(std::move(port));
        break;
    }
    case kConfiguration: {
        auto configuration = std::make_unique<ConfigurationDescriptorRecord>();
        configuration->Read(in);
        Configurations.push_back(std::move(configuration));
        break;
    }
    case kNamedValue: {
        auto value = std::make_unique<NamedValueRecord>();
        value->Read(in);
        NamedValues.push_back(std::move(value));
        break;
    }
    case kBoxSecondName:
        SecondNameId = in.ReadStringId();
        break;
    case kBoxExtraValue:
        ExtraValue = in.ReadU32();
        break;
    // The kind is accepted, but nothing is kept of it, so Write does not put it out again.
    case kBoxSkipped:
        break;
    case kKeyedOption: {
        auto option = std::make_unique<OptionDescriptorRecord>();
        option->Read(in);
        KeyedOptions.push_back(std::move(option));
        break;
    }
    default:
        // A kind that nobody knows ends the reading with an error instead of being passed over.
        KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kBoxModule);
    }
}

void BoxDescriptorRecord::ReadImplementation(ClassLibReader& in)
{
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord record(in);
        switch (record.Kind()) {
        case kImplementationEntry: {
            auto entry = std::make_unique<BoxImplementationEntry>(in.CurrentCondition());
            // The entry needs the record's length to tell whether its optional value is there.
            entry->Read(in, record.Length());
            ImplementationEntries.push_back(std::move(entry));
            break;
        }
        default:
            // Condition markers are records of their own and are included in the count, so they
            // have to be recognised here before a kind is refused.
            if (!ReadConditionMarker(record.Kind(), in))
                KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kBoxModule);
        }
    }
}

void BoxDescriptorRecord::Write(ClassLibWriter& out) const
{
    out.WriteU32(Id);
    out.WriteU16(NameId);
    out.WriteU32(HeaderValue);
    // How many records follow is known only once they are written, because optional ones may be
    // left out. The number is therefore summed up on the way and handed to EndCount.
    out.BeginCount();
    int count = WriteCommonRecords(out);
    auto record = [&](std::uint16_t kind, auto&& body) { count += out.Record(kind, body); };
    if (SecondNameId != 0)
        record(kBoxSecondName, [&] { out.WriteU16(SecondNameId); });
    // 0xFFFFFF is the field's initial value and stands for none; leaving the record out gives the
    // same value when read back.
    if (ExtraValue != 0xFFFFFF)
        record(kBoxExtraValue, [&] { out.WriteU32(ExtraValue); });
    for (const auto& option : KeyedOptions)
        record(kKeyedOption, [&] { option->Write(out); });
    for (const auto& value : NamedValues)
        record(kNamedValue, [&] { value->Write(out); });
    for (const auto& configuration : Configurations)
        record(kConfiguration, [&] { configuration->Write(out); });
    for (const auto& port : DevicePorts) {
        // The condition's start and end are written outside the port's own record, hence the two
        // added to the count below besides what Record returns.
        port->WriteConditionStart(out);
        record(kDevicePort, [&] { port->WriteBody(out); });
        PRSRecord::WriteConditionEnd(out);
        count += 2;
    }
    for (const auto& descriptor : InstanceDescriptors) {
        descriptor->WriteConditionStart(out);
        record(kInstanceDescriptor, [&] { descriptor->Write(out); });
        PRSRecord::WriteConditionEnd(out);
        count += 2;
    }
    out.EndCount(static_cast<std::uint16_t>(count));
}

void BoxDescriptorRecord::WriteImplementation(ClassLibWriter& out) const
{
    // Each entry makes three records: condition start, entry and condition end. Four entries give
    // a count of 12, and the signed 16-bit field has room for 10922 entries.
    out.WriteI16(static_cast<std::int16_t>(3 * ImplementationEntries.size()));
    for (const auto& entry : ImplementationEntries) {
        entry->WriteConditionStart(out);
        out.BeginRecord(kImplementationEntry);
        entry->Write(out);
        out.EndRecord();
        PRSRecord::WriteConditionEnd(out);
    }
}

// The pointers stay owned by this record and keep the order of Configurations, so a position in
// the result is also the configuration index.
std::vector<ConfigurationDescriptorRecord*> BoxDescriptorRecord::GetConfigurations() const
{
    std::vector<ConfigurationDescriptorRecord*> list;
    for (const auto& c : Configurations)
        list.push_back(c.get());
    return list;
}

std::vector<DevicePortDescriptorRecord*> BoxDescriptorRecord::GetDevicePorts() const
{
    std::vector<DevicePortDescriptorRecord*> list;
    for (const auto& p : DevicePorts)
        list.push_back(p.get());
    return list;
}

std::vector<BoxImplementationEntry*> BoxDescriptorRecord::GetImplementationEntries() const
{
    std::vector<BoxImplementationEntry*> list;
    for (const auto& e : ImplementationEntries)
        list.push_back(e.get());
    return list;
}

// The outer loop runs over the classes, so each configuration is offered them in the order of the
// list. The configuration itself decides whether it takes a class. The pointers must not be null.
void BoxDescriptorRecord::AddLibraryClassesToConfigurations(const std::vector<const ClassDescriptor*>& classes)
{
    for (const ClassDescriptor* cls : classes)
        for (auto& configuration : Configurations)
            configuration->AddClassIfImplemented(*cls);
}

void BoxDescriptorRecord::AddMacroToConfigurations(const MacroDescriptor& macro)
{
    for (auto& configuration : Configurations)
        configuration->AddMacroIfUsable(macro);
}

}  // namespace korvalin
