/*
 * Stores and binds the parts a configuration owns: the grid record, the map page, the control-port
 * items and the macro option exports. Reading only fills in data. A port item stays inactive until
 * Bind looks up its value and script targets in a registry, after which its Holder passes on
 * notices that switch the item on or off or remove it. Exports are stored with object names, which
 * Resolve turns into pointers, and UpdateOptionExports then matches them by pointer against the
 * configuration's objects.
 */
#include "config/ConfigurationParts.h"
#include "config/DataSetMaker.h"

#include "classlib/MacroDescriptor.h"
#include "classlib/PRSInfo.h"
#include "config/ConfigurationInstance.h"
#include "config/InstanceBase.h"
#include "config/ProcessingObjectInstance.h"
#include "model/ArchiveText.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/Possessor.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin {

namespace {
/// The map page's grid-visibility choice is stored from this version on.
constexpr int kSavedShowGridVersion = 14;
/// A data set's shown flag is read from this version on.
constexpr int kShownFlagVersion = 36;
/// Port items carry their script list from this version on.
constexpr int kScriptInfosVersion = 26;
/// Macro data before this version carry an old text and word, read and dropped.
constexpr int kMacroCurrentVersion = 45;
// Revision is read from version 23 on and Group from version 24, so a version 23 file has the
// first without the second.
constexpr int kMacroRevisionVersion = 23;
constexpr int kMacroGroupVersion = 24;
/// The largest grid or dot step a drawing may store.
constexpr std::int32_t kMaxStep = 1 << 16;

// Marked as not returning, so callers can refuse a value in the middle of reading without a return
// of their own.
[[noreturn]] void Refuse(const std::string& text)
{
    throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, text);
}
}  // namespace

// ---------------------------------------------------------------- diagram record

void DiagramRecord::Serialize(platform::Archive& ar, const char* what)
{
    if (ar.IsStoring()) {
        ar << ShowGrid << SnapToGrid << GridX << GridY << DotX << DotY;
        // These are the element and wire counts. The reading branch accepts nothing but zero for
        // either, so both must be written even though the record holds neither.
        ar << std::int32_t{0} << std::int32_t{0};
        return;
    }
    // The members are overwritten before they are checked, so a refused record leaves its bad
    // values in this object. Steps from 1 to 65536 pass; 0 and 65537 are refused.
    ar >> ShowGrid >> SnapToGrid >> GridX >> GridY >> DotX >> DotY;
    // A step of 0 or below would make snapping divide by zero once an editor shows it.
    for (std::int32_t step : {GridX, GridY, DotX, DotY})
        if (step <= 0 || step > kMaxStep)
            Refuse(std::string(what) + " with a bad grid step");
    std::int32_t items = 0, wires = 0;
    ar >> items;
    if (items != 0)
        Refuse(std::string(what) + " holds elements, which this program cannot read yet");
    ar >> wires;
    if (wires != 0)
        Refuse(std::string(what) + " holds wires, which this program cannot read yet");
}

// ---------------------------------------------------------------- map-window data set

namespace {
DataSetMaker dataSetMaker = nullptr;
}  // namespace

void SetDataSetMaker(DataSetMaker maker)
{
    dataSetMaker = maker;
}

const platform::RuntimeClass& CCVSDataSet::Class()
{
    // The lambda looks at dataSetMaker each time an object is created, not when this static is
    // built. A maker installed after the first call of Class therefore still takes effect.
    static const platform::RuntimeClass c{"CCVSDataSet", 2, nullptr, []() -> platform::Object* {
                                              return dataSetMaker ? dataSetMaker() : new CCVSDataSet();
                                          }};
    return c;
}

CCVSDataSet::CCVSDataSet(std::string typeName, std::string userTitle, std::string titleSuffix)
    : TitleSuffix(std::move(titleSuffix)), UserTitle(std::move(userTitle)), TypeName(std::move(typeName))
{
}

