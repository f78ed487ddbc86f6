// The network object itself: its life in the design and its registry, what it tells the
// online side, its check of a design read, and its place in the design file. Its devices,
// processing objects and values are in NetworkDevices.cpp, NetworkProcessingObjects.cpp and
// NetworkValues.cpp.
#include "network/NetworkInfo.h"

#include "classlib/PRSInfo.h"
#include "model/CStringList.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "network/NetworkServices.h"
#include "network/RepeatedValues.h"
#include "platform/UiServices.h"
#include "values/FetchAhead.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace korvalin {

namespace {

constexpr int kOldIdentityListsVersion = 22;
constexpr int kDesignFileIdVersion = 39;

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
    // Offline nothing is sent: the values of a design being built tell their owner of every
    // setting, and the cast costs more than the rest of such a notice.
    if (services_ && (notice.kind == kNoticeSetValue || notice.kind == kNoticeValueChanged))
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

bool CDEVInfo::Validate(bool& remove, CStringList& report)
{
    remove = false;
    // The repairs change owners and codes under the index: until they are done values are
    // found by a walk of the list, then the index is rebuilt.
    repairing_ = true;
    struct Repaired {
        CDEVInfo& network;
        ~Repaired()
        {
            network.repairing_ = false;
            network.valueIndex_.MarkStale();
            network.deviceValues_.MarkStale();
        }
    } repaired{*this};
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
    ForEachFetchingAhead(values_, [](CCOMManagedAES24Link* value) { value->ApplyDescriptor(); });
    platform::Ui().SetStatusText("Ready");
    return removed;
}

// ---------------------------------------------------------------- design file

void CDEVInfo::ResolveLoadedOwners()
{
    // The owners a value read from a file names are registered by name; a map of the
    // network's own devices and objects answers for them without a walk of every name.
    // Each owner is cast to what a value holds it as once, not once for each of its values.
    struct Owner {
        ValueObject* asObject;
        ValueDevice* asDevice;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, Owner, NameHash, std::equal_to<>> byName;
    std::size_t owners = devices_.size();
    for (CDEVDeviceInstance* device : devices_)
        owners += device->GetObjectList().size();
    byName.reserve(owners);
    auto list = [&byName](Possession* owner) {
        byName.try_emplace(owner->GetName(), Owner{AsProcessingObject(owner), AsDevice(owner)});
    };
    for (CDEVDeviceInstance* device : devices_) {
        for (CDEVProcessingObjectInstance* object : device->GetObjectList())
            list(object);
        list(device);
    }
    // The values come in their owners' order: most name the owner the value before named.
    struct LastFound {
        const std::string* name = nullptr;
        const Owner* owner = nullptr;
    };
    auto lookUp = [&](const Identity* pending, LastFound& last) -> const Owner* {
        if (!pending || !pending->IsNameOnly() || pending->GetKind() != 0)
            return nullptr;
        if (last.name && pending->NameIs(*last.name))
            return last.owner;
        char digits[11];
        auto it = byName.find(pending->ViewName(digits));
        if (it == byName.end())
            return nullptr;
        last = {&it->first, &it->second};
        return &it->second;
    };
    LastFound lastObject, lastDevice;
    ForEachFetchingAhead(values_, [&](CCOMManagedAES24Link* value) {
        if (const Owner* object = lookUp(value->GetPendingObject(), lastObject)) {
            value->SetProcessingObject(object->asObject);
            value->SetPendingObject(std::nullopt);
        }
        if (const Owner* device = lookUp(value->GetPendingDevice(), lastDevice)) {
            value->SetDevice(device->asDevice);
            value->SetPendingDevice(std::nullopt);
        }
    });
}

void CDEVInfo::Serialize(platform::Archive& ar)
{
    const int version = DesignFileVersion(ar);
    if (!ar.IsStoring()) {
        loadedVersion_ = version;
        // Values come in without their owners, which are bound when all is read.
        valueIndex_.MarkStale();
        deviceValues_.MarkStale();
    }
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
    // The continuous values' laws share a few dozen shapes.
    const LawShapeReading shapes;
    SerializeFreeList(ar);
    StoredListReader values(ar, "value");
    {
        // The registry's table takes the values' numbers at once, as many as the file can
        // hold: a damaged count asks no more than that.
        constexpr std::uint64_t kLeastValueBytes = 16;
        const auto expected =
            static_cast<std::size_t>(std::min<std::uint64_t>(values.Count(), ar.BytesRemaining() / kLeastValueBytes));
        registry.GetNumberIndex().Reserve(expected);
        // And the list, which would otherwise grow to the next power of two.
        values_.reserve(values_.size() + expected);
    }
    // Each is kept: read by the reader's own rules without its keeping of a mark for a drop,
    // since a design holds hundreds of thousands.
    for (std::uint32_t i = 0; i < values.Count(); ++i) {
        std::unique_ptr<CCOMManagedAES24Link> value = StoredListReader::Take<CCOMManagedAES24Link>(ar, "value");
        registry.AddOwned(value.get(), this);
        values_.push_back(value.release());
    }
    StoredListReader(ar, "device").TakeEach<CDEVDeviceInstance>([&](std::unique_ptr<CDEVDeviceInstance>& device) {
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
            return;  // dropped, with what was read inside it
        }
        CDEVDeviceInstance* kept = device.release();
        registry.AddOwned(kept, this);
        devices_.push_back(kept);
        PossessionPointerNotice notice(kNoticeDeviceRead, kept);
        NotifyHolders(notice, nullptr, true, true);
    });
    bulk.reset();
    ResolveLoadedOwners();
    valueIndex_.MarkStale();
    deviceValues_.MarkStale();
    for (CDEVDeviceInstance* device : devices_) {
        device->SetValuesInUseAfterLoad();
        device->CreateDeviceValue();
        device->ResolveAfterLoad();
    }
    if (version < kOldIdentityListsVersion) {
        // Two lists of identities no longer kept: read, then dropped.
        for (int list = 0; list < 2; ++list)
            StoredListReader(ar, "identity").TakeEach<Identity>([](std::unique_ptr<Identity>&) {});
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
