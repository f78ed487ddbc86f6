#include "network/DeviceInstance.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ConfigurationDescriptorRecord.h"
#include "classlib/NameCounter.h"
#include "classlib/PRSInfo.h"
#include "model/ArchiveText.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/UndoHistory.h"
#include "network/DeviceData.h"
#include "network/LayoutBuilding.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/ModalWatch.h"
#include "values/Switchable.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace korvalin {

namespace {
/// Rows of the device record and the versions that first stored them.
constexpr int kHandlesVersion = 3;
constexpr int kCheckWordsVersion = 7;
constexpr int kHardwareVersion = 10;
constexpr int kOldWordsFirstVersion = 12;
constexpr int kOldWordsLastVersion = 19;
constexpr int kOptionBlockVersion = 15;
constexpr int kNeedsLoadVersion = 19;
constexpr int kLoadCounterVersion = 23;
constexpr int kPagesVersion = 28;
constexpr int kTypeValueVersion = 33;
constexpr int kEventFilterVersion = 39;
constexpr int kImagesVersion = 42;
constexpr const char* kUserMacro = "User Macro";
constexpr const char* kDefaultConfiguration = "Default";
constexpr const char* kMainMenu = "Main Menu";
/// Type flag bit 1: the type has remote-panel pages.
constexpr std::uint16_t kTypeFlagPanel = 0x2;

/// Whether switching `possession` off and on again would leave everything as it is: a value
/// in use already, whose notices go to no link group and to no switchable value that selects
/// it (those pass the switching on to other values), ends in use, and the holders that show
/// its use hear only what they show already.
bool SwitchingOffAndOnChangesNothing(Possession& possession)
{
    // By class id: a re-selected configuration asks this of every value of a show.
    if (!possession.IsKindOf(kClassIdAES24Link))
        return false;
    const auto& value = static_cast<const CCOMManagedAES24Link&>(possession);
    if (!value.sendEnabled || value.GetLinkGroup())
        return false;
    // By type: no class derives from the switchable values' holder, and a cast that misses
    // walks the holder's class tree.
    return !value.AnyHolder([&value](const Possessor& holder) {
        return typeid(holder) == typeid(SwitchTargetHolder) &&
               static_cast<const SwitchTargetHolder&>(holder).target == &value;
    });
}

/// A configuration chosen again (each device a global preset recalls is told to run the
/// configuration it names): its values are switched off and on again as when it is chosen
/// anew, all off and then all on, except those for which that changes nothing. Telling every
/// value of a show and every holder showing it twice was most of a recall's work; a value left
/// out of use (the configuration became current when the one before it was deleted) is still
/// switched on.
void SwitchValuesOffAndOnAgain(CDEVConfigurationInstance& configuration)
{
    // Each is chosen before any is told (a told value may tell others), and found again for
    // each notice by its place in its object's list, as a configuration chosen anew finds them.
    std::vector<std::pair<CDEVProcessingObjectInstance*, std::size_t>> switched;
    for (CDEVProcessingObjectInstance* object : configuration.Objects)
        if (ObjectRegistry* registry = object->GetRegistry())
            for (std::size_t i = 0; i < object->ValueIds.size(); ++i)
                if (Possession* value = object->ValueIds.FindIn(*registry, i);
                    value && !SwitchingOffAndOnChangesNothing(*value))
                    switched.emplace_back(object, i);
    for (std::int32_t kind : {kNoticeValueNotInUse, kNoticeValueInUse})
        for (const auto& [object, i] : switched)
            if (i < object->ValueIds.size())
                if (Possession* value = object->ValueIds.FindIn(*object->GetRegistry(), i)) {
                    PossessionNotice notice(kind);
                    value->Notify(notice, nullptr, true);
                }
}

/// @brief The level a device reports of itself: decibels for the law, but on the wire a 4-byte
/// float whatever the data type says.
class DeviceLevelValue : public CCOMManagedContinuous {
public:
    using CCOMManagedContinuous::CCOMManagedContinuous;
    std::uint8_t GetValueWidthCode() const override { return kFloatWidthCode; }

private:
    static constexpr std::uint8_t kFloatWidthCode = 3;
};
}  // namespace

const platform::RuntimeClass& CDEVDeviceInstance::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CDEVDeviceInstance>("CDEVDeviceInstance", 1);
    return c;
}

