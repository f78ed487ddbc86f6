#include "netwin/NetworkView.h"

#include "widgets/RenameDialog.h"
#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "config/CompileRun.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionNotice.h"
#include "netwin/GoingOnline.h"
#include "netwin/SoftwareLoaderDialog.h"
#include "network/DeviceData.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/DeviceMessageTypes.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "shell/KitList.h"

#include <algorithm>
#include <cstdio>

namespace korvalin {

using namespace uikit;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kEveryDevice = 0xFFFFFFFFu;

int ListOfState(std::int32_t state)
{
    switch (state) {
    case NetworkDeviceEntry::kMatched: return 0;
    case NetworkDeviceEntry::kNeedsLoad: return 1;
    case NetworkDeviceEntry::kDiffers:
    case NetworkDeviceEntry::kNotOnNetwork: return 2;
    case NetworkDeviceEntry::kNotInDesign: return 3;
    default: return -1;
    }
}

int ListIndex(int listId)
{
    for (int i = 0; i < 4; ++i)
        if (CNTWView::kLists[i] == listId)
            return i;
    return -1;
}

/// A load counts when it ran to its end and, for a device with a configuration, the device
/// confirmed the data it took.
bool LoadedWell(const CDEVDeviceInstance& device, int loaded, int cancelled)
{
    return loaded && !cancelled && !(device.HasConfigurationClass() && device.DataCheckWord == 0);
}

}  // namespace

bool NetworkWindowHost::Send(std::uint32_t type, std::uint32_t from, std::uint32_t to,
                             const std::vector<std::uint8_t>& payload)
{
    CDEVNetworkServices* services = Services();
    return services && services->DeviceLink().SendDeviceMessage(static_cast<std::uint16_t>(type), from, to, payload);
}

void NetworkWindowHost::GoOffline()
{
    if (!IsOnline())
        return;
    platform::Ui().MessageBox("Going offline\n", platform::kMbOk);
    StopComms();
}

void NetworkWindowHost::Pause(std::chrono::milliseconds time)
{
    if (CDEVNetworkServices* services = Services())
        services->PumpUntil([] { return false; }, time);
}

DialogTemplate CNTWView::Layout()
{
    DialogTemplate t{kTemplateId, "Network Window", 345, 95, {}};
    const int buttonX[] = {11, 61, 110, 160, 210};
    const std::pair<int, const char*> buttons[] = {
        {kGoOnline, "Go Online..."}, {kGoOffline, "Go Off-line"}, {kLoad, "Load"}, {kLoadAll, "Load All"}, {kRename, "Rename"}};
    for (int i = 0; i < 5; ++i)
        t.controls.push_back({buttons[i].first, ControlKind::PushButton, buttons[i].second, buttonX[i], 5, 45, 15});
    t.controls.push_back({kClear, ControlKind::PushButton, "Clear", 260, 5, 45, 15});
    // On Linux every device is simulated: the user is told which network stands in for them.
    t.controls.push_back({kSimulatedNetwork, ControlKind::Static, "", 260, 3, 83, 19});
    t.controls.push_back({-1, ControlKind::Static, "", 5, 24, 335, 1});
    const char* titles[] = {"Everything OK:", "Needs loading:", "Not Found in Network:", "Not Found in Design:"};
    for (int i = 0; i < 4; ++i) {
        t.controls.push_back({-2 - i, ControlKind::Static, titles[i], 5 + 85 * i, 30, 80, 9});
        t.controls.push_back({kLists[i], ControlKind::ListBox, "", 5 + 85 * i, 40, 80, 50});
    }
    return t;
}

CNTWView::CNTWView(ObjectRegistry& registry, NetworkWindowHost& host)
    : Dialog(Layout()), Possessor(&registry), host_(host)
{
    network_ = static_cast<CDEVInfo*>(registry.Lookup(Identity("DEVICE INFO"), this));
    OnCommand(kGoOnline, [this] { OnGoOnline(); });
    OnCommand(kGoOffline, [this] { OnGoOffline(); });
    OnCommand(kLoad, [this] { OnLoad(); });
    OnCommand(kLoadAll, [this] { OnLoadAll(); });
    OnCommand(kRename, [this] { OnRename(); });
    OnCommand(kOptionsReport, [this] { WriteOptionsReport(); });
    OnCommand(kLoadSoftware, [this] { OnLoadSoftware(); });
    OnCommandUpdate(kLoadSoftware, [this](CommandUi& ui) { ui.Enable(CanLoadSoftware()); });
}

