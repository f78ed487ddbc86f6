// The network's values: the plain one each method gives (made, reused, found, released and
// rebuilt), method groups with their switchable values and shared selector, the snapshots and
// recalls of presets, output values, and the repair of designs read from older files (upgrade
// tables and rebuilt value sets).
#include "network/NetworkInfo.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/MethodGroupRecord.h"
#include "model/ObjectRegistry.h"
#include "network/NetworkServices.h"
#include "network/PatchTables.h"
#include "platform/ProgramPath.h"
#include "platform/UiServices.h"
#include "values/FetchAhead.h"
#include "values/Links.h"
#include "values/PresetStores.h"
#include "values/Switchable.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace korvalin {

namespace {

// Files before this version number method codes and stored states the old way.
constexpr int kUpgradedCodesVersion = 15;

struct GroupLayout {
    int plainContinuous = 0;
    int plainDiscrete = 0;
    int continuousGroups = 0;
    int discreteGroups = 0;
    bool selector = false;
};

GroupLayout LayoutOf(std::uint16_t typeCode)
{
    switch (typeCode & MethodGroupRecord::kLayoutMask) {
    case 800:
        return {0, 0, 3, 3, true};
    case 832:
        return {1, 1, 4, 2, true};
    case 864:
        return {1, 0, 1, 0, false};
    default:
        return {};
    }
}

SwitchTargetHolder* TargetsOf(CCOMManagedAES24Link* wrapper)
{
    if (auto* c = dynamic_cast<CCOMSwitchableContinuous*>(wrapper))
        return &c->holder;
    if (auto* d = dynamic_cast<CCOMSwitchableDiscrete*>(wrapper))
        return &d->holder;
    return nullptr;
}

bool HoldsTarget(const SwitchTargetHolder& holder, const Identity& identity)
{
    return holder.targets.Contains(identity);
}

/// Whether a notice to `value` reaches no one but the value and the network owning it, which
/// sends nothing for a selection nor for a switchable value's change: a switchable value just
/// made re-announces each target selected to no holder and no link group.
bool HearsNothing(const CCOMManagedAES24Link& value, const PossessionOwner& network)
{
    return value.GetOwner() == &network && value.GetHolderCount() == 0 && !value.GetLinkGroup();
}

/// Whether selecting `member` as a target is heard only by the switchable value about to hold
/// it: a plain value (a switchable one passes the selection on) that no one holds and no link
/// group joins. Its own handler and the network do nothing with a selection, and the
/// switchable value's copy of it is replaced by the next member's.
bool HearsSelectionAlone(const CCOMManagedAES24Link& member, const PossessionOwner& network)
{
    return HearsNothing(member, network) && !member.IsKindOf(kClassIdSwitchableContinuous) &&
           !member.IsKindOf(kClassIdSwitchableDiscrete);
}

std::string& ResourceFolder()
{
    static std::string folder;
    return folder;
}

/// A "PATCH" resource read and parsed, or nothing after telling the user why it cannot be.
template <class Parse>
auto LoadPatch(std::uint32_t id, Parse parse) -> decltype(parse(std::vector<std::uint32_t>{}, std::declval<std::string&>()))
{
    std::string folder = ResourceFolder();
    if (folder.empty())
        folder = platform::ExecutableDirectory() + "/Resources";
    std::string error;
    decltype(parse(std::vector<std::uint32_t>{}, error)) table;
    if (auto words = LoadPatchResource(folder, id, error))
        table = parse(*words, error);
    if (!table)
        platform::Ui().MessageBox(error, platform::kMbOk);
    return table;
}

}  // namespace

/// Lists values' identities in an instance's list, each once. The list of a processing object
/// of many values was searched entry by entry for every value made; the numbers and kinds
/// listed are kept beside it, so a value is told apart by a scan of words, and the list itself
/// is searched only where an identity has no number. What others add to the list meanwhile is
/// read again before the next value. One listing serves all the values made for an instance.
class ValueListing {
public:
    explicit ValueListing(IdentityList& ids) : ids_(ids) { listed_.swap(Spare()); }
    ~ValueListing()
    {
        // The words' room serves the next instance's values: no heap trip per instance.
        if (listed_.capacity() > Spare().capacity())
            listed_.swap(Spare());
    }
    ValueListing(const ValueListing&) = delete;
    ValueListing& operator=(const ValueListing&) = delete;

