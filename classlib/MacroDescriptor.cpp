/*
 * Turns the records of a macro into lists, writes them back, and answers class queries from them.
 * Reading fills the lists only; Complete then stores the library pointer and caches translated
 * methods, options and primitive uses, which later queries hand out as raw pointers. Connections,
 * value packets and settings are instead built anew for each call. Until Complete has run,
 * contained classes cannot be looked up and those queries find nothing inside the objects.
 * Translation leans on OptionExports, which CompleteExports can still change afterwards without
 * rebuilding the caches.
 */
#include "classlib/MacroDescriptor.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/OptionSettings.h"
#include "classlib/PRSInfo.h"
#include "platform/NumberCast.h"

#include <algorithm>
#include <cmath>

namespace korvalin {

namespace {
constexpr const char* kMacroModule = "PRSMacroDescriptor";
// These numbers are stored in the files, so changing one makes existing macros unreadable. The
// link and value table kinds are defined with their records.
enum Kind : std::uint16_t {
    kContained = 7,
    kPort = 8,
    kStoredValue = 11,
    kConnection = 17,
    kMacroOption = 21,
    kOptionExport = 25,
    kMacroSecondName = 27,
    kMacroExtraValue = 28,
    kMacroGroup = 29,
    kMacroConditionalName = 40,
};
// Marks an export that stands for one of the macro's own options. Its object number works out as
// 0, the same as a real object number 0, so searches by object number must exclude it explicitly.
constexpr std::uint32_t kOwnOptionCode = 0xFFFF;
}  // namespace

// Keeps both forms so that the short and the double lookups each have theirs ready: 40000.7 is
// stored as it is and as 32767, -3.9 as it is and as -3.
StoredValueRecord StoredValueRecord::Make(std::uint32_t code, float value)
{
    StoredValueRecord record;
    record.Code = code;
    record.Value = value;
    record.ClampedValue = platform::TruncateTo<std::int16_t>(value);
    return record;
}

void MacroDescriptor::ReadHeader(ClassLibReader& in)
{
    // Only a pointer is kept, so the reader's string table must outlive the macro.
    strings_ = &in.Strings();
    Id = in.ReadU32();
    // Zero in the file means that no id was assigned. Without a library to ask, the id stays 0.
    if (Id == 0 && in.Library())
        Id = in.Library()->NextMacroId();
    NameId = in.ReadStringId();
    HeaderValue = in.ReadU32();
    // The count covers condition markers as well as data records, since each pass of the loop
    // consumes one sub-record of either sort. A negative count reads nothing.
    const std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i)
        ReadRecord(in);
}

void MacroDescriptor::ReadRecord(ClassLibReader& in)
{
    SubRecord record(in);
    const std::uint16_t kind = record.Kind();
    // A marker uses up one record and adds nothing to the lists. Conditional records take their
    // condition from the reader, so their order relative to the markers matters.
    if (ReadConditionMarker(kind, in))
        return;
    switch (kind) {
    case kContained: {
        ContainedInstanceRecord object;
        object.Read(in);
        ContainedInstances.push_back(object);
        break;
    }
    case kPort:
        ReadAppend<PortDescriptorRecord>(Ports, in, in.CurrentCondition());
        break;
    case kStoredValue: {
        // Code and value are both consumed even when the value is dropped, which keeps the reader
        // in step.
        const std::uint32_t code = in.ReadU32();
        // A stored value that is no number would become the macro's value when it is placed:
        // it is left out (the value keeps its default) and told.
        if (const float stored = in.ReadFloatLE(); std::isfinite(stored))
            StoredValues.push_back(StoredValueRecord::Make(code, stored));
        else
            in.NoteDamagedNumber();
        break;
    }
    case kConnection:
        ReadAppend<ConnectionDescriptorRecord>(Connections, in, in.CurrentCondition());
        break;
    case kMacroOption:
        ReadAppend<OptionDescriptorRecord>(Options, in);
        break;
    case kOptionExport: {
        OptionExportRecord e;
        e.NameId = in.ReadStringId();
        e.Value = in.ReadU16();
        e.Code = in.ReadU32();
        e.InnerNameId = in.ReadStringId();
        e.Exported = in.ReadU16();
        OptionExports.push_back(e);
        break;
    }
    case kMacroSecondName:
        // A single-valued field: if such a record occurs twice, the later one replaces the
        // earlier.
        SecondNameId = in.ReadStringId();
        break;
    case kMacroExtraValue:
        ExtraValue = in.ReadU32();
        break;
    case kMacroGroup:
        GroupId = in.ReadStringId();
        break;
    case kLinkDescriptorKind:
        ReadAppend<LinkDescriptorRecord>(LinkDescriptors, in, in.CurrentCondition());
        break;
    case kValueTableSetKind:
        ReadAppend<ValueTableSet>(ValueTableSets, in, in.CurrentCondition());
        break;
    case kMacroConditionalName:
        ReadAppend<StringIdRecord>(ConditionalNames, in, in.CurrentCondition());
        break;
    default:
        // Unknown kinds are not skipped; the exception ends the reading of this macro.
        KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kMacroModule);
    }
}

