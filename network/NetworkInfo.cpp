#include "network/NetworkInfo.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "model/CStringList.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/UndoHistory.h"
#include "network/NetworkServices.h"
#include "platform/UiServices.h"
#include "values/DesignRegistryScope.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace korvalin {

namespace {

constexpr int kOldIdentityListsVersion = 22;
constexpr int kDesignFileIdVersion = 39;

/// Drops every later listing of a value listed twice, keeping its first place. A sorted copy
/// finds repeats without hashing every value of a large design; the list is only rewritten
/// when there is one.
template <class T>
void EraseRepeatedValues(std::vector<T*>& list)
{
    std::vector<T*> sorted(list);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
        return;
    std::unordered_set<T*> seen;
    std::erase_if(list, [&](T* v) { return !seen.insert(v).second; });
}

/// The number by which the event log knows a design file, from the time it was made (UTC).
std::uint32_t MakeDesignFileId(std::time_t now)
{
    std::tm t{};
    gmtime_r(&now, &t);
    const std::uint32_t seconds = 1800u * t.tm_hour + 30u * t.tm_min + t.tm_sec / 2u;
    return static_cast<std::uint32_t>(t.tm_mday - 1) +
           31u * (static_cast<std::uint32_t>(t.tm_mon) +
                  12u * (static_cast<std::uint32_t>(t.tm_year % 100) + 100u * seconds));
}

}  // namespace

const platform::RuntimeClass& CDEVInfo::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CDEVInfo>("CDEVInfo", 1, &Identity::Class());
    return c;
}

namespace {
PossessionOwner* loadOwner = nullptr;
const PRSInfo* loadLibrary = nullptr;
}  // namespace

void CDEVInfo::SetLoadOwner(PossessionOwner* owner, const PRSInfo* library)
{
    loadOwner = owner;
    loadLibrary = library;
}

CDEVInfo::CDEVInfo() : CDEVInfo(*GetDesignRegistry(), loadOwner ? loadLibrary : nullptr) {}

CDEVInfo::CDEVInfo(ObjectRegistry& registry, const PRSInfo* library)
    : Possession(std::string(kRegisteredName)), PossessionOwner(&registry), library_(library)
{
    Reset(0, 0xFFFFFFFF);
    pcHandle_ = Allocate(1);
    designFileId_ = MakeDesignFileId(std::time(nullptr));
}

CDEVInfo::~CDEVInfo() = default;

CDEVInfo* CDEVInfo::Find(ObjectRegistry* registry)
{
    return dynamic_cast<CDEVInfo*>(ValueNetwork::Find(registry));
}

void CDEVInfo::RenewDesignFileId()
{
    designFileId_ = MakeDesignFileId(std::time(nullptr));
}

void CDEVInfo::ApplyPcAddress(std::int32_t address)
{
    if (address >= 1 && address <= 254)
        pcHandle_ = static_cast<std::uint32_t>(address) - 512u;
}

bool CDEVInfo::OnNotify(PossessionNotice& notice)
{
    if (notice.kind == kNoticeNameSelected) {
        const void* named = static_cast<PossessionTextNotice&>(notice).pointer;
        for (CDEVDeviceInstance* device : devices_)
            if (static_cast<const void*>(device) == named)
                device->OnNotify(notice);
    }
    return Possession::OnNotify(notice);
}

bool CDEVInfo::OnNotify(Possession* possession, PossessionNotice& notice)
{
    if (notice.kind == kNoticeSetValue || notice.kind == kNoticeValueChanged)
        if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(possession))
            SendValueChange(*value, notice);
    return PossessionOwner::OnNotify(possession, notice);
}

bool CDEVInfo::IsOnline() const
{
    return services_ && services_->IsOnline();
}

void CDEVInfo::SendValueChange(CCOMManagedAES24Link& value, PossessionNotice& notice)
{
    // Without an online side nothing is sent.
    if (services_)
        services_->OnValueNotice(value, notice);
}

void CDEVInfo::BroadcastPresetRecall(std::uint16_t group, std::uint16_t index)
{
    if (services_ && services_->IsOnline())
        services_->BroadcastPresetRecall(group, index);
}

