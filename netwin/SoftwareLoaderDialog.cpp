#include "netwin/SoftwareLoaderDialog.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "loader/FirmwareLoaderCore.h"
#include "netwin/GoingOnline.h"
#include "netwin/NetworkView.h"
#include "netwin/detail/NetworkAddresses.h"
#include "network/DeviceInstance.h"
#include "network/DeviceWait.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/FoundDeviceRecord.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"

#include <algorithm>

namespace korvalin {

using namespace uikit;
using namespace std::chrono_literals;

using detail::kEveryDevice;

namespace {
/// The square of a ticked item's check mark, in pixels: the list's item height.
constexpr int kCheckSquare = 16;
/// How long closing the dialog waits for a stopped load's worker; its own waits are shorter.
constexpr auto kWorkerEndWait = 60s;
}  // namespace

DialogTemplate SoftwareLoaderDialog::Layout()
{
    DialogTemplate t{kTemplateId, "Software Loader", 247, 221, {}};
    t.controls = {
        {-1, ControlKind::GroupBox, "Distribution File (.dis)", 7, 7, 233, 33},
        {kFile, ControlKind::Edit, "", 14, 19, 166, 13},
        {kBrowse, ControlKind::PushButton, "Browse", 186, 18, 47, 14},
        {-2, ControlKind::GroupBox, "Devices", 7, 45, 233, 148},
        {kDevices, ControlKind::ListBox, "", 14, 57, 140, 130, kStyleSort | kStyleMultiSelect},
        {kLoad, ControlKind::PushButton, "Load", 162, 57, 71, 14},
        {kLoadAll, ControlKind::PushButton, "Load All", 162, 75, 71, 14},
        {-3, ControlKind::Static, "Device Type:", 162, 96, 71, 8},
        {kDeviceType, ControlKind::Static, "", 162, 105, 71, 8},
        {-4, ControlKind::Static, "Software Version:", 162, 118, 71, 8},
        {kSoftwareVersion, ControlKind::Static, "", 162, 127, 71, 8},
        {-5, ControlKind::Static, "Serial Number:", 162, 140, 71, 8},
        {kSerialNumber, ControlKind::Static, "", 162, 149, 71, 8},
        {kRebootAll, ControlKind::PushButton, "Reboot All", 162, 173, 71, 14},
        {kIdOk, ControlKind::DefPushButton, "Done", 190, 200, 50, 14},
    };
    return t;
}

SoftwareLoaderDialog::SoftwareLoaderDialog(CDEVInfo& network, NetworkWindowHost& host)
    : Dialog(Layout()), network_(network), host_(host), load_(*this, network.GetPcHandle())
{
    OnCommand(kBrowse, [this] { OnBrowse(); });
    OnCommand(kLoad, [this] { StartLoad(false); });
    OnCommand(kLoadAll, [this] { StartLoad(true); });
    OnCommand(kRebootAll, [this] { RebootAll(); });
    if (CDEVNetworkServices* services = host_.Services())
        services->onLoaderAck = [this](std::span<const std::uint8_t> payload) { load_.OnLoaderAck(payload); };
    // The worker's texts reach the progress dialog on the user-interface thread.
    load_.SetStatusHandler([this, alive = std::weak_ptr<bool>(alive_)](const std::string& text) {
        platform::Ui().PostToUiThread([this, alive, text] {
            if (!alive.expired())
                progress_.SetItemText(LoadingDialog::kStatus, text);
        });
    });
}

SoftwareLoaderDialog::~SoftwareLoaderDialog()
{
    if (timer_)
        platform::Ui().StopTimer(timer_);
    WaitForLoadThread();
    if (CDEVNetworkServices* services = host_.Services())
        services->onLoaderAck = nullptr;
}

bool SoftwareLoaderDialog::OnInitDialog()
{
    SetItemText(kFile, host_.Profile().GetStringUnquoted("Loader", "LastFile"));
    RebuildDeviceList();
    timer_ = platform::Ui().StartTimer(500ms, [this] { OnTimer(); });
    return true;
}

void SoftwareLoaderDialog::OnControlChanged(int id)
{
    if (id == kFile)
        RebuildDeviceList();
    else if (id == kDevices)
        UpdateSelection();
}

void SoftwareLoaderDialog::OnBrowse()
{
    FileDialogRequest request;
    request.filter = "Distribution Files (*.dis)|*.dis|All Files (*.*)|*.*||";
    request.defaultExtension = "dis";
    request.initialPath = filePath_;
    if (auto path = Common().AskFile(request)) {
        SetItemText(kFile, *path);
        RebuildDeviceList();
    }
}

void SoftwareLoaderDialog::RebuildDeviceList()
{
    ResetContent(kDevices);
    items_.clear();
    filePath_ = ItemText(kFile);
    if (auto info = FirmwareLoaderCore::GetDistributionFileInfo(filePath_)) {
        unitType_ = info->unitType;
        fileVersion_ = info->applicationVersion;
        fileValid_ = true;
    } else {
        unitType_ = kEveryDevice;
        fileVersion_ = 0;
        fileValid_ = false;
    }
    if (CDEVNetworkServices* services = host_.Services()) {
        for (const FoundDeviceRecord& found : services->FoundDevices()) {
            LoaderDeviceItem item;
            item.text = found.NameText();
            item.id = found.id;
            item.typeCode = found.typeCode;
            item.version = found.applicationVersion;
            item.tooOld = CheckSoftwareVersion(found.typeCode, found.applicationVersion).tooOldForLoader;
            if (item.tooOld) {
                item.text += "(Too old)";
            } else if (found.typeCode == unitType_) {
                item.ticked = true;
                if (found.applicationVersion < fileVersion_) {
                    item.greyed = false;
                    item.ticked = false;
                }
            }
            const int index = AddString(kDevices, item.text);
            items_.insert(items_.begin() + index, item);
        }
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        ItemLook look;
        look.indent = kCheckSquare;
        look.checkMark = items_[i].ticked;
        look.colour = items_[i].greyed ? gfx::Rgb(128, 128, 128) : gfx::kBlack;
        SetItemLook(kDevices, static_cast<int>(i), look);
    }
    UpdateSelection();
}

void SoftwareLoaderDialog::UpdateSelection()
{
    const std::vector<int>& selected = SelectedItems(kDevices);
    EnableItem(kLoad, fileValid_ && !selected.empty());
    EnableItem(kLoadAll, fileValid_ && !items_.empty());
    for (int id : {kDeviceType, kSoftwareVersion, kSerialNumber})
        SetItemText(id, "");
    if (selected.size() != 1 || selected[0] < 0 || selected[0] >= static_cast<int>(items_.size()))
        return;
    const LoaderDeviceItem& item = items_[static_cast<std::size_t>(selected[0])];
    const PRSInfo* library = host_.Library();
    const std::int32_t type = DeviceTypeOfAnnouncedCode(item.typeCode);
    const BoxDescriptorRecord* box =
        library && type > 0 ? library->FindBox(static_cast<std::uint32_t>(type)) : nullptr;
    SetItemText(kDeviceType, box ? box->GetName() : "");
    SetItemText(kSoftwareVersion, Format("%d.%02d", item.version / 100, item.version % 100));
    std::string serial = "0x";
    for (std::uint8_t byte : item.id)
        serial += Format("%X", static_cast<unsigned>(byte));
    SetItemText(kSerialNumber, serial);
    host_.Send(kMsgIdentify, kEveryDevice, kEveryDevice, {item.id.begin(), item.id.end()});
}

SoftwareLoadDevice SoftwareLoaderDialog::LoadDeviceOf(const LoaderDeviceItem& item) const
{
    SoftwareLoadDevice device{item.id, item.tooOld, CDEVDeviceLoader::kAnySource};
    // A device of the design that going online matched answers from its own handle.
    for (CDEVDeviceInstance* designed : network_.GetDevices())
        if (designed->NetworkInformation.present && designed->NetworkInformation.deviceId == item.id)
            device.handle = designed->BaseHandle;
    return device;
}

void SoftwareLoaderDialog::StartLoad(bool all)
{
    CDEVNetworkServices* services = host_.Services();
    if (load_.HasWorker() || !services)
        return;
    std::vector<SoftwareLoadDevice> selected;
    std::vector<SoftwareLoadDevice> others;
    const std::vector<int>& chosen = SelectedItems(kDevices);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const bool take = all ? !items_[i].greyed
                              : std::find(chosen.begin(), chosen.end(), static_cast<int>(i)) != chosen.end();
        (take ? selected : others).push_back(LoadDeviceOf(items_[i]));
    }
    if (selected.empty())
        return;
    host_.Profile().WriteString("Loader", "LastFile", filePath_);
    services_ = services;
    EnableControls(false);
    progress_.Create();
    load_.Start(filePath_, unitType_, std::move(selected), std::move(others));
}