std::string CCVSDataSet::GetTitle(bool withSuffix) const
{
    // The suffix belongs to a user title only. A user title "Main" with suffix " - Ports" gives
    // "Main - Ports", while without a user title, type "Map" and number 3 give "Map 3" whatever
    // withSuffix says.
    if (!UserTitle.empty())
        return withSuffix ? UserTitle + TitleSuffix : UserTitle;
    return TypeName + " " + std::to_string(Number);
}

void CCVSDataSet::Serialize(platform::Archive& ar)
{
    // The version matters to reading only: storing writes the fields without version tests. A
    // field added to a storing branch needs the same place in the reading branch and a version
    // test there.
    const int version = DesignFileVersion(ar);
    SerializeCountedString(ar, TypeName);
    SerializeCountedString(ar, UserTitle);
    if (ar.IsStoring()) {
        ar << Number << WindowOpen << NoWindow << X << Y << Width << Height << ExtentX << ExtentY << Maximised
           << Minimised << DesignLevel << CopyLevel << MoveLevel << ViewLevel;
    } else {
        ar >> Number >> WindowOpen >> NoWindow >> X >> Y >> Width >> Height >> ExtentX >> ExtentY >> Maximised >>
            Minimised >> DesignLevel >> CopyLevel >> MoveLevel >> ViewLevel;
    }
    Objects.Serialize(ar, "A map-window page");
    if (ar.IsStoring()) {
        ar << Mode << Editable << SavedShowGrid;
    } else {
        ar >> Mode >> Editable;
        // Files before version 14 go straight from Editable to the text that follows; reading the
        // choice from them would shift everything after it.
        if (version >= kSavedShowGridVersion)
            ar >> SavedShowGrid;
    }
    SerializeTransformedString(ar, ReservedText);
    if (ar.IsStoring()) {
        // The flag byte tells the reader whether an image record follows, so the image is written
        // only when the flag is 1.
        ar << static_cast<std::uint8_t>(HasImage ? 1 : 0);
        if (HasImage)
            Image.Serialize(ar);
        ar << ImageFlag << BackgroundColour << SolidColour << Reserved1 << Reserved2 << ShowTitleBlock << Shown;
        return;
    }
    std::uint8_t hasImage = 0;
    ar >> hasImage;
    HasImage = hasImage != 0;
    if (HasImage)
        Image.Serialize(ar);
    ar >> ImageFlag >> BackgroundColour >> SolidColour >> Reserved1 >> Reserved2 >> ShowTitleBlock;
    // An older file ends without this field, and Shown keeps the value it had.
    if (version >= kShownFlagVersion)
        ar >> Shown;
}

// ---------------------------------------------------------------- control ports

const platform::RuntimeClass& cCVSScriptInfo::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<cCVSScriptInfo>("cCVSScriptInfo", 1);
    return c;
}

void cCVSScriptInfo::Serialize(platform::Archive& ar)
{
    target.Serialize(ar);
    if (ar.IsStoring())
        ar << kind << argument;
    else
        ar >> kind >> argument;
}

/// The item's part as a holder: it hears of the held objects going away and of the bound
/// value becoming available or not.
class cCCPPortItem::Holder : public Possessor {
public:
    // The reference stays valid because the item owns its holder, so the holder does not outlive
    // it.
    Holder(cCCPPortItem& item, ObjectRegistry* registry) : Possessor(registry), item_(item) {}

    bool OnNotify(Possession* possession, PossessionNotice& notice) override
    {
        switch (notice.kind) {
        case kNoticeGoingAway:
            // The registry is deleting it already: only forget it. The item may be deleted
            // by OnValueGone, so nothing is touched afterwards.
            if (possession == item_.bound_)
                item_.bound_ = nullptr;
            // Released before OnValueGone, because erasing the item destroys this holder with it.
            // Script targets are held through the same holder, so this case runs for them as well
            // as for the bound value.
            possession->ReleaseBy(this);
            item_.OnValueGone();
            return true;
        case kNoticeValueInUse:
            item_.OnEnable(true);
            return true;
        case kNoticeValueNotInUse:
            item_.OnEnable(false);
            return true;
        default:
            return Possessor::OnNotify(possession, notice);
        }
    }

private:
    cCCPPortItem& item_;
};

