/*
 * Keeps named snapshots of parameter values and link states and puts them back on request. A
 * cLocalPreset is one snapshot: it owns small stores that name their target by identity, so recall
 * and cleanup look the live object up in the registry instead of keeping a pointer to it. A
 * cLocalPresetStore keeps such states in a list, with current as the selected index and -1 for
 * none. Capturing needs valueSource, and without it AddState, StoreCurrent and DeleteCurrentState
 * do nothing. The store's inner holder holds the network object and answers its notices by
 * dropping entries for values that go away.
 */
#include "values/PresetStores.h"

#include "classlib/LinkDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "model/ArchiveText.h"
#include "model/CStringList.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/OwnedObjects.h"
#include "model/RegisteredObjectBlock.h"
#include "values/Links.h"
#include "values/ManagedValue.h"
#include "values/NetworkObject.h"

#include <algorithm>
#include <cmath>

namespace korvalin {

namespace {

// States are stored with their preset id since this version.
constexpr int kPresetIdVersion = 9;

// Keeps the list's order but leaves out payloads that are null or of another class, so a position
// in the result equals a list position only while every payload is a T.
template <class T>
std::vector<T*> Payloads(const ArchivedObjectList& list)
{
    std::vector<T*> items;
    for (CListNode* node = list.GetHeadNode(); node; node = node->next)
        if (auto* typed = dynamic_cast<T*>(static_cast<CObjectNode<platform::Object>*>(node)->payload))
            items.push_back(typed);
    return items;
}

using OwnedObjects = std::vector<std::unique_ptr<platform::Object>>;

// Deletes the stores chosen by `drop` (only the first with `firstOnly`); true when any was
// deleted. Objects of other classes stay.
template <class Pred>
bool DeleteStoresIf(OwnedObjects& list, Pred drop, bool firstOnly = false)
{
    // Lives outside the predicate and is captured by reference, so copies of the predicate share
    // it; it serves both as the result and as the stop for firstOnly.
    bool any = false;
    std::erase_if(list, [&](const std::unique_ptr<platform::Object>& item) {
        if (firstOnly && any)
            return false;
        const auto* store = dynamic_cast<const CCOMStore*>(item.get());
        if (!store || !drop(*store))
            return false;
        any = true;
        return true;
    });
    return any;
}

ObjectRegistry* RegistryOf(const Possession* p)
{
    return p && p->GetRegistry() ? p->GetRegistry() : GetDesignRegistry();
}

}  // namespace

// cLocalPreset

const platform::RuntimeClass& cLocalPreset::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<cLocalPreset>("cLocalPreset", 1);
    return c;
}

cLocalPreset::~cLocalPreset()
{
    // The devices' images hold the states: they must be loaded again.
    if (ObjectRegistry* registry = GetDesignRegistry(); registry && !ObjectRegistry::IsShuttingDown())
        if (ValueNetwork* network = ValueNetwork::Find(registry))
            network->MarkDevicesForLoad();
}

// The pointers are borrowed from stores and go stale as soon as an entry is erased or the preset
// is cleared.
std::vector<CCOMStore*> cLocalPreset::GetStores() const
{
    std::vector<CCOMStore*> items;
    items.reserve(stores.size());
    for (const auto& item : stores)
        if (auto* store = dynamic_cast<CCOMStore*>(item.get()))
            items.push_back(store);
    return items;
}

// Files older than kPresetIdVersion hold no id, so nothing is read for it and presetId keeps the
// value it had; reading it anyway would eat the bytes of the next field.
void cLocalPreset::Serialize(platform::Archive& archive)
{
    SerializeCountedString(archive, name);
    SerializeOwnedObjects(archive, stores, "stored value");
    if (archive.IsStoring())
        archive << presetId;
    else if (DesignFileVersion(archive) >= kPresetIdVersion)
        archive >> presetId;
}

