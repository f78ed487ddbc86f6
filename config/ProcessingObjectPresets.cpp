// A processing object's parameter-preset stores and links.
#include "config/ProcessingObjectInstance.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "model/ObjectRegistry.h"
#include "values/LawTable.h"
#include "values/Links.h"
#include "values/PresetStores.h"
#include "values/ValueKinds.h"

namespace korvalin {

// Keeps the preset stores and links that an object's class prescribes for the options now set.
// Both kinds are registered under one holder, made only when the first of them is needed, and the
// object itself remembers nothing but their identities, so each access goes back through the
// holder's registry. A change of options releases and rebuilds both sets. Release has to come
// before creation, because creation appends to the identity lists.
bool CDEVProcessingObjectInstance::PresetHolder::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // A plain holder queues itself for deletion when what it holds goes away; this one is part
    // of the object, which must stay.
    if (notice.kind == kNoticeGoingAway || notice.kind == kNoticeRemoved)
        return true;
    return Possessor::OnNotify(possession, notice);
}

int CDEVProcessingObjectInstance::OnOptionsApplied()
{
    // Without the release first, the records that still apply would get a second store, and the
    // indexes used by GetPresetStore would point at the old ones.
    ReleasePresetStores();
    CreatePresetStores();
    ReleaseLinks();
    CreateLinks();
    return 0;
}

ObjectRegistry* CDEVProcessingObjectInstance::HolderRegistry() const
{
    // Once a holder exists its registry decides, so later stores and links land where
    // ReleaseListed will look for them.
    if (holder_)
        return holder_->GetRegistry();
    return GetRegistry() ? GetRegistry() : GetDesignRegistry();
}

CDEVProcessingObjectInstance::PresetHolder& CDEVProcessingObjectInstance::MakeHolder()
{
    // HolderRegistry runs while holder_ is still null here, so the new holder takes the object's
    // own registry or, failing that, the design's.
    if (!holder_)
        holder_ = std::make_unique<PresetHolder>(HolderRegistry());
    return *holder_;
}

void CDEVProcessingObjectInstance::CreatePresetStores()
{
    ObjectRegistry* registry = HolderRegistry();
    ClassDescriptor* cls = GetClass();
    if (!cls || !registry)
        return;
    for (const auto& set : cls->ValueTableSets) {
        if (!IsApplicable(*set))
            continue;
        const Identity name = cLocalPresetStore::MakeUniqueIdentity(*registry);
        auto* store = new cLocalPresetStore(name);
        PresetHolder& holder = MakeHolder();
        registry->Register(store, &holder);
        std::vector<const ValueTableRecord*> tables;
        for (const auto& table : set->Tables)
            tables.push_back(table.get());
        store->AddStatesFrom(tables, *this, GetDesignLibrary());
        // The holder is noted as the creator only after the states have been filled from the set's
        // tables.
        store->creator = &holder;
        PresetStores.push_back(std::make_unique<Identity>(name));
    }
}

namespace {

/// Lets go of every listed object the holder still holds, and empties the list.
void ReleaseListed(Possessor* holder, SeldomVector<std::unique_ptr<Identity>>& list)
{
    // An identity may no longer resolve, or may resolve to something this holder has already let
    // go of; both are passed over. The list is emptied even when there is no holder or registry.
    if (ObjectRegistry* registry = holder ? holder->GetRegistry() : nullptr)
        for (const auto& id : list)
            if (Possession* held = registry->Find(*id); held && holder->Holds(held))
                registry->Release(held, holder);
    list.clear();
}

}  // namespace

void CDEVProcessingObjectInstance::ReleasePresetStores()
{
    ReleaseListed(holder_.get(), PresetStores);
}

void CDEVProcessingObjectInstance::CreateLinks()
{
    ObjectRegistry* registry = HolderRegistry();
    ValueNetwork* network = ValueNetwork::Find(registry);
    ClassDescriptor* cls = GetClass();
    if (!cls || !registry || !network)
        return;
    for (const auto& record : cls->LinkDescriptors) {
        if (!IsApplicable(*record))
            continue;
        Identity name;
        CLNKAssociation* link = InstantiateLinkDescriptor(*record, name, this, GetDesignLawTable(), *network, registry);
        // A descriptor that yields no link leaves no gap in Links, so an index there is not an
        // index into LinkDescriptors.
        if (!link)
            continue;
        // The link's own identity: links are of kind 1, which the name alone does not say.
        const Identity identity = link->GetIdentity();
        registry->Lookup(identity, &MakeHolder());
        Links.push_back(std::make_unique<Identity>(identity));
    }
}

void CDEVProcessingObjectInstance::ReleaseLinks()
{
    ReleaseListed(holder_.get(), Links);
}

cLocalPresetStore* CDEVProcessingObjectInstance::GetPresetStore(std::size_t index) const
{
    ObjectRegistry* registry = holder_ ? holder_->GetRegistry() : nullptr;
    // An index past the end gives null, as does an identity that no longer resolves or resolves to
    // another type.
    if (!registry || index >= PresetStores.size())
        return nullptr;
    return dynamic_cast<cLocalPresetStore*>(registry->Find(*PresetStores[index]));
}

CLNKAssociation* CDEVProcessingObjectInstance::GetLink(std::size_t index) const
{
    ObjectRegistry* registry = holder_ ? holder_->GetRegistry() : nullptr;
    if (!registry || index >= Links.size())
        return nullptr;
    return dynamic_cast<CLNKAssociation*>(registry->Find(*Links[index]));
}

}  // namespace korvalin