// The field order has to match the kOptionExport case of ReadRecord, because the fields carry no
// tags.
void OptionExportRecord::WriteBody(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteU16(Value);
    out.WriteU32(Code);
    out.WriteU16(InnerNameId);
    out.WriteU16(Exported);
}

// Writes the records grouped by kind, so their order in a file that was read is not preserved
// between kinds, only within each list.
void MacroDescriptor::Write(ClassLibWriter& out) const
{
    out.WriteU32(PRSInfo::IsMacroId(Id) ? 0 : Id);  // macro ids are handed out afresh at each load
    out.WriteU16(NameId);
    out.WriteU32(HeaderValue);
    // The total is known only after the last record, so the count is opened here and filled in by
    // EndCount. It must equal the number of sub-records written, or ReadHeader would stop early or
    // read past the macro.
    out.BeginCount();
    int count = 0;
    auto simple = [&](std::uint16_t kind, auto&& body) { count += out.Record(kind, body); };
    if (SecondNameId != 0)
        simple(kMacroSecondName, [&] { out.WriteU16(SecondNameId); });
    // The value 0xFFFFFF counts as unset here and gets no record, just as a zero id does for the
    // names.
    if (ExtraValue != 0xFFFFFF)
        simple(kMacroExtraValue, [&] { out.WriteU32(ExtraValue); });
    if (GroupId != 0)
        simple(kMacroGroup, [&] { out.WriteU16(GroupId); });
    for (const auto& option : Options)
        simple(kMacroOption, [&] { option->Write(out); });
    for (const ContainedInstanceRecord& object : ContainedInstances) {
        object.Write(out);
        // The object writes its own frame without going through the helper, so it is counted by
        // hand.
        ++count;
    }
    for (const auto& port : Ports) {
        ConditionScope condition(*port, out);
        simple(kPort, [&] { port->WriteBody(out); });
        // Markers around a conditional port are records of their own and have to be in the total,
        // because ReadHeader's loop spends a pass on each.
        count += condition.MarkerCount();
    }
    for (const StoredValueRecord& value : StoredValues)
        simple(kStoredValue, [&] {
            out.WriteU32(value.Code);
            out.WriteFloatLE(value.Value);
        });
    for (const OptionExportRecord& e : OptionExports)
        simple(kOptionExport, [&] { e.WriteBody(out); });
    for (const auto& connection : Connections) {
        connection->Write(out);
        // Counts three for each connection whatever its condition, so this figure and the number
        // of records ConnectionDescriptorRecord::Write emits must change together.
        count += 3;
    }
    for (const auto& name : ConditionalNames) {
        ConditionScope condition(*name, out);
        simple(kMacroConditionalName, [&] { name->Write(out); });
        count += condition.MarkerCount();
    }
    for (const auto& link : LinkDescriptors) {
        link->Write(out);
        // A conditional link takes three records, the link and its two markers; an unconditional
        // one takes a single record.
        count += link->Condition.IsUnconditional() ? 1 : 3;
    }
    for (const auto& tables : ValueTableSets) {
        tables->Write(out);
        count += tables->Condition.IsUnconditional() ? 1 : 3;
    }
    // ReadHeader takes this as a signed 16-bit number, so the total has to stay within 32767.
    out.EndCount(static_cast<std::uint16_t>(count));
}