cCCPPortItem::cCCPPortItem(std::int32_t portKind) : PortKind(portKind) {}

// Defined here because Holder is a complete type only in this file, and destroying holder_ needs
// the complete type.
cCCPPortItem::~cCCPPortItem() = default;

std::int32_t cCCPPortItem::GetSlot() const
{
    // Slots run on from bank to bank: bank 1, port 0 gives kPortsPerBank, one past the last slot
    // of bank 0. There is no upper limit on the bank here, so a caller indexing a table must check
    // the result against its size.
    if (Bank < 0 || Port < 0 || Port >= kPortsPerBank)
        return -1;
    return Bank * kPortsPerBank + Port;
}

bool cCCPPortItem::IsAlwaysActive() const
{
    // An item that names no value has nothing that could switch it off. The three types listed
    // count as active even when their value is missing or disabled.
    const bool noIdentity = !Value.HasName() && !Value.HasNumber();
    return noIdentity || Type == PortPreset || Type == PortParameterPreset || Type == PortCommandSeries;
}

void cCCPPortItem::Bind(ObjectRegistry* registry)
{
    // Each call starts with a fresh holder and no bound value, so an item can be bound again to
    // another registry. With a null registry nothing is looked up, and an item that is not always
    // active becomes inactive.
    holder_ = std::make_unique<Holder>(*this, registry);
    bound_ = nullptr;
    if (registry && (Value.HasName() || Value.HasNumber()))
        bound_ = registry->Lookup(Value, holder_.get());
    // Comes after the lookup of the value: if a script targets that same object, the holder
    // already holds it and it is not taken a second time.
    HoldScriptTargets();
    // The order of the tests matters. Always-active items ignore what was found, a managed link
    // follows its own sendEnabled, and any other object makes the item active simply by existing.
    if (IsAlwaysActive())
        Active = true;
    else if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(bound_))
        Active = value->sendEnabled != 0;
    else
        Active = bound_ != nullptr;
}

void cCCPPortItem::HoldScriptTargets()
{
    // Before Bind there is no holder and nothing is held. That loses nothing, since Bind calls
    // this method again for the whole list.
    ObjectRegistry* registry = holder_ ? holder_->GetRegistry() : nullptr;
    if (!registry)
        return;
    // Find tests for the target without holding it, so missing targets are skipped. The Holds test
    // keeps two infos with one target from taking it twice.
    for (const auto& info : ScriptInfos)
        if (Possession* target = registry->Find(info->target); target && !holder_->Holds(target))
            registry->Lookup(info->target, holder_.get());
}

void cCCPPortItem::TakeScriptInfos(std::vector<std::unique_ptr<cCVSScriptInfo>>& infos)
{
    for (auto& info : infos)
        ScriptInfos.push_back(std::move(info));
    // Moving leaves null pointers behind, so the caller's list is emptied. HoldScriptTargets then
    // takes the new targets at once if the item is already bound.
    infos.clear();
    HoldScriptTargets();
}

void cCCPPortItem::OnValueGone()
{
    // While an editor is attached, removal is left to it and the configuration's list is not
    // touched here. With neither an editor nor a configuration the item stays, with no bound value
    // if that was what went away.
    if (Editor) {
        Editor->RemoveItem(*this);
        return;
    }
    if (!Configuration)
        return;
    // The list owns its items, so this item is searched for by address.
    auto& items = Configuration->PortItems;
    auto it = std::find_if(items.begin(), items.end(), [this](const auto& item) { return item.get() == this; });
    if (it != items.end())
        items.erase(it);  // deletes this item
}

void cCCPPortItem::OnEnable(bool active)
{
    Active = active;
    if (Editor)
        Editor->ItemChanged(*this);
}