    void Append(const CCOMManagedAES24Link* value)
    {
        if (!value)
            return;
        if (size_ != ids_.size())
            ReadList();
        if ((unnumbered_ || !value->HasNumber()) ? ids_.Contains(*value) : IsListed(*value))
            return;
        ids_.Add(*value);
        Note(*value);
        size_ = ids_.size();
    }

private:
    struct Entry {
        std::uint32_t number;
        std::int32_t kind;
    };
    /// Two identities with numbers are equal when their kinds and numbers are.
    bool IsListed(const Identity& identity) const
    {
        return std::any_of(listed_.begin(), listed_.end(), [&](const Entry& entry) {
            return entry.number == identity.GetNumber() && entry.kind == identity.GetKind();
        });
    }
    void ReadList()
    {
        listed_.clear();
        unnumbered_ = false;
        for (const Identity& id : ids_)
            Note(id);
        size_ = ids_.size();
    }
    void Note(const Identity& id)
    {
        if (id.HasNumber())
            listed_.push_back({id.GetNumber(), id.GetKind()});
        else
            unnumbered_ = true;
    }
    static std::vector<Entry>& Spare()
    {
        thread_local std::vector<Entry> spare;
        return spare;
    }

    IdentityList& ids_;
    std::vector<Entry> listed_;
    /// The list's size when it was last read: any other size reads it again.
    std::size_t size_ = static_cast<std::size_t>(-1);
    /// An identity without a number is listed: equal names may match, so the list is searched.
    bool unnumbered_ = false;
};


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
    if (CCOMManagedAES24Link* pending = FindPendingValue(value->methodCode)) {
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
    valueIndex_.Add(value);
    deviceValues_.MarkStale();
    return value;
}

void CDEVInfo::CreateValuesForMethods(const std::vector<MethodDescriptorRecord*>& methods, bool deviceFlag,
                                      CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object,
                                      IdentityList& ids)
{
    ValueListing listing(ids);
    CreateValuesForMethods(methods, deviceFlag, device, object, listing);
}

void CDEVInfo::CreateValuesForMethods(const std::vector<MethodDescriptorRecord*>& methods, bool deviceFlag,
                                      CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object,
                                      ValueListing& listing)
{
    for (MethodDescriptorRecord* method : methods)
        listing.Append(CreateManagedValue(*method, deviceFlag, device, object));
}

void CDEVInfo::ResolvePending()
{
    for (CCOMManagedAES24Link* value : pending_)
        value->ResolveParameterAddress();
}

void CDEVInfo::ReleaseValue(const Identity& id, bool notify)
{
    auto* value = dynamic_cast<CCOMManagedAES24Link*>(Registry().Find(id));
    if (!value)
        return;
    std::erase(values_, value);
    deviceValues_.MarkStale();
    ReleaseUnlistedValue(*value, notify ? Tell::Everyone : Tell::Nobody);
}

void CDEVInfo::ReleaseInstanceValues(CDEVInstanceBase& instance, bool notify)
{
    UnlistValues({&instance});
    ReleaseUnlistedValues(instance, notify ? Tell::Everyone : Tell::Nobody);
}

void CDEVInfo::UnlistValues(const std::vector<const CDEVInstanceBase*>& instances)
{
    // One pass over the network's list for all of them: a search of the list for each value
    // made deleting a device cost its values times the design's.
    ObjectRegistry& registry = Registry();
    std::unordered_set<const CCOMManagedAES24Link*> leaving;
    for (const CDEVInstanceBase* instance : instances)
        for (const Identity& id : instance->ValueIds)
            if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id)))
                leaving.insert(value);
    if (leaving.empty())
        return;
    std::erase_if(values_, [&leaving](const CCOMManagedAES24Link* value) { return leaving.contains(value); });
    deviceValues_.MarkStale();
}