CNTWView::~CNTWView() = default;

bool CNTWView::OnInitDialog()
{
    // "Clear" is never shown, so it never issues its command.
    ShowItem(kClear, false);
    return true;
}

void CNTWView::OnInitialUpdate()
{
    SetButtonsForLinkState();
    Refresh();
}

void CNTWView::OnUpdate()
{
    SetButtonsForLinkState();
    Refresh();
}

bool CNTWView::OnNotify(Possession* possession, PossessionNotice& notice)
{
    if (suppressNotices_)
        return true;
    switch (notice.kind) {
    case kNoticeDeviceCreated:
    case kNoticeDeviceDeleting:
    case kNoticeDeviceRenamed:
    case kNoticeMapObjectsChanged:
        Refresh();
        return true;
    case kNoticeGoingAway:
        // The view belongs to its window: it forgets the network rather than queue itself.
        if (possession == network_) {
            network_ = nullptr;
            entries_.clear();
        }
        return true;
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

void CNTWView::SetLoadButtons(bool reload, bool enable, bool rename)
{
    SetItemText(kLoad, reload ? "Reload" : "Load");
    SetItemText(kLoadAll, reload ? "Reload All" : "Load All");
    EnableItem(kLoad, enable);
    EnableItem(kLoadAll, enable);
    EnableItem(kRename, rename);
}

void CNTWView::SetButtonsForLinkState()
{
    online_ = host_.IsOnline();
    EnableItem(kGoOffline, online_);
    EnableItem(kGoOnline, !online_);
    if (online_) {
        EnableItem(kLoad, true);
        EnableItem(kLoadAll, true);
    } else {
        SetLoadButtons(false, false, false);
    }
}

const NetworkDeviceEntry* CNTWView::EntryAt(int listId, int index) const
{
    const int list = ListIndex(listId);
    if (list < 0 || index < 0 || index >= static_cast<int>(rows_[list].size()))
        return nullptr;
    return &entries_[rows_[list][static_cast<std::size_t>(index)]];
}

void CNTWView::Refresh(bool doSync, bool markLive)
{
    // The design's devices are the simulated network's unless the user named one: it changes
    // with them.
    SetItemText(kSimulatedNetwork, host_.SimulatedNetwork());
    CDEVNetworkServices* services = host_.Services();
    // The entries are made anew: a selection would point at none of them.
    selected_ = false;
    EnableItem(kLoad, false);
    entries_.clear();
    bool loadAll = false;
    if (network_) {
        static const std::vector<FoundDeviceRecord> none;
        DeviceLists lists =
            RefreshDeviceLists(*network_, services ? services->FoundDevices() : none, markLive, host_.IsOnline());
        entries_ = std::move(lists.entries);
        loadAll = lists.loadAllEnabled;
    }
    EnableItem(kLoadAll, loadAll);
    for (auto& rows : rows_)
        rows.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (const int list = ListOfState(entries_[i].state); list >= 0)
            rows_[list].push_back(i);
    for (int list = 0; list < 4; ++list) {
        ResetContent(kLists[list]);
        for (std::size_t row : rows_[list])
            AddString(kLists[list], ListText(entries_[row]));
    }
    if (doSync)
        SynchroniseParameters();
    WriteOptionsReport();
}

void CNTWView::OnControlChanged(int id)
{
    if (ListIndex(id) >= 0)
        OnSelectList(id);
}

void CNTWView::OnDoubleClicked(int id)
{
    if (id == kNotInNetwork)
        OnDeviceProperties();
}

void CNTWView::OnDeviceProperties()
{
    if (selected_ && selectedEntry_.device)
        host_.ShowDeviceProperties(*selectedEntry_.device);
    Refresh();
}

void CNTWView::OnSelectList(int listId)
{
    const int list = ListIndex(listId);
    const NetworkDeviceEntry* entry = EntryAt(listId, CurSel(listId));
    if (rows_[list].empty() || !entry)
        return;
    for (int other : kLists)
        if (other != listId)
            SetCurSel(other, -1);
    online_ = host_.IsOnline();
    bool identify = true;
    selected_ = true;
    selectedEntry_ = *entry;
    switch (list) {
    case 0: SetLoadButtons(online_, online_, false); break;
    case 1: SetLoadButtons(false, online_, false); break;
    case 2:
        SetLoadButtons(false, false, online_);
        identify = false;
        break;
    default:
        SetLoadButtons(false, false, online_);
        if (!online_)
            selected_ = false;
        break;
    }
    if (identify)
        IdentifyDevice(*entry);
}

void CNTWView::IdentifyDevice(const NetworkDeviceEntry& entry)
{
    if (!host_.IsOnline())
        return;
    host_.Send(kMsgIdentify, kEveryDevice, kEveryDevice, {entry.deviceId.begin(), entry.deviceId.end()});
}

std::vector<CDEVDeviceInstance*> CNTWView::DevicesIn(std::int32_t state) const
{
    std::vector<CDEVDeviceInstance*> devices;
    for (const NetworkDeviceEntry& e : entries_)
        if (e.state == state && e.device)
            devices.push_back(e.device);
    return devices;
}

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
    platform::Profile& profile = host_.Profile();
    if (profile.GetInt("General", "Warn115200", 1) == 1)
        platform::Ui().MessageBox("Note that the REAR port of all Korvalin devices now run at 115200 baud.\r\n"
                                  "If you are going online to the rear port, you must set the comms speed to 115200.\r\n"
                                  "This can be done in the 'Application\\Preferences\\Comms dialog.\r\n"
                                  "N.B. AMX still runs at 38400 through the back port\r\n",
                                  platform::kMbOk | platform::kMbIconInformation);
    profile.WriteInt("General", "Warn115200", 0);
    if (!CheckCompiled())
        return;
    optionFlagDevices_.clear();
    for (CDEVDeviceInstance* device : network_->GetDevices())
        if (device->TestTypeFlag10Option())
            optionFlagDevices_.push_back(device);

    services->SearchDevices();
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
        if (!handlesSet) {
            OnGoOffline();
            return;
        }
    }

    if (!recompile.empty()) {
        platform::Ui().MessageBox("Korvalin has detected that some of the devices need to be \r\n"
                                  "recompiled with new settings. \r\n\r\nKorvalin Designer will do this now. \r\n");
        host_.StopComms();
        for (CDEVDeviceInstance* device : recompile)
            device->InvalidateImages();
        CompileErrorRecord error;
        CompileOutOfDateDevices(*network_, &error, services->onCompileStarting);
        // Going online starts again once this one has returned (unless the window went).
        platform::Ui().PostToUiThread([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired())
                RouteCommand(kGoOnline);
        });
        return;
    }

    Refresh(profile.GetInt("Preferences", "DoParamSync", 1) != 0);
    {
        platform::WaitCursor wait;
        SubscribeMatched();
    }
    if (offerLoader &&
        platform::Ui().MessageBox("Korvalin has detected that some of the devices need new \r\n"
                                  "application software. Would you like Korvalin to open the \r\n"
                                  "Software Loader dialog now? \r\n",
                                  platform::kMbYesNo) == platform::MessageBoxResult::Yes)
        OnLoadSoftware();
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
    for (const NetworkDeviceEntry& entry : std::vector<NetworkDeviceEntry>(entries_)) {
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
        if (choice == CParamSyncDialog::kSend)
            SendValues(*device, entry);
        else if (choice == CParamSyncDialog::kReceive)
            ReceiveValues(*device, entry);
    }
}