void cCCPPortItem::Serialize(platform::Archive& ar)
{
    // PortKind is not part of this record: the constructor needs it, so SerializePortItems stores
    // it ahead of each item.
    Value.Serialize(ar);
    if (ar.IsStoring()) {
        ar << Type << Bank << Port << Argument << Reserved;
        SerializeCountedString(ar, Name);
        ar << static_cast<std::int32_t>(ScriptInfos.size());
        for (auto& info : ScriptInfos)
            ar.WriteObject(info.get());
        return;
    }
    ar >> Type >> Bank >> Port >> Argument >> Reserved;
    SerializeCountedString(ar, Name);
    ScriptInfos.clear();
    // The active state is not stored. It stays false until Bind works it out from the registry.
    Active = false;
    DeadState = false;
    if (DesignFileVersion(ar) >= kScriptInfosVersion) {
        // Each info takes at least a class tag and its identity's numbers.
        StoredListReader(ar, "script info", 8).TakeEach<cCVSScriptInfo>([this](std::unique_ptr<cCVSScriptInfo>& info) {
            ScriptInfos.push_back(std::move(info));
        });
    }
}

void cCCPPortItem::CopyBinding(const cCCPPortItem& other)
{
    Value = other.Value;
    Active = other.Active;
    // When the other item has been bound, Bind looks the value up for this item and replaces the
    // Active copied above. Otherwise the copied state stands.
    if (other.holder_)
        Bind(other.holder_->GetRegistry());
}

void cCCPPortItem::CopyFrom(const cCCPPortItem& other)
{
    // The script infos are copied before CopyBinding at the end, because Bind holds the targets of
    // whatever is in the list at that moment. Each info is duplicated, so the two items share
    // none. Editor and Configuration are not copied; the caller sets the owner.
    ScriptInfos.clear();
    for (const auto& info : other.ScriptInfos) {
        ScriptInfos.push_back(std::make_unique<cCVSScriptInfo>(*info));
    }
    PortKind = other.PortKind;
    Type = other.Type;
    Bank = other.Bank;
    Port = other.Port;
    Argument = other.Argument;
    Reserved = other.Reserved;
    Name = other.Name;
    CopyBinding(other);
}

void SerializePortItems(platform::Archive& ar, std::vector<std::unique_ptr<cCCPPortItem>>& items)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(items.size());
        for (auto& item : items) {
            ar << item->PortKind;
            item->Serialize(ar);
        }
        return;
    }
    // Each item takes at least its kind, an identity and seven numbers.
    const std::uint32_t count = ReadRecordCount(ar, 40);
    // An item is appended once it has been read in full, so an exception partway leaves the
    // complete items read so far in the list.
    items.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t kind = 0;
        ar >> kind;
        // The kind is tested before an item is made from it, so items read from a file are either
        // inputs or outputs.
        if (kind != cCCPPortItem::kInput && kind != cCCPPortItem::kOutput)
            Refuse("a control-port item of unknown kind " + std::to_string(kind));
        auto item = std::make_unique<cCCPPortItem>(kind);
        item->Serialize(ar);
        items.push_back(std::move(item));
    }
}

// ---------------------------------------------------------------- macro data

const platform::RuntimeClass& CMCROptionExport::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CMCROptionExport>("CMCROptionExport", 1);
    return c;
}

namespace {
/// How a macro class shows an option of one of its objects; none for a plain class.
const OptionExportRecord* MacroExportOf(const CDEVProcessingObjectInstance& object, std::uint16_t optionId)
{
    const ClassDescriptor* cls = object.GetClass();
    return cls ? cls->FindOptionExportByName(optionId, -1) : nullptr;
}
/// The class's answer for the option: 1 when a macro fixed it (does not export it).
std::uint32_t ClassAnswerOf(const CDEVProcessingObjectInstance& object, std::uint16_t optionId)
{
    const OptionExportRecord* e = MacroExportOf(object, optionId);
    // No export record, or one with a nonzero Exported, gives 0; a record with Exported 0 gives 1.
    // Callers use the result as a bit mask, clearing bit 0 of the availability.
    return e && e->Exported == 0 ? 1u : 0u;
}
}  // namespace