// ---------------------------------------------------------------- devices

CDEVDeviceInstance* CDEVInfo::CreateDevice(std::uint32_t typeId, const CAES24Path& path)
{
    BoxDescriptorRecord* type = library_ ? library_->FindBox(typeId) : nullptr;
    if (!type) {
        status_ = kUnknownType;
        return nullptr;
    }
    const std::uint32_t base = Allocate(CDEVDeviceInstance::kHandleRange);
    if (base == kNone) {
        status_ = kNoHandles;
        return nullptr;
    }
    auto* device = new CDEVDeviceInstance(type, path, base);
    Registry().AddOwned(device, this);
    devices_.push_back(device);
    device->CreateDeviceValue();
    CreateValuesForMethodGroup(*type, true, device, nullptr, device->ValueIds);
    if (!(type->DescriptorFlags & 1))
        ResolvePending();
    pending_.clear();
    PossessionPointerNotice created(kNoticeDeviceCreated, device);
    NotifyNetwork(created);
    status_ = kDone;
    SelectDevice(device);
    device->ApplyOptionSettings();
    return device;
}

bool CDEVInfo::SelectDevice(CDEVDeviceInstance* device)
{
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
        status_ = kNotInList;
        return false;
    }
    selected_ = device;
    status_ = kDone;
    PossessionPointerNotice notice(kNoticeDeviceSelected, device);
    NotifyNetwork(notice);
    return true;
}

void CDEVInfo::ReleaseInstanceValues(CDEVInstanceBase& instance, bool notify)
{
    std::vector<std::unique_ptr<Identity>> ids = std::move(instance.ValueIds);
    instance.ValueIds.clear();
    for (const auto& id : ids)
        ReleaseValue(*id, notify);
}

bool CDEVInfo::DeleteDevice(CDEVDeviceInstance* device)
{
    auto it = std::find(devices_.begin(), devices_.end(), device);
    if (it == devices_.end()) {
        status_ = kNotInList;
        return false;
    }
    // A device that goes away changes the network the link serves: the designer goes offline
    // (the link tells the user when it was online).
    CDEVDeviceInstance::GoOffline();
    const bool shuttingDown = ObjectRegistry::IsShuttingDown();
    if (selected_ == device) {
        selected_ = nullptr;
        if (!shuttingDown) {
            PossessionPointerNotice notice(kNoticeDeviceSelected, nullptr);
            NotifyNetwork(notice);
        }
    }
    Free(device->BaseHandle, CDEVDeviceInstance::kHandleRange);
    ReleaseInstanceValues(*device, false);
    if (CCOMManagedContinuous* level = device->DeviceValue) {
        device->DeviceValue = nullptr;
        if (services_)
            services_->ForgetValue(*level);
        if (!shuttingDown)
            Registry().RemoveOwned(level, this);
    }
    if (!shuttingDown) {
        for (CDEVProcessingObjectInstance* object : device->GetObjectList()) {
            CDEVObjectNotice notice(kNoticeObjectRemoving, device, object);
            NotifyNetwork(notice);
            ReleaseInstanceValues(*object, true);
        }
        std::vector<CDEVProcessingObjectInstance*> objects = device->GetObjectList();
        device->ObjectList.clear();
        for (auto& configuration : device->Configurations)
            configuration->Objects.clear();
        for (CDEVProcessingObjectInstance* object : objects)
            Registry().RemoveOwned(object, this);
    }
    devices_.erase(std::find(devices_.begin(), devices_.end(), device));
    if (!shuttingDown) {
        PossessionPointerNotice notice(kNoticeDeviceDeleting, device);
        NotifyNetwork(notice);
        Registry().RemoveOwned(device, this);
    }
    status_ = kDone;
    // Undo records may point into the device's configurations.
    UndoHistory::Instance().Clear();
    return true;
}

void CDEVInfo::InvalidateAllImages()
{
    for (CDEVDeviceInstance* device : devices_)
        device->InvalidateImages();
}

void CDEVInfo::OnCommsStarted()
{
    for (CDEVDeviceInstance* device : devices_) {
        DeviceDataSources sources = CollectDataSources(*device);
        UpdateParameterChecksum(*this, *device, sources);
    }
}

