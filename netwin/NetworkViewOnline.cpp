// The network window's way online: the compile check, matching the design's devices to those
// found, the parameter synchronisation and subscriptions; and going offline.
#include "netwin/NetworkView.h"

#include "config/CompileRun.h"
#include "netwin/GoingOnline.h"
#include "netwin/detail/NetworkAddresses.h"
#include "netwin/detail/StoppedByAGoing.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/DeviceMessageTypes.h"
#include "platform/ModalWatch.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cstdio>

namespace korvalin {

using namespace uikit;
using namespace std::chrono_literals;

using detail::kEveryDevice;

// ------------------------------------------------------------------ going online

bool CNTWView::CheckCompiled()
{
    // The devices the compile below compiles: a remote panel marked for compiling has no
    // program, so asking about it would leave the design offline after every compile.
    auto needsCompiling = [this] {
        const auto& devices = network_->GetDevices();
        return std::any_of(devices.begin(), devices.end(), [](CDEVDeviceInstance* d) { return IsOutOfDate(*d); });
    };
    if (!needsCompiling())
        return true;
    if (platform::Ui().MessageBox("Some of your devices needs compiling before going online.\r\n"
                                  "Select 'Ok' to compile the device, otherwise select 'Cancel'.",
                                  platform::kMbOkCancel | platform::kMbIconWarning) != platform::MessageBoxResult::Ok)
        return false;
    CDEVNetworkServices* services = host_.Services();
    CompileErrorRecord error;
    CompileOutOfDateDevices(*network_, &error, services ? services->onCompileStarting : std::function<void()>{});
    return !needsCompiling();
}

void CNTWView::OnGoOnline()
{
    CDEVNetworkServices* services = host_.Services();
    if (!network_ || !services)
        return;
    // Lost when a going is asked while going online waits (a question, the compile, the search,
    // a device's answer, the synchronisation): it stops there (see StopGoingOnline).
    const platform::ModalWatch going(std::vector<const void*>{});
    platform::Profile& profile = host_.Profile();
    if (profile.GetInt("General", "Warn115200", 1) == 1 &&
        platform::Ui().MessageBox("Note that the REAR port of all Korvalin devices now run at 115200 baud.\r\n"
                                  "If you are going online to the rear port, you must set the comms speed to 115200.\r\n"
                                  "This can be done in the 'Application\\Preferences\\Comms dialog.\r\n"
                                  "N.B. AMX still runs at 38400 through the back port\r\n",
                                  platform::kMbOk | platform::kMbIconInformation) == platform::MessageBoxResult::Cancel) {
        if (going.Lost())
            StopGoingOnline(false, false);
        return;
    }
    profile.WriteInt("General", "Warn115200", 0);
    if (!CheckCompiled()) {
        if (going.Lost())
            StopGoingOnline(false, false);
        return;
    }
    optionFlagDevices_.clear();
    for (CDEVDeviceInstance* device : network_->GetDevices())
        if (device->TestTypeFlag10Option())
            optionFlagDevices_.push_back(device);

    const bool searched = services->SearchDevices();
    // From the search on the link may be up: stopped, going online takes it down again.
    if (going.Lost())
        return StopGoingOnline(true, false);
    // A link that did not start, or was lost during the search, has told the user so: no
    // word about cables as well.
    if (!searched)
        return;
    if (services->FoundDevices().empty()) {
        OnGoOffline();
        platform::Ui().MessageBox(Format("%s could not find a device on the network. \r\n"
                                         "Please check your serial cable, and comms setup.",
                                         "Korvalin"),
                                  platform::kMbOk | platform::kMbIconWarning);
        return;
    }

    bool offerLoader = false;
    for (const FoundDeviceRecord& found : services->FoundDevices()) {
        const SoftwareCheck check = CheckSoftwareVersion(found.typeCode, found.applicationVersion);
        if (check.tooOldForLoader)
            platform::Ui().MessageBox(
                Format("The device '%s' has old application software, which is too old to use the \r\n"
                       "integrated loader.Please use 'loader.exe' in your Korvalin directory to download \r\n"
                       "new application software to this device. \r\n\r\nSee 'loader.txt' for more details.\r\n",
                       found.NameText().c_str()));
        offerLoader = offerLoader || check.needsNewSoftware;
        if (found.secondVersion > kDesignerVersion) {
            char line[256];
            std::snprintf(line, sizeof line, "The device '%s' has new application software which is expecting %s v%d.%02d\r\n",
                          found.NameText().c_str(), "Korvalin", found.secondVersion / 100, found.secondVersion % 100);
            platform::Ui().MessageBox(std::string(line) +
                                      "You either need to put older software in the device or update your copy of "
                                      "Korvalin Designer.\r\n\r\n"
                                      "See 'loader.txt' in your Korvalin directory for information on how to load devices.");
        }
        if (going.Lost())
            return StopGoingOnline(true, false);
    }

    online_ = true;
    EnableItem(kGoOffline, true);
    EnableItem(kGoOnline, false);
    EnableItem(kLoad, true);
    EnableItem(kLoadAll, true);
    // Not live yet: the synchronisation below asks about every device that was not live before.
    Refresh(false, false);

    std::vector<CDEVDeviceInstance*> recompile;
    bool handlesSet = true;
    for (const NetworkDeviceEntry& entry : std::vector<NetworkDeviceEntry>(entries_)) {
        // A handle asked after a going would not be waited for: none is sent.
        if (going.Lost())
            return StopGoingOnline(true, false);
        if ((entry.state == NetworkDeviceEntry::kMatched || entry.state == NetworkDeviceEntry::kNeedsLoad) && entry.device) {
            CDEVDeviceInstance& device = *entry.device;
            device.SoftwareVersion = entry.softwareVersion;
            device.NetworkInformation.requiredDesignerVersion = entry.requiredDesignerVersion;
            device.HardwareWord = static_cast<std::uint16_t>(entry.hardwareWord);
            device.NetworkInformation.present = 1;
            const bool wasFlagged =
                std::find(optionFlagDevices_.begin(), optionFlagDevices_.end(), &device) != optionFlagDevices_.end();
            if (wasFlagged != device.TestTypeFlag10Option())
                recompile.push_back(&device);
            handlesSet = services->Loader().SetDeviceHandle(entry.deviceId, device.BaseHandle) == 1;
        } else if (entry.state == NetworkDeviceEntry::kNotInDesign) {
            handlesSet = services->Loader().SetDeviceHandle(entry.deviceId, kEveryDevice) == 1;
        }
        if (going.Lost())
            return StopGoingOnline(true, false);
        if (!handlesSet) {
            OnGoOffline();
            return;
        }
    }

    if (!recompile.empty()) {
        if (platform::Ui().MessageBox("Korvalin has detected that some of the devices need to be \r\n"
                                      "recompiled with new settings. \r\n\r\nKorvalin Designer will do this now. \r\n") ==
            platform::MessageBoxResult::Cancel) {
            if (going.Lost())
                return StopGoingOnline(true, false);
            OnGoOffline();
            return;
        }
        host_.StopComms();
        for (CDEVDeviceInstance* device : recompile)
            device->InvalidateImages();
        CompileErrorRecord error;
        CompileOutOfDateDevices(*network_, &error, services->onCompileStarting);
        // Ended by a going, the compile stopped: going online does not start again.
        if (going.Lost())
            return StopGoingOnline(true, false);
        // Going online starts again once this one has returned (unless the window went).
        platform::Ui().PostToUiThread([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired())
                RouteCommand(kGoOnline);
        });
        return;
    }

