#pragma once

#include "netwin/LoadingDialog.h"
#include "network/SoftwareLoad.h"
#include "uikit/Dialog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CDEVInfo;
class CDEVNetworkServices;
class NetworkWindowHost;

/// @brief The "Software Loader" dialog (template 315): a distribution file, the devices found
/// on the network with what each needs, and the loads of new application software into them
/// (`CDEVSoftwareLoad` on its worker, the "Loading..." dialog meanwhile).
///
/// The device list is owner-drawn (`LoaderDeviceListBox`): a device of the file's unit type
/// is ticked, one that the file would update is black and unticked, every other one is grey;
/// one too old for the built-in loader says "(Too old)". A 500 ms timer (id 0) collects the
/// end of a load, and Cancel in the progress dialog.
class SoftwareLoaderDialog : public uikit::Dialog, private SoftwareLoadLink {
public:
    static constexpr int kTemplateId = 315;
    static constexpr int kFile = 1210;
    static constexpr int kBrowse = 206;
    static constexpr int kDevices = 1206;
    static constexpr int kLoad = 212;
    static constexpr int kLoadAll = 213;
    static constexpr int kDeviceType = 1207;
    static constexpr int kSoftwareVersion = 1208;
    static constexpr int kSerialNumber = 1209;
    static constexpr int kRebootAll = 214;

    /// One item of the device list: its text and record.
    struct LoaderDeviceItem {
        std::string text;
        bool greyed = true;
        bool ticked = false;
        bool tooOld = false;
        DeviceId id{};
        std::uint16_t typeCode = 0;
        std::uint16_t version = 0;
    };

    SoftwareLoaderDialog(CDEVInfo& network, NetworkWindowHost& host);
    ~SoftwareLoaderDialog() override;
    static uikit::DialogTemplate Layout();

    /// `RebuildDeviceList`: the found devices against the file in the edit.
    void RebuildDeviceList();
    /// `UpdateSelection`: the buttons and the selected device's information.
    void UpdateSelection();
    /// The 500 ms tick: a cancelled load is stopped, a finished one is reported.
    void OnTimer();
    /// `WaitForLoadThread`: stops the load and waits for its worker (dispatching the devices'
    /// answers meanwhile), then closes the progress dialog and enables this one again.
    void WaitForLoadThread();

    /// The items in the list's order.
    const std::vector<LoaderDeviceItem>& DeviceItems() const { return items_; }
    bool FileValid() const { return fileValid_; }
    LoadingDialog& Progress() { return progress_; }
    CDEVSoftwareLoad& Load() { return load_; }

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;
    /// "Done", the close box and Esc stop a running load first.
    void OnOK() override;
    void OnCancel() override;

private:
    bool Broadcast(std::uint32_t type, std::uint32_t source, std::span<const std::uint8_t> payload) override;
    bool Select(const SoftwareLoadDevice& device, bool take, std::chrono::milliseconds wait) override;

    void OnBrowse();
    void StartLoad(bool all);
    void RebootAll();
    void EnableControls(bool enable);
    SoftwareLoadDevice LoadDeviceOf(const LoaderDeviceItem& item) const;
    void Close(int result);

    CDEVInfo& network_;
    NetworkWindowHost& host_;
    /// The services a running load sends through (taken as it starts).
    CDEVNetworkServices* services_ = nullptr;
    std::string filePath_;
    std::uint32_t unitType_ = 0xFFFFFFFFu;
    std::uint32_t fileVersion_ = 0;
    bool fileValid_ = false;
    std::vector<LoaderDeviceItem> items_;
    LoadingDialog progress_;
    CDEVSoftwareLoad load_;
    std::uint32_t timer_ = 0;
    bool inTimer_ = false;
    /// Posted status texts check this to learn whether the dialog still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvalin
