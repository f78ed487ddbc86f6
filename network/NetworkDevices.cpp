// The network's devices: made, selected, converted, renamed, found and deleted with what
// belongs to them.
#include "network/NetworkInfo.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "model/ObjectRegistry.h"
#include "model/UndoHistory.h"
#include "network/NetworkServices.h"
#include "platform/UiServices.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin {

// Edits the network's device list and keeps handles, values, registry ownership, the selection and
// the holders' notices in step with it. Selecting, deleting, converting and renaming act only on a
// device pointer found in devices_. Creating, selecting and deleting leave their outcome in
// status_, while converting and renaming report nothing there. A device goes from the registry and
// devices_ to its values, then to the selection; deletion undoes this and leaves the device itself
// till last. The look-ups at the end walk devices_ in order, and DeviceOf also remembers a
// position in it.
CDEVDeviceInstance* CDEVInfo::CreateDevice(std::uint32_t typeId, const CAES24Path& path)
{
    BoxDescriptorRecord* type = library_ ? library_->FindBox(typeId) : nullptr;
    if (!type) {
        status_ = kUnknownType;
        return nullptr;
    }
    // Both steps that can fail come before the device is made, so a refusal leaves nothing to
    // undo. DeleteDevice gives this handle range back.
    const std::uint32_t base = Allocate(CDEVDeviceInstance::kHandleRange);
    if (base == kNone) {
        status_ = kNoHandles;
        return nullptr;
    }
    auto* device = new CDEVDeviceInstance(type, path, base);
    // The registry owns the device from here on and devices_ only lists it, hence RemoveOwned in
    // DeleteDevice.
    Registry().AddOwned(device, this);
    devices_.push_back(device);
    device->CreateDeviceValue();
    CreateValuesForMethodGroup(*type, true, device, nullptr, device->ValueIds);
    if (!(type->DescriptorFlags & 1))
        ResolvePending();
    // Emptied even when bit 0 of the descriptor flags skipped the resolving: a value left here
    // could be handed to the next device for an equal method code.
    pending_.clear();
    PossessionPointerNotice created(kNoticeDeviceCreated, device);
    NotifyNetwork(created);
    status_ = kDone;
    // Comes after the creation notice, so holders know the device before they hear it is selected.
    SelectDevice(device);
    device->ApplyOptionSettings();
    return device;
}

// Null is not in the list, so this cannot clear the selection; DeleteDevice does that itself.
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
    // During shutdown this method sends no notices of its own, leaves the processing objects alone
    // and makes no RemoveOwned calls; handles and lists are still updated.
    const bool shuttingDown = ObjectRegistry::IsShuttingDown();
    if (selected_ == device) {
        selected_ = nullptr;
        if (!shuttingDown) {
            PossessionPointerNotice notice(kNoticeDeviceSelected, nullptr);
            NotifyNetwork(notice);
        }
    }
    Free(device->BaseHandle, CDEVDeviceInstance::kHandleRange);
    std::vector<const CDEVInstanceBase*> instances{device};
    if (!shuttingDown)
        instances.insert(instances.end(), device->GetObjectList().begin(), device->GetObjectList().end());
    // The values must leave the network's list first, because ReleaseUnlistedValues expects them
    // to be out of it.
    UnlistValues(instances);
    ReleaseUnlistedValues(*device, Tell::Nobody);
    if (CCOMManagedContinuous* level = device->DeviceValue) {
        device->DeviceValue = nullptr;
        if (services_)
            services_->ForgetValue(*level);
        if (!shuttingDown)
            Registry().RemoveOwned(level, this);
    }
    if (!shuttingDown) {
        // Each object is announced while it is still listed and holds its values, so a holder can
        // still look at it.
        for (CDEVProcessingObjectInstance* object : device->GetObjectList()) {
            CDEVObjectNotice notice(kNoticeObjectRemoving, device, object);
            NotifyNetwork(notice);
            ReleaseUnlistedValues(*object, Tell::AllButStores);
        }
        // A copy, because the clearing below empties the device's own list while the pointers are
        // still needed for the registry. Device and configurations forget the objects before these
        // are removed.
        std::vector<CDEVProcessingObjectInstance*> objects = device->GetObjectList();
        device->ObjectList.clear();
        for (auto& configuration : device->Configurations)
            configuration->Objects.clear();
        for (CDEVProcessingObjectInstance* object : objects)
            Registry().RemoveOwned(object, this);
        if (!objects.empty())
            TellStoresValuesWent();
    }
    // Looked up afresh, since a change to devices_ during the notices and releases above would
    // have made the first iterator invalid.
    devices_.erase(std::find(devices_.begin(), devices_.end(), device));
    if (!shuttingDown) {
        // The device is already unlisted but still registered here, so holders can read the
        // pointer during this notice; it must not be used after RemoveOwned.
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
    // The online side hears of the stop before any configuration is set offline.
    if (services_)
        services_->OnLinkGoing();
    for (CDEVDeviceInstance* device : devices_)
        SetConfigurationsOffline(*device);
}