CDEVDeviceInstance::CDEVDeviceInstance() = default;

CDEVDeviceInstance::CDEVDeviceInstance(BoxDescriptorRecord* type, const CAES24Path& path, std::uint32_t baseHandle)
    : CDEVDeviceInstance()
{
    BaseHandle = baseHandle;
    Handles.Reset(baseHandle + 1, kHandleRange - 1);
    Path = path;
    SetName(Path.GetText(), true);
    Type = type;
    Descriptor = type;
    TypeId = type ? type->Id : 0;
    ClassId = TypeId;
    TypeDescriptorValue = type ? static_cast<std::int32_t>(type->HeaderValue) : 1;
    SizeEventFilter();
    ConfigurationClass = type ? type->GetConfiguration(0) : nullptr;
    // The options come first: the first configuration's layout takes the connectors that apply
    // under their defaults.
    BuildOptionSettings();
    if (ConfigurationClass)
        AddConfiguration(kDefaultConfiguration);
    RebuildResources();
    CurrentConfiguration = 0;
    AmxDataSet = std::make_unique<CCVSDataSet>(CCVSDataSet::kMapWindow, CCVSDataSet::kMapWindow,
                                               Path.GetText() + " - AMX");
    if (HasButtonSetup())
        AddPage(kMainMenu, kMainMenu);
    NeedsLoad = 1;
    NeedsCompile = HasConfigurationClass() ? 1 : 0;
    GoOffline();
}

// A dialog about the device (its configurations, its name) closes with it: see
// platform::ModalWatch.
CDEVDeviceInstance::~CDEVDeviceInstance()
{
    platform::ModalWatch::Gone(this, loopAge_, "device");
}

const PRSDescriptor* CDEVDeviceInstance::GetDeviceTypeRecord() const
{
    return Type;
}

bool CDEVDeviceInstance::HasObject(const ValueObject* object) const
{
    for (const auto& configuration : Configurations)
        for (const CDEVProcessingObjectInstance* o : configuration->GetProcessingObjects())
            if (static_cast<const ValueObject*>(o) == object)
                return true;
    return false;
}

void CDEVDeviceInstance::SetNeedsCompile(bool needs)
{
    if (needs) {
        if (HasConfigurationClass())
            NeedsCompile = 1;
        NeedsLoad = 1;
        GoOffline();
    } else {
        NeedsCompile = 0;
        NeedsLoad = 0;
        // Loaded, the device holds the design's values and presets again.
        MissedPreset.clear();
    }
}

void CDEVDeviceInstance::SetNeedsLoad(bool needs)
{
    if (needs) {
        NeedsLoad = 1;
        if (!HasConfigurationClass())
            NeedsCompile = 0;
        if (CDEVInfo* network = CDEVInfo::Find(GetRegistry()); network && network->GetServices())
            network->GetServices()->RaiseNetworkAlert();
    } else {
        NeedsCompile = 0;
        NeedsLoad = 0;
    }
}

std::uint16_t CDEVDeviceInstance::CountOutputMethods(std::uint16_t metric) const
{
    if (metric || !Type)
        return 0;
    std::uint16_t n = 0;
    for (const auto& method : Type->Methods)
        if (method->Direction == kMethodOutput)
            ++n;
    return n;
}

bool CDEVDeviceInstance::IsValueMethodActive(const CCOMManagedAES24Link& value) const
{
    if (!Type)
        return false;
    for (MethodDescriptorRecord* method : Type->GetMethodsWithCode(static_cast<std::int32_t>(value.methodCode)))
        if (IsApplicable(*method))
            return true;
    return false;
}

bool CDEVDeviceInstance::HasButtonSetup() const
{
    return Type && (Type->DescriptorFlags & kTypeFlagPanel);
}

bool CDEVDeviceInstance::TestTypeFlag10Option() const
{
    return Type && (Type->DescriptorFlags & 0x10) && !(HardwareWord & 1);
}

std::int32_t CDEVDeviceInstance::TotalLoadSize()
{
    std::int32_t total = 0;
    for (auto& configuration : Configurations)
        total += configuration->GetSizeEstimate();
    return total;
}

void CDEVDeviceInstance::BuildOptionSettings()
{
    if (Type)
        ReplaceOptionSettings(Type->MakeOptionSettings(nullptr));
}