void CDEVInfo::OnCommsStopped()
{
    for (CDEVDeviceInstance* device : devices_)
        SetConfigurationsOffline(*device);
}

bool CDEVInfo::ConvertDeviceType(CDEVDeviceInstance* device)
{
    constexpr std::uint32_t k4760 = 768, k4760II = 773;
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end() ||
        (device->TypeId != k4760 && device->TypeId != k4760II))
        return false;
    BoxDescriptorRecord* other = library_ ? library_->FindBox(device->TypeId == k4760 ? k4760II : k4760) : nullptr;
    if (!other)
        return false;
    device->Type = other;
    device->Descriptor = other;
    device->TypeId = device->ClassId = other->Id;
    device->TypeDescriptorValue = static_cast<std::int32_t>(other->HeaderValue);
    device->BuildOptionSettings();
    RebuildDeviceValues(*device);
    device->RebuildResources();
    PossessionNotice notice(kNoticeDeviceTypeChanged);
    device->NotifyHolders(notice, nullptr, false, false);
    device->SetNeedsCompile(true);
    return true;
}

void CDEVInfo::RenameDevice(CDEVDeviceInstance* device, const CAES24Path& path)
{
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end())
        return;
    // Configurations find their objects by path text when a file is read: every registered
    // name changes together with its path.
    device->Path = path;
    device->SetName(path.GetText(), true);
    for (CDEVProcessingObjectInstance* object : device->GetProcessingObjects()) {
        object->Path.SetNetworkAndDevice(path);
        object->SetName(object->Path.GetText(), true);
        CDEVObjectNotice notice(kNoticeObjectPathChanged, device, object);
        NotifyNetwork(notice);
        object->NotifyHolders(notice, nullptr, false, false);
    }
    PossessionPointerNotice notice(kNoticeDeviceRenamed, device);
    NotifyNetwork(notice);
    device->NotifyHolders(notice, nullptr, false, false);
}

void CDEVInfo::RenameProcessingObject(CDEVProcessingObjectInstance* object, const std::string& objectName)
{
    object->Path.SetObjectName(objectName);
    object->SetName(object->Path.GetText(), true);
    CDEVObjectNotice notice(kNoticeObjectPathChanged, DeviceOf(object), object);
    NotifyNetwork(notice);
    object->NotifyHolders(notice, nullptr, false, false);
}

bool CDEVInfo::IsDevicePathUnique(const CAES24Path& path) const
{
    return FindDeviceByPath(path.GetText()) == nullptr;
}

CDEVDeviceInstance* CDEVInfo::FindDeviceByPath(const std::string& text) const
{
    for (CDEVDeviceInstance* device : devices_)
        if (device->Path.GetText() == text)
            return device;
    return nullptr;
}

CDEVDeviceInstance* CDEVInfo::FindDeviceOfConfiguration(const CDEVConfigurationInstance* configuration) const
{
    for (CDEVDeviceInstance* device : devices_)
        for (const auto& c : device->Configurations)
            if (c.get() == configuration)
                return device;
    return nullptr;
}

ValueDevice* CDEVInfo::FindDeviceOfObject(const ValueObject* object)
{
    if (CDEVDeviceInstance* macro = GetMacroDevice(); macro && macro->HasObject(object))
        return macro;
    for (CDEVDeviceInstance* device : devices_)
        if (device->HasObject(object))
            return device;
    return nullptr;
}

CDEVDeviceInstance* CDEVInfo::DeviceOf(const Possession* object) const
{
    auto lists = [object](const CDEVDeviceInstance* device) {
        const auto& objects = device->GetObjectList();
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    };
    // A processing object's path begins with its device's: that device's list is looked at
    // first, so that a change to one object (every object added to a large network makes one)
    // does not walk the objects of every device.
    if (const auto* instance = dynamic_cast<const CDEVProcessingObjectInstance*>(object)) {
        const std::string& path = instance->Path.GetText();
        for (CDEVDeviceInstance* device : devices_) {
            const std::string& prefix = device->Path.GetText();
            if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                path[prefix.size()] == device->Path.GetSeparator() && lists(device))
                return device;
        }
    }
    for (CDEVDeviceInstance* device : devices_)
        for (CDEVProcessingObjectInstance* o : device->GetObjectList())
            if (o == object)
                return device;
    return nullptr;
}