// Replaces the whole snapshot. Given value A, link 1, value B, link 2, the result is link 2, link
// 1, A, B. Values that make no store are left out, and their devices are not marked for loading.
void cLocalPreset::StoreValues(const std::vector<Possession*>& values)
{
    stores.clear();
    ValueNetwork* network = ValueNetwork::Find(GetDesignRegistry());
    for (Possession* item : values) {
        ValueDevice* device = nullptr;
        if (auto* link = dynamic_cast<CLNKAssociation*>(item)) {
            // A link's state goes before the values (the last link first).
            stores.insert(stores.begin(), link->MakeEnabledStore());
            device = link->GetDevice();
        } else if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(item)) {
            std::unique_ptr<CCOMStore> store = value->MakeStore();
            if (!store)
                continue;
            stores.push_back(std::move(store));
            device = value->GetDevice();
            // A value of a processing object has no device of its own here, so the network is
            // asked which device contains the object.
            if (!device && value->GetProcessingObject() && network)
                device = network->FindDeviceOfObject(value->GetProcessingObject());
        }
        if (device)
            device->SetNeedsLoad(true);
    }
}

// Applies the stores in their saved order, so after StoreValues the link states come before the
// values. A store whose object is no longer registered matches neither cast and is skipped.
void cLocalPreset::Recall()
{
    ObjectRegistry* registry = GetDesignRegistry();
    if (!registry)
        return;
    // Links stay suspended until the last store is applied. The early return stands before this
    // call; a return added inside the loop would skip ResumeLinks.
    registry->SuspendLinks();
    for (CCOMStore* store : GetStores()) {
        Possession* object = registry->Find(store->ValueIdentity());
        if (auto* link = dynamic_cast<CLNKAssociation*>(object)) {
            if (auto* state = dynamic_cast<CCOMDiscreteStore*>(store))
                link->ApplyEnabledStore(*state, true);
        } else if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(object)) {
            value->ApplyStore(*store, true);
        }
    }
    registry->ResumeLinks();
}

// Appends to the stores already present. Keys and values are paired by index up to the shorter
// list, so 5 keys and 3 values give at most 3 stores. Without a network the preset still gets its
// name but no stores.
void cLocalPreset::FillFrom(const ValueTableRecord& table, const Possession& object, const PRSInfo* library)
{
    name = library ? library->GetString(table.NameId) : std::string();
    ValueNetwork* network = ValueNetwork::Find(RegistryOf(&object));
    if (!network)
        return;
    stores.reserve(stores.size() + std::min(table.Keys.size(), table.Values.size()));
    for (std::size_t i = 0; i < table.Keys.size() && i < table.Values.size(); ++i) {
        // A table's number that is no number makes no store: saved and recalled, it would
        // spread to the value, its controls and the device.
        if (!std::isfinite(table.Values[i]))
            continue;
        CCOMManagedAES24Link* value = network->FindManagedValue(&object, table.Keys[i]);
        std::unique_ptr<CCOMStore> store = value ? value->MakeStore() : nullptr;
        if (!store)
            continue;
        store->SetFromFloat(table.Values[i]);
        stores.push_back(std::move(store));
    }
}

// With no design registry nothing can be found, so every store counts as missing and is deleted.
// The result tells whether any was.
bool cLocalPreset::RemoveMissingStores()
{
    ObjectRegistry* registry = GetDesignRegistry();
    return DeleteStoresIf(stores, [&](const CCOMStore& s) { return !registry || !registry->Find(s.ValueIdentity()); });
}

void cLocalPreset::RemoveMatchingStore(const Identity& value)
{
    DeleteStoresIf(stores, [&](const CCOMStore& s) { return s.ValueIdentity().IsEqual(value); }, true);
}

std::vector<std::unique_ptr<CValuePacket>> cLocalPreset::CollectValuePackets()
{
    std::vector<std::unique_ptr<CValuePacket>> packets;
    for (CCOMStore* store : GetStores())
        if (auto packet = store->MakeValuePacket())
            packets.push_back(std::move(packet));
    return packets;
}

// cLocalPresetStore

const platform::RuntimeClass& cLocalPresetStore::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<cLocalPresetStore>("cLocalPresetStore", 1, &Identity::Class());
    return c;
}

// The number is drawn unsigned but printed signed, so 4294967295 gives the name "Local:-1".
// Nothing here registers the identity.
Identity cLocalPresetStore::MakeUniqueIdentity(ObjectRegistry& registry)
{
    Identity identity;
    std::uint32_t number = 0;
    // Any registered object with the number, of whatever kind, sends the draw again: a store
    // sharing its number with a value would be found by neither.
    do {
        number = registry.MakeRandomNumber();
        identity.SetNameAndNumber(number, "Local:" + std::to_string(static_cast<std::int32_t>(number)));
    } while (registry.GetNumberIndex().Find(number) || registry.Find(identity));
    return identity;
}