CDEVConfigurationInstance* CDEVDeviceInstance::GetCurrentConfiguration() const
{
    if (CurrentConfiguration < 0 || static_cast<std::size_t>(CurrentConfiguration) >= Configurations.size())
        return nullptr;
    return Configurations[static_cast<std::size_t>(CurrentConfiguration)].get();
}

CDEVConfigurationInstance* CDEVDeviceInstance::AddConfiguration(const std::string& name)
{
    const std::uint32_t base = Handles.Allocate(CDEVConfigurationInstance::kHandleBlock);
    if (base == CDEVHandleAllocator::kNone)
        return nullptr;
    auto configuration = std::make_unique<CDEVConfigurationInstance>(name, ConfigurationClass);
    configuration->Device = this;
    configuration->HandleBase = static_cast<std::int32_t>(base);
    configuration->HandleCount = CDEVConfigurationInstance::kHandleBlock;
    configuration->HandlesAllocated = 1;
    if (Type)
        configuration->ConfigurationIndex = 0;
    Configurations.push_back(std::move(configuration));
    CDEVConfigurationInstance* added = Configurations.back().get();
    {
        // The port blocks are where the new layout starts, not an edit: undoing the addition
        // takes the whole configuration away.
        const UndoHistory::Unrecorded unrecorded;
        BuildLayout(*this, *added);
    }
    SetNeedsCompile(true);
    return added;
}

bool CDEVDeviceInstance::DeleteConfiguration(std::size_t index)
{
    if (index >= Configurations.size())
        return false;
    const auto current = static_cast<std::size_t>(std::max(CurrentConfiguration, 0));
    if (index == current)
        CurrentConfiguration = 0;
    else if (index < current)
        --CurrentConfiguration;
    CDEVConfigurationInstance* configuration = Configurations[index].get();
    if (configuration->HandlesAllocated)
        Handles.Free(static_cast<std::uint32_t>(configuration->HandleBase),
                     static_cast<std::uint32_t>(configuration->HandleCount));
    CDEVInfo* network = CDEVInfo::Find(GetRegistry());
    std::vector<CDEVProcessingObjectInstance*> objects = configuration->GetProcessingObjects();
    for (CDEVProcessingObjectInstance* object : objects) {
        if (network)
            network->RemoveProcessingObject(object, configuration, this);
        else
            RemoveProcessingObject(object, configuration);
    }
    std::string name = configuration->Name;
    // The configuration outlives the notice of its deletion: windows showing its pages let go
    // of them while they still exist.
    const std::unique_ptr<CDEVConfigurationInstance> deleted = std::move(Configurations[index]);
    Configurations.erase(Configurations.begin() + static_cast<std::ptrdiff_t>(index));
    if (network) {
        PossessionTextNotice notice(kNoticeConfigurationDeleted, this, name, "");
        network->Notify(notice, nullptr, true);
    }
    SetNeedsCompile(true);
    return true;
}

bool CDEVDeviceInstance::RenameConfiguration(std::size_t index, const std::string& name)
{
    if (index >= Configurations.size())
        return false;
    Configurations[index]->Name = name;
    Configurations[index]->InvalidateImages();
    if (CDEVInfo* network = CDEVInfo::Find(GetRegistry())) {
        PossessionTextNotice notice(kNoticeNameSelected, this, "", name);
        network->Notify(notice, nullptr, true);
    }
    return true;
}

bool CDEVDeviceInstance::OnNotify(PossessionNotice& notice)
{
    switch (notice.kind) {
    case kNoticeRemoved:
        AmxDataSet.reset();
        return true;
    case kNoticeNameSelected:
        SelectConfigurationByName(static_cast<PossessionTextNotice&>(notice).secondText);
        return true;
    default:
        return CDEVInstanceBase::OnNotify(notice);
    }
}

void CDEVDeviceInstance::SelectConfigurationByName(const std::string& name)
{
    SelectConfigurationAt(GetConfigurationIndex(name));
}

void CDEVDeviceInstance::ChooseConfiguration(std::size_t index)
{
    // Selected by position (names may repeat); the holders hear the name.
    SelectConfigurationAt(index);
    if (index >= Configurations.size())
        return;
    PossessionTextNotice notice(kNoticeNameSelected, this, "", Configurations[index]->Name);
    NotifyHolders(notice, nullptr, true, false);
}