// ---------------------------------------------------------------- processing objects

CDEVProcessingObjectInstance* CDEVInfo::AddProcessingObject(std::uint32_t classId,
                                                            CDEVConfigurationInstance* configuration,
                                                            CDEVDeviceInstance* device)
{
    if (!device)
        return nullptr;
    // The object is of this design whichever design is current: its class comes from this
    // network's library, its values and links are registered here.
    DesignRegistryScope design(&Registry());
    CDEVProcessingObjectInstance* object = device->AddProcessingObject(classId, configuration);
    if (!object)
        return nullptr;
    ClassDescriptor* cls = object->GetClass();
    const bool sharesDeviceHandles = cls && (cls->DescriptorFlags & 2);
    const bool noProgram = !(device->Type && (device->Type->DescriptorFlags & 1));
    if (!sharesDeviceHandles && !noProgram &&
        configuration->CountNeededHandles() > static_cast<std::uint64_t>(std::max(configuration->HandleCount, 0))) {
        // Numbering past the block would give the object the next configuration's handles.
        device->RemoveProcessingObject(object, configuration);
        delete object;
        platform::Ui().MessageBox("Configuration \"" + configuration->Name + "\" has no network handles left for "
                                  "another processing object.",
                                  platform::kMbOk | platform::kMbIconWarning);
        return nullptr;
    }
    if (sharesDeviceHandles) {
        ObjectRegistry& registry = Registry();
        for (const auto& id : object->ValueIds)
            if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(*id)))
                if (std::find(pending_.begin(), pending_.end(), value) == pending_.end())
                    pending_.push_back(value);
    }
    Registry().AddOwned(object, this);
    if (cls)
        CreateValuesForMethodGroup(*cls, false, nullptr, object, object->ValueIds);
    if (noProgram || sharesDeviceHandles) {
        object->Handle = static_cast<std::int32_t>(device->BaseHandle);
        ResolvePending();
    } else {
        configuration->AssignHandlesAfterAdding(object);
    }
    pending_.clear();
    object->ApplyOptionSettings();
    return object;
}

void CDEVInfo::RemoveProcessingObject(CDEVProcessingObjectInstance* object, CDEVConfigurationInstance* configuration,
                                      CDEVDeviceInstance* device)
{
    if (!device)
        return;
    const bool wasPlaced = object->Placed;
    if (!device->RemoveProcessingObject(object, configuration))
        return;
    CDEVObjectNotice notice(kNoticeObjectRemoving, device, object);
    NotifyNetwork(notice);
    const ClassDescriptor* cls = object->GetClass();
    if (wasPlaced && cls && (cls->DescriptorFlags & 2)) {
        // An object of such a class reuses the device's own values: they stay with the device.
        ObjectRegistry& registry = Registry();
        std::erase_if(object->ValueIds, [&registry](const std::unique_ptr<Identity>& id) {
            auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(*id));
            return value && value->GetDevice();
        });
    }
    object->ReleasePresetStores();
    object->ReleaseLinks();
    ReleaseInstanceValues(*object, true);
    Registry().RemoveOwned(object, this);
    // Undo records may point at the object.
    UndoHistory::Instance().Clear();
}

void CDEVInfo::RemoveObjectFromDesign(CDEVProcessingObjectInstance* object)
{
    for (CDEVDeviceInstance* device : devices_)
        if (CDEVConfigurationInstance* configuration = device->FindConfigurationOf(object)) {
            RemoveProcessingObject(object, configuration, device);
            return;
        }
    if (CDEVDeviceInstance* macro = GetMacroDevice())
        if (CDEVConfigurationInstance* configuration = macro->FindConfigurationOf(object))
            RemoveProcessingObject(object, configuration, macro);
}

void CDEVInfo::AdoptLoadedObject(CDEVProcessingObjectInstance* object)
{
    Registry().AddOwned(object, this);
}