const ContainedInstanceRecord* MacroDescriptor::FindObject(std::uint32_t key) const
{
    // Only the object number is compared and the low 16 bits are ignored: key 0x00030012 finds the
    // object with code 0x00030000. The first match wins.
    for (const ContainedInstanceRecord& object : ContainedInstances)
        if (ObjectNumber(object.Code) == ObjectNumber(key))
            return &object;
    return nullptr;
}

// A class that is used by two objects appears twice.
std::vector<std::uint32_t> MacroDescriptor::ContainedClassIds() const
{
    std::vector<std::uint32_t> ids;
    for (const ContainedInstanceRecord& object : ContainedInstances)
        ids.push_back(object.ClassId);
    return ids;
}

// A null result means that the object has no usable class: Complete has not run, the object names
// this macro itself, or the library finds none. Callers pass over such an object and go on with
// the next.
const ClassDescriptor* MacroDescriptor::ObjectClass(const ContainedInstanceRecord& object) const
{
    // A macro never answers through itself: the library refuses macros that contain
    // themselves, and this keeps a macro not yet checked from recursing.
    if (!library_ || object.ClassId == Id)
        return nullptr;
    return library_->FindClass(object.ClassId);
}

// Compares the full code, object part included, unlike FindObject.
const StoredValueRecord* MacroDescriptor::FindStoredValue(std::uint32_t code) const
{
    for (const StoredValueRecord& value : StoredValues)
        if (value.Code == code)
            return &value;
    return nullptr;
}

// Returns by value because an export made from an own option exists nowhere in the lists. Exports
// of contained objects are searched first, so they win over an own option with the same name id.
std::optional<OptionExportRecord> MacroDescriptor::FindOptionExport(std::uint32_t code,
                                                                   std::uint16_t innerOptionId) const
{
    for (const OptionExportRecord& e : OptionExports)
        if (e.Code == code && e.InnerNameId == innerOptionId)
            return e;
    // The qualified call bypasses virtual dispatch. The own option's name serves as both outer and
    // inner name, since nothing is renamed.
    if (const OptionDescriptorRecord* own = PRSDescriptor::FindOption(innerOptionId))
        return OptionExportRecord{own->NameId, own->InitialValue, kOwnOptionCode, own->NameId, 1};
    return std::nullopt;
}

// Changes the record in place, so callers must pass a copy or a record they own, not one belonging
// to the contained class. Only the option id is replaced: with inner option 12 exported as 90, "12
// equals 1" becomes "90 equals 1". An id without an export means nothing in the macro, so that
// condition is dropped.
void MacroDescriptor::TranslateCondition(PRSRecord& record, std::uint32_t codeBase) const
{
    if (record.Condition.IsUnconditional())
        return;
    if (auto e = FindOptionExport(codeBase, record.Condition.option))
        record.Condition.option = e->NameId;
    else
        record.Condition = OptionCondition{};
}

void MacroDescriptor::Complete(PRSInfo& library)
{
    // Has to be set first, as ObjectClass and FindMethod both depend on it below.
    library_ = &library;
    // Clearing allows a second run, but it destroys the records behind pointers handed out earlier
    // by GetMethods, GetOptions and GetPrimitiveEntries.
    methods_.clear();
    options_.clear();
    primitives_.clear();
    for (const ContainedInstanceRecord& object : ContainedInstances) {
        const ClassDescriptor* cls = ObjectClass(object);
        if (!cls)
            continue;
        for (const MethodDescriptorRecord* inner : cls->GetMethods()) {
            // Cloning keeps the dynamic type, which the casts below need to tell continuous from
            // discrete methods.
            std::unique_ptr<PRSRecord> copy = inner->Clone();
            auto* method = static_cast<MethodDescriptorRecord*>(copy.get());
            TranslateCondition(*method, object.Code);
            // Inner code 0x0012 in the object with code 0x00030000 becomes 0x00030012. The sum is
            // made unsigned because signed overflow would be undefined.
            method->MethodCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(method->MethodCode) + object.Code);
            if (auto* continuous = dynamic_cast<ContinuousMethodDescriptorRecord*>(method)) {
                // Must follow the code change, as stored values are filed under the full code.
                // Where nothing is stored, the lookup falls back to the contained method's
                // default.
                GetMethodDefaultAsDouble(method->MethodCode, continuous->Default, false);
                // The lookup fills a 16-bit unsigned variable, so DefaultInt passes through a
                // local. Seeding it with the current value preserves that value when nothing is
                // found.
                std::uint16_t asShort = static_cast<std::uint16_t>(continuous->DefaultInt);
                GetMethodDefaultAsShort(method->MethodCode, asShort, false);
                continuous->DefaultInt = asShort;
            } else if (auto* discrete = dynamic_cast<DiscreteMethodDescriptorRecord*>(method)) {
                GetMethodDefaultAsShort(method->MethodCode, discrete->DefaultState, false);
            }
            // Ownership passes from the base-class pointer to the typed one in methods_.
            copy.release();
            methods_.emplace_back(method);
        }
        for (const OptionExportRecord& e : OptionExports) {
            // Exports marked as not exported still serve to translate conditions, but they do not
            // become options of the macro.
            if (e.Code != object.Code || !e.Exported)
                continue;
            if (const OptionDescriptorRecord* inner = cls->FindOption(e.InnerNameId)) {
                auto option = std::make_unique<OptionDescriptorRecord>(*inner);
                // Only the name changes; the rest of the copy, defaults included, comes from the
                // inner option and not from the export's value.
                option->NameId = e.NameId;
                options_.push_back(std::move(option));
            }
        }
    }
    // Own options follow the exported ones, and GetOptions keeps that order.
    for (const auto& own : Options)
        options_.push_back(std::make_unique<OptionDescriptorRecord>(*own));
    for (const ContainedInstanceRecord& object : ContainedInstances) {
        const ClassDescriptor* cls = ObjectClass(object);
        if (!cls)
            continue;
        for (const ClassImplementation* implementation : cls->GetImplementations())
            for (PrimitiveUseRecord* inner : cls->GetPrimitiveEntries(implementation->Id)) {
                auto use = std::make_unique<PrimitiveUseRecord>(*inner);
                TranslateCondition(*use, object.Code);
                // Overwrites the key the inner use had. Two objects of the same class give equal
                // primitive uses, and this code is what tells them apart.
                use->Key = object.Code;
                primitives_[implementation->Id].push_back(std::move(use));
            }
    }
}

// Repeating this is harmless while the contained classes stay the same, since an option that has
// its export is passed over. Adding or erasing entries invalidates pointers that
// FindOptionExportByName has returned.
void MacroDescriptor::CompleteExports()
{
    if (!library_)
        return;
    PRSInfo& library = *library_;
    for (const ContainedInstanceRecord& object : ContainedInstances) {
        const ClassDescriptor* cls = ObjectClass(object);
        if (!cls)
            continue;
        for (const OptionDescriptorRecord* option : cls->GetOptions()) {
            // An own option with the same name id also counts as found, so that inner option gets
            // no separate export.
            if (FindOptionExport(object.Code, option->NameId))
                continue;
            OptionExportRecord e;
            e.Code = object.Code;
            e.InnerNameId = option->NameId;
            e.Exported = 0;
            e.Value = option->DefaultValue;
            // Option "Mode" of the object with code 0x00030000 is named "P3:Mode". The object
            // number keeps equal options of different objects apart.
            e.NameId = library.AddString("P" + std::to_string(ObjectNumber(object.Code)) + ":" +
                                         library.GetString(option->NameId));
            OptionExports.push_back(e);
        }
    }
    // Own-option entries belong to no object and would fail the lookup below, so they are kept
    // before it is tried.
    std::erase_if(OptionExports, [this](const OptionExportRecord& e) {
        if (e.Code == kOwnOptionCode)
            return false;
        const ContainedInstanceRecord* object = FindObject(e.Code);
        const ClassDescriptor* cls = object ? ObjectClass(*object) : nullptr;
        return !cls || !cls->HasOption(e.InnerNameId);
    });
}

