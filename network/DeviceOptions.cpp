// A device's option changes and the resources its type gives it: the parts of the device that
// follow its options.
#include "classlib/BoxDescriptorRecord.h"
#include "config/ResourceAllocator.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceInstance.h"
#include "network/LayoutBuilding.h"
#include "network/NetworkInfo.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace korvalin {

void CDEVDeviceInstance::RebuildResources()
{
    Resources = ResourceVector();
    ProcessorCount = 0;
    CDEVInfo* network = CDEVInfo::Find(GetRegistry() ? GetRegistry() : GetDesignRegistry());
    const PRSInfo* library = network ? network->GetLibrary() : GetDesignLibrary();
    if (Type && library)
        Resources = DeviceCapacity(*Type, *library, ProcessorCount);
}

int CDEVDeviceInstance::OnOptionsApplied()
{
    RebuildResources();
    return 1;
}

namespace {

/// The method codes of the type's method groups that apply only under one setting of an option
/// (the setting's entry); none when no group is tied to that setting.
std::optional<std::vector<std::uint32_t>> GroupCodesUnder(const PRSDescriptor& type, std::uint16_t optionId,
                                                          std::uint16_t setting)
{
    std::optional<std::vector<std::uint32_t>> codes;
    for (const auto& group : type.MethodGroups) {
        if (group->ConditionOption() != optionId || group->ConditionValue() != static_cast<std::int16_t>(setting))
            continue;
        if (!codes)
            codes.emplace();
        for (const MethodGroupRecord::Pair& pair : group->Pairs)
            codes->push_back(static_cast<std::uint32_t>(pair.MethodCode));
    }
    return codes;
}

}  // namespace

void CDEVDeviceInstance::OnOptionChanged(std::uint16_t optionId, std::uint16_t newValue, std::uint16_t oldValue)
{
    CDEVInfo* network = CDEVInfo::Find(GetRegistry());
    if (!Type || !network)
        return;
    if (ApplyOptionToValues(*network, *this, *Type, optionId, newValue, oldValue).ChangesControls())
        RefreshMapWindows();

    // The groups of the old setting that the new setting lacks take their values with them:
    // every value of the device in such a group (its code with the low 16 bits cleared). A
    // new setting without an entry of its own lacks every group of the old one.
    const std::optional<std::vector<std::uint32_t>> before = GroupCodesUnder(*Type, optionId, oldValue);
    if (before) {
        const std::vector<std::uint32_t> after = GroupCodesUnder(*Type, optionId, newValue).value_or(std::vector<std::uint32_t>{});
        std::vector<Identity> gone;
        for (std::uint32_t code : *before) {
            if (std::find(after.begin(), after.end(), code) != after.end())
                continue;
            for (const Identity& own : ValueIds) {
                auto* value = dynamic_cast<CCOMManagedAES24Link*>(network->Registry().Find(own));
                if (!value || (value->methodCode & 0xFFFF0000u) != code ||
                    std::any_of(gone.begin(), gone.end(), [&](const Identity& id) { return id.IsEqual(own); }))
                    continue;
                PossessionNotice notice(kNoticeGoingAway);
                value->Notify(notice, nullptr, true);
                gone.push_back(own);
            }
        }
        // A value told that it is going away is released, not kept registered and stored.
        for (const Identity& id : gone) {
            ValueIds.Remove(id);
            network->ReleaseValue(id, true);
        }
    }

    // Switched back to a setting with groups of its own, the device makes their values again.
    std::vector<const MethodGroupRecord*> missing;
    for (const auto& group : Type->MethodGroups) {
        if (group->ConditionOption() != optionId || group->ConditionValue() != static_cast<std::int16_t>(newValue) ||
            group->Pairs.empty())
            continue;
        const auto code = static_cast<std::uint32_t>(group->Pairs.front().MethodCode);
        const bool present = std::any_of(ValueIds.begin(), ValueIds.end(), [&](const Identity& own) {
            auto* value = dynamic_cast<CCOMManagedAES24Link*>(network->Registry().Find(own));
            return value && (value->methodCode & 0xFFFF0000u) == code;
        });
        if (!present)
            missing.push_back(group.get());
    }
    network->RemakeGroupValues(*this, missing);

    // The connectors that apply under a changed setting give every layout its port blocks. The
    // pass over unchanged settings that a new device makes leaves its layouts as they are.
    if (newValue != oldValue)
        for (const auto& configuration : Configurations)
            BuildLayout(*this, *configuration);
    RebuildResources();
    PossessionNotice changed(kNoticeDeviceTypeChanged);
    NotifyHolders(changed, nullptr, true, true);
}

}  // namespace korvalin