void CDEVInfo::InvalidateConfigurationOf(CDEVProcessingObjectInstance* object)
{
    if (CDEVDeviceInstance* device = DeviceOf(object))
        if (CDEVConfigurationInstance* configuration = device->FindConfigurationOf(object))
            configuration->InvalidateImages();
}

// ---------------------------------------------------------------- values

void CDEVInfo::AssignUniqueIdentity(Identity& identity)
{
    ObjectRegistry& registry = Registry();
    do {
        const std::uint32_t number = registry.MakeRandomNumber();
        identity.SetNameAndNumber(number, std::to_string(number));
    } while (registry.Find(identity));
}

CCOMManagedAES24Link* CDEVInfo::CreateManagedValue(const MethodDescriptorRecord& method, bool deviceFlag,
                                                   CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object)
{
    Identity identity;
    AssignUniqueIdentity(identity);
    CCOMManagedAES24Link* value = nullptr;
    if (method.MethodKind == MethodDescriptorRecord::kDiscrete)
        value = new CCOMManagedDiscrete(identity);
    else
        value = new CCOMManagedContinuous(identity);
    value->SetDevice(deviceFlag ? device : nullptr);
    value->SetProcessingObject(deviceFlag ? nullptr : object);
    value->methodCode = static_cast<std::uint32_t>(method.MethodCode);
    value->methodNameId = method.NameId;
    value->BindToMethod(method);
    if (!deviceFlag)
        value->LoadDefaultValue();
    if (method.Direction == kMethodOutput)
        value->outputOnly = 1;
    return AddOrReuse(value);
}

CCOMManagedAES24Link* CDEVInfo::AddOrReuse(CCOMManagedAES24Link* value)
{
    for (CCOMManagedAES24Link* pending : pending_)
        if (pending->methodCode == value->methodCode) {
            delete value;
            return pending;
        }
    if (value->outputOnly) {
        auto& outputs = value->GetClassId() == kClassIdManagedDiscrete ? discreteOutputs_ : continuousOutputs_;
        if (std::none_of(outputs.begin(), outputs.end(), [&](const Identity& id) { return id.IsEqual(*value); }))
            outputs.push_back(value->GetIdentity());
    }
    Registry().AddOwned(value, this);
    pending_.push_back(value);
    values_.push_back(value);
    return value;
}

void CDEVInfo::CreateValuesForMethods(const std::vector<MethodDescriptorRecord*>& methods, bool deviceFlag,
                                      CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object,
                                      std::vector<std::unique_ptr<Identity>>& ids)
{
    for (MethodDescriptorRecord* method : methods) {
        CCOMManagedAES24Link* value = CreateManagedValue(*method, deviceFlag, device, object);
        if (value && std::none_of(ids.begin(), ids.end(), [&](const auto& id) { return id->IsEqual(*value); }))
            ids.push_back(std::make_unique<Identity>(value->GetIdentity()));
    }
}

void CDEVInfo::ResolvePending()
{
    for (CCOMManagedAES24Link* value : pending_)
        value->ResolveParameterAddress();
}

void CDEVInfo::ReleaseValue(const Identity& id, bool notify)
{
    ObjectRegistry& registry = Registry();
    auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id));
    if (!value)
        return;
    auto dropFrom = [&](std::vector<Identity>& outputs) {
        std::erase_if(outputs, [&](const Identity& o) { return o.IsEqual(*value); });
    };
    dropFrom(continuousOutputs_);
    dropFrom(discreteOutputs_);
    std::erase(values_, value);
    std::erase(pending_, value);
    if (services_)
        services_->ForgetValue(*value);
    if (notify) {
        PossessionPointerNotice notice(kNoticeValueRemoving, value);
        NotifyNetwork(notice);
    }
    registry.RemoveOwned(value, this);
}

CCOMManagedAES24Link* CDEVInfo::FindManagedValue(const Possession* object, std::uint32_t methodCode)
{
    for (CCOMManagedAES24Link* value : values_) {
        if (value->methodCode != methodCode)
            continue;
        if ((value->GetProcessingObject() && AsPossession(value->GetProcessingObject()) == object) ||
            (!value->GetProcessingObject() && value->GetDevice() && AsPossession(value->GetDevice()) == object))
            return value;
    }
    return nullptr;
}