void CDEVInfo::ReleaseUnlistedValues(CDEVInstanceBase& instance, Tell tell)
{
    IdentityList ids = std::move(instance.ValueIds);
    instance.ValueIds.Clear();
    ObjectRegistry& registry = Registry();
    // Found again each: an identity listed twice finds nothing the second time.
    for (const Identity& id : ids)
        if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id)))
            ReleaseUnlistedValue(*value, tell);
}

void CDEVInfo::TellStoresValuesWent()
{
    // Each store drops what it stored of values no longer registered, in one pass.
    PossessionNotice purge(kNoticePurgeMissingStores);
    NotifyNetwork(purge);
}

void CDEVInfo::ReleaseUnlistedValue(CCOMManagedAES24Link& leaving, Tell tell)
{
    ObjectRegistry& registry = Registry();
    CCOMManagedAES24Link* value = &leaving;
    auto dropFrom = [&](std::vector<Identity>& outputs) {
        std::erase_if(outputs, [&](const Identity& o) { return o.IsEqual(*value); });
    };
    dropFrom(continuousOutputs_);
    dropFrom(discreteOutputs_);
    valueIndex_.Remove(value);
    deviceValues_.MarkStale();
    std::erase(pending_, value);
    if (services_)
        services_->ForgetValue(*value);
    PossessionPointerNotice notice(kNoticeValueRemoving, value);
    if (tell == Tell::Everyone)
        NotifyNetwork(notice);
    else if (tell == Tell::AllButStores)
        NotifyListeners(notice);
    registry.RemoveOwned(value, this);
}

std::vector<CCOMManagedAES24Link*> CDEVInfo::GetDeviceValues(const CDEVDeviceInstance& device)
{
    const std::vector<CDEVProcessingObjectInstance*> objects = device.GetProcessingObjects();
    return deviceValues_.Find(&device, {objects.begin(), objects.end()}, values_);
}

CCOMManagedAES24Link* CDEVInfo::FindManagedValue(const Possession* object, std::uint32_t methodCode)
{
    if (!repairing_) {
        if (valueIndex_.IsStale())
            valueIndex_.Rebuild(values_);
        return valueIndex_.Find(object, methodCode);
    }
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
    IdentityList old = std::move(instance.ValueIds);
    instance.ValueIds.Clear();
    for (const Identity& id : old)
        if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id)))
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
    ForEachFetchingAhead(values_, [this](CCOMManagedAES24Link* value) {
        if (!value->outputOnly)
            return;
        auto& outputs = value->GetClassId() == kClassIdManagedDiscrete ? discreteOutputs_ : continuousOutputs_;
        if (std::none_of(outputs.begin(), outputs.end(), [&](const Identity& id) { return id.IsEqual(*value); }))
            outputs.push_back(value->GetIdentity());
    });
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

void CDEVInfo::SetResourceFolder(const std::string& folder)
{
    ResourceFolder() = folder;
}

// ---------------------------------------------------------------- creation

void CDEVInfo::CreateValuesForMethodGroup(const PRSDescriptor& descriptor, bool deviceFlag, CDEVDeviceInstance* device,
                                          CDEVProcessingObjectInstance* object,
                                          IdentityList& ids)
{
    const std::vector<MethodDescriptorRecord*> methods = descriptor.GetMethods();
    if (ids.empty()) {
        // Room for every value the methods and groups may give, so that the list is not
        // moved as it doubles, five times for a processing object of many values.
        std::size_t most = methods.size();
        for (const auto& group : descriptor.MethodGroups)
            most += group->Pairs.size() + 1;
        ids.Reserve(most);
    }
    ValueListing listing(ids);
    CreateValuesForMethods(methods, deviceFlag, device, object, listing);
    for (const auto& group : descriptor.MethodGroups)
        CreateGroupValues(*group, deviceFlag, device, object, listing);
    // Members already made by the methods are not listed again: the list keeps room beyond
    // its size, and a design has thousands.
    ids.ShrinkToFit();
}