std::vector<std::unique_ptr<CDEVOptionSetting>> MacroDescriptor::MakeOptionSettings(const PRSDescriptor* deviceType) const
{
    // Completing the exports is the first step of an object's settings; the records translated
    // at load keep the conditions they were built with.
    const_cast<MacroDescriptor*>(this)->CompleteExports();
    // The export count may have changed just before this, so GetOptionCount can answer differently
    // after a call even though the method is const. The base settings come first, then the exports
    // in list order.
    std::vector<std::unique_ptr<CDEVOptionSetting>> settings = ClassDescriptor::MakeOptionSettings(deviceType);
    for (const OptionExportRecord& e : OptionExports) {
        auto setting = std::make_unique<CDEVOptionSetting>();
        setting->Id = e.NameId;
        setting->Name = Text(e.NameId);
        setting->Value = e.Value;
        setting->Flag = e.Exported;
        settings.push_back(std::move(setting));
    }
    return settings;
}

std::vector<MethodDescriptorRecord*> MacroDescriptor::GetMethodsWithCondition(std::uint16_t option,
                                                                               std::int16_t value) const
{
    std::vector<MethodDescriptorRecord*> list;
    // The key -1 accepts an export of any object. A name that is missing from OptionExports gives
    // an empty list, even if it is one of the macro's own options.
    if (!FindOptionExportByName(option, -1))
        return list;
    // The translated methods carry the export's name as their condition.
    for (const auto& method : methods_)
        if (method->ConditionOption() == option && method->ConditionValue() == value)
            list.push_back(method.get());
    return list;
}

// Wires identify their ends by name id and not by object code, so FindObject cannot serve them.
// The first object with the name wins.
const ContainedInstanceRecord* MacroDescriptor::FindObjectNamed(std::uint16_t nameId) const
{
    for (const ContainedInstanceRecord& object : ContainedInstances)
        if (object.NameId == nameId)
            return &object;
    return nullptr;
}

std::vector<std::unique_ptr<PortFeedRecord>> MacroDescriptor::FeedsOf(const ContainedInstanceRecord& object,
                                                                      std::uint16_t implementationId,
                                                                      std::uint16_t port, const PRSRecord& wire) const
{
    const ClassDescriptor* cls = ObjectClass(object);
    if (!cls)
        return {};
    std::vector<std::unique_ptr<PortFeedRecord>> feeds = cls->GetConnectionsTo(implementationId, port);
    for (auto& feed : feeds) {
        // Translation comes before merging because the wire's condition is already in the macro's
        // terms; merged first, it would be translated as if it belonged to the contained object.
        TranslateCondition(*feed, object.Code);
        // The feed is both input and destination, so its own condition goes in as a copy.
        PRSRecord::MergeCondition(*feed, PRSRecord(feed->Condition), wire);
    }
    return feeds;
}

