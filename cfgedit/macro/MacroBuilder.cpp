/*
 * Collects one macro's objects, ports, wires, values, links and presets into the records of a
 * macro file. The layout feeds objects and wires through the sink methods, and texts are interned,
 * so records refer to names by string id. A value's key is its object's base number in the upper
 * half plus its method code. FlattenNestedMacros needs the complete feed and produces the derived
 * option exports that BuildOptionRecords reads; ApplyOptionConditions in turn needs those option
 * records. The first reason for refusing the macro is kept in refused_ while collection goes on,
 * and ResetMacroState clears the per-macro tables.
 */
#include "cfgedit/macro/MacroBuilder.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/MacroDescriptor.h"
#include "classlib/MethodDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "config/ConfigurationParts.h"
#include "config/ProcessingObjectInstance.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"
#include "values/PresetStores.h"
#include "values/Stores.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace korvalin {

namespace {

constexpr std::uint16_t kNoName = 0xFFFF;
/// The class library numbers a macro's objects in bits 16 to 23 of their keys.
constexpr std::uint32_t kMaxObjectSlots = 0x100;

// Converting a double beyond the float range is undefined in C++, so the value is limited first:
// 1e300 becomes the largest float, about 3.4e38.
float ClampToFloat(double v)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

}  // namespace

MacroBuilder::MacroBuilder(CDEVInfo& network) : network_(network)
{
    clock = [] { return std::time(nullptr); };
    AddString("");
}

MacroBuilder::~MacroBuilder()
{
    ResetMacroState();
}

// Requires the network to have a library, as the pointer is dereferenced unchecked; LibraryText
// makes that check itself.
const PRSInfo& MacroBuilder::Library() const
{
    return *network_.GetLibrary();
}

std::string MacroBuilder::LibraryText(std::uint16_t id) const
{
    return network_.GetLibrary() ? Library().GetString(id) : std::string{};
}

// ---- Entries -------------------------------------------------------------------------------------

void MacroBuilder::BeginMacro()
{
    // Opens the entry that the setters below write to through current_, so this has to be called
    // before any of them. Earlier entries stay in entries_.
    entries_.push_back(std::make_unique<MacroEntry>());
    current_ = entries_.back().get();
}

void MacroBuilder::SetMacroName(const std::string& name, std::int32_t revision)
{
    current_->name = name;
    current_->revision = revision;
}

void MacroBuilder::SetLayout(CCFGLayoutModel* layout)
{
    // Only the pointer is captured. The wires are read when collect is run, so the layout must
    // still exist then, and edits made in between are included.
    current_->collect = [layout](MacroConnectionSink& sink) {
        if (layout)
            layout->EmitMacroConnections(sink);
    };
}

void MacroBuilder::SetOptionExports(const std::vector<std::unique_ptr<CMCROptionExport>>* exports)
{
    // The vector is borrowed, not copied; it must outlive FlattenNestedMacros and
    // BuildOptionRecords, which read it.
    current_->optionExports = exports;
}

void MacroBuilder::SetGroup(const std::string& group)
{
    current_->groupName = group;
    current_->groupNameId = group == MacroEntry::kNoGroup ? 0 : AddString16(group);
}

void MacroBuilder::SetPage(MacroPanel* page)
{
    current_->page = page;
}

// ---- Strings -------------------------------------------------------------------------------------

std::int32_t MacroBuilder::AddString(const std::string& text)
{
    // The index is the size of strings_ before the push, and equal texts share one id, so
    // comparing ids compares names. Ids start at base_: with base_ 100 the first text gets 100 and
    // the second 101.
    const auto [at, added] = stringIndex_.try_emplace(text, static_cast<std::uint32_t>(strings_.size()));
    if (added)
        strings_.push_back(text);
    const std::uint32_t id = base_ + at->second;
    // An id past 16 bits would wrap onto an earlier text, so the macro is marked as refused. The
    // call still returns a number and the feed can run on.
    if (id >= kMaxStrings && refused_.empty())
        refused_ = "The macro file would hold more than 65536 texts";
    return static_cast<std::int32_t>(id & 0xFFFF);
}

