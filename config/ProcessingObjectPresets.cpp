// A processing object's parameter-preset stores and links, the initial values it gives the
// device image, and the options of the objects inside a macro.
#include "config/ProcessingObjectInstance.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "model/ObjectRegistry.h"
#include "values/LawTable.h"
#include "values/Links.h"
#include "values/PresetStores.h"
#include "values/ValueKinds.h"

#include <set>

namespace korvalin {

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
    ReleasePresetStores();
    CreatePresetStores();
    ReleaseLinks();
    CreateLinks();
    return 0;
}

void CDEVProcessingObjectInstance::CreatePresetStores()
{
    ObjectRegistry* registry = Holder.GetRegistry();
    if (!Class_ || !registry)
        return;
    for (const auto& set : Class_->ValueTableSets) {
        if (!IsApplicable(*set))
            continue;
        const Identity name = cLocalPresetStore::MakeUniqueIdentity(*registry);
        auto* store = new cLocalPresetStore(name);
        registry->Register(store, &Holder);
        std::vector<const ValueTableRecord*> tables;
        for (const auto& table : set->Tables)
            tables.push_back(table.get());
        store->AddStatesFrom(tables, *this, GetDesignLibrary());
        store->creator = &Holder;
        PresetStores.push_back(std::make_unique<Identity>(name));
    }
}

namespace {

/// Lets go of every listed object the holder still holds, and empties the list.
void ReleaseListed(Possessor& holder, std::vector<std::unique_ptr<Identity>>& list)
{
    if (ObjectRegistry* registry = holder.GetRegistry())
        for (const auto& id : list)
            if (Possession* held = registry->Find(*id); held && holder.Holds(held))
                registry->Release(held, &holder);
    list.clear();
}

}  // namespace

void CDEVProcessingObjectInstance::ReleasePresetStores()
{
    ReleaseListed(Holder, PresetStores);
}

void CDEVProcessingObjectInstance::CreateLinks()
{
    ObjectRegistry* registry = Holder.GetRegistry();
    ValueNetwork* network = ValueNetwork::Find(registry);
    if (!Class_ || !registry || !network)
        return;
    for (const auto& record : Class_->LinkDescriptors) {
        if (!IsApplicable(*record))
            continue;
        Identity name;
        CLNKAssociation* link = InstantiateLinkDescriptor(*record, name, this, GetDesignLawTable(), *network, registry);
        if (!link)
            continue;
        // The link's own identity: links are of kind 1, which the name alone does not say.
        const Identity identity = link->GetIdentity();
        registry->Lookup(identity, &Holder);
        Links.push_back(std::make_unique<Identity>(identity));
    }
}

void CDEVProcessingObjectInstance::ReleaseLinks()
{
    ReleaseListed(Holder, Links);
}

cLocalPresetStore* CDEVProcessingObjectInstance::GetPresetStore(std::size_t index) const
{
    ObjectRegistry* registry = Holder.GetRegistry();
    if (!registry || index >= PresetStores.size())
        return nullptr;
    return dynamic_cast<cLocalPresetStore*>(registry->Find(*PresetStores[index]));
}

CLNKAssociation* CDEVProcessingObjectInstance::GetLink(std::size_t index) const
{
    ObjectRegistry* registry = Holder.GetRegistry();
    if (!registry || index >= Links.size())
        return nullptr;
    return dynamic_cast<CLNKAssociation*>(registry->Find(*Links[index]));
}

std::vector<std::unique_ptr<CValuePacket>> CDEVProcessingObjectInstance::CollectValuePackets() const
{
    std::vector<std::unique_ptr<CValuePacket>> packets;
    if (!Class_)
        return packets;
    std::vector<std::unique_ptr<CValuePacket>> all = Class_->CollectValuePackets();
    SelectApplicable(packets, all);
    CDEVInstanceNetwork* network = GetInstanceNetwork();
    for (auto& packet : packets) {
        const std::uint32_t group = packet->Group;
        const auto offset = static_cast<std::int16_t>(Class_->GetObjectIndex(group * 65536u));
        packet->Group = static_cast<std::uint32_t>(Handle + offset);
        CCOMManagedAES24Link* value = network ? network->FindManagedValue(this, group * 65536u + packet->Code) : nullptr;
        if (!value)
            continue;
        if (packet->IsContinuous) {
            if (auto* continuous = dynamic_cast<CCOMManagedContinuous*>(value))
                packet->SetFromDouble(continuous->law.GetValue());
        } else {
            packet->SetFromShort(static_cast<std::uint16_t>(value->intValue));
        }
    }
    return packets;
}

void CDEVProcessingObjectInstance::GetOptionSettingsFor(std::uint32_t code,
                                                        std::vector<std::unique_ptr<CDEVOptionSetting>>& out) const
{
    if (!Class_)
        return;
    if (!Class_->IsMacro()) {
        for (const auto& setting : Settings)
            out.push_back(std::make_unique<CDEVOptionSetting>(*setting));
        return;
    }
    const PRSInfo* library = GetDesignLibrary();
    std::set<const OptionExportRecord*> met;
    for (const auto& setting : Settings) {
        const OptionExportRecord* e = Class_->FindOptionExportByName(setting->Id, code);
        if (!e || !met.insert(e).second)
            continue;
        auto inner = std::make_unique<CDEVOptionSetting>();
        inner->Id = e->InnerNameId;
        inner->Name = library ? library->GetString(e->InnerNameId) : std::string();
        inner->Value = setting->Value;
        inner->Flag = e->Exported;
        out.push_back(std::move(inner));
    }
}

void CDEVProcessingObjectInstance::MapOption(std::uint16_t optionId, std::uint16_t& innerOptionId,
                                             std::uint32_t& code) const
{
    const OptionExportRecord* e = Class_ ? Class_->FindOptionExportByName(optionId, code) : nullptr;
    innerOptionId = e ? e->InnerNameId : optionId;
    code = e ? e->Code : 0;
}

}  // namespace korvalin