// Works in two passes, first the connections inside each object, then the wires between objects.
// The call on the contained class is virtual, so a nested macro expands itself in the same way.
// The caller owns the results.
std::vector<std::unique_ptr<ImplementationConnectionRecord>>
MacroDescriptor::GetExpandedConnections(std::uint16_t implementationId) const
{
    std::vector<std::unique_ptr<ImplementationConnectionRecord>> out;
    for (const ContainedInstanceRecord& object : ContainedInstances) {
        const ClassDescriptor* cls = ObjectClass(object);
        if (!cls)
            continue;
        for (auto& connection : cls->GetExpandedConnections(implementationId)) {
            // A connection to one of the object's own class ports: the macro's wires stand for it.
            if (connection->ToElement == 0)
                continue;
            TranslateCondition(*connection, object.Code);
            // Both ends lie inside this object, so they get the same key.
            connection->SourceKey = object.Code;
            connection->TargetKey = object.Code;
            out.push_back(std::move(connection));
        }
    }
    for (const auto& wire : Connections) {
        const ContainedInstanceRecord* from = FindObjectNamed(wire->FromObject);
        // A wire whose source object is not found contributes nothing.
        if (!from)
            continue;
        const auto sources = FeedsOf(*from, implementationId, wire->FromPort, *wire);
        // A wire to a port of the macro itself has no inner target, so each source yields one
        // connection to that port.
        if (!wire->ToObjectPort) {
            for (const auto& source : sources)
                out.push_back(std::make_unique<ImplementationConnectionRecord>(*source, from->Code, wire->ToMacroPort));
            continue;
        }
        const ContainedInstanceRecord* to = FindObjectNamed(wire->ToObject);
        if (!to)
            continue;
        const auto targets = FeedsOf(*to, implementationId, wire->ToPort, *wire);
        // Each source is paired with each target: two sources and three targets give up to six
        // connections, less the pairs whose conditions are not compatible.
        for (const auto& source : sources)
            for (const auto& target : targets)
                if (PRSRecord::ConditionsCompatible(*source, *target))
                    out.push_back(
                        std::make_unique<ImplementationConnectionRecord>(*source, from->Code, *target, to->Code));
    }
    return out;
}

std::vector<PrimitiveUseRecord*> MacroDescriptor::GetPrimitiveEntries(std::uint16_t implementationId) const
{
    std::vector<PrimitiveUseRecord*> list;
    // Uses find because operator[] would insert an entry and is not available on a const map. An
    // unknown implementation gives an empty list.
    if (auto it = primitives_.find(implementationId); it != primitives_.end())
        for (const auto& use : it->second)
            list.push_back(use.get());
    return list;
}

std::vector<std::unique_ptr<CValuePacket>> MacroDescriptor::CollectValuePackets() const
{
    std::vector<std::unique_ptr<CValuePacket>> packets;
    for (const ContainedInstanceRecord& object : ContainedInstances) {
        const ClassDescriptor* cls = ObjectClass(object);
        if (!cls)
            continue;
        for (auto& packet : cls->CollectValuePackets()) {
            TranslateCondition(*packet, object.Code);
            // The packet keeps its inner code and the group names the object; the full code below
            // serves only to look up the value.
            packet->Group = ObjectNumber(object.Code);
            const auto code = static_cast<std::int32_t>(object.Code + packet->Code);
            // Packets without a data type take the 16-bit form of the value, the others the
            // floating one. The value is 0 when neither a stored value nor a method default is
            // found.
            if (packet->DataType == CValuePacket::kNoDataType) {
                std::uint16_t value = 0;
                GetMethodDefaultAsShort(code, value, false);
                packet->SetFromShort(value);
            } else {
                double value = 0;
                GetMethodDefaultAsDouble(code, value, false);
                packet->SetFromDouble(value);
            }
            packets.push_back(std::move(packet));
        }
    }
    return packets;
}

// The pointers belong to the macro and hold until the next Complete. The list is empty before the
// first one.
std::vector<MethodDescriptorRecord*> MacroDescriptor::GetMethods() const
{
    std::vector<MethodDescriptorRecord*> list;
    list.reserve(methods_.size());
    for (const auto& method : methods_)
        list.push_back(method.get());
    return list;
}

// Asks the contained objects and not methods_, because Complete needs this lookup for defaults
// while methods_ is still being filled.
MethodDescriptorRecord* MacroDescriptor::FindMethod(std::int32_t methodCode) const
{
    if (!library_)
        return nullptr;
    for (const ContainedInstanceRecord& object : ContainedInstances)
        if (object.ClassId != Id)
            if (MethodDescriptorRecord* method = object.FindMethodForCode(*library_, static_cast<std::uint32_t>(methodCode)))
                return method;
    return nullptr;
}

// Searches the translated copies, so the code must include the object part. Several methods may
// share a code, hence a list.
std::vector<MethodDescriptorRecord*> MacroDescriptor::GetMethodsWithCode(std::int32_t methodCode) const
{
    std::vector<MethodDescriptorRecord*> list;
    list.reserve(methods_.size());
    for (const auto& method : methods_)
        if (method->MethodCode == methodCode)
            list.push_back(method.get());
    return list;
}