// Adds dots until the id handed back is the newest one. If 'Gain' and 'Gain.' are already held
// further back, the result is 'Gain..'. The caller's text is changed to match.
std::uint16_t MacroBuilder::AddUniqueString(std::string& text)
{
    for (;;) {
        const auto id = static_cast<std::uint16_t>(AddString(text));
        if (id == static_cast<std::uint16_t>(NextStringId() - 1))
            return id;
        text += '.';
    }
}

// ---- The layout's feed ---------------------------------------------------------------------------

const MacroDescriptor* MacroBuilder::NestedMacro(const CDEVProcessingObjectInstance& object) const
{
    // The static_cast relies on IsMacro being true only for MacroDescriptor classes.
    const ClassDescriptor* cls = object.GetClass();
    return cls && cls->IsMacro() ? static_cast<const MacroDescriptor*>(cls) : nullptr;
}

std::int32_t MacroBuilder::AddObject(CDEVProcessingObjectInstance& object)
{
    const ClassDescriptor* cls = object.GetClass();
    if (!cls) {
        // The wires to it would name an object the file does not hold.
        if (refused_.empty())
            refused_ = "The processing object '" + object.GetPath().GetObjectName() +
                        "' has no class in the class library";
        return kNoName;
    }
    // Each object starts where the previous one's slots end. Objects taking 1, 3 and 1 slots get
    // bases 0, 1 and 4, and 5 waits for the next. baseIndexes_ thus holds one element more than
    // objects_, and both share the same index.
    const std::uint16_t base = baseIndexes_.back();
    const std::uint32_t next = base + cls->GetObjectCount16();
    if (next > kMaxObjectSlots && refused_.empty())
        refused_ = "The macro would hold more than " + std::to_string(kMaxObjectSlots) + " processing objects";
    baseIndexes_.push_back(static_cast<std::uint16_t>(next));
    objects_.push_back(&object);
    // Looking up each value here creates its entry, which also records its stored setting and
    // checks its key for a clash. The object must already be in objects_, or FindValueEntry would
    // find no owner. The entries start as unused until something maps them.
    for (CCOMManagedAES24Link* value : network_.GetValues())
        if (value->GetProcessingObject() == &object)
            if (ValueEntry* entry = FindValueEntry(*value))
                entry->used = false;

    std::string name = object.GetPath().GetObjectName();
    auto id = static_cast<std::uint16_t>(AddString(name));
    // An id that is not the newest means the text was already there. Wires name their objects by
    // this id, so the object gets a dotted name instead.
    if (id != static_cast<std::uint16_t>(NextStringId() - 1)) {
        name += '.';
        id = AddUniqueString(name);
    }
    objectNameIds_.push_back(id);
    if (cls->IsMacro())
        contained_.push_back({id, 0, 0});  // a placeholder until the nested macro is flattened
    else
        contained_.push_back({id, cls->Id, static_cast<std::uint32_t>(base) << 16});
    return id;
}

// The number returned is the string id of the port's name, not an index into ports_; wires refer
// to the macro's ports by it.
std::int32_t MacroBuilder::AddPort(std::int32_t kind, std::int32_t direction, const std::string& name)
{
    auto port = std::make_unique<PortDescriptorRecord>();
    port->NameId = AddString16(name);
    port->PortType = kind;
    port->IsOutput = static_cast<std::uint16_t>(direction);
    ports_.push_back(std::move(port));
    return ports_.back()->NameId;
}

void MacroBuilder::ReportThroughConnection(std::int32_t, std::int32_t)
{
    // The connection is only reported: no record is made and refused_ stays unset, so this does
    // not stop the build.
    const std::string text = "Through connections are not permitted in macros in this version\n";
    warnings.push_back(text);
    platform::Ui().MessageBox(text, platform::kMbOk);
}

void MacroBuilder::AddInputConnection(std::int32_t inputPort, std::int32_t box, std::int32_t pinName, std::int32_t)
{
    AddOutputConnection(box, pinName, inputPort);  // the object side comes first either way
}

void MacroBuilder::AddOutputConnection(std::int32_t box, std::int32_t pinName, std::int32_t outputPort)
{
    auto c = std::make_unique<ConnectionDescriptorRecord>();
    c->FromObject = static_cast<std::uint16_t>(box);
    c->FromPort = static_cast<std::uint16_t>(pinName);
    c->ToMacroPort = static_cast<std::uint16_t>(outputPort);
    // 0 says that the far end is a port of the macro itself, and 1, as set in AddInnerConnection,
    // that it is a pin of another object. FlattenNestedMacros branches on this.
    c->ToObjectPort = 0;
    connections_.push_back(std::move(c));
}

void MacroBuilder::AddInnerConnection(std::int32_t fromBox, std::int32_t fromPinName, std::int32_t toBox,
                                      std::int32_t toPinName)
{
    auto c = std::make_unique<ConnectionDescriptorRecord>();
    c->FromObject = static_cast<std::uint16_t>(fromBox);
    c->FromPort = static_cast<std::uint16_t>(fromPinName);
    c->ToObject = static_cast<std::uint16_t>(toBox);
    c->ToPort = static_cast<std::uint16_t>(toPinName);
    c->ToObjectPort = 1;
    connections_.push_back(std::move(c));
}

// ---- Values --------------------------------------------------------------------------------------

std::uint32_t MacroBuilder::ObjectBase(const CDEVProcessingObjectInstance* object) const
{
    // An object that was not added gives 0, the same as the first object's base, so the result
    // alone does not show that it is missing.
    const auto at = std::find(objects_.begin(), objects_.end(), object);
    return at == objects_.end() ? 0 : static_cast<std::uint32_t>(baseIndexes_[at - objects_.begin()]) << 16;
}

// Returns the entry of a value, creating it on first request. Null means that the network has no
// such value or that its object was not added to this macro. Creation has side effects: it may add
// a text, refuse the macro and append a stored setting.
ValueEntry* MacroBuilder::FindValueEntry(const Identity& identity)
{
    for (auto& entry : valueEntries_)
        if (entry->identity.IsEqual(identity))
            return entry.get();
    const auto& values = network_.GetValues();
    const auto found =
        std::find_if(values.begin(), values.end(), [&](const CCOMManagedAES24Link* v) { return v->IsEqual(identity); });
    if (found == values.end())
        return nullptr;
    CCOMManagedAES24Link& value = **found;
    const auto at = std::find(objects_.begin(), objects_.end(), value.GetProcessingObject());
    if (at == objects_.end())
        return nullptr;
    const ClassDescriptor* cls = (*at)->GetClass();
    const MethodDescriptorRecord* method = cls ? cls->FindMethod(static_cast<std::int32_t>(value.methodCode)) : nullptr;
    const std::string methodName = method ? LibraryText(method->NameId) : std::string{};

    auto entry = std::make_unique<ValueEntry>();
    entry->identity = value;
    entry->nameId = methodName.empty() ? 0 : AddString16(methodName);
    // With base 2 and method code 5 the key is 0x20005. An object at base 1 with method code
    // 0x10005 reaches the same number, which is the clash tested below.
    entry->reference = (static_cast<std::uint32_t>(baseIndexes_[at - objects_.begin()]) << 16) + value.methodCode;
    entry->label = "'" + (methodName.empty() ? "method " + std::to_string(value.methodCode) : methodName) + "' of '" +
                   (*at)->GetPath().GetObjectName() + "'";
    // A band number in the upper half of a method code adds to the object's number, so a band
    // of one object can take the key of a method of a later one. The key is what the library
    // and the devices look values up by: a file in which two values answer to one key would
    // set the wrong value, so the macro is refused instead.
    for (const auto& other : valueEntries_)
        if (other->reference == entry->reference && refused_.empty())
            refused_ = "The values " + other->label + " and " + entry->label +
                       " would share one reference in the macro file, so the macro cannot be compiled";

    // A value away from its class default goes into the macro as a stored setting. A value
    // without a method of its class (a group's virtual value) has no default to differ from,
    // and its reference would name no method of the object when the macro is placed.
    std::optional<MacroValueSetting> setting;
    auto* continuous = method != nullptr ? dynamic_cast<CCOMManagedContinuous*>(&value) : nullptr;
    auto* discrete = method != nullptr ? dynamic_cast<CCOMManagedDiscrete*>(&value) : nullptr;
    if (continuous != nullptr) {
        double fallback = 0;
        if (cls)
            cls->GetMethodDefaultAsDouble(static_cast<std::int32_t>(value.methodCode), fallback, false);
        const double now = continuous->law.GetValue();
        // The setting holds the value twice, as a float and as a 16-bit integer limited to its
        // range: 40000.5 is kept as 40000.5 and as 32767.
        if (now != fallback)
            setting = MacroValueSetting{ClampToFloat(now),
                                        static_cast<std::int16_t>(std::clamp(now, -32768.0, 32767.0)), entry->reference};
    } else if (discrete != nullptr) {
        std::uint16_t fallback = 0;
        if (cls)
            cls->GetMethodDefaultAsShort(static_cast<std::int32_t>(value.methodCode), fallback, false);
        if (value.intValue != fallback)
            setting = MacroValueSetting{static_cast<float>(value.intValue),
                                        static_cast<std::int16_t>(std::clamp(value.intValue, -32768, 32767)),
                                        entry->reference};
    }
    // Only one setting per key is kept, and the one recorded first wins.
    const bool known = setting && std::any_of(valueSettings_.begin(), valueSettings_.end(),
                                              [&](const MacroValueSetting& s) { return s.reference == setting->reference; });
    if (setting && !known)
        valueSettings_.push_back(*setting);
    valueEntries_.push_back(std::move(entry));
    return valueEntries_.back().get();
}

std::uint32_t MacroBuilder::MapValueReference(const Identity& value)
{
    ValueEntry* entry = FindValueEntry(value);
    if (!entry)
        return 0;
    // Asking for a reference is what marks a value as used, so IsValueUsed and IsOnControlPanel
    // depend on the mapping calls made before them. 0 is returned for a value without an entry.
    entry->used = true;
    return entry->reference;
}

std::uint32_t MacroBuilder::MapValueReference(CCOMManagedAES24Link& value)
{
    // The cast picks the Identity overload; without it the call would resolve to this function and
    // recurse without end.
    return MapValueReference(static_cast<const Identity&>(value));
}

std::uint16_t MacroBuilder::MapValueNameId(CCOMManagedAES24Link& value)
{
    ValueEntry* entry = FindValueEntry(value);
    if (!entry)
        return 0;
    entry->used = true;
    return entry->nameId;
}

bool MacroBuilder::IsValueUsed(const Identity& value)
{
    // Reads only existing entries and, unlike the mapping calls, creates none.
    return std::any_of(valueEntries_.begin(), valueEntries_.end(),
                       [&](const auto& e) { return e->used && e->identity.IsEqual(value); });
}

bool MacroBuilder::IsOnControlPanel(const Possession& value)
{
    return IsValueUsed(value);
}

std::int32_t MacroBuilder::IndexOfLink(CLNKAssociation& link)
{
    // A link gets its index on first request and keeps it, because the list only grows until the
    // reset. BuildLinkDescriptors writes its records in the same order, so the index also finds
    // the record.
    auto at = std::find(links_.begin(), links_.end(), &link);
    if (at == links_.end())
        at = links_.insert(links_.end(), &link);
    return static_cast<std::int32_t>(at - links_.begin());
}

std::int32_t MacroBuilder::IndexOfPresetStore(cLocalPreset& state)
{
    auto at = std::find(presetStores_.begin(), presetStores_.end(), &state);
    if (at == presetStores_.end())
        at = presetStores_.insert(presetStores_.end(), &state);
    return static_cast<std::int32_t>(at - presetStores_.begin());
}

void MacroBuilder::AddResource(CCOMManagedResource& resource)
{
    if (std::find(resources_.begin(), resources_.end(), &resource) == resources_.end())
        resources_.push_back(&resource);
}

void MacroBuilder::WriteElementStyle(ByteOrderArchive& ar, const mapwin::DialogBoxElement& element)
{
    if (styleWriter)
        styleWriter(ar, element);
}

// ---- Nested macros, options and conditions -------------------------------------------------------

std::uint16_t MacroBuilder::GeneratedName(const MacroDescriptor* cls, std::uint16_t innerNameId,
                                          std::uint16_t outerName) const
{
    // The outer name is part of the key because one macro class can be placed several times, and
    // each placing has its own generated names for the same inner objects. 0 means no match.
    for (const NestedName& n : nestedNames_)
        if (n.cls == cls && n.innerNameId == innerNameId && n.outerNameId == outerName)
            return n.generatedId;
    return 0;
}

// Replaces each nested macro by its inner objects, wires, stored values and private options. The
// class descriptor is only read; what changes is copied first.
void MacroBuilder::FlattenNestedMacros()
{
    for (std::size_t k = 0; k < objects_.size(); ++k) {
        const MacroDescriptor* nested = NestedMacro(*objects_[k]);
        if (!nested)
            continue;
        const std::uint16_t e = objectNameIds_[k];
        const std::uint32_t base = static_cast<std::uint32_t>(baseIndexes_[k]) << 16;

        for (ContainedInstanceRecord inner : nested->ContainedInstances) {
            char generated[16];
            std::snprintf(generated, sizeof generated, "Band%02d", generatedNames_++);
            const std::uint16_t g = AddString16(generated);
            nestedNames_.push_back({nested, inner.NameId, g, e});
            inner.NameId = g;
            // Inner numbers are shifted by the slots reserved in AddObject: an inner code of
            // 0x10000 in a nested macro at base 2 becomes 0x30000.
            inner.Code += base;
            contained_.push_back(inner);
        }
        // The nested macro's own ports vanish into the wires that fed them; their names stay
        // among the macro's texts, as every macro file of this kind holds them.
        for (const auto& port : nested->Ports)
            AddString(LibraryText(port->NameId));

        for (auto& c : connections_)
            c->Marked = 0;
        for (const auto& inner : nested->Connections) {
            const std::uint16_t s = GeneratedName(nested, inner->FromObject, e);
            // The library and this macro number their texts separately, so a library id has to go
            // through its text before it can be compared or stored here.
            const std::uint16_t p = AddString16(LibraryText(inner->FromPort));
            if (!inner->ToObjectPort) {
                // The outer wires that met the nested macro's port now meet the inner object.
                const std::uint16_t m = AddString16(LibraryText(inner->ToMacroPort));
                // The count is fixed before the loop because copies are appended during it; they
                // must not be visited for the same port.
                const std::size_t existing = connections_.size();
                for (std::size_t i = 0; i < existing; ++i) {
                    ConnectionDescriptorRecord& outer = *connections_[i];
                    if (outer.FromObject == e && outer.FromPort == m) {
                        outer.Marked = 1;
                        auto copy = std::make_unique<ConnectionDescriptorRecord>(outer);
                        copy->FromObject = s, copy->FromPort = p;
                        connections_.push_back(std::move(copy));
                    } else if (outer.ToObjectPort && outer.ToObject == e && outer.ToPort == m) {
                        outer.Marked = 1;
                        auto copy = std::make_unique<ConnectionDescriptorRecord>(outer);
                        copy->ToObject = s, copy->ToPort = p;
                        connections_.push_back(std::move(copy));
                    }
                }
            } else {
                auto copy = std::make_unique<ConnectionDescriptorRecord>(*inner);
                copy->FromObject = s, copy->FromPort = p;
                copy->ToObject = GeneratedName(nested, inner->ToObject, e);
                copy->ToPort = AddString16(LibraryText(inner->ToPort));
                connections_.push_back(std::move(copy));
            }
        }
        std::erase_if(connections_, [](const auto& c) { return c->Marked != 0; });

        for (const StoredValueRecord& stored : nested->StoredValues) {
            const std::uint32_t reference = stored.Code + base;
            // A setting already held for the key wins over the one stored in the nested class, so
            // a value changed on the placed object is not overwritten.
            if (std::none_of(valueSettings_.begin(), valueSettings_.end(),
                             [&](const MacroValueSetting& s) { return s.reference == reference; }))
                valueSettings_.push_back({stored.Value, stored.ClampedValue, reference});
        }

        // The options the nested macro keeps to itself travel with their object.
        if (!current_ || !current_->optionExports)
            continue;
        for (const OptionExportRecord& option : nested->OptionExports) {
            // Exported options of the nested class are skipped. A private one is carried over only
            // if this macro has an export entry for the same object and option.
            if (option.Exported != 0)
                continue;
            for (const auto& e2 : *current_->optionExports)
                if (e2->Object == objects_[k] && e2->OptionId == option.NameId) {
                    auto derived = std::make_unique<CMCROptionExport>();
                    derived->ExportedName = e2->ExportedName;
                    derived->InnerOptionId = e2->InnerOptionId;
                    derived->DefaultIndex = e2->DefaultIndex;
                    derived->Object = e2->Object;
                    derived->OptionId = e2->OptionId;
                    derived->ClassAnswer = e2->ClassAnswer;
                    // The derived entry differs from its source in two fields: it points at the
                    // inner object that owns the option, and it is not externally available.
                    derived->InnerObjectIndex = static_cast<std::int32_t>(ObjectNumber(option.Code));
                    derived->ExternallyAvailable = 0;
                    current_->derivedExports.push_back(std::move(derived));
                    break;
                }
        }
    }
}

