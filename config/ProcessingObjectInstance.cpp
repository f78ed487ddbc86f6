#include "config/ProcessingObjectInstance.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/NameCounter.h"
#include "classlib/PRSInfo.h"
#include "model/ArchiveText.h"
#include "model/CStringList.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "values/ManagedValue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace korvalin {

namespace {

/// Objects stored since this version carry their handle; since 23 the class header value,
/// since 27 their preset stores and links, since 32 the device type, since 41 coefficients
/// and since 43 the export flag and label.
constexpr int kHandleVersion = 6;
constexpr int kHeaderValueVersion = 23;
constexpr int kPresetsAndLinksVersion = 27;
constexpr int kDeviceTypeVersion = 32;
constexpr int kCoefficientsVersion = 41;
constexpr int kLabelVersion = 43;

}  // namespace

const PRSInfo* GetDesignLibrary()
{
    ValueNetwork* network = ValueNetwork::Find(GetDesignRegistry());
    return network ? network->GetLibrary() : nullptr;
}

CDEVInstanceNetwork* GetInstanceNetwork()
{
    return dynamic_cast<CDEVInstanceNetwork*>(ValueNetwork::Find(GetDesignRegistry()));
}

OptionMethodChange ApplyOptionToValues(CDEVInstanceNetwork& network, CDEVInstanceBase& instance,
                                       const PRSDescriptor& descriptor, std::uint16_t optionId,
                                       std::uint16_t newValue, std::uint16_t oldValue)
{
    std::vector<MethodDescriptorRecord*> before =
        descriptor.GetMethodsWithCondition(optionId, static_cast<std::int16_t>(oldValue));
    std::vector<MethodDescriptorRecord*> after =
        descriptor.GetMethodsWithCondition(optionId, static_cast<std::int16_t>(newValue));
    OptionMethodChange change;
    std::vector<Identity> gone;
    for (MethodDescriptorRecord* method : before) {
        const auto same = std::find_if(after.begin(), after.end(), [&](MethodDescriptorRecord* m) {
            return m->MethodCode == method->MethodCode;
        });
        if (same == after.end())
            change.methodLost = true;
        CCOMManagedAES24Link* value =
            network.FindManagedValue(&instance, static_cast<std::uint32_t>(method->MethodCode));
        if (!value)
            continue;
        if (same != after.end()) {
            value->BindToMethod(**same);
            PossessionNotice notice(kNoticeValueChanged);
            value->Notify(notice, nullptr, true);
            after.erase(same);
        } else {
            PossessionNotice notice(kNoticeGoingAway);
            value->Notify(notice, nullptr, true);
            gone.push_back(value->GetIdentity());
        }
    }
    // A value told that it is going away must go: kept registered and owned, it would stay in
    // the design and be stored with a method its instance no longer has.
    for (const Identity& id : gone) {
        instance.ValueIds.Remove(id);
        network.ReleaseValue(id, true);
    }
    // A method of the new setting that took over no value is new to the instance's controls,
    // whether or not a value of it is still about.
    change.methodGained = !after.empty();
    // What is left of the new setting's methods has no value yet (it went when the option
    // last left this setting).
    std::erase_if(after, [&](MethodDescriptorRecord* m) {
        return network.FindManagedValue(&instance, static_cast<std::uint32_t>(m->MethodCode)) != nullptr;
    });
    if (!after.empty())
        network.CreateMethodValues(instance, after);
    return change;
}

const platform::RuntimeClass& CDEVProcessingObjectInstance::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CDEVProcessingObjectInstance>("CDEVProcessingObjectInstance", 1);
    return c;
}

CDEVProcessingObjectInstance::CDEVProcessingObjectInstance() = default;

CDEVProcessingObjectInstance::CDEVProcessingObjectInstance(const CAES24Path& path, ClassDescriptor* cls,
                                                           PRSDescriptor* deviceType)
    : CDEVProcessingObjectInstance()
{
    DeviceType = deviceType;
    DeviceTypeId = deviceType ? deviceType->Id : 0;
    Path = path;
    SetName(Path.GetText(), true);
    SetClass(cls);
    if (cls)
        ClassHeaderValue = cls->HeaderValue;
    BuildOptionSettings();
    ResizeCoefficients();
}