void CDEVDeviceInstance::SelectConfigurationAt(std::size_t index)
{
    CDEVConfigurationInstance* current = GetCurrentConfiguration();
    if (current && std::cmp_equal(index, CurrentConfiguration)) {
        SwitchValuesOffAndOnAgain(*current);
        return;
    }
    if (current)
        current->NotifyObjectValuesOff();
    if (index < Configurations.size()) {
        CurrentConfiguration = static_cast<std::int32_t>(index);
        Configurations[index]->NotifyObjectValuesOn();
    }
}

std::uint16_t CDEVDeviceInstance::GetConfigurationIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < Configurations.size() && i < 0xFFFF; ++i)
        if (Configurations[i]->Name == name)
            return static_cast<std::uint16_t>(i);
    return 0xFFFF;
}

CDEVConfigurationInstance* CDEVDeviceInstance::FindConfigurationByName(const std::string& name) const
{
    std::uint16_t index = GetConfigurationIndex(name);
    return index == 0xFFFF ? nullptr : Configurations[index].get();
}

CDEVConfigurationInstance* CDEVDeviceInstance::FindConfigurationOf(const CDEVProcessingObjectInstance* object) const
{
    for (const auto& configuration : Configurations)
        if (configuration->ContainsProcessingObject(object))
            return configuration.get();
    return nullptr;
}

void CDEVDeviceInstance::SwitchValuesToCurrentConfiguration()
{
    for (auto& configuration : Configurations)
        configuration->NotifyObjectValuesOff();
    if (CDEVConfigurationInstance* current = GetCurrentConfiguration())
        current->NotifyObjectValuesOn();
}

void CDEVDeviceInstance::SetValuesInUseAfterLoad()
{
    CDEVConfigurationInstance* current = GetCurrentConfiguration();
    for (auto& configuration : Configurations) {
        if (configuration.get() == current)
            continue;
        for (CDEVProcessingObjectInstance* object : configuration->Objects)
            if (!current || !current->ContainsProcessingObject(object))
                object->NotifyValuesOff();
    }
    if (current)
        current->NotifyObjectValuesOn();
}

void CDEVDeviceInstance::InvalidateImages()
{
    for (auto& configuration : Configurations)
        configuration->InvalidateImages();
}

CDEVProcessingObjectInstance* CDEVDeviceInstance::AddProcessingObject(std::uint32_t classId,
                                                                      CDEVConfigurationInstance* configuration)
{
    if (!configuration)
        return nullptr;
    CDEVProcessingObjectInstance* object = configuration->AddProcessingObject(classId);
    if (!object)
        return nullptr;
    object->Path.SetNetworkAndDevice(Path);
    object->SetName(object->Path.GetText(), true);
    ObjectList.push_back(object);
    return object;
}

bool CDEVDeviceInstance::RemoveProcessingObject(CDEVProcessingObjectInstance* object,
                                                CDEVConfigurationInstance* configuration)
{
    if (configuration)
        configuration->RemoveProcessingObject(object);
    if (FindConfigurationOf(object))
        return false;
    std::erase(ObjectList, object);
    object->Placed = false;
    return true;
}

std::vector<CDEVProcessingObjectInstance*> CDEVDeviceInstance::GetProcessingObjects() const
{
    std::vector<CDEVProcessingObjectInstance*> out;
    for (const auto& configuration : Configurations)
        for (CDEVProcessingObjectInstance* object : configuration->GetProcessingObjects())
            out.push_back(object);
    return out;
}

void CDEVDeviceInstance::CreateDeviceValue()
{
    if (DeviceValue || Path.GetDeviceName() == kUserMacro)
        return;
    CDEVInfo* network = CDEVInfo::Find(GetRegistry() ? GetRegistry() : GetDesignRegistry());
    if (!network)
        return;
    Identity identity;
    network->AssignUniqueIdentity(identity);
    auto* value = new DeviceLevelValue(identity);
    value->SetDevice(this);
    value->SetDataType(128);
    value->outputOnly = 1;
    value->law.SetLawType(kLawGainLinear);
    value->law.SetPositionRange(0.0, 100.0);
    value->law.SetValueRange(-30.0, 20.0);
    value->law.SetPosition(0.0);
    value->methodCode = kDeviceValueKey;
    value->parameterAddress = static_cast<std::int32_t>(BaseHandle);
    network->Registry().AddOwned(value, network);
    DeviceValue = value;
}

