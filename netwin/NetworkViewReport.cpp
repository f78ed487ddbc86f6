// The network window's report: the devices with the wrong options, each differing option named
// with its value in the design and on the network, and the devices found on one side only.
#include "netwin/NetworkView.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "network/DeviceInstance.h"
#include "network/NetworkServices.h"
#include "shell/KitList.h"

#include <algorithm>

namespace korvalin {

using namespace uikit;

std::string CNTWView::TypeName(std::int32_t type) const
{
    const PRSInfo* library = host_.Library();
    const BoxDescriptorRecord* box = library && type > 0 ? library->FindBox(static_cast<std::uint32_t>(type)) : nullptr;
    return box ? box->GetName() : "*Unknown*";
}

std::string CNTWView::NameAndType(const NetworkDeviceEntry& entry) const
{
    return "Name : " + entry.path.GetText() + "    Type : " + TypeName(entry.deviceType);
}

void CNTWView::WriteOptionsReport()
{
    if (!reportView_)
        return;
    reportView_->DeleteLines();
    const PRSInfo* library = host_.Library();
    bool written = false;
    std::vector<NetworkDeviceEntry> found;
    if (CDEVNetworkServices* services = host_.Services())
        found = BuildFoundEntries(services->FoundDevices());

    auto section = [&](std::int32_t state, std::initializer_list<const char*> heading) {
        bool first = true;
        for (const NetworkDeviceEntry& e : entries_) {
            if (e.state != state)
                continue;
            if (first)
                for (const char* line : heading)
                    reportView_->AddLine(line, 3);
            first = false;
            reportView_->AddLine(NameAndType(e), 4);
            if (state != NetworkDeviceEntry::kDiffers)
                continue;
            const BoxDescriptorRecord* type =
                library && e.deviceType > 0 ? library->FindBox(static_cast<std::uint32_t>(e.deviceType)) : nullptr;
            const NetworkDeviceEntry* onNetwork = nullptr;
            for (const NetworkDeviceEntry& f : found)
                if (f.path.GetText() == e.path.GetText() && f.deviceType == e.deviceType)
                    onNetwork = &f;
            // Options the two sides do not both have cannot be named one by one.
            if (onNetwork && onNetwork->options.size() != e.options.size())
                reportView_->AddLine("    Its options on the network are not those its type has in design.", 2);
            for (std::size_t i = 0; type && library && i < type->Options.size() && i < e.options.size(); ++i) {
                const OptionDescriptorRecord& option = *type->Options[i];
                const std::uint16_t designed = e.options[i].value;
                const std::uint16_t networked =
                    onNetwork && i < onNetwork->options.size() ? onNetwork->options[i].value : std::uint16_t{0xFFFF};
                if (designed == networked)
                    continue;
                const std::string name = option.GetName(library->Strings);
                reportView_->AddLine("'" + name + "'" + " is set up as " + "'" +
                                         option.GetValueName(designed, library->Strings) + "' in design,",
                                     2);
                reportView_->AddLine("    but as '" + option.GetValueName(networked, library->Strings) +
                                         "' on network device.",
                                     2);
            }
            if (e.device && !e.device->Description.empty())
                reportView_->AddLine(e.device->Description, 3);
        }
        written = written || !first;
    };
    section(NetworkDeviceEntry::kDiffers, {"\r\nThe following devices have the wrong options set :-"});
    section(NetworkDeviceEntry::kNotInDesign,
            {"\r\nThe following devices were found on the network,", "but not in the design:-"});
    section(NetworkDeviceEntry::kNotOnNetwork,
            {"\r\nThe following devices were found in the design,", "but not on the network:-"});
    // A recall the device did not take leaves its values other than the design's.
    bool missedHeading = false;
    for (const NetworkDeviceEntry& e : entries_) {
        if (!e.device || e.device->MissedPreset.empty())
            continue;
        if (!missedHeading) {
            reportView_->AddLine("\r\nThe following devices did not take the preset last recalled,", 3);
            reportView_->AddLine("and hold other values than the design:-", 3);
        }
        missedHeading = true;
        reportView_->AddLine(NameAndType(e) + "    Preset : " + e.device->MissedPreset, 4);
    }
    written = written || missedHeading;
    if (std::any_of(entries_.begin(), entries_.end(),
                    [](const NetworkDeviceEntry& e) { return e.state == NetworkDeviceEntry::kNeedsLoad; }))
        reportView_->AddLine("\r\nSome devices need loading.", 3);
    else if (!written)
        reportView_->AddLine("No problems.", 2);
    reportView_->OnUpdate(nullptr, 0, nullptr);
}

}  // namespace korvalin
