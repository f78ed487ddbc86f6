// Loading from the network window: one device or all that need it, the outcome recorded on each
// device, and the software loader.
#include "netwin/NetworkView.h"

#include "netwin/SoftwareLoaderDialog.h"
#include "netwin/detail/StoppedByAGoing.h"
#include "network/DeviceData.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <string>

namespace korvalin {

using namespace uikit;
using namespace std::chrono_literals;

namespace {

/// A load counts when it ran to its end and, for a device with a configuration, the device
/// confirmed the data it took.
bool LoadedWell(const CDEVDeviceInstance& device, int loaded, int cancelled)
{
    return loaded && !cancelled && !(device.HasConfigurationClass() && device.DataCheckWord == 0);
}

std::string NamesOf(const std::vector<CDEVDeviceInstance*>& devices)
{
    std::string names;
    for (const CDEVDeviceInstance* device : devices)
        names += (names.empty() ? "" : ", ") + device->GetPath().GetText();
    return names.empty() ? "none" : names;
}

/// A load stopped by a going: what was and was not loaded.
void TellLoadStopped(const std::vector<CDEVDeviceInstance*>& loaded, const std::vector<CDEVDeviceInstance*>& notLoaded)
{
    detail::TellStoppedAfterTheGoing("Loading was stopped before it ended.\r\n\r\nLoaded: " + NamesOf(loaded) +
                                     "\r\nNot loaded: " + NamesOf(notLoaded));
}

}  // namespace

// ------------------------------------------------------------------ loading

int CNTWView::LoadAndRecord(CDEVDeviceInstance& device, const std::array<std::uint8_t, 8>& id, int& cancelled)
{
    CDEVNetworkServices* services = host_.Services();
    if (!services)
        return 0;
    int loaded = 0;
    {
        platform::WaitCursor wait;
        loaded = services->Loader().LoadDevice(device, id, cancelled);
        // Loaded, the device holds the design's values: those it kept through the load may be
        // older (a recall it did not take), and its reports would bring them back. They go
        // before anything subscribes to them again.
        if (loaded && !services->SendDeviceValues(device)) {
            loaded = 0;
            device.NeedsLoad = 1;
        }
    }
    std::uint32_t counter = 0;
    if (loaded) {
        device.MissedPreset.clear();
        counter = static_cast<std::uint32_t>(device.LoadCounter) + 1;
        if (counter > 0x7FFF)
            counter = 1;
        device.SetNeedsLoad(false);
    }
    host_.SetModified();
    if (FoundDeviceRecord* record = services->FindFoundDevice(id)) {
        record->loadCounter = counter;
        record->configurationIndex = loaded ? static_cast<std::uint16_t>(device.CurrentConfiguration) : 0;
        record->dataCheckWord = loaded ? static_cast<std::uint16_t>(device.DataCheckWord) : 0;
        record->parameterChecksum = loaded ? static_cast<std::uint16_t>(device.ParameterChecksum) : 0;
        device.LoadCounter = static_cast<std::int32_t>(counter);
    }
    RefreshRow(device);
    return loaded;
}

void CNTWView::FailedToLoad(CDEVDeviceInstance& device)
{
    // A device refused for its presets file while all load is told of with the others, once.
    CDEVNetworkServices* services = host_.Services();
    const auto refusedFor = [&](const CDEVDeviceLoader::PresetRefusal& r) { return r.device == &device; };
    if (!services || std::none_of(services->Loader().PresetRefusals().begin(),
                                  services->Loader().PresetRefusals().end(), refusedFor))
        platform::Ui().MessageBox("Device Failed to Load.", platform::kMbOk | platform::kMbIconWarning);
    device.DataCheckWord = 1;
    RefreshRow(device);
}

void CNTWView::PostLoadKick()
{
    platform::WaitCursor wait;
    const std::uint32_t pc = network_->GetPcHandle();
    const std::vector<CDEVDeviceInstance*> matched = DevicesIn(NetworkDeviceEntry::kMatched);
    for (std::uint32_t type : {kMsgAfterLoadFirst, kMsgAfterLoadSecond})
        for (CDEVDeviceInstance* device : matched) {
            host_.Send(type, pc, device->BaseHandle, {});
            host_.Pause(50ms);
        }
}

void CNTWView::OnLoad()
{
    CDEVNetworkServices* services = host_.Services();
    if (loading_ || !selected_ || !selectedEntry_.device || !services)
        return;
    loading_ = true;
    // Lost when a going is asked while the load waits: it stops there and sends nothing more.
    const platform::ModalWatch going(std::vector<const void*>{});
    const NetworkDeviceEntry entry = selectedEntry_;
    CDEVDeviceInstance& device = *entry.device;
    device.DataCheckWord = 0;
    const bool flagged = device.TestTypeFlag10Option();
    device.HardwareWord = static_cast<std::uint16_t>(entry.hardwareWord);
    if (flagged != device.TestTypeFlag10Option()) {
        device.SetNeedsCompile(true);
        CompileErrorRecord error;
        CompileOutOfDateDevices(*network_, &error, services->onCompileStarting);
    }
    services->UnsubscribeAll();
    host_.Pause(500ms);
    int cancelled = 0;
    const int loaded = going.Lost() ? 0 : LoadAndRecord(device, entry.deviceId, cancelled);
    if (going.Lost()) {
        const bool well = LoadedWell(device, loaded, cancelled);
        if (!well)
            device.DataCheckWord = 1;
        Refresh();
        TellLoadStopped(well ? std::vector{&device} : std::vector<CDEVDeviceInstance*>{},
                        well ? std::vector<CDEVDeviceInstance*>{} : std::vector{&device});
        loading_ = false;
        return;
    }
    if (!LoadedWell(device, loaded, cancelled)) {
        FailedToLoad(device);
    } else {
        services->SubscribeDevice(device);
        device.SelectConfigurationOnDevice();
    }
    Refresh();
    host_.Pause(1000ms);
    PostLoadKick();
    if (!cancelled)
        SubscribeMatched();
    loading_ = false;
}

void CNTWView::OnLoadAll()
{
    CDEVNetworkServices* services = host_.Services();
    if (loading_ || !services)
        return;
    loading_ = true;
    const bool reload = selected_ && selectedEntry_.state == NetworkDeviceEntry::kMatched;
    const std::vector<CDEVDeviceInstance*> devices =
        DevicesIn(reload ? NetworkDeviceEntry::kMatched : NetworkDeviceEntry::kNeedsLoad);
    if (devices.empty()) {
        // Nothing happens otherwise, and the user would not know why.
        platform::Ui().MessageBox("There is no device to load: no device of the design was found on the network "
                                  "needing a load.\nThe report below says what differs.",
                                  platform::kMbOk | platform::kMbIconInformation);
        loading_ = false;
        return;
    }
    // Lost when a going is asked while a load waits: the loads stop there and nothing more is
    // sent (no configuration is selected on a device that was not loaded).
    const platform::ModalWatch going(std::vector<const void*>{});
    services->UnsubscribeAll();
    host_.Pause(500ms);
    bool cancelledAll = false;
    std::vector<CDEVDeviceInstance*> loadedWell;
    services->Loader().GatherPresetRefusals(true);
    for (CDEVDeviceInstance* device : devices) {
        if (going.Lost())
            break;
        device->DataCheckWord = 0;
        int cancelled = 0;
        const int loaded = LoadAndRecord(*device, device->NetworkInformation.deviceId, cancelled);
        if (LoadedWell(*device, loaded, cancelled))
            loadedWell.push_back(device);
        else if (going.Lost())
            device->DataCheckWord = 1;
        else
            FailedToLoad(*device);
        if (cancelled) {
            cancelledAll = true;
            break;
        }
    }
    // Cut short, the load says what it did once the going is over; the refusals are then moot.
    if (const auto& refused = services->Loader().PresetRefusals(); !refused.empty() && !going.Lost())
        platform::Ui().MessageBox(CDEVDeviceLoader::PresetRefusalText(refused),
                                  platform::kMbOk | platform::kMbIconWarning);
    services->Loader().GatherPresetRefusals(false);
    // Each load showed its own device's row; the report and the rest follow once.
    Refresh();
    if (going.Lost()) {
        std::vector<CDEVDeviceInstance*> notLoaded;
        for (CDEVDeviceInstance* device : devices)
            if (std::find(loadedWell.begin(), loadedWell.end(), device) == loadedWell.end())
                notLoaded.push_back(device);
        TellLoadStopped(loadedWell, notLoaded);
        loading_ = false;
        return;
    }
    if (!cancelledAll) {
        for (CDEVDeviceInstance* device : devices)
            device->SelectConfigurationOnDevice();
        host_.Pause(1000ms);
        PostLoadKick();
        SubscribeMatched();
    }
    loading_ = false;
}

bool CNTWView::CanLoadSoftware() const
{
    return host_.IsOnline();
}

void CNTWView::OnLoadSoftware()
{
    CDEVNetworkServices* services = host_.Services();
    if (!services || !CanLoadSoftware())
        return;
    services->EnableLogPolling(false);
    services->UnsubscribeAll();
    host_.Pause(500ms);
    if (network_) {
        services->SetSearching(true);
        SoftwareLoaderDialog dialog(*network_, host_);
        dialog.DoModal();
        services->SetSearching(false);
    }
    // The poller is let go on in either case: its pause would outlast the link otherwise.
    services->EnableLogPolling(true);
    // "Reboot All" and a reboot after a load leave the network.
    if (!host_.IsOnline()) {
        OnUpdate();
        return;
    }
    services->ResubscribeAll();
}

}  // namespace korvalin
