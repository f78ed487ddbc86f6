/*
 * Keeps a snapshot of a design's values together with the configuration name chosen for each
 * device, and brings both back on recall. Store fills the snapshot from the network, Recall puts
 * it into the design, and SendToDevices then passes the values to the devices, reusing the objects
 * the recall found while they are still current. DeviceBlockFor cuts out one device's share as
 * packets. Those packets come from a cache derived from the stores, so code that changes the
 * stores must drop or rebuild it. Notices keep records, exclusions and stores in step as devices,
 * configurations and values come and go.
 */
#include "presets/GlobalPreset.h"

#include "config/ProcessingObjectInstance.h"
#include "model/ArchiveText.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/OwnedObjects.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "values/Links.h"
#include "values/ManagedValue.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>

namespace korvalin {

namespace {

// Presets name the devices they leave out since this version.
constexpr int kExcludedDevicesVersion = 18;

bool Contains(const std::vector<CDEVDeviceInstance*>& list, const CDEVDeviceInstance* device)
{
    return std::find(list.begin(), list.end(), device) != list.end();
}

}  // namespace

// A packet counts as the configuration's if its group is the device's own base handle or lies in
// the configuration's handle range. An index past the device's configurations leaves only the base
// handle to match.
bool PacketBelongsToConfiguration(const CValuePacket& packet, const CDEVDeviceInstance& device, std::uint16_t index)
{
    if (packet.Group == device.BaseHandle)
        return true;
    if (index >= device.Configurations.size())
        return false;
    const CDEVConfigurationInstance& configuration = *device.Configurations[index];
    const auto base = static_cast<std::uint32_t>(configuration.HandleBase);
    // The first test keeps the unsigned subtraction from wrapping. With base 100 and count 10,
    // groups 100 to 109 pass and 110 fails.
    return packet.Group >= base && packet.Group - base < static_cast<std::uint32_t>(configuration.HandleCount);
}

// CCOMPresetRecord

const platform::RuntimeClass& CCOMPresetRecord::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCOMPresetRecord>("CCOMPresetRecord", 1);
    return c;
}

CCOMPresetRecord::CCOMPresetRecord(CDEVDeviceInstance& owner, std::string configuration)
    : path(owner.Path), device(&owner), configurationName(std::move(configuration))
{
}

void CCOMPresetRecord::Serialize(platform::Archive& archive)
{
    // A device may have been renamed since the record was made, so its present path is what gets
    // stored. A record without a device keeps the path it has.
    if (archive.IsStoring() && device)
        path = device->Path;
    path.Serialize(archive);
    SerializeCountedString(archive, configurationName);
    // Only the path is in the archive; the pointer is found again from it. A path that leads to
    // something other than a device leaves the pointer null, which Store and Recall skip.
    if (archive.IsLoading())
        if (ObjectRegistry* registry = GetDesignRegistry())
            device = dynamic_cast<CDEVDeviceInstance*>(registry->Find(Identity(path.GetText())));
}

// CCOMPreset

const platform::RuntimeClass& CCOMPreset::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCOMPreset>("CCOMPreset", 1);
    return c;
}

CCOMPreset::CCOMPreset() : CCOMPreset(std::string()) {}

CCOMPreset::CCOMPreset(std::string presetName, ObjectRegistry* registry) : Possessor(registry)
{
    name = std::move(presetName);
    if (ObjectRegistry* registry = GetRegistry())
        deviceInfo_ = dynamic_cast<CDEVInfo*>(registry->Lookup(Identity(ValueNetwork::kRegisteredName), this));
}

// A dialog about the preset (the devices it includes) closes with it: see
// platform::ModalWatch.
CCOMPreset::~CCOMPreset()
{
    platform::ModalWatch::Gone(this, loopAge_, "preset");
    // Clear flags the network's devices for loading, so it is left out while the registry is
    // shutting down.
    if (!ObjectRegistry::IsShuttingDown())
        Clear();
}