CCOMManagedAES24Link* CDEVInfo::FindValueByHandle(std::int32_t address, std::uint32_t methodCode)
{
    for (CCOMManagedAES24Link* value : values_)
        if (value->parameterAddress == address && value->methodCode == methodCode)
            return value;
    return nullptr;
}

void CDEVInfo::RebuildDeviceValues(CDEVInstanceBase& instance)
{
    ObjectRegistry& registry = Registry();
    std::vector<std::unique_ptr<Identity>> old = std::move(instance.ValueIds);
    instance.ValueIds.clear();
    for (const auto& id : old)
        if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(*id)))
            pending_.push_back(value);
    if (instance.IsDevice()) {
        auto& device = static_cast<CDEVDeviceInstance&>(instance);
        if (device.Type)
            CreateValuesForMethodGroup(*device.Type, true, &device, nullptr, instance.ValueIds);
    } else {
        auto& object = static_cast<CDEVProcessingObjectInstance&>(instance);
        if (object.GetClass())
            CreateValuesForMethodGroup(*object.GetClass(), false, nullptr, &object, instance.ValueIds);
    }
    std::vector<CCOMManagedAES24Link*> stale;
    for (CCOMManagedAES24Link* value : pending_)
        if (!instance.OwnsValue(*value))
            stale.push_back(value);
    pending_.clear();
    for (CCOMManagedAES24Link* value : stale)
        ReleaseValue(value->GetIdentity(), true);
    instance.ApplyOptionSettings();
}

void CDEVInfo::CreateMethodValues(CDEVInstanceBase& instance,
                                  const std::vector<MethodDescriptorRecord*>& methods)
{
    // Only the instance's own values may be handed back for a method code: another
    // instance's pending values wait for their own placing.
    std::vector<CCOMManagedAES24Link*> waiting = std::exchange(pending_, {});
    if (instance.IsDevice()) {
        auto& device = static_cast<CDEVDeviceInstance&>(instance);
        CreateValuesForMethods(methods, true, &device, nullptr, instance.ValueIds);
        // As when the device was made: a programmed device's values get their addresses when
        // its handles are numbered.
        if (!device.Type || !(device.Type->DescriptorFlags & 1))
            ResolvePending();
    } else {
        CreateValuesForMethods(methods, false, nullptr, &static_cast<CDEVProcessingObjectInstance&>(instance),
                               instance.ValueIds);
        ResolvePending();
    }
    pending_ = std::move(waiting);
}

void CDEVInfo::RecomputeValueHandles()
{
    for (CCOMManagedAES24Link* value : values_)
        value->ResolveParameterAddress();
}

void CDEVInfo::CollectOutputValues()
{
    for (CCOMManagedAES24Link* value : values_) {
        if (!value->outputOnly)
            continue;
        auto& outputs = value->GetClassId() == kClassIdManagedDiscrete ? discreteOutputs_ : continuousOutputs_;
        if (std::none_of(outputs.begin(), outputs.end(), [&](const Identity& id) { return id.IsEqual(*value); }))
            outputs.push_back(value->GetIdentity());
    }
}

CDEVProcessingObjectInstance* CDEVInfo::FindObjectOfValue(const CCOMManagedAES24Link& value) const
{
    for (CDEVDeviceInstance* device : devices_)
        for (CDEVProcessingObjectInstance* object : device->GetObjectList())
            if (object->OwnsValue(value))
                return object;
    return nullptr;
}

CDEVDeviceInstance* CDEVInfo::FindOwnerOfValue(const CCOMManagedAES24Link& value) const
{
    for (CDEVDeviceInstance* device : devices_)
        if (device->OwnsValue(value))
            return device;
    return nullptr;
}