bool SoftwareLoaderDialog::Broadcast(std::uint32_t type, std::uint32_t source,
                                     std::span<const std::uint8_t> payload)
{
    // On the worker's thread: the services were taken when the load started.
    return services_ &&
           services_->DeviceLink().SendDeviceMessage(static_cast<std::uint16_t>(type), source, kEveryDevice,
                                                     {payload.begin(), payload.end()});
}

bool SoftwareLoaderDialog::Select(const SoftwareLoadDevice& device, bool take, std::chrono::milliseconds wait)
{
    if (!services_)
        return false;
    std::vector<std::uint8_t> payload(device.id.begin(), device.id.end());
    payload.push_back(take ? 1 : 0);
    services_->Loader().ExpectHandleAck(device.handle);
    if (!Broadcast(kMsgLoaderSelect, network_.GetPcHandle(), payload))
        return false;
    return services_->Loader().WaitForHandleAck(wait);
}

void SoftwareLoaderDialog::EnableControls(bool enable)
{
    for (const ControlTemplate& control : Template().controls)
        if (control.id > 0)
            EnableItem(control.id, enable);
    if (enable)
        UpdateSelection();
}

void SoftwareLoaderDialog::WaitForLoadThread()
{
    load_.Stop();
    if (load_.HasWorker()) {
        PumpUntil(std::chrono::steady_clock::now() + kWorkerEndWait, [this] { return load_.Done(); });
        load_.Join();
    }
    if (progress_.IsOpen()) {
        progress_.Destroy();
        EnableControls(true);
    }
}