void CCOMPreset::Serialize(platform::Archive& archive)
{
    SerializeCountedString(archive, name);
    SerializeOwnedObjects(archive, records, "preset record");
    SerializeOwnedObjects(archive, stores, "store");
    if (archive.IsStoring()) {
        // Writing and reading must keep the same order: name, records, stores, the two levels,
        // then the count and the excluded devices.
        archive << editLevel << recallLevel << static_cast<std::int32_t>(excludedDevices.size());
        ObjectRegistry* registry = GetRegistry();
        for (CDEVDeviceInstance* device : excludedDevices) {
            Possession* reference = device;
            registry->ReferenceSerialize(reference, archive);
        }
        return;
    }
    archive >> editLevel >> recallLevel;
    // Levels outside 1 to 10 are damage: the nearest level keeps the preset usable.
    editLevel = std::clamp(editLevel, 1, kLowestLevel);
    recallLevel = std::clamp(recallLevel, 1, kLowestLevel);
    if (DesignFileVersion(archive) < kExcludedDevicesVersion)
        return;
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "a negative device count");
    archive.RequireAvailable(static_cast<std::uint64_t>(count));
    ObjectRegistry* registry = GetRegistry();
    for (std::int32_t i = 0; i < count; ++i) {
        // Each reference is read even if it is then dropped as a duplicate or as no device,
        // because the next one follows it in the archive.
        Possession* reference = nullptr;
        registry->ReferenceSerialize(reference, archive);
        if (auto* device = dynamic_cast<CDEVDeviceInstance*>(reference); device && !Contains(excludedDevices, device))
            excludedDevices.push_back(device);
    }
}

CCOMPresetRecord* CCOMPreset::RecordOf(const CDEVDeviceInstance* device) const
{
    for (const auto& record : records)
        if (record->device == device)
            return record.get();
    return nullptr;
}

bool CCOMPreset::Excludes(const CDEVDeviceInstance& device) const
{
    return Contains(excludedDevices, &device);
}

// Adds without looking for an existing record, so call it only for a device that has none:
// RecordOf would go on finding the older one. A device with no current configuration gets no
// record.
void CCOMPreset::AddRecordForDevice(CDEVDeviceInstance& device)
{
    if (CDEVConfigurationInstance* current = device.GetCurrentConfiguration())
        records.push_back(std::make_unique<CCOMPresetRecord>(device, current->Name));
}

std::string CCOMPreset::GetRecordName(const CDEVDeviceInstance& device) const
{
    const CCOMPresetRecord* record = RecordOf(&device);
    // "Default" is a configuration name to look for, not a mark of absence: DeviceBlockFor looks
    // it up on the device like a recorded name.
    return record ? record->configurationName : std::string("Default");
}

std::int64_t CCOMPreset::DataSizeFor(const CDEVDeviceInstance& device) const
{
    const CCOMPresetRecord* record = RecordOf(&device);
    if (!record)
        return 0;
    // A configuration the record no longer finds takes no space.
    CDEVConfigurationInstance* configuration = device.FindConfigurationByName(record->configurationName);
    return configuration ? configuration->GetSizeEstimate() : 0;
}

void CCOMPreset::Clear()
{
    // Taken before the stores go, since it decides whether devices are flagged. A preset that only
    // excludes devices counts as not empty; records, levels and exclusions themselves survive.
    const bool wasEmpty = stores.empty() && excludedDevices.empty();
    stores.clear();
    cachedPackets_.reset();
    if (wasEmpty || !deviceInfo_)
        return;
    for (CDEVDeviceInstance* device : deviceInfo_->GetDevices())
        if (!Excludes(*device))
            device->SetNeedsLoad(true);
}

bool CCOMPreset::StoreBelongsTo(CCOMStore& store, const CDEVDeviceInstance& device) const
{
    Possession* object = store.FindStoredObject();
    // An association is judged by the device it links to; other objects are judged by the store
    // itself.
    if (auto* link = dynamic_cast<CLNKAssociation*>(object))
        return link->GetDevice() == &device;
    return store.BelongsToDevice(&device);
}