bool CNTWView::SendValues(CDEVDeviceInstance& device, const NetworkDeviceEntry& entry)
{
    CDEVNetworkServices* services = host_.Services();
    if (!services)
        return false;
    if (device.HasConfigurationClass())
        device.SelectConfigurationOnDevice();
    DeviceDataSources sources = network_->CollectDataSources(device);
    if (!BuildParametersFile(*network_, device, sources) || !device.LoadData || !device.LoadData->parameterValues)
        return false;
    // Through the services, so the event-log poller rests while the device takes the file.
    std::string resultText;
    if (!services->SendParameterFile(device.BaseHandle, *device.LoadData->parameterValues, resultText))
        return false;
    if (FoundDeviceRecord* record = services->FindFoundDevice(entry.deviceId)) {
        record->parameterChecksum = static_cast<std::uint16_t>(device.ParameterChecksum);
        record->configurationIndex = static_cast<std::uint16_t>(device.CurrentConfiguration);
        record->loadCounter = static_cast<std::uint32_t>(device.LoadCounter);
    }
    return true;
}

void CNTWView::ReceiveValues(CDEVDeviceInstance& device, const NetworkDeviceEntry& entry)
{
    CDEVNetworkServices* services = host_.Services();
    if (!services)
        return;
    services->ReadDeviceValues(device);
    const auto index = static_cast<std::size_t>(entry.networkConfigurationIndex);
    if (index < device.Configurations.size() && !device.Configurations[index]->Name.empty()) {
        // The device takes the network's configuration and every window showing it follows.
        suppressNotices_ = true;
        device.ChooseConfiguration(index);
        suppressNotices_ = false;
    }
    device.ParameterChecksum = static_cast<std::int32_t>(entry.networkChecksum);
}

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
    }
    std::uint32_t counter = 0;
    if (loaded) {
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
    Refresh();
    return loaded;
}