void CDEVInfo::RemakeGroupValues(CDEVDeviceInstance& device, const std::vector<const MethodGroupRecord*>& groups)
{
    if (groups.empty())
        return;
    // The device's values wait to be taken again, so that what a group shares with the groups
    // still there (the selector) is found rather than made twice.
    std::vector<CCOMManagedAES24Link*> waiting = std::exchange(pending_, {});
    for (const Identity& id : device.ValueIds)
        if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(Registry().Find(id)))
            pending_.push_back(value);
    IdentityList made;
    ValueListing listing(made);
    for (const MethodGroupRecord* group : groups)
        CreateGroupValues(*group, true, &device, nullptr, listing);
    for (const Identity& id : made)
        if (!device.OwnsValue(id))
            device.ValueIds.Add(id);
    // As when the device was made: a programmed device's values get their addresses when its
    // handles are numbered.
    if (!device.Type || !(device.Type->DescriptorFlags & 1))
        ResolvePending();
    pending_ = std::move(waiting);
}

CCOMManagedAES24Link* CDEVInfo::FindPendingValue(std::uint32_t methodCode) const
{
    for (CCOMManagedAES24Link* pending : pending_)
        if (pending->methodCode == methodCode)
            return pending;
    return nullptr;
}

void CDEVInfo::PrepareValue(CCOMManagedAES24Link& value, std::int32_t methodCode, std::uint16_t nameId,
                            bool deviceFlag, CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object)
{
    value.SetDevice(deviceFlag ? device : nullptr);
    value.SetProcessingObject(deviceFlag ? nullptr : object);
    value.methodCode = static_cast<std::uint32_t>(methodCode);
    value.methodNameId = nameId;
    const PRSDescriptor* owner = deviceFlag ? static_cast<const PRSDescriptor*>(device ? device->Type : nullptr)
                                            : (object ? object->GetClass() : nullptr);
    const std::int32_t lookUp = value.IsVirtualMethod() ? (methodCode & 0x00FFFFFF) : methodCode;
    if (MethodDescriptorRecord* method = owner ? owner->FindMethod(lookUp) : nullptr) {
        // The value takes the method's settings and keeps the group's code.
        value.BindToMethod(*method);
        value.methodCode = static_cast<std::uint32_t>(methodCode);
        value.outputOnly = method->Direction == kMethodOutput;
        if (!deviceFlag)
            value.LoadDefaultValue();
    }
}

CCOMManagedAES24Link* CDEVInfo::CreateMemberValue(std::int32_t methodCode, std::uint16_t nameId, bool continuous,
                                                  bool deviceFlag, CDEVDeviceInstance* device,
                                                  CDEVProcessingObjectInstance* object)
{
    // A group's members are mostly values the instance's methods made already: such a value is
    // the member, as AddOrReuse would find it, without a value made, bound and thrown away
    // first (a fifth of the work of adding a processing object).
    if (CCOMManagedAES24Link* pending = FindPendingValue(static_cast<std::uint32_t>(methodCode)))
        return pending;
    Identity identity;
    AssignUniqueIdentity(identity);
    CCOMManagedAES24Link* value = continuous ? static_cast<CCOMManagedAES24Link*>(new CCOMManagedContinuous(identity))
                                             : new CCOMManagedDiscrete(identity);
    PrepareValue(*value, methodCode, nameId, deviceFlag, device, object);
    return AddOrReuse(value);
}