bool CDEVInfo::ConvertDeviceType(CDEVDeviceInstance* device)
{
    // The two ids swap: a device of type 768 looks up 773, and one of 773 looks up 768. Nothing is
    // written until the other type is found, so a false result leaves the device as it was.
    constexpr std::uint32_t k4760 = 768, k4760II = 773;
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end() ||
        (device->TypeId != k4760 && device->TypeId != k4760II))
        return false;
    BoxDescriptorRecord* other = library_ ? library_->FindBox(device->TypeId == k4760 ? k4760II : k4760) : nullptr;
    if (!other)
        return false;
    // Type, descriptor, ids and header value all change before the rebuilds, so none of them meets
    // a device that is half one type and half the other.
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
        // The path changes before the name, which is taken from its new text. The device's own
        // notice waits until every object has moved.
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

// Compares exact path text, so a listed device's own current path counts as taken.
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

// Unlike DeviceOf, this also asks the macro device and remembers no position.
ValueDevice* CDEVInfo::FindDeviceOfObject(const ValueObject* object)
{
    if (CDEVDeviceInstance* macro = GetMacroDevice(); macro && macro->HasObject(object))
        return macro;
    for (CDEVDeviceInstance* device : devices_)
        if (device->HasObject(object))
            return device;
    return nullptr;
}

// The remembered position is only a hint: after a deletion it may be past the end or name another
// device, so it is checked against the size and that device's object list before use.
CDEVDeviceInstance* CDEVInfo::DeviceOf(const Possession* object) const
{
    auto lists = [object](const CDEVDeviceInstance* device) {
        const auto& objects = device->GetObjectList();
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    };
    // An object is listed by one device only, so the device found last answers as well as any
    // walk when it lists this one.
    if (lastDeviceOf_ < devices_.size() && lists(devices_[lastDeviceOf_]))
        return devices_[lastDeviceOf_];
    // A processing object's path begins with its device's: that device's list is looked at
    // first, so that a change to one object does not walk the objects of every device.
    if (const auto* instance = dynamic_cast<const CDEVProcessingObjectInstance*>(object)) {
        const std::string& path = instance->Path.GetText();
        // The character after the prefix must be the separator: if that is '.', "A.B1" fits
        // "A.B1.C" but not "A.B12.C", where '2' follows. The path only suggests a device; its
        // object list decides.
        for (std::size_t i = 0; i < devices_.size(); ++i) {
            CDEVDeviceInstance* device = devices_[i];
            const std::string& prefix = device->Path.GetText();
            if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                path[prefix.size()] == device->Path.GetSeparator() && lists(device)) {
                lastDeviceOf_ = i;
                return device;
            }
        }
    }
    // Catches what the path could not settle, such as an object of another class. A failed search
    // leaves the remembered position unchanged.
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (lists(devices_[i])) {
            lastDeviceOf_ = i;
            return devices_[i];
        }
    return nullptr;
}

}  // namespace korvalin