bool CMCROptionExport::Resolve()
{
    // Once found, the pointer is kept and not looked up again. The owner must therefore call
    // RemoveExportsOfObject when an object leaves, since nothing here notices it.
    if (Object)
        return true;
    ObjectRegistry* registry = GetDesignRegistry();
    Object = registry ? dynamic_cast<CDEVProcessingObjectInstance*>(registry->Find(Identity(ObjectName))) : nullptr;
    if (!Object)
        return false;
    ClassAnswer = ClassAnswerOf(*Object, OptionId);
    // An option the class has fixed loses bit 0: a mask of 3 becomes 2. ExternallyAvailable is not
    // changed.
    AvailableMask &= ~ClassAnswer;
    return true;
}

void CMCROptionExport::Serialize(platform::Archive& ar)
{
    const PRSInfo* library = GetDesignLibrary();
    if (ar.IsStoring()) {
        // Binding first brings AvailableMask in line with the class before it is written. A
        // failure is ignored here, and the export is stored with the mask it has.
        Resolve();
        // The ids are stored as their texts, which a renumbered library still knows.
        if (library && InnerOptionId != 0)
            InnerOptionText = library->GetString(InnerOptionId, InnerOptionText);
        if (library && OptionId != 0)
            OptionText = library->GetString(OptionId, OptionText);
    }
    SerializeCountedString(ar, ExportedName);
    // OptionId is not among these numbers; it is stored through OptionText alone. InnerOptionId is
    // stored both ways, and its number is what remains when no library is open on reading.
    if (ar.IsStoring())
        ar << InnerOptionId << AvailableMask << ExternallyAvailable << DefaultIndex << InnerObjectIndex;
    else
        ar >> InnerOptionId >> AvailableMask >> ExternallyAvailable >> DefaultIndex >> InnerObjectIndex;
    SerializeCountedString(ar, ObjectName);
    SerializeCountedString(ar, InnerOptionText);
    SerializeCountedString(ar, OptionText);
    // The ids can be looked up only now, after both texts have been read. The inner id found this
    // way replaces the stored number.
    if (!ar.IsStoring() && library) {
        InnerOptionId = library->FindString(InnerOptionText);
        OptionId = library->FindString(OptionText);
    }
}

const platform::RuntimeClass& CCFGMacroData::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCFGMacroData>("CCFGMacroData", 1);
    return c;
}

void CCFGMacroData::PurgeOptionExports()
{
    // The test also binds: exports that stay have their object pointer set afterwards and keep
    // their order.
    Exports.erase(std::remove_if(Exports.begin(), Exports.end(), [](const auto& e) { return !e->Resolve(); }),
                  Exports.end());
}

void CCFGMacroData::RemoveExportsOfObject(const CDEVProcessingObjectInstance* object)
{
    // Exports not yet bound have a null Object, so calling this with null would remove those.
    Exports.erase(std::remove_if(Exports.begin(), Exports.end(), [object](const auto& e) { return e->Object == object; }),
                  Exports.end());
}