CCOMManagedAES24Link* CDEVInfo::CreateSwitchableValue(std::int32_t methodCode, std::uint16_t nameId, bool continuous,
                                                      bool deviceFlag, CDEVDeviceInstance* device,
                                                      CDEVProcessingObjectInstance* object, bool& fresh)
{
    // A switchable value of the code kept from before is the one: looked for before a wrapper
    // is made, numbered and bound only to be thrown away.
    CCOMManagedAES24Link* pending = FindPendingValue(static_cast<std::uint32_t>(methodCode));
    if (pending && (pending->IsKindOf(kClassIdSwitchableContinuous) || pending->IsKindOf(kClassIdSwitchableDiscrete))) {
        fresh = false;
        return pending;
    }
    Identity identity;
    AssignUniqueIdentity(identity);
    CCOMManagedAES24Link* wrapper =
        continuous ? static_cast<CCOMManagedAES24Link*>(new CCOMSwitchableContinuous(identity))
                   : new CCOMSwitchableDiscrete(identity);
    PrepareValue(*wrapper, methodCode, nameId, deviceFlag, device, object);
    fresh = true;
    if (!pending) {
        Registry().AddOwned(wrapper, this);
        pending_.push_back(wrapper);
        values_.push_back(wrapper);
        valueIndex_.Add(wrapper);
        deviceValues_.MarkStale();
        return wrapper;
    }
    // A plain value of that code was made from the class's methods, or kept from before: the
    // wrapper takes its identity and its places, so that what refers to it finds the wrapper.
    wrapper->SetNameAndNumber(pending->GetNumber(), pending->GetName());
    // The pending value was listed while this instance was being made: near the list's end.
    if (auto listed = std::find(values_.rbegin(), values_.rend(), pending); listed != values_.rend())
        *listed = wrapper;
    valueIndex_.Replace(pending, wrapper);
    deviceValues_.MarkStale();
    std::replace(pending_.begin(), pending_.end(), pending, wrapper);
    auto dropFrom = [&](std::vector<Identity>& outputs) {
        std::erase_if(outputs, [&](const Identity& o) { return o.IsEqual(*pending); });
    };
    dropFrom(continuousOutputs_);
    dropFrom(discreteOutputs_);
    // The plain value may be subscribed (a device's value whose group an option brought in
    // while online): the services let go of it as of any value deleted.
    if (services_)
        services_->ForgetValue(*pending);
    Registry().RemoveOwned(pending, this);
    Registry().AddOwned(wrapper, this);
    return wrapper;
}

CCOMManagedAES24Link* CDEVInfo::CreateSelector(CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object)
{
    for (CCOMManagedAES24Link* pending : pending_)
        if (pending->IsSelector())
            return pending;
    Identity identity;
    AssignUniqueIdentity(identity);
    auto* selector = new CCOMManagedDiscrete(identity);
    selector->SetDevice(object ? nullptr : device);
    selector->SetProcessingObject(object);
    selector->methodCode = kSelectorMethodCode;
    selector->intValue = 0;
    Registry().AddOwned(selector, this);
    pending_.push_back(selector);
    values_.push_back(selector);
    valueIndex_.Add(selector);
    deviceValues_.MarkStale();
    return selector;
}