bool CDEVInfo::Validate(bool& remove, CStringList& report)
{
    remove = false;
    UpgradeOldValues();
    CollectOutputValues();
    // Objects that no configuration holds any more are taken out of the design.
    for (bool again = true; again;) {
        again = false;
        for (CDEVDeviceInstance* device : devices_) {
            for (CDEVProcessingObjectInstance* object : device->GetObjectList())
                if (!device->FindConfigurationOf(object)) {
                    std::erase(device->ObjectList, object);
                    object->Placed = false;
                    ReleaseInstanceValues(*object, true);
                    // A damaged file can leave a value naming the object without the object
                    // owning it: such a value must not keep pointing at what is deleted here.
                    for (CCOMManagedAES24Link* value : values_)
                        if (value->GetProcessingObject() == object)
                            value->SetProcessingObject(nullptr);
                    Registry().RemoveOwned(object, this);
                    again = true;
                    break;
                }
            if (again)
                break;
        }
    }
    PossessionNotice rebind(kNoticeRebindValue);
    Registry().NotifyAllOfKind(kClassIdAES24Link, rebind, true);
    bool removed = false;
    for (bool again = true; again;) {
        again = false;
        for (CCOMManagedAES24Link* value : values_) {
            if (value->IsBound())
                continue;
            if (CDEVProcessingObjectInstance* object = FindObjectOfValue(*value)) {
                value->SetProcessingObject(object);
                value->Rebind();
                if (value->IsBound())
                    continue;
            } else if (CDEVDeviceInstance* device = FindOwnerOfValue(*value)) {
                value->SetDevice(device);
                value->Rebind();
                if (value->IsBound())
                    continue;
            }
            report.AddTail("Stray control " + value->GetMethodName() + " found and removed");
            // A damaged file can give the value an identity the registry answers with another
            // object: the value still leaves the network's list (or the check would start over
            // on it for ever), and the registry, which owns it, deletes it with the design.
            if (Registry().Find(value->GetIdentity()) == value) {
                ReleaseValue(value->GetIdentity(), true);
            } else {
                std::erase(values_, value);
                std::erase(pending_, value);
            }
            removed = again = true;
            break;
        }
    }
    RebuildOutOfDateValues();
    // The same value listed twice keeps its first place.
    EraseRepeatedValues(values_);
    for (CCOMManagedAES24Link* value : values_)
        value->ApplyDescriptor();
    platform::Ui().SetStatusText("Ready");
    return removed;
}

// ---------------------------------------------------------------- design file

void CDEVInfo::ResolveLoadedOwners()
{
    // The owners a value read from a file names are registered by name; a map of the
    // network's own devices and objects answers for them without a walk of every name.
    std::unordered_map<std::string, Possession*> byName;
    std::size_t owners = devices_.size();
    for (CDEVDeviceInstance* device : devices_)
        owners += device->GetObjectList().size();
    byName.reserve(owners);
    for (CDEVDeviceInstance* device : devices_) {
        for (CDEVProcessingObjectInstance* object : device->GetObjectList())
            byName.try_emplace(object->GetName(), object);
        byName.try_emplace(device->GetName(), device);
    }
    // The values come in their owners' order: most name the owner the value before named.
    struct LastFound {
        const std::string* name = nullptr;
        Possession* owner = nullptr;
    };
    auto lookUp = [&](const Identity* pending, LastFound& last) -> Possession* {
        if (!pending || !pending->IsNameOnly() || pending->GetKind() != 0)
            return nullptr;
        const std::string& name = pending->GetName();
        if (last.name && *last.name == name)
            return last.owner;
        auto it = byName.find(name);
        if (it == byName.end())
            return nullptr;
        last = {&it->first, it->second};
        return it->second;
    };
    LastFound lastObject, lastDevice;
    for (CCOMManagedAES24Link* value : values_) {
        if (Possession* object = lookUp(value->GetPendingObject(), lastObject)) {
            value->object = AsProcessingObject(object);
            value->SetPendingObject(std::nullopt);
        }
        if (Possession* device = lookUp(value->GetPendingDevice(), lastDevice)) {
            value->device = AsDevice(device);
            value->SetPendingDevice(std::nullopt);
        }
    }
}

