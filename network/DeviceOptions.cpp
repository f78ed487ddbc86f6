// A device's option changes, resources, pages, control-system page and what it tells the
// device network: the parts of the device that follow its options and its link.
#include "classlib/BoxDescriptorRecord.h"
#include "config/ResourceAllocator.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceInstance.h"
#include "network/DeviceLink.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin {

namespace {
CDEVDeviceLink* g_deviceLink = nullptr;
/// Device message type that selects the device's current configuration (out) and reports a
/// device that does not respond (in).
constexpr std::uint16_t kMessageSelectConfiguration = 8;
}  // namespace

CDEVDeviceLink* GetDeviceLink()
{
    return g_deviceLink;
}

void SetDeviceLink(CDEVDeviceLink* link)
{
    g_deviceLink = link;
}

void CDEVDeviceInstance::GoOffline()
{
    if (g_deviceLink)
        g_deviceLink->GoOffline();
}

bool CDEVDeviceInstance::SelectConfigurationOnDevice() const
{
    CDEVInfo* network = CDEVInfo::Find(GetRegistry());
    if (!g_deviceLink || !network)
        return false;
    const auto index = static_cast<std::uint16_t>(CurrentConfiguration);
    const std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(index >> 8),
                                               static_cast<std::uint8_t>(index & 0xFF)};
    return g_deviceLink->SendDeviceMessage(kMessageSelectConfiguration, network->GetPcHandle(), BaseHandle, payload);
}

void CDEVDeviceInstance::SetNotResponding(bool notResponding)
{
    if (!notResponding) {
        Live = 1;
        return;
    }
    Live = 0;
    const std::string path = Path.GetText();
    platform::Ui().MessageBox("Device " + (path.empty() ? std::string("(Dummy)") : path) + " is not responding",
                              platform::kMbOk);
}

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

void CDEVDeviceInstance::ResolveAfterLoad()
{
    ObjectRegistry* registry = GetRegistry() ? GetRegistry() : GetDesignRegistry();
    // Presets, parameter-preset states and command series bind no value and are always
    // active; an item whose value is not in the design stays, drawn masked.
    for (auto& configuration : Configurations)
        for (auto& item : configuration->PortItems) {
            const bool unbound = (item->Value.GetName().empty() && !item->Value.HasNumber()) || item->Type == 7 ||
                                 item->Type == 9 || item->Type == 12;
            item->Active = unbound || (registry && registry->Find(item->Value) != nullptr);
        }
    for (auto& page : Pages)
        page->Device = this;
}

CDEVPage* CDEVDeviceInstance::AddPage(const std::string& name, const std::string& title)
{
    auto page = std::make_unique<CDEVPage>();
    page->Device = this;
    page->SetName(name);
    page->SetTitle(title);
    Pages.push_back(std::move(page));
    return Pages.back().get();
}

void CDEVDeviceInstance::ReadOldOptionBlock(platform::Archive& ar)
{
    CDEVConfigurationInstance* first = Configurations.empty() ? nullptr : Configurations.front().get();
    std::unique_ptr<CCVSDataSet> map = ReadOwnedObject<CCVSDataSet>(ar);
    if (first && map)
        first->ContactClosureMap = std::move(map);
    SerializeOptionSettings(ar);
    std::vector<std::unique_ptr<cCCPPortItem>> items;
    SerializePortItems(ar, items);
    if (!first)
        return;
    first->PortItems = std::move(items);
    for (std::size_t i = 1; i < Configurations.size(); ++i)
        Configurations[i]->CopyControlPortItems(*first);
}

}  // namespace korvalin