// Replaces the snapshot with the design's present values. Clearing comes first, so without a
// network the preset ends up empty rather than keeping its old values.
void CCOMPreset::Store()
{
    Clear();
    if (!deviceInfo_)
        return;
    std::vector<std::unique_ptr<CCOMStore>> snapshot;
    deviceInfo_->SnapshotValues(snapshot);
    CDEVDeviceInstance* macro = deviceInfo_->GetMacroDevice();
    for (auto& store : snapshot) {
        Possession* object = store->FindStoredObject();
        if (!object)
            continue;
        const bool excluded = std::any_of(excludedDevices.begin(), excludedDevices.end(),
                                          [&](CDEVDeviceInstance* d) { return StoreBelongsTo(*store, *d); });
        // Values of the macro device stay out of the preset, but associations belonging to it are
        // kept unless the device is excluded.
        const bool macroValue = macro && !dynamic_cast<CLNKAssociation*>(object) && store->BelongsToDevice(macro);
        if (!excluded && !macroValue)
            stores.push_back(std::move(store));
    }
    for (const auto& record : records) {
        if (!record->device)
            continue;
        // The record follows the configuration in use at the time of the snapshot; a device
        // without one leaves the recorded name as it was.
        if (CDEVConfigurationInstance* current = record->device->GetCurrentConfiguration())
            record->configurationName = current->Name;
        record->device->SetNeedsLoad(true);
    }
    RebuildCache();
}

// Announces each record's configuration first, then puts the stored values back, and last tells
// the preset lists which preset was recalled. Nothing here sends the stored values through the
// network services; that is SendToDevices' work.
void CCOMPreset::Recall(bool send)
{
    for (const auto& record : records) {
        if (!record->device)
            continue;
        // The configuration name travels as the second text, the one OnNotify copies into a
        // record.
        PossessionTextNotice select(kNoticeNameSelected, record->device, "", record->configurationName);
        if (send)
            record->device->Notify(select, nullptr, true);
        else
            record->device->NotifyHolders(select, nullptr, true, true);
    }
    ObjectRegistry* registry = GetRegistry();
    recalled_ = {};
    if (deviceInfo_ && registry) {
        registry->SuspendLinks();
        const std::size_t before = stores.size();
        // The stamp is taken before the recall: if the recall itself changes the registry's list,
        // the stamps differ and SendToDevices looks the objects up again instead of using these
        // pointers.
        recalled_.stamp = deviceInfo_->Registry().ListStamp();
        recalled_.objects.reserve(stores.size());
        const int failed = deviceInfo_->RecallStoredValues(stores, &recalled_.objects);
        registry->ResumeLinks();
        // A smaller list means stores were taken out, so the packets built from the old list no
        // longer match it.
        if (failed || stores.size() != before) {
            cachedPackets_.reset();
            platform::Ui().MessageBox("Errors were found in preset \"" + name +
                                      "\". Suspect values have been removed, \nbut it is advisable to delete and "
                                      "restore this preset.");
        }
    }
    if (registry) {
        PossessionTextNotice recalled(kNoticeNameSelected, nullptr, name, "");
        registry->NotifyAllOfClassId(kClassIdPresetList, recalled, true);
    }
}

// Builds the packets and an index of group and position. Stores that give no packet are passed
// over, so a position counts packets, not stores. Packets of groups 7, 3, 7 give the sorted index
// (3,1), (7,0), (7,2), which lets DeviceBlockFor find a group by binary search.
void CCOMPreset::RebuildCache()
{
    auto cache = std::make_unique<PacketCache>();
    for (const auto& store : stores)
        if (auto packet = store->MakeValuePacket()) {
            cache->byGroup.emplace_back(packet->Group, static_cast<std::uint32_t>(cache->packets.size()));
            cache->packets.push_back(std::move(packet));
        }
    std::sort(cache->byGroup.begin(), cache->byGroup.end());
    cachedPackets_ = std::move(cache);
}