void SoftwareLoaderDialog::OnTimer()
{
    // A message box below lets the timer tick again: the tick that opened it owns the end.
    if (inTimer_)
        return;
    inTimer_ = true;
    if (load_.HasWorker() && progress_.Cancelled())
        WaitForLoadThread();
    if (load_.Done()) {
        WaitForLoadThread();
        load_.ClearDone();
        if (!load_.Succeeded()) {
            platform::Ui().MessageBox("Korvalin could not load all of the devices.", platform::kMbOk);
        } else if (platform::Ui().MessageBox(
                       "Loading has completed successfully. The devices should now be rebooted.\n\n"
                       "Would you like Korvalin to do this for you?",
                       platform::kMbYesNo) == platform::MessageBoxResult::Yes) {
            const std::vector<std::uint8_t> reboot = SoftwareRebootPayload(unitType_);
            host_.Send(kMsgLoaderData, network_.GetPcHandle(), kEveryDevice, reboot);
            host_.GoOffline();
            inTimer_ = false;
            Close(kIdOk);
            return;
        }
    }
    inTimer_ = false;
}

void SoftwareLoaderDialog::RebootAll()
{
    host_.Send(kMsgRebootAll, kEveryDevice, kEveryDevice, {});
    host_.GoOffline();
    Close(kIdOk);
}

void SoftwareLoaderDialog::Close(int result)
{
    WaitForLoadThread();
    if (timer_)
        platform::Ui().StopTimer(timer_);
    timer_ = 0;
    EndDialog(result);
}

void SoftwareLoaderDialog::OnOK()
{
    Close(kIdOk);
}

void SoftwareLoaderDialog::OnCancel()
{
    Close(kIdCancel);
}

}  // namespace korvalin