void MacroBuilder::BuildOptionRecords()
{
    if (!current_)
        return;
    auto add = [&](const CMCROptionExport& e) {
        MacroOptionRecord r;
        r.record.NameId = AddString16(e.ExportedName);
        // Object base and inner number add up: an object at base 2 with inner index 3 gives
        // 0x50000. A negative index counts as 0.
        r.record.Value = e.DefaultIndex;
        // The object number of the option's inner object goes where the library looks for it.
        r.record.Code = ObjectBase(e.Object) + (static_cast<std::uint32_t>(std::max(e.InnerObjectIndex, 0)) << 16);
        r.record.InnerNameId = e.InnerOptionId;
        r.record.Exported = static_cast<std::uint16_t>(e.ExternallyAvailable);
        r.write = e.ClassAnswer == 0;
        r.conditionId = e.OptionId;
        optionRecords_.push_back(r);
    };
    if (current_->optionExports)
        for (const auto& e : *current_->optionExports)
            add(*e);
    // Derived exports come after the macro's own, and ResolveCondition takes the first record that
    // matches, so the macro's own answer has precedence.
    for (const auto& e : current_->derivedExports)
        add(*e);
}

void MacroBuilder::DropMacroPlaceholders()
{
    // Class id 0 is the mark AddObject gives a nested macro.
    std::erase_if(contained_, [](const ContainedInstanceRecord& r) { return r.ClassId == 0; });
}