ValuePacketList CCOMPreset::GetValuePackets() const
{
    // The cache is built on first need, so this const call can change the preset; calls from
    // several threads would need a lock of their own.
    if (!cachedPackets_)
        const_cast<CCOMPreset*>(this)->RebuildCache();
    ValuePacketList copies;
    copies.reserve(cachedPackets_->packets.size());
    // The caller gets clones and may keep or change them without touching the cache.
    for (const auto& packet : cachedPackets_->packets)
        copies.emplace_back(static_cast<CValuePacket*>(packet->Clone().release()));
    return copies;
}

DesignPresetImage CCOMPreset::DeviceBlockFor(const CDEVDeviceInstance& device) const
{
    DesignPresetImage image;
    // 0xFFFF with no value list means the device has no part in this preset.
    image.number = 0xFFFF;
    if (Excludes(device))
        return image;
    const std::uint16_t index = device.GetConfigurationIndex(GetRecordName(device));
    // A record naming no configuration of the device has no handles to take values from: the
    // device keeps the preset out rather than read values against the wrong configuration.
    if (index == 0xFFFF)
        return image;
    image.number = index;
    if (!cachedPackets_)
        const_cast<CCOMPreset*>(this)->RebuildCache();
    // The packets at the device's parameter address and in its configuration's handles, found
    // by group: a Load All builds every device's block, and a walk of the whole preset for each
    // grows with the square of the design.
    const PacketCache& cache = *cachedPackets_;
    std::vector<std::uint32_t> places;
    auto take = [&](std::uint32_t base, std::uint32_t count) {
        // Starting at position 0 of the base group reaches its first packet. As the index is
        // sorted, the group is never below the base, and subtracting avoids an end that could
        // overflow: base 100 with count 3 takes 100 to 102 and stops at 103.
        for (auto it = std::lower_bound(cache.byGroup.begin(), cache.byGroup.end(), std::make_pair(base, 0u));
             it != cache.byGroup.end() && it->first - base < count; ++it)
            if (PacketBelongsToConfiguration(*cache.packets[it->second], device, index))
                places.push_back(it->second);
    };
    take(device.BaseHandle, 1);
    if (index < device.Configurations.size())
        take(static_cast<std::uint32_t>(device.Configurations[index]->HandleBase),
             static_cast<std::uint32_t>(device.Configurations[index]->HandleCount));
    // In the stores' order, each once (the parameter address may lie in the configuration's).
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    // The list is created even if no packet was found, so an included device with nothing stored
    // differs from one that is left out.
    image.values.emplace();
    image.values->reserve(places.size());
    for (std::uint32_t place : places)
        image.values->emplace_back(static_cast<CValuePacket*>(cache.packets[place]->Clone().release()));
    return image;
}

bool CCOMPreset::PurgeStores()
{
    ObjectRegistry* registry = GetRegistry();
    const std::size_t before = stores.size();
    // A store survives only while the registry still finds its object. Without a registry nothing
    // can be found, so all the stores go.
    std::erase_if(stores, [&](const auto& store) { return !registry || !registry->Find(store->ValueIdentity()); });
    if (stores.size() == before)
        return false;
    cachedPackets_.reset();
    return true;
}