void CDEVInfo::CreateGroupValues(const MethodGroupRecord& group, bool deviceFlag, CDEVDeviceInstance* device,
                                 CDEVProcessingObjectInstance* object, ValueListing& listing)
{
    const GroupLayout layout = LayoutOf(group.TypeCode);
    // Outside the three layouts nothing is made, whatever the member count says.
    const int members = group.TypeCode & MethodGroupRecord::kMemberMask;
    std::size_t next = 0;
    // Every value takes the next pair; a record with too few pairs makes what it can.
    auto takePair = [&](const MethodGroupRecord::Pair*& pair) {
        pair = next < group.Pairs.size() ? &group.Pairs[next++] : nullptr;
        return pair != nullptr;
    };
    const MethodGroupRecord::Pair* pair = nullptr;
    auto makePlain = [&](bool continuous) {
        if (!takePair(pair))
            return;
        listing.Append(CreateMemberValue(pair->MethodCode, pair->NameId, continuous, deviceFlag, device, object));
    };
    for (int i = 0; i < layout.plainContinuous; ++i)
        makePlain(true);
    for (int i = 0; i < layout.plainDiscrete; ++i)
        makePlain(false);
    auto makeGroup = [&](bool continuous) {
        if (members < 2) {
            for (int k = 0; k < members; ++k)
                makePlain(continuous);
            return;
        }
        if (!takePair(pair))
            return;
        bool fresh = false;
        CCOMManagedAES24Link* wrapper =
            CreateSwitchableValue(pair->MethodCode, pair->NameId, continuous, deviceFlag, device, object, fresh);
        listing.Append(wrapper);
        // A value kept from a design stored when the group had fewer members takes the members
        // it lacks after the ones it has, so that the selector's numbers still meet their bands.
        SwitchTargetHolder* targets = TargetsOf(wrapper);
        const bool lacking = !fresh && targets != nullptr && static_cast<int>(targets->targets.size()) < members;
        if (fresh && targets != nullptr)
            targets->targets.Reserve(static_cast<std::size_t>(members));
        // Only the last member's selection is heard where no one else hears the others'.
        const bool unheard = fresh && targets != nullptr && HearsNothing(*wrapper, *this);
        for (int k = 0; k < members; ++k) {
            if (!takePair(pair))
                break;
            CCOMManagedAES24Link* member =
                CreateMemberValue(pair->MethodCode, pair->NameId, continuous, deviceFlag, device, object);
            listing.Append(member);
            if (targets == nullptr || member == nullptr || !(fresh || lacking))
                continue;
            if (fresh || !HoldsTarget(*targets, member->GetIdentity()))
                targets->AddTarget(member->GetIdentity(), unheard && HearsSelectionAlone(*member, *this));
        }
        if (targets != nullptr)
            targets->SelectHeldBack();
    };
    for (int i = 0; i < layout.continuousGroups; ++i)
        makeGroup(true);
    for (int i = 0; i < layout.discreteGroups; ++i)
        makeGroup(false);
    // The selector the group's switchable values share belongs to the instance too, so that
    // it is stored, found again and released with the instance's other values.
    if (layout.selector && members >= 2)
        listing.Append(CreateSelector(device, object));
}

// ---------------------------------------------------------------- presets and outputs

void CDEVInfo::SnapshotValues(std::vector<std::unique_ptr<CCOMStore>>& list)
{
    TDirectLinkedList<Possession> links;
    Registry().CollectByClassId(kClassIdLink, links);
    for (CListNode* node = links.GetHeadNode(); node; node = node->next)
        if (auto* link = dynamic_cast<CLNKAssociation*>(static_cast<CObjectNode<Possession>*>(node)->payload))
            if (auto state = link->MakeEnabledStore())
                list.push_back(std::move(state));
    for (CCOMManagedAES24Link* value : values_)
        if (auto store = value->MakeStore())
            list.push_back(std::move(store));
}

int CDEVInfo::RecallStoredValues(std::vector<std::unique_ptr<CCOMStore>>& list, std::vector<Possession*>* found)
{
    ObjectRegistry& registry = Registry();
    int failed = 0;
    std::erase_if(list, [&](const std::unique_ptr<CCOMStore>& store) {
        Possession* object = registry.Find(store->ValueIdentity());
        bool applied = false;
        // By class id: a recall puts back every value of a show, and a cast that misses
        // compares type names.
        if (object && object->GetClassId() == kClassIdLink) {
            if (store->GetKind() == CCOMStore::kDiscrete) {
                static_cast<CLNKAssociation*>(object)->ApplyEnabledStore(static_cast<const CCOMDiscreteStore&>(*store), true);
                applied = true;
            }
        } else if (object && object->IsKindOf(kClassIdAES24Link)) {
            applied = static_cast<CCOMManagedAES24Link*>(object)->ApplyStore(*store, true) != 0;
        }
        failed += applied ? 0 : 1;
        if (applied && found)
            found->push_back(object);
        return !applied;
    });
    return failed > 0 ? 1 : 0;
}