    Refresh(profile.GetInt("Preferences", "DoParamSync", 1) != 0);
    // Stopped in the synchronisation, devices whose values were not settled would pass for
    // live ones: nothing is subscribed, and all are off line again.
    if (going.Lost())
        return StopGoingOnline(true, false);
    {
        platform::WaitCursor wait;
        SubscribeMatched();
    }
    if (!offerLoader)
        return;
    const bool openLoader = platform::Ui().MessageBox("Korvalin has detected that some of the devices need new \r\n"
                                                      "application software. Would you like Korvalin to open the \r\n"
                                                      "Software Loader dialog now? \r\n",
                                                      platform::kMbYesNo) == platform::MessageBoxResult::Yes;
    if (going.Lost())
        return StopGoingOnline(false, true);
    if (openLoader)
        OnLoadSoftware();
}

void CNTWView::StopGoingOnline(bool linkStarted, bool offerLeft)
{
    if (offerLeft) {
        // Online and subscribed already: only the offer was not made.
        detail::TellStoppedAfterTheGoing(
            "Going online was stopped before it ended: the Software Loader was not offered for the devices that "
            "need new application software.");
        return;
    }
    if (linkStarted) {
        // The link the search started goes once the going has run (it may be the link's own
        // loss); meanwhile every device is what it is off line: not live, not present, so the
        // next going online asks again about its values.
        if (host_.IsOnline())
            host_.StopComms();
        online_ = false;
        EnableItem(kGoOffline, false);
        EnableItem(kGoOnline, true);
        SetLoadButtons(false, false, false);
        RefreshFrom({}, false, false);
    }
    detail::TellStoppedAfterTheGoing("Going online was stopped before it ended: no device was brought online.");
}

void CNTWView::OnGoOffline()
{
    if (CDEVNetworkServices* services = host_.Services()) {
        for (CDEVDeviceInstance* device : DevicesIn(NetworkDeviceEntry::kMatched))
            services->UnsubscribeDevice(*device);
        services->UnsubscribeAll();
        host_.Pause(1000ms);
    }
    host_.StopComms();
    online_ = false;
    EnableItem(kGoOffline, false);
    EnableItem(kGoOnline, true);
    SetLoadButtons(false, false, false);
    Refresh();
}

void CNTWView::SubscribeMatched()
{
    CDEVNetworkServices* services = host_.Services();
    if (!services)
        return;
    for (CDEVDeviceInstance* device : DevicesIn(NetworkDeviceEntry::kMatched))
        services->SubscribeDevice(*device);
    services->ResubscribeAll();
}