// Returns whether the record stays. A condition on a written option is kept and renamed to the
// macro's own text id. An option that is not written has a fixed value: if that is 2, a record
// requiring 2 becomes unconditional and one requiring 1 is dropped. A condition on an unknown
// option also drops its record.
bool MacroBuilder::ResolveCondition(PRSRecord& record)
{
    OptionCondition& condition = record.Condition;
    if (condition.IsUnconditional())
        return true;
    const auto option = std::find_if(optionRecords_.begin(), optionRecords_.end(),
                                     [&](const MacroOptionRecord& r) { return r.conditionId == condition.option; });
    if (option == optionRecords_.end())
        return false;
    if (option->write) {
        condition.option = option->record.NameId;
        return true;
    }
    if (static_cast<std::uint16_t>(condition.value) == option->record.Value) {
        condition = OptionCondition{};
        return true;
    }
    return false;
}

void MacroBuilder::ApplyOptionConditions()
{
    std::erase_if(connections_, [&](const auto& c) { return !ResolveCondition(*c); });
    std::erase_if(ports_, [&](const auto& p) { return !ResolveCondition(*p); });
    for (MacroOptionRecord& r : optionRecords_) {
        // InnerNameId is a library id up to here and an id of this macro's texts afterwards. A
        // second run would look up the new id in the library, so this step may run only once per
        // set of records.
        const std::string text = LibraryText(r.record.InnerNameId);
        r.record.InnerNameId = text.empty() ? 0 : AddString16(text);
    }
}

// ---- Links and parameter presets -----------------------------------------------------------------

std::string MacroBuilder::BuildLinkDescriptors()
{
    for (CLNKAssociation* link : links_) {
        // The conversion tells the user which link failed.
        std::unique_ptr<LinkDescriptorRecord> record = link->BuildMacroRecord(*this);
        if (!record)
            return "For a link to work, it is currently necessary that all\ncontrols are on the macro control panel.";
        linkDescriptors_.push_back(std::move(record));
    }
    return {};
}

std::string MacroBuilder::BuildPresetTables()
{
    for (std::size_t i = 0; i < presetStores_.size(); ++i) {
        auto table = std::make_unique<ValueTableRecord>();
        for (CCOMStore* store : presetStores_[i]->GetStores()) {
            if (dynamic_cast<CLNKAssociation*>(store->FindStoredObject()))
                continue;  // a link's state is not a value of the macro
            // Mapping also marks the value as used, so a value held only by a preset counts as
            // used. A reference of 0 stops the whole build of tables.
            const std::uint32_t reference = MapValueReference(store->ValueIdentity());
            if (reference == 0)
                return "The parameter preset '" + presetStores_[i]->name +
                       "' holds a value of an object outside the macro";
            float value = 0;
            if (auto* continuous = dynamic_cast<CCOMContinuousStore*>(store))
                value = ClampToFloat(continuous->real);
            else if (auto* discrete = dynamic_cast<CCOMDiscreteStore*>(store))
                value = static_cast<float>(discrete->state);
            table->Keys.push_back(reference);
            table->Values.push_back(value);
        }
        // A table is named by its preset's position, '0' for the first, which matches the number
        // IndexOfPresetStore returns.
        table->NameId = AddString16(std::to_string(i));
        valueTables_.push_back(std::move(table));
    }
    return {};
}

void MacroBuilder::ResetMacroState()
{
    links_.clear();
    presetStores_.clear();
    linkDescriptors_.clear();
    valueTables_.clear();
    objects_.clear();
    objectNameIds_.clear();
    // One zero must remain, since AddObject reads the last element as the next object's base.
    baseIndexes_.assign(1, 0);
    valueEntries_.clear();
    contained_.clear();
    connections_.clear();
    valueSettings_.clear();
    ports_.clear();
    strings_.clear();
    stringIndex_.clear();
    optionRecords_.clear();
    // The next macro's string ids continue from the write counter instead of starting again at
    // zero.
    base_ = writeCounter_;
    recordCount_ = 0;
    refused_.clear();
}

}  // namespace korvalin