void CDEVInfo::ResetOutputValues()
{
    ObjectRegistry& registry = Registry();
    for (const std::vector<Identity>* outputs : {&discreteOutputs_, &continuousOutputs_})
        for (const Identity& id : *outputs)
            if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id))) {
                value->LoadDefaultValue();
                PossessionNotice changed(kNoticeValueChanged);
                value->NotifyHolders(changed, nullptr, true, false);
            }
}

void CDEVInfo::MarkDevicesForLoad()
{
    for (CDEVDeviceInstance* device : devices_)
        device->SetNeedsLoad(true);
}

// ---------------------------------------------------------------- old files

void CDEVInfo::UpgradeMethodCodes()
{
    auto tables = LoadPatch(kPatchMethodCodes, ParseMethodCodeTables);
    if (!tables)
        return;
    for (CCOMManagedAES24Link* value : values_) {
        const std::vector<MethodCodeEntry>* table = value->GetProcessingObject() ? &tables->objects
                                                    : value->GetDevice()         ? &tables->devices
                                                                                 : nullptr;
        if (!table)
            continue;
        const std::uint32_t key = value->GetOwnerClassKey();
        auto entry = std::find_if(table->begin(), table->end(), [&](const auto& e) { return e.classKey == key; });
        if (entry == table->end())
            continue;
        for (const auto& [oldCode, newCode] : entry->pairs)
            if (oldCode == value->methodCode) {
                value->methodCode = newCode;
                break;
            }
    }
}

void CDEVInfo::UpgradeStoredValues()
{
    auto groups = LoadPatch(kPatchStoredValues, ParseStoredValueTables);
    if (!groups)
        return;
    for (const StoredValueGroup& group : *groups)
        for (CCOMManagedAES24Link* value : values_) {
            const std::uint32_t key = value->GetOwnerClassKey();
            auto entry = std::find_if(group.classes.begin(), group.classes.end(),
                                      [&](const auto& e) { return e.classKey == key; });
            if (entry == group.classes.end() ||
                std::find(entry->codes.begin(), entry->codes.end(), value->methodCode) == entry->codes.end())
                continue;
            for (std::uint32_t mapping : group.mappings)
                if (static_cast<std::int32_t>(mapping >> 16) == value->intValue) {
                    value->intValue = static_cast<std::int32_t>(mapping & 0xFFFF);
                    break;
                }
        }
}

void CDEVInfo::UpgradeOldValues()
{
    if (loadedVersion_ >= kUpgradedCodesVersion)
        return;
    UpgradeMethodCodes();
    UpgradeStoredValues();
    ForEachFetchingAhead(values_, [](CCOMManagedAES24Link* value) { value->ApplyDescriptor(); });
}

void CDEVInfo::RebuildOutOfDateValues()
{
    bool rebuilt = false;
    for (CDEVDeviceInstance* device : devices_) {
        if (!device->Type || device->Type->HeaderValue == static_cast<std::uint32_t>(device->TypeDescriptorValue))
            continue;
        if (!rebuilt) {
            platform::Ui().SetStatusText("Updating old devices");
            platform::Ui().PumpPendingMessages();
        }
        RebuildDeviceValues(*device);
        device->TypeDescriptorValue = static_cast<std::int32_t>(device->Type->HeaderValue);
        rebuilt = true;
    }
    for (CDEVDeviceInstance* device : devices_)
        device->ApplyOptionSettings();
    for (CDEVDeviceInstance* device : devices_)
        for (CDEVProcessingObjectInstance* object : std::vector(device->GetObjectList())) {
            const ClassDescriptor* cls = object->GetClass();
            if (!cls || cls->HeaderValue == object->ClassHeaderValue)
                continue;
            if (!rebuilt) {
                platform::Ui().SetStatusText("Updating old processing objects");
                platform::Ui().PumpPendingMessages();
            }
            RebuildDeviceValues(*object);
            object->ClassHeaderValue = cls->HeaderValue;
            rebuilt = true;
        }
    if (rebuilt)
        RecomputeValueHandles();
}

}  // namespace korvalin