CDEVProcessingObjectInstance::~CDEVProcessingObjectInstance()
{
    // A holder's end deletes the holders queued for deletion; an object that never needed its
    // holder does the same, so that queued holders go when they always went.
    if (!holder_ && !ObjectRegistry::IsShuttingDown())
        if (ObjectRegistry* registry = HolderRegistry())
            registry->DeleteQueuedHolders();
}

void CDEVProcessingObjectInstance::SetClass(ClassDescriptor* cls)
{
    Descriptor = cls;
    ClassId = cls ? cls->Id : 0;
}

ClassDescriptor* CDEVProcessingObjectInstance::GetClass() const
{
    // Only SetClass sets an object's descriptor.
    return static_cast<ClassDescriptor*>(Descriptor);
}

bool CDEVProcessingObjectInstance::HasApplicableMethod(std::int32_t methodCode) const
{
    if (!GetClass())
        return false;
    for (MethodDescriptorRecord* method : GetClass()->GetMethodsWithCode(methodCode))
        if (IsApplicable(*method))
            return true;
    return false;
}

void CDEVProcessingObjectInstance::SetHandle(std::int32_t handle)
{
    Handle = handle;
    ObjectRegistry* registry = GetRegistry();
    if (!registry)
        return;
    // By class id: every object placed pays this for each of its values, and a cast walks the
    // class tree.
    for (const Identity& id : ValueIds)
        if (Possession* found = registry->Find(id); found && found->IsKindOf(kClassIdAES24Link))
            static_cast<CCOMManagedAES24Link*>(found)->ResolveParameterAddress();
}

void CDEVProcessingObjectInstance::BuildOptionSettings()
{
    if (GetClass())
        ReplaceOptionSettings(GetClass()->MakeOptionSettings(DeviceType));
}

void CDEVProcessingObjectInstance::ResizeCoefficients()
{
    if (!GetClass())
        return;
    std::int32_t n = std::max(0, GetClass()->GetCoefficientCount(this, 0));
    if (static_cast<std::size_t>(n) != Coefficients.size())
        Coefficients.assign(static_cast<std::size_t>(n), 0);
}

void CDEVProcessingObjectInstance::SetCoefficients(const std::uint32_t* values, std::int32_t start, std::int32_t n)
{
    const auto count = static_cast<std::int32_t>(Coefficients.size());
    if (n == -1 || n > count)
        n = count;
    if (n <= 0 || start < 0)
        return;
    std::copy_n(values + start, n, Coefficients.begin());
}

std::uint32_t CDEVProcessingObjectInstance::GetHandleCount() const
{
    return GetClass() ? GetClass()->GetObjectCount() : 0;
}

std::uint32_t CDEVProcessingObjectInstance::CountApplicableMethods() const
{
    if (!GetClass())
        return 0;
    std::uint32_t n = 0;
    for (MethodDescriptorRecord* method : GetClass()->GetMethods())
        if (IsApplicable(*method))
            ++n;
    return n;
}

std::vector<OptionDescriptorRecord*> CDEVProcessingObjectInstance::CollectOptionDescriptors() const
{
    if (!GetClass())
        return {};
    std::vector<OptionDescriptorRecord*> options = GetClass()->GetOptions();
    if (!GetClass()->OptionNames.empty() && DeviceType)
        for (std::uint16_t name : GetClass()->OptionNames)
            if (OptionDescriptorRecord* keyed = DeviceType->FindKeyedOption(name))
                options.push_back(keyed);
    return options;
}

std::vector<std::unique_ptr<PortDescriptorRecord>> CDEVProcessingObjectInstance::GetPorts() const
{
    std::vector<std::unique_ptr<PortDescriptorRecord>> ports;
    if (!GetClass())
        return ports;
    std::vector<std::unique_ptr<PortDescriptorRecord>> all = GetClass()->GetPorts();
    SelectApplicable(ports, all);
    return ports;
}

void CDEVProcessingObjectInstance::NotifyValues(std::int32_t kind)
{
    ObjectRegistry* registry = GetRegistry();
    if (!registry)
        return;
    // Each value is found in the registry's index, at a place in memory no other value's
    // finding predicts. All are asked for first, one not waiting for another (only asked for:
    // each is found in its turn, as a notice may change the registry), so that the finding in
    // turn finds them at hand.
    registry->PrefetchEach(ValueIds);
    for (std::size_t i = 0; i < ValueIds.size(); ++i)
        if (Possession* value = ValueIds.FindIn(*registry, i)) {
            PossessionNotice notice(kind);
            value->Notify(notice, nullptr, true);
        }
}