std::vector<OptionDescriptorRecord*> MacroDescriptor::GetOptions() const
{
    std::vector<OptionDescriptorRecord*> list;
    for (const auto& option : options_)
        list.push_back(option.get());
    return list;
}

// Looks at the macro's own options only, not at the entries in OptionExports.
bool MacroDescriptor::ExportsOption(std::uint16_t optionId) const
{
    return std::any_of(Options.begin(), Options.end(), [&](const auto& o) { return o->NameId == optionId; });
}

void MacroDescriptor::MapOptionId(std::uint16_t& optionId, std::uint32_t key) const
{
    optionId = MapOptionIdFor(optionId, key);
}

std::uint16_t MacroDescriptor::MapOptionIdFor(std::uint16_t optionId, std::uint32_t key) const
{
    // The own-option code is excluded because its object number is 0 and would otherwise match a
    // key of object 0. An option without an export keeps its id.
    for (const OptionExportRecord& e : OptionExports)
        if (ObjectNumber(e.Code) == ObjectNumber(key) && e.Code != kOwnOptionCode && e.InnerNameId == optionId)
            return e.NameId;
    return optionId;
}

// Gives the rank by object number and not the position in the list: with objects 5, 2 and 9, key
// 0x00050000 gives 1. The key need not belong to an existing object.
std::uint32_t MacroDescriptor::GetObjectIndex(std::uint32_t key) const
{
    std::uint32_t index = 0;
    for (const ContainedInstanceRecord& object : ContainedInstances)
        if (ObjectNumber(object.Code) < ObjectNumber(key))
            ++index;
    return index;
}

std::uint32_t MacroDescriptor::GetObjectClassId(std::uint32_t key) const
{
    const ContainedInstanceRecord* object = FindObject(key);
    // Zero stands for an unknown object.
    return object ? object->ClassId : 0;
}

// The key is 64 bits wide so that -1 can mean any object without taking away one of the 32-bit
// codes.
const OptionExportRecord* MacroDescriptor::FindOptionExportByName(std::uint16_t optionId, std::int64_t key) const
{
    for (const OptionExportRecord& e : OptionExports)
        if (e.NameId == optionId && (key == -1 || e.Code == static_cast<std::uint32_t>(key)))
            return &e;
    return nullptr;
}

// With skip set, only stored values are consulted. When nothing is found, out keeps what the
// caller put there, so it should be given a starting value. A negative stored value keeps its
// bits: -1 comes out as 0xFFFF.
void MacroDescriptor::GetMethodDefaultAsShort(std::int32_t methodCode, std::uint16_t& out, bool skip) const
{
    if (const StoredValueRecord* stored = FindStoredValue(static_cast<std::uint32_t>(methodCode)))
        out = static_cast<std::uint16_t>(stored->ClampedValue);
    else if (!skip)
        if (const MethodDescriptorRecord* method = FindMethod(methodCode))
            method->GetDefaultAsShort(out);
}

// Follows the same order as the short form but returns the unclamped value: a stored 40000.5 gives
// 40000.5 here and 32767 there.
void MacroDescriptor::GetMethodDefaultAsDouble(std::int32_t methodCode, double& out, bool skip) const
{
    if (const StoredValueRecord* stored = FindStoredValue(static_cast<std::uint32_t>(methodCode)))
        out = stored->Value;
    else if (!skip)
        if (const MethodDescriptorRecord* method = FindMethod(methodCode))
            method->GetDefaultAsDouble(out);
}

// Leaves value unchanged when the key names no object or the object's class is not found. The
// class is asked with key 0, because this macro's key has no meaning inside it.
void MacroDescriptor::GetParameterValue(std::int32_t& value, std::uint16_t variable, const OptionSettings* instance,
                                        std::uint32_t key, std::uint32_t useIndex) const
{
    if (const ContainedInstanceRecord* object = FindObject(key))
        if (const ClassDescriptor* cls = ObjectClass(*object))
            cls->GetParameterValue(value, variable, instance, 0, useIndex);
}

}  // namespace korvalin