void CDEVInfo::Serialize(platform::Archive& ar)
{
    const int version = DesignFileVersion(ar);
    if (!ar.IsStoring())
        loadedVersion_ = version;
    if (ar.IsStoring()) {
        SerializeFreeList(ar);
        ar << static_cast<std::uint32_t>(values_.size());
        for (CCOMManagedAES24Link* value : values_)
            ar.WriteObject(value);
        ar << static_cast<std::uint32_t>(devices_.size());
        for (CDEVDeviceInstance* device : devices_)
            ar.WriteObject(device);
        SerializeOwnedList(ar, reserved_);
        ar << std::uint8_t{0};
        ar << designFileId_;
        return;
    }
    ObjectRegistry& registry = Registry();
    // A network that a design file creates registers itself first, with the document as its
    // owner: its devices find it by its registered name while they are read, and the first
    // name registered is the quickest found. A read that fails takes it out again, without
    // notices, before the archive deletes it.
    struct SelfRegistration {
        SelfRegistration(CDEVInfo* n, ObjectRegistry& r)
            : network(n), registry(r), active(loadOwner && Find(&r) != n), exceptions(std::uncaught_exceptions())
        {
            if (active)
                registry.AddOwned(network, loadOwner);
        }
        ~SelfRegistration()
        {
            if (active && std::uncaught_exceptions() > exceptions)
                registry.Unregister(network);
        }
        CDEVInfo* network;
        ObjectRegistry& registry;
        bool active;
        int exceptions;
    } selfRegistration(this, registry);
    // Tens of thousands of numbered values are sorted into the registry at once.
    struct BulkLoad {
        explicit BulkLoad(ObjectRegistry& r) : registry(r) { registry.BeginBulkLoad(); }
        ~BulkLoad() { registry.EndBulkLoad(); }
        ObjectRegistry& registry;
    };
    std::optional<BulkLoad> bulk(std::in_place, registry);
    SerializeFreeList(ar);
    std::uint32_t count = ReadRecordCount(ar, 2);
    {
        // The registry's table takes the values' numbers at once, as many as the file can
        // hold: a damaged count asks no more than that.
        constexpr std::uint64_t kLeastValueBytes = 16;
        const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(count, ar.BytesRemaining() / kLeastValueBytes));
        registry.GetNumberIndex().Reserve(expected);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CCOMManagedAES24Link> value = ReadOwnedObject<CCOMManagedAES24Link>(ar);
        registry.AddOwned(value.get(), this);
        values_.push_back(value.release());
    }
    count = ReadRecordCount(ar, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CDEVDeviceInstance> device = ReadOwnedObject<CDEVDeviceInstance>(ar);
        if (!device->Type) {
            // A device type the class library does not know: the device cannot be drawn,
            // compiled or loaded. It is dropped, with its objects, and the user is told.
            platform::Ui().MessageBox("The design names device " + device->Path.GetText() + " of type " +
                                          std::to_string(device->TypeId) +
                                          ", which the class library does not have. The device has been removed.",
                                      platform::kMbOk | platform::kMbIconWarning);
            for (CDEVProcessingObjectInstance* object : device->ObjectList) {
                ReleaseInstanceValues(*object, false);
                registry.RemoveOwned(object, this);
            }
            device->ObjectList.clear();
            for (auto& configuration : device->Configurations)
                configuration->Objects.clear();
            ReleaseInstanceValues(*device, false);
            Free(device->BaseHandle, CDEVDeviceInstance::kHandleRange);
            continue;
        }
        CDEVDeviceInstance* kept = device.release();
        registry.AddOwned(kept, this);
        devices_.push_back(kept);
        PossessionPointerNotice notice(kNoticeDeviceRead, kept);
        NotifyHolders(notice, nullptr, true, true);
    }
    bulk.reset();
    ResolveLoadedOwners();
    for (CDEVDeviceInstance* device : devices_) {
        device->SetValuesInUseAfterLoad();
        device->CreateDeviceValue();
        device->ResolveAfterLoad();
    }
    if (version < kOldIdentityListsVersion) {
        std::vector<std::unique_ptr<Identity>> discarded;
        SerializeOwnedList(ar, discarded);
        SerializeOwnedList(ar, discarded);
    }
    SerializeOwnedList(ar, reserved_);
    std::uint8_t selected = 0;
    ar >> selected;
    selected_ = nullptr;
    if (selected) {
        CAES24Path discarded;
        discarded.Serialize(ar);
    }
    if (version > kDesignFileIdVersion - 1)
        ar >> designFileId_;
}

}  // namespace korvalin