void CDEVProcessingObjectInstance::NotifyValuesOn()
{
    NotifyValues(kNoticeValueInUse);
}

void CDEVProcessingObjectInstance::NotifyValuesOff()
{
    NotifyValues(kNoticeValueNotInUse);
}

void CDEVProcessingObjectInstance::OnOptionChanged(std::uint16_t optionId, std::uint16_t newValue,
                                                   std::uint16_t oldValue)
{
    CDEVInstanceNetwork* network = GetInstanceNetwork();
    if (!GetClass() || !network)
        return;
    network->InvalidateConfigurationOf(this);
    ApplyOptionToValues(*network, *this, *GetClass(), optionId, newValue, oldValue);
    // Applying all the settings ends with OnOptionsApplied, which makes the stores again from
    // the final options: stores made for each setting on the way would be thrown away.
    if (!IsApplyingAllOptions()) {
        ReleasePresetStores();
        CreatePresetStores();
    }
    ResizeCoefficients();
    // Open control panels show the controls of the values the object has under its new options.
    RefreshMapWindows();
}

void CDEVProcessingObjectInstance::RaiseNameCounter() const
{
    const std::string name = Path.GetObjectName();
    if (name.size() > 1 && name[0] == 'P' && std::isdigit(static_cast<unsigned char>(name[1])))
        ProcessingObjectNameCounter().RaiseTo(std::atoi(name.c_str() + 1));
}

void CDEVProcessingObjectInstance::Serialize(platform::Archive& ar)
{
    const int version = DesignFileVersion(ar);
    const PRSInfo* library = GetDesignLibrary();
    SerializePathAndValues(ar);
    Identity::Serialize(ar);
    if (ar.IsStoring()) {
        if (library)
            const_cast<PRSInfo*>(library)->SerializeClassRef(ar, ClassId, Descriptor, false);
        else
            ar << ClassId;
        SerializeOptionSettings(ar);
        ar << std::int32_t{0};
        ar << Handle << ClassHeaderValue;
        SerializeOwnedList(ar, PresetStores);
        SerializeOwnedList(ar, Links);
        if (library)
            const_cast<PRSInfo*>(library)->SerializeClassRef(ar, DeviceTypeId, DeviceType, false);
        else
            ar << DeviceTypeId;
        ar << static_cast<std::int32_t>(Coefficients.size());
        for (std::uint32_t word : Coefficients)
            ar << word;
        ar << static_cast<std::uint8_t>(ExportFlag ? 1 : 0);
        ar.WriteString(Label);
    } else {
        if (!library)
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                             "a processing object read without a class library");
        PRSInfo* lib = const_cast<PRSInfo*>(library);
        SetClass(dynamic_cast<ClassDescriptor*>(lib->SerializeClassRef(ar, ClassId, nullptr, false)));
        SerializeOptionSettings(ar);
        CStringList discarded;
        SerializeStringList(discarded, ar);
        if (version > kHandleVersion - 1)
            ar >> Handle;
        if (version > kHeaderValueVersion - 1)
            ar >> ClassHeaderValue;
        if (version > kPresetsAndLinksVersion - 1) {
            SerializeOwnedList(ar, PresetStores);
            SerializeOwnedList(ar, Links);
            // The stores and links are read later in the file: the holder takes them once
            // everything is read.
            if (ObjectRegistry* registry = HolderRegistry(); registry && !(PresetStores.empty() && Links.empty())) {
                PresetHolder& holder = MakeHolder();
                for (const auto* list : {&PresetStores, &Links})
                    for (const auto& id : *list)
                        registry->AddPendingReference(*id, &holder, nullptr);
            }
        }
        if (version < kDeviceTypeVersion) {
            DeviceType = nullptr;
        } else {
            DeviceType = lib->SerializeClassRef(ar, DeviceTypeId, nullptr, false);
        }
        if (version > kCoefficientsVersion - 1) {
            std::uint32_t count = ReadRecordCount(ar, 4);
            Coefficients.assign(count, 0);
            for (std::uint32_t& word : Coefficients)
                ar >> word;
        }
        if (version > kLabelVersion - 1) {
            std::uint8_t flag = 0;
            ar >> flag;
            ExportFlag = flag != 0;
            Label = ar.ReadString();
        }
    }
    if (GetClass()) {
        BuildOptionSettings();
        ResizeCoefficients();
    }
    RaiseNameCounter();
}

}  // namespace korvalin