// Does not attach to the network; for a store read from a file, Serialize does that once the
// fields are in.
cLocalPresetStore::cLocalPresetStore() : holder_(GetDesignRegistry(), *this) {}

cLocalPresetStore::cLocalPresetStore(const Identity& identity)
    : Possession(identity), holder_(GetDesignRegistry(), *this)
{
    AttachToNetwork();
}

cLocalPresetStore::~cLocalPresetStore()
{
    states.RemoveAll(kListFree);
}

// Holds the network object so that its notices reach the holder. The count test makes repeated
// calls harmless: a second one does not take a second hold.
void cLocalPresetStore::AttachToNetwork()
{
    ObjectRegistry* registry = holder_.GetRegistry();
    if (registry && holder_.GetHeldCount() == 0)
        registry->Lookup(Identity(ValueNetwork::kRegisteredName), &holder_);
}

std::vector<cLocalPreset*> cLocalPresetStore::GetStates() const
{
    return Payloads<cLocalPreset>(states);
}

void cLocalPresetStore::Serialize(platform::Archive& archive)
{
    Identity::Serialize(archive);
    states.Serialize(archive);
    if (archive.IsStoring()) {
        archive << current << storeId;
        return;
    }
    // Must read in the order written above. With 3 states the accepted range for current is -1 to
    // 2.
    archive >> current >> storeId;
    // A damaged file must not leave the store pointing at a state it does not have.
    if (current < -1 || current >= states.GetCount())
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         "a current state beyond the store");
    AttachToNetwork();
}

bool cLocalPresetStore::Validate(bool& remove, CStringList& report)
{
    bool errors = false;
    // The call stands left of the || on purpose: the other way round, the first error would keep
    // later states from being cleaned.
    for (cLocalPreset* state : GetStates())
        errors = state->RemoveMissingStores() || errors;
    std::vector<PresetBarHold*> bars;
    for (Possessor* holder : Holders())
        if (auto* bar = holder->IsKindOf(PresetBarHold::kClassId) ? dynamic_cast<PresetBarHold*>(holder) : nullptr)
            bars.push_back(bar);
    // Only a bar's store has a bar for its maker; a processing object's keeps its creator.
    if (!bars.empty()) {
        // The creator is chosen afresh: the first bar in holder order that claims creation wins,
        // and later claimants lose their claim. Both a second claim and no claim at all count as
        // errors.
        creator = nullptr;
        for (PresetBarHold* bar : bars) {
            if (!bar->ClaimsCreation())
                continue;
            if (creator == nullptr) {
                creator = dynamic_cast<Possessor*>(bar);
            } else {
                bar->DropCreationClaim();
                errors = true;
            }
        }
        errors = errors || creator == nullptr;
    }
    if (GetHolderCount() == 0)
        remove = true;
    if (errors) {
        report.AddTail(std::string("You should recreate any bars marked with a red exclamation mark."));
        report.AddTail(std::string("Errors found in parameter preset bar."));
        for (PresetBarHold* bar : bars)
            bar->ShowWarningMark();
    }
    return errors;
}

// Adds one state per table, in table order, and leaves current and the holders' view alone. The
// tables must not contain null pointers.
void cLocalPresetStore::AddStatesFrom(const std::vector<const ValueTableRecord*>& tables, const Possession& object,
                                      const PRSInfo* library)
{
    for (const ValueTableRecord* table : tables) {
        auto* state = new cLocalPreset;
        state->FillFrom(*table, object, library);
        states.AddTail(state);
    }
}

// Unlike RecallCurrent, this neither depends on current nor tells the devices; an index out of
// range does nothing.
void cLocalPresetStore::RecallState(std::int32_t index)
{
    std::vector<cLocalPreset*> all = GetStates();
    if (index >= 0 && static_cast<std::size_t>(index) < all.size())
        all[static_cast<std::size_t>(index)]->Recall();
}