void CNTWView::SynchroniseParameters()
{
    enum class All { None, Send, Receive } all = All::None;
    std::vector<CDEVDeviceInstance*> failed;
    // Lost at a going: no device after it is asked about or sent to (going online stops).
    const platform::ModalWatch going(std::vector<const void*>{});
    for (const NetworkDeviceEntry& entry : std::vector<NetworkDeviceEntry>(entries_)) {
        if (going.Lost())
            break;
        CDEVDeviceInstance* device = entry.device;
        if (entry.state != NetworkDeviceEntry::kMatched || !device || device->PreviousLive)
            continue;
        if (entry.networkChecksum == entry.parameterChecksum &&
            entry.configurationIndex == entry.networkConfigurationIndex)
            continue;
        int choice = all == All::Send ? CParamSyncDialog::kSend : all == All::Receive ? CParamSyncDialog::kReceive : 0;
        if (!choice) {
            CParamSyncDialog dialog(entry.path.GetText());
            choice = dialog.DoModal();
            if (choice == CParamSyncDialog::kSendAll) {
                all = All::Send;
                choice = CParamSyncDialog::kSend;
            } else if (choice == CParamSyncDialog::kReceiveAll) {
                all = All::Receive;
                choice = CParamSyncDialog::kReceive;
            }
        }
        std::string resultText;
        bool synchronised = true;
        if (choice == CParamSyncDialog::kSend)
            synchronised = SendValues(*device, entry, resultText);
        else if (choice == CParamSyncDialog::kReceive)
            synchronised = ReceiveValues(*device, entry, resultText);
        if (synchronised) {
            // Either way the device and the design now hold the same values.
            if (choice == CParamSyncDialog::kSend || choice == CParamSyncDialog::kReceive)
                device->MissedPreset.clear();
            continue;
        }
        // Cut short by the going, not failed by the device: the next going online asks again.
        if (going.Lost())
            break;
        platform::Ui().MessageBox(Format(choice == CParamSyncDialog::kSend
                                             ? "The values could not be sent to the device '%s'.\r\n%s\r\n"
                                             : "The values could not be read from the device '%s'.\r\n%s\r\n",
                                         entry.path.GetText().c_str(), resultText.c_str()) +
                                      "It is listed under \"Needs loading:\": loading it gives it the design's values.",
                                  platform::kMbOk | platform::kMbIconWarning);
        failed.push_back(device);
    }
    if (failed.empty())
        return;
    // Design and device still disagree: the device is neither live nor subscribed, and waits
    // among those that need loading (the next going online asks about it again).
    for (NetworkDeviceEntry& entry : entries_)
        if (entry.state == NetworkDeviceEntry::kMatched && std::ranges::count(failed, entry.device)) {
            entry.state = NetworkDeviceEntry::kNeedsLoad;
            entry.device->Live = 0;
            entry.device->SetNeedsLoad(true);
        }
    ShowEntries(host_.IsOnline());
}

bool CNTWView::SendValues(CDEVDeviceInstance& device, const NetworkDeviceEntry& entry, std::string& resultText)
{
    resultText = "Ftp Failed:Unknown reason";
    CDEVNetworkServices* services = host_.Services();
    if (!services)
        return false;
    if (device.HasConfigurationClass())
        device.SelectConfigurationOnDevice();
    DeviceDataSources sources = network_->CollectDataSources(device);
    if (!BuildParametersFile(*network_, device, sources) || !device.LoadData || !device.LoadData->parameterValues)
        return false;
    // Through the services, so the event-log poller rests while the device takes the file.
    if (!services->SendParameterFile(device.BaseHandle, *device.LoadData->parameterValues, resultText))
        return false;
    if (FoundDeviceRecord* record = services->FindFoundDevice(entry.deviceId)) {
        record->parameterChecksum = static_cast<std::uint16_t>(device.ParameterChecksum);
        record->configurationIndex = static_cast<std::uint16_t>(device.CurrentConfiguration);
        record->loadCounter = static_cast<std::uint32_t>(device.LoadCounter);
    }
    return true;
}

bool CNTWView::ReceiveValues(CDEVDeviceInstance& device, const NetworkDeviceEntry& entry, std::string& resultText)
{
    resultText = "Ftp Failed:Unknown reason";
    CDEVNetworkServices* services = host_.Services();
    if (!services || !services->ReadDeviceValues(device, resultText))
        return false;
    const auto index = static_cast<std::size_t>(entry.networkConfigurationIndex);
    if (index < device.Configurations.size() && !device.Configurations[index]->Name.empty()) {
        // The device takes the network's configuration and every window showing it follows.
        suppressNotices_ = true;
        device.ChooseConfiguration(index);
        suppressNotices_ = false;
    }
    // Taken only from a receive that succeeded: after a failed one the design does not hold
    // the device's values, and a checksum equal to the network's would hide that difference
    // from the next going online, which asks again about a device whose checksum differs.
    device.ParameterChecksum = static_cast<std::int32_t>(entry.networkChecksum);
    return true;
}

}  // namespace korvalin
