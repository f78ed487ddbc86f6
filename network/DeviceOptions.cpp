// A device's option changes and the resources its type gives it: the parts of the device that
// follow its options.
#include "classlib/BoxDescriptorRecord.h"
#include "config/ResourceAllocator.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "values/ValueKinds.h"

#include <algorithm>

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

void CDEVDeviceInstance::OnOptionChanged(std::uint16_t optionId, std::uint16_t newValue, std::uint16_t oldValue)
{
    CDEVInfo* network = CDEVInfo::Find(GetRegistry());
    if (!Type || !network)
        return;
    const std::vector<std::uint32_t> lostCodes =
        ApplyOptionToValues(*network, *this, *Type, optionId, newValue, oldValue);
    std::vector<Identity> gone;
    // The class library keeps no per-setting lists of method groups, so the codes that apply
    // only under the old setting are the ones the new setting lacks: every value of the
    // device in such a group (the code with its low 16 bits cleared) goes too.
    for (const auto& own : ValueIds) {
        auto* value = dynamic_cast<CCOMManagedAES24Link*>(network->Registry().Find(*own));
        if (!value)
            continue;
        const std::uint32_t group = value->methodCode & 0xFFFF0000u;
        if (group != 0 && std::find(lostCodes.begin(), lostCodes.end(), group) != lostCodes.end() &&
            std::none_of(gone.begin(), gone.end(), [&](const Identity& id) { return id.IsEqual(*own); })) {
            PossessionNotice notice(kNoticeGoingAway);
            value->Notify(notice, nullptr, true);
            gone.push_back(*own);
        }
    }
    // A value told that it is going away is released, not kept registered and stored.
    for (const Identity& id : gone) {
        std::erase_if(ValueIds, [&](const auto& own) { return own->IsEqual(id); });
        network->ReleaseValue(id, true);
    }
    RebuildResources();
    PossessionNotice changed(kNoticeDeviceTypeChanged);
    NotifyHolders(changed, nullptr, true, true);
}

}  // namespace korvalin