void CDEVDeviceInstance::AfterSerialize()
{
    // Automatic names raise the counter; such a device without a configuration class never
    // needs compiling. A device the user named keeps what was read.
    const std::string name = Path.GetDeviceName();
    if (name.size() > 1 && name[0] == 'U' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        DeviceNameCounter().RaiseTo(std::atoi(name.c_str() + 1));
        if (!HasConfigurationClass())
            NeedsCompile = 0;
    }
}

namespace {
/// The description of the same name among the device type's configurations (a name found in
/// the library may be another type's); the one given when the type has none of that name.
ConfigurationDescriptorRecord* OwnConfiguration(const BoxDescriptorRecord* type, ConfigurationDescriptorRecord* found)
{
    if (!type || !found)
        return found;
    const std::string name = found->GetName();
    for (ConfigurationDescriptorRecord* own : type->GetConfigurations())
        if (own->GetName() == name)
            return own;
    return found;
}
}  // namespace

void CDEVDeviceInstance::Serialize(platform::Archive& ar)
{
    const int version = DesignFileVersion(ar);
    SerializePathAndValues(ar);
    if (ar.IsStoring()) {
        ar << static_cast<std::uint32_t>(ObjectList.size());
        for (CDEVProcessingObjectInstance* object : ObjectList)
            ar.WriteObject(object);
        Handles.SerializeFreeList(ar);
        ar << BaseHandle << TypeId << CurrentConfiguration;
        std::string className = ConfigurationClass ? ConfigurationClass->GetName() : std::string();
        SerializeCountedString(ar, className);
        ar << static_cast<std::uint32_t>(Configurations.size());
        for (auto& configuration : Configurations)
            ar.WriteObject(configuration.get());
        ar.WriteObject(AmxDataSet.get());
        SerializeOptionSettings(ar);
        ar << std::uint8_t{0};  // shared macro data: an older form, never written again
        SerializeCountedString(ar, Description);
        ar << NeedsCompile << DataCheckWord << ParameterChecksum << HardwareWord << NeedsLoad << LoadCounter;
        SerializePageList(ar, Pages);
        ar << TypeDescriptorValue;
        EventFilter.Serialize(ar);
        AfterSerialize();
        return;
    }

    CDEVInfo* network = CDEVInfo::Find(GetDesignRegistry());
    if (!network)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         "a device read without a network");
    // Objects are registered as soon as they are read: the configurations find them by path.
    StoredListReader(ar, "processing object")
        .TakeEach<CDEVProcessingObjectInstance>([&](std::unique_ptr<CDEVProcessingObjectInstance>& object) {
            network->AdoptLoadedObject(object.get());
            ObjectList.push_back(object.release());
        });
    if (version > kHandlesVersion - 1) {
        Handles.SerializeFreeList(ar);
        ar >> BaseHandle;
    }
    ar >> TypeId;
    const PRSInfo* library = network->GetLibrary();
    Type = library ? library->FindBox(TypeId) : nullptr;
    Descriptor = Type;
    ClassId = TypeId;
    SetName(Path.GetText(), true);
    ar >> CurrentConfiguration;
    std::string className;
    SerializeCountedString(ar, className);
    ConfigurationClass = library ? library->FindConfiguration(className) : nullptr;
    Configurations.clear();
    StoredListReader(ar, "configuration")
        .TakeEach<CDEVConfigurationInstance>([&](std::unique_ptr<CDEVConfigurationInstance>& configuration) {
            configuration->Device = this;
            // Device types share configuration names: the description is this type's own.
            configuration->ConfigurationDescriptor = OwnConfiguration(Type, configuration->ConfigurationDescriptor);
            Configurations.push_back(std::move(configuration));
        });
    // Configurations name their objects by registered name, which is the path text; the
    // device's own objects are the ones a configuration can hold, so they are asked first.
    std::unordered_map<std::string, CDEVProcessingObjectInstance*> byName;
    for (CDEVProcessingObjectInstance* object : ObjectList)
        byName.try_emplace(object->GetName(), object);
    ObjectRegistry& registry = network->Registry();
    for (auto& configuration : Configurations)
        configuration->ResolveObjects([&](const std::string& text) -> Possession* {
            auto it = byName.find(text);
            return it != byName.end() ? it->second : registry.Find(Identity(text));
        });
    platform::Object* amx = ar.TakeObject(&CCVSDataSet::Class());
    AmxDataSet.reset(dynamic_cast<CCVSDataSet*>(amx));
    if (amx && !AmxDataSet) {
        delete amx;
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "an object of another class");
    }
    if (version < kOptionBlockVersion)
        ReadOldOptionBlock(ar);
    else
        SerializeOptionSettings(ar);
    // Shared macro data, which older designs (and designs saved before it stopped being
    // written) carry: read so that the rest of the device is found, then dropped.
    std::uint8_t hasMacroData = 0;
    ar >> hasMacroData;
    if (hasMacroData) {
        const std::size_t mark = ar.ReadMark();
        ReadOwnedObject<CCFGSharedMacroData>(ar);
        ar.ForgetObjectsSince(mark);
    }
    SerializeCountedString(ar, Description);
    ar >> NeedsCompile;
    if (version > kCheckWordsVersion - 1)
        ar >> DataCheckWord >> ParameterChecksum;
    if (version > kHardwareVersion - 1)
        ar >> HardwareWord;
    if (version >= kOldWordsFirstVersion && version <= kOldWordsLastVersion) {
        std::uint32_t ignored[2];
        ar >> ignored[0] >> ignored[1];
        NeedsCompile = 1;
    }
    if (version > kNeedsLoadVersion - 1)
        ar >> NeedsLoad;
    if (version > kLoadCounterVersion - 1)
        ar >> LoadCounter;
    if (version > kPagesVersion - 1) {
        SerializePageList(ar, Pages);
        for (auto& page : Pages)
            page->Device = this;
    }
    if (version > kTypeValueVersion - 1)
        ar >> TypeDescriptorValue;
    if (version > kEventFilterVersion - 1)
        EventFilter.Serialize(ar);

    BuildOptionSettings();
    RebuildResources();
    if (CurrentConfiguration < 0 || static_cast<std::size_t>(CurrentConfiguration) >= Configurations.size())
        CurrentConfiguration = 0;
    // A network reading many devices switches their values once its objects are all in.
    if (!network->Registry().IsBulkLoading())
        SwitchValuesToCurrentConfiguration();
    if (version < kImagesVersion) {
        for (auto& configuration : Configurations)
            configuration->CompiledImage.clear();
        NeedsCompile = 1;
    }
    SizeEventFilter();
    AfterSerialize();
}