void cLocalPresetStore::RecallCurrent()
{
    std::vector<cLocalPreset*> all = GetStates();
    if (current < 0 || static_cast<std::size_t>(current) >= all.size())
        return;
    all[static_cast<std::size_t>(current)]->Recall();
    if (ValueNetwork* network = ValueNetwork::Find(GetRegistry()))
        network->BroadcastPresetRecall(static_cast<std::uint16_t>(storeId), static_cast<std::uint16_t>(current));
}

// The creator's release answers true even while others still hold the store. Otherwise the answer
// is true only when nobody holds it and it has no creator. During shutdown it is false whatever
// the holders.
bool cLocalPresetStore::ReleaseBy(Possessor* holder)
{
    const bool unheld = Possession::ReleaseBy(holder);
    if (ObjectRegistry::IsShuttingDown())
        return false;
    // The null test keeps a null holder from matching a store whose creator is already null.
    if (holder != nullptr && holder == creator) {
        creator = nullptr;
        valueSource = nullptr;
        return true;
    }
    return unheld && creator == nullptr;
}

void cLocalPresetStore::AddState(const std::string& stateName)
{
    if (!valueSource)
        return;
    states.AddTail(new cLocalPreset(stateName));
    // Set before the notice, so holders that react to it already see the new state selected.
    current = states.GetCount() - 1;
    PossessionNotice changed(kNoticeValueChanged);
    Notify(changed, nullptr, true);
}

void cLocalPresetStore::DeleteCurrentState()
{
    if (!valueSource || current < 0 || current >= states.GetCount())
        return;
    // The copy keeps the notice and the removal on the same state even if a holder changes current
    // while handling the notice.
    const std::int32_t index = current;
    PossessionValueNotice removing(kNoticePresetRemoved, index);
    Notify(removing, nullptr, true);
    states.GoToIndex(index);
    states.RemoveCurrent(kListFree);
    // The selection stays at the same index or moves to the new last state: of 3 states, deleting
    // index 0 leaves 0, deleting 2 leaves 1, and deleting the only state gives -1.
    current = states.GetCount() == 0 ? -1 : std::min(index, states.GetCount() - 1);
    PossessionNotice changed(kNoticeValueChanged);
    Notify(changed, nullptr, true);
}

void cLocalPresetStore::StoreCurrent()
{
    std::vector<cLocalPreset*> all = GetStates();
    if (!valueSource || current < 0 || static_cast<std::size_t>(current) >= all.size())
        return;
    all[static_cast<std::size_t>(current)]->StoreValues(valueSource->CollectPresetValues());
}

// Returns the first match, or the number of states when there is none, never -1. FindState relies
// on that to turn a miss into null.
std::int32_t cLocalPresetStore::IndexOfState(const std::string& stateName) const
{
    std::vector<cLocalPreset*> all = GetStates();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]->name == stateName)
            return static_cast<std::int32_t>(i);
    return static_cast<std::int32_t>(all.size());
}

cLocalPreset* cLocalPresetStore::FindState(const std::string& stateName) const
{
    std::vector<cLocalPreset*> all = GetStates();
    const std::int32_t i = IndexOfState(stateName);
    return static_cast<std::size_t>(i) < all.size() ? all[static_cast<std::size_t>(i)] : nullptr;
}

bool cLocalPresetStore::NetworkHolder::OnNotify(Possession* possession, PossessionNotice& notice)
{
    switch (notice.kind) {
    case kNoticeGoingAway:
        return true;
    case kNoticePurgeMissingStores:
        for (cLocalPreset* state : store_.GetStates())
            state->RemoveMissingStores();
        return true;
    case kNoticeValueRemoving:
        // Both casts are unchecked, so a notice of this kind must be a PossessionPointerNotice
        // whose pointer refers to a Possession.
        if (auto* value = static_cast<Possession*>(static_cast<PossessionPointerNotice&>(notice).pointer))
            for (cLocalPreset* state : store_.GetStates())
                state->RemoveMatchingStore(*value);
        return true;
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

void SerializeParameterPresetStores(platform::Archive& archive, ObjectRegistry& registry)
{
    SerializeRegisteredObjects<cLocalPresetStore>(archive, registry, kClassIdLocalPresetStore, "preset store");
}

}  // namespace korvalin