void CNTWView::FailedToLoad(CDEVDeviceInstance& device)
{
    platform::Ui().MessageBox("Device Failed to Load.", platform::kMbOk | platform::kMbIconWarning);
    device.DataCheckWord = 1;
    Refresh();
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
    const int loaded = LoadAndRecord(device, entry.deviceId, cancelled);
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
    services->UnsubscribeAll();
    host_.Pause(500ms);
    bool cancelledAll = false;
    for (CDEVDeviceInstance* device : devices) {
        device->DataCheckWord = 0;
        int cancelled = 0;
        const int loaded = LoadAndRecord(*device, device->NetworkInformation.deviceId, cancelled);
        if (!LoadedWell(*device, loaded, cancelled))
            FailedToLoad(*device);
        if (cancelled) {
            cancelledAll = true;
            break;
        }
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

// ------------------------------------------------------------------ renaming

bool CNTWView::RenameOnNetwork(const std::array<std::uint8_t, 8>& id, const std::string& name)
{
    CDEVNetworkServices* services = host_.Services();
    FoundDeviceRecord* record = services ? services->FindFoundDevice(id) : nullptr;
    if (!record || services->Loader().SetDeviceName(id, name) != 1)
        return false;
    record->name.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), record->name.size() - 1), record->name.begin());
    Refresh();
    return true;
}

void CNTWView::OnRename()
{
    if (!selected_ || !network_)
        return;
    const NetworkDeviceEntry entry = selectedEntry_;
    if (entry.state == NetworkDeviceEntry::kDiffers)
        return;
    const std::string current = entry.path.GetDeviceName();
    for (;;) {
        RenameDialog dialog("Enter new name for '" + current + "'", current, 21);
        if (dialog.DoModal() != kIdOk)
            break;
        const std::string name = dialog.Text();
        if (name.empty()) {
            platform::Ui().MessageBox("Invalid name");
            continue;
        }
        if (entry.state == NetworkDeviceEntry::kNotInDesign) {
            RenameOnNetwork(entry.deviceId, name);
            break;
        }
        if (!entry.device)
            break;
        CAES24Path path;
        path.SetDeviceName(name);
        if (path.IsSameAs(entry.path))
            break;
        if (!network_->IsDevicePathUnique(path)) {
            platform::Ui().MessageBox("Device name is not unique");
            continue;
        }
        if (entry.state == NetworkDeviceEntry::kNotOnNetwork || RenameOnNetwork(entry.deviceId, name)) {
            network_->RenameDevice(entry.device, path);
            host_.SetModified();  // the design stores its devices' names
        }
        break;
    }
    selected_ = false;
    Refresh();
}

// ------------------------------------------------------------------ software and report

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

std::string CNTWView::TypeName(std::int32_t type) const
{
    const PRSInfo* library = host_.Library();
    const BoxDescriptorRecord* box = library && type > 0 ? library->FindBox(static_cast<std::uint32_t>(type)) : nullptr;
    return box ? box->GetName() : "*Unknown*";
}

std::string CNTWView::ListText(const NetworkDeviceEntry& entry)
{
    // A device found with other options shares its list with the devices not found at all; the
    // report explains it under "wrong options", and the list says which of the two it is.
    return entry.state == NetworkDeviceEntry::kDiffers ? entry.path.GetText() + " (wrong options)"
                                                       : entry.path.GetText();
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
    if (std::any_of(entries_.begin(), entries_.end(),
                    [](const NetworkDeviceEntry& e) { return e.state == NetworkDeviceEntry::kNeedsLoad; }))
        reportView_->AddLine("\r\nSome devices need loading.", 3);
    else if (!written)
        reportView_->AddLine("No problems.", 2);
    reportView_->OnUpdate(nullptr, 0, nullptr);
}

}  // namespace korvalin