bool CCOMPreset::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // The cast is unchecked and the notice's kind is its only guarantee: call this just in cases
    // whose notices carry a pointer.
    auto pointer = [&] { return static_cast<PossessionPointerNotice&>(notice).pointer; };
    switch (notice.kind) {
    case kNoticeGoingAway:
        // The design's list owns the preset: the network going first only ends the hold.
        if (possession == deviceInfo_)
            deviceInfo_ = nullptr;
        return true;
    case kNoticeDeviceCreated:
        if (auto* device = static_cast<CDEVDeviceInstance*>(pointer()))
            AddRecordForDevice(*device);
        return true;
    case kNoticeDeviceDeleting: {
        auto* device = static_cast<CDEVDeviceInstance*>(pointer());
        // The device is matched by address and taken out of the records and both exclusion lists,
        // so no pointer to it remains there once it is gone.
        std::erase_if(records, [&](const auto& record) { return record->device == device; });
        std::erase(excludedDevices, device);
        std::erase(previousExcludedDevices, device);
        PurgeStores();
        return true;
    }
    case kNoticeDeviceRenamed:
        if (CCOMPresetRecord* record = RecordOf(static_cast<CDEVDeviceInstance*>(pointer())))
            record->path = record->device->Path;
        return true;
    case kNoticeObjectRemoving:
        PurgeStores();
        return true;
    case kNoticeValueRemoving:
        if (auto* value = static_cast<Possession*>(pointer())) {
            // Matched by identity rather than by looking the object up, so just this value's store
            // goes and the others are not searched for in the registry.
            auto found = std::find_if(stores.begin(), stores.end(),
                                      [&](const auto& store) { return store->ValueIdentity().IsEqual(*value); });
            if (found != stores.end())
                stores.erase(found);
        }
        cachedPackets_.reset();
        return true;
    case kNoticeConfigurationDeleted:
    case kNoticeNameSelected: {
        auto& text = static_cast<PossessionTextNotice&>(notice);
        auto* device = static_cast<CDEVDeviceInstance*>(text.pointer);
        if (CCOMPresetRecord* record = RecordOf(device)) {
            // A selection carries the new name. After a deletion the record takes the device's
            // current configuration, or keeps its name if there is none.
            if (notice.kind == kNoticeNameSelected)
                record->configurationName = text.secondText;
            else if (CDEVConfigurationInstance* current = device->GetCurrentConfiguration())
                record->configurationName = current->Name;
        }
        return true;
    }
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

// Sets the old exclusions aside and leaves an empty list for the caller to fill before
// ApplyDeviceSelection compares the two. A second call in between would lose the old list.
void CCOMPreset::BeginDeviceSelection()
{
    previousExcludedDevices = std::move(excludedDevices);
    excludedDevices.clear();
}

// Works on the difference between the lists. With A and B excluded before and B and C now, A is
// included again, C loses its stores and record, and B keeps its state apart from the load flag.
void CCOMPreset::ApplyDeviceSelection()
{
    std::vector<CDEVDeviceInstance*> included;
    for (CDEVDeviceInstance* device : previousExcludedDevices)
        if (!Excludes(*device))
            included.push_back(device);
    for (CDEVDeviceInstance* device : excludedDevices) {
        if (Contains(previousExcludedDevices, device))
            continue;
        device->SetNeedsLoad(true);
        std::erase_if(stores, [&](const auto& store) { return StoreBelongsTo(*store, *device); });
        std::erase_if(records, [&](const auto& record) { return record->device == device; });
    }
    if (deviceInfo_) {
        // A device included again has no stores left in the preset, so its values come from the
        // design as it is now and are added after the existing ones.
        std::vector<std::unique_ptr<CCOMStore>> snapshot;
        deviceInfo_->SnapshotValues(snapshot);
        for (CDEVDeviceInstance* device : deviceInfo_->GetDevices())
            device->SetNeedsLoad(true);
        for (auto& store : snapshot)
            if (std::any_of(included.begin(), included.end(),
                            [&](CDEVDeviceInstance* d) { return StoreBelongsTo(*store, *d); }))
                stores.push_back(std::move(store));
    }
    for (CDEVDeviceInstance* device : included)
        AddRecordForDevice(*device);
    previousExcludedDevices.clear();
    // Only here are the stores final; a cache built earlier would miss the added values or still
    // hold the removed ones.
    RebuildCache();
}

// Groups the stored values by device, then sends each group in one call. The result names the
// devices that were offline, not live, or did not take all their values; excluded devices and the
// macro device are passed over and not named.
std::vector<CDEVDeviceInstance*> CCOMPreset::SendToDevices(CDEVNetworkServices& services)
{
    std::vector<CDEVDeviceInstance*> missed;
    if (!deviceInfo_)
        return missed;
    // A preset holds every value of the design: each is found once and put with its device,
    // rather than looked for again for every device.
    std::unordered_map<const ValueObject*, CDEVDeviceInstance*> deviceOfObject;
    for (CDEVDeviceInstance* device : deviceInfo_->GetDevices())
        for (CDEVProcessingObjectInstance* object : device->GetProcessingObjects())
            deviceOfObject.emplace(object, device);
    // Stores come owner by owner: the last owner's list is taken again without a look-up.
    std::unordered_map<const ValueDevice*, std::vector<CCOMManagedAES24Link*>> valuesOf;
    const ValueObject* lastObject = nullptr;
    const ValueDevice* lastObjectDevice = nullptr;
    const ValueDevice* lastOwner = nullptr;
    std::vector<CCOMManagedAES24Link*>* lastOwnersValues = nullptr;
    // The values the recall just found, while nothing was listed in the registry or taken off
    // since (a message box may have been open in between).
    const ObjectRegistry* registry = GetDesignRegistry();
    const std::vector<Possession*>* recalled =
        registry && registry->ListStamp() == recalled_.stamp && recalled_.objects.size() == stores.size()
            ? &recalled_.objects
            : nullptr;
    for (std::size_t at = 0; at < stores.size(); ++at) {
        const CCOMStore* store = stores[at].get();
        // The object found for a numbered identity equal to this one is what a look-up would
        // find again: the registry finds numbered objects by kind and number alone.
        Possession* object = recalled ? (*recalled)[at] : nullptr;
        if (!object || !object->HasNumber() || !store->ValueIdentity().HasNumber() || !object->IsEqual(store->ValueIdentity()))
            object = store->FindStoredObject();
        // By class id: a cast that misses compares type names, for each of a show's values.
        if (!object || !object->IsKindOf(kClassIdAES24Link))
            continue;
        auto* value = static_cast<CCOMManagedAES24Link*>(object);
        if (!value->IsSentWhole())
            continue;
        const ValueDevice* owner = value->GetDevice();
        const ValueObject* valueObject = value->GetProcessingObject();
        // A value that names no device is placed through its processing object. A failed search is
        // remembered too, so a run of values on one unknown object costs a single look-up.
        if (!owner && valueObject) {
            if (valueObject != lastObject) {
                const auto entry = deviceOfObject.find(valueObject);
                lastObject = valueObject;
                lastObjectDevice = entry != deviceOfObject.end() ? entry->second : nullptr;
            }
            owner = lastObjectDevice;
        }
        if (!owner)
            continue;
        if (owner != lastOwner) {
            lastOwner = owner;
            // Growing an unordered_map does not move its elements, so this pointer stays good
            // while further owners are added.
            lastOwnersValues = &valuesOf[owner];
        }
        lastOwnersValues->push_back(value);
    }
    // These are bare pointers good for one sending; dropping them keeps a later call from using
    // objects that may have gone. The local pointer into the list must not be used after this.
    recalled_ = {};
    for (CDEVDeviceInstance* device : deviceInfo_->GetDevices()) {
        if (Excludes(*device) || device == deviceInfo_->GetMacroDevice())
            continue;
        if (!services.IsOnline() || !device->Live) {
            missed.push_back(device);
            continue;
        }
        // Its values go out together: a few writes to the link rather than one for each. A
        // value the device does not take now (a move of it still on its way) is no reason to
        // hold back the rest: the device gets every other value and is named.
        const auto values = valuesOf.find(device);
        // A device with no values to send also counts as up to date, so its missed mark is
        // cleared.
        if (values != valuesOf.end() && !services.SendValues(values->second))
            missed.push_back(device);
        else
            device->MissedPreset.clear();  // it holds the design's values again
    }
    return missed;
}

}  // namespace korvalin