void CDEVDeviceInstance::SizeEventFilter()
{
    const DefinedEventMask* mask = Type ? DefinedEventMaskOf(Type->Id) : nullptr;
    if (!mask || mask->count == 0)
        return;
    EventFilter.Resize(mask->count, false, false);
    EventFilter.ShareMask(&mask->bytes, mask->count);
}

void CDEVDeviceInstance::ResolveAfterLoad()
{
    ObjectRegistry* registry = GetRegistry() ? GetRegistry() : GetDesignRegistry();
    // An item whose value is not in the design stays, drawn masked.
    for (auto& configuration : Configurations)
        for (auto& item : configuration->PortItems) {
            item->Configuration = configuration.get();
            item->Bind(registry);
        }
    // Every value and store is in now: the pages take their keys' references.
    for (auto& page : Pages) {
        page->Device = this;
        page->RegisterLinks();
    }
}

void CDEVDeviceInstance::ReadOldOptionBlock(platform::Archive& ar)
{
    CDEVConfigurationInstance* first = Configurations.empty() ? nullptr : Configurations.front().get();
    std::unique_ptr<CCVSDataSet> map = ReadOwnedObject<CCVSDataSet>(ar);
    if (first && map)
        first->ContactClosureMap = std::move(map);
    SerializeOptionSettings(ar);
    std::vector<std::unique_ptr<cCCPPortItem>> items;
    SerializePortItems(ar, items);
    if (!first)
        return;
    first->PortItems = std::move(items);
    for (std::size_t i = 1; i < Configurations.size(); ++i)
        Configurations[i]->CopyControlPortItems(*first);
}

}  // namespace korvalin