void CCFGMacroData::UpdateOptionExports(const CDEVConfigurationInstance& configuration)
{
    // The search below compares object pointers. An export left unbound would not match its
    // object, and a second one would be added for the same option.
    for (auto& e : Exports)
        e->Resolve();
    const PRSInfo* library = GetDesignLibrary();
    for (CDEVProcessingObjectInstance* object : configuration.GetProcessingObjects()) {
        const ClassDescriptor* cls = object->GetClass();
        if (!cls)
            continue;
        for (const OptionDescriptorRecord* option : cls->GetOptions()) {
            const std::uint16_t id = option->NameId;
            const std::uint16_t setting = object->GetOptionValue(id);
            // An export is identified by its object and option id together, since two objects of
            // one class have the same option ids.
            auto same = [&](const auto& e) { return e->Object == object && e->OptionId == id; };
            // An export that already exists takes over only the current setting. Its name and
            // availability, which may have been edited, stay as they are.
            if (auto it = std::find_if(Exports.begin(), Exports.end(), same); it != Exports.end()) {
                (*it)->DefaultIndex = setting;
                continue;
            }
            auto e = std::make_unique<CMCROptionExport>();
            e->Object = object;
            e->ObjectName = object->GetName();
            e->OptionId = id;
            e->OptionText = library ? library->GetString(id) : std::string{};
            // Object "Gain1" with option text "Mode" is exported as "Gain1:Mode".
            e->ExportedName = object->GetPath().GetObjectName() + ":" + e->OptionText;
            e->ClassAnswer = ClassAnswerOf(*object, id);
            // Flags of 3 on an option fixed by the class give 3 & ~1 = 2. The external mask starts
            // out equal to this one.
            e->AvailableMask = static_cast<std::uint32_t>(object->GetOptionFlag(id)) & ~e->ClassAnswer;
            e->ExternallyAvailable = e->AvailableMask;
            e->DefaultIndex = setting;
            // A macro's option belongs to one of its objects, under that object's own id.
            const OptionExportRecord* inner = MacroExportOf(*object, id);
            e->InnerOptionId = inner ? inner->InnerNameId : id;
            // The inner object's index is the third byte of Code, counted from the lowest:
            // 0x01050002 gives 5. The top byte is masked away.
            e->InnerObjectIndex = inner ? static_cast<std::int32_t>((inner->Code >> 16) & 0xFF) : 0;
            e->InnerOptionText = library ? library->GetString(e->InnerOptionId) : std::string{};
            Exports.push_back(std::move(e));
        }
    }
}

void CCFGMacroData::Serialize(platform::Archive& ar)
{
    const int version = DesignFileVersion(ar);
    // Purged before the size is written, so the count agrees with the entries that follow and
    // exports without an object are not stored.
    if (ar.IsStoring())
        PurgeOptionExports();
    // In older files the dropped text stands before the export list and the dropped word after it,
    // so each has its own version test at its own place.
    if (!ar.IsStoring() && version < kMacroCurrentVersion) {
        std::string dropped;
        SerializeCountedString(ar, dropped);
    }
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(Exports.size());
        for (auto& item : Exports)
            ar.WriteObject(item.get());
        ar << Revision;
        SerializeCountedString(ar, Group);
        return;
    }
    StoredListReader exports(ar, "option export");
    Exports.clear();
    exports.TakeEach<CMCROptionExport>([this](std::unique_ptr<CMCROptionExport>& item) { Exports.push_back(std::move(item)); });
    // This must be read even though it is unused; otherwise Revision would take its bytes.
    if (version < kMacroCurrentVersion) {
        std::uint32_t dropped = 0;
        ar >> dropped;
    }
    if (version >= kMacroRevisionVersion)
        ar >> Revision;
    if (version >= kMacroGroupVersion)
        SerializeCountedString(ar, Group);
}

const platform::RuntimeClass& CCFGSharedMacroData::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCFGSharedMacroData>("CCFGSharedMacroData", 1);
    return c;
}

void CCFGSharedMacroData::Serialize(platform::Archive& ar)
{
    // Nothing of it is kept: a current design stores none.
    if (ar.IsStoring()) {
        ar << std::int32_t{0};
        return;
    }
    // Entries are read as plain objects and discarded at once. Reading them is still needed,
    // because it moves the archive on to what follows the list.
    StoredListReader(ar, "shared macro entry").TakeEach<platform::Object>([](std::unique_ptr<platform::Object>&) {});
}

void RegisterConfigurationPartClasses()
{
    auto& registry = platform::ClassRegistry::Instance();
    // Port items are missing from this list because SerializePortItems writes them field by field,
    // without a class tag. The pointers stay valid because each Class returns a static.
    for (const platform::RuntimeClass* c : {&CCVSDataSet::Class(), &cCVSScriptInfo::Class(), &CMCROptionExport::Class(),
                                            &CCFGMacroData::Class(), &CCFGSharedMacroData::Class()})
        registry.Register(*c);
}

}  // namespace korvalin
