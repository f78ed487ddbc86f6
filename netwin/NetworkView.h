#pragma once

#include "model/Possessor.h"
#include "network/NetworkDeviceEntry.h"
#include "uikit/Dialog.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;
class CDEVInfo;
class CDEVNetworkServices;
class cKITView;
class PRSInfo;
struct FoundDeviceRecord;
namespace platform {
class Profile;
}

/// @brief What the network window needs of the application, which owns the link and the
/// network's online side.
class NetworkWindowHost {
public:
    virtual ~NetworkWindowHost() = default;
    /// The design network's online side; null while there is none.
    virtual CDEVNetworkServices* Services() = 0;
    virtual bool IsOnline() = 0;
    virtual bool StartComms() = 0;
    virtual void StopComms() = 0;
    virtual platform::Profile& Profile() = 0;
    virtual const PRSInfo* Library() = 0;
    /// The design document's modified flag.
    virtual void SetModified() {}
    /// Sends one message to the devices; false when it could not be sent.
    virtual bool Send(std::uint32_t type, std::uint32_t from, std::uint32_t to, const std::vector<std::uint8_t>& payload);
    /// A pause that keeps the user interface and the link's replies moving.
    virtual void Pause(std::chrono::milliseconds time);
    /// While online: tells the user "Going offline" and stops the link.
    virtual void GoOffline();
    /// Which network the devices are simulated on, for the user; empty says nothing.
    virtual std::string SimulatedNetwork() { return {}; }
    /// The device's "Object Properties" (its Device and Options pages); true on OK.
    virtual bool ShowDeviceProperties(CDEVDeviceInstance& device)
    {
        (void)device;
        return false;
    }
};

/// @brief The network window's form (template 156): the online buttons and the four device
/// lists comparing the design with the devices found, loading, renaming, identifying and the
/// options report written into the report pane below it. Going online and off-line run here.
///
/// It holds the design's network ("DEVICE INFO") as a holder and refreshes on device notices.
class CNTWView : public uikit::Dialog, public Possessor {
public:
    static constexpr int kTemplateId = 156;
    static constexpr int kLoad = 3;
    static constexpr int kLoadAll = 4;
    static constexpr int kGoOnline = 5;
    static constexpr int kGoOffline = 6;
    static constexpr int kOptionsReport = 7;
    static constexpr int kRename = 9;
    static constexpr int kClear = 10;
    static constexpr int kSimulatedNetwork = 11;
    static constexpr int kLoadSoftware = 32924;
    static constexpr int kEverythingOk = 1005;
    static constexpr int kNeedsLoading = 1017;
    static constexpr int kNotInNetwork = 1006;
    static constexpr int kNotInDesign = 1007;
    static constexpr int kLists[4] = {kEverythingOk, kNeedsLoading, kNotInNetwork, kNotInDesign};

    CNTWView(ObjectRegistry& registry, NetworkWindowHost& host);
    ~CNTWView() override;

    static uikit::DialogTemplate Layout();

    /// The report pane (not owned); every refresh writes the options report into it.
    void SetReportView(cKITView* report) { reportView_ = report; }
    /// Called once the windows stand: buttons for the link state, then the refresh.
    void OnInitialUpdate();
    /// The document's views are updated.
    void OnUpdate();

    void OnGoOnline();
    void OnGoOffline();
    void OnLoad();
    void OnLoadAll();
    void OnRename();
    /// A double click in "Not Found in Network:": the selected device's properties, then the
    /// refresh.
    void OnDeviceProperties();
    /// Runs the "Software Loader" dialog modally (log polling and subscriptions rest meanwhile).
    void OnLoadSoftware();
    bool CanLoadSoftware() const;
    void WriteOptionsReport();
    /// `RefreshDeviceLists`: forgets the selection, matches design and network, fills the
    /// lists, writes the report; with `markLive` the matched devices become live, with `doSync`
    /// the parameters of devices that were not live before are synchronised.
    void Refresh(bool doSync = false, bool markLive = true);

    bool IsOnline() const { return online_; }
    const NetworkDeviceEntry* Selected() const { return selected_ ? &selectedEntry_ : nullptr; }
    const std::vector<NetworkDeviceEntry>& Entries() const { return entries_; }
    /// The entry shown at `index` of list `listId`, or null.
    const NetworkDeviceEntry* EntryAt(int listId, int index) const;
    CDEVInfo* Network() const { return network_; }

    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;
    void OnDoubleClicked(int id) override;
    void OnCancel() override {}
    void OnOK() override {}

private:
    void SetButtonsForLinkState();
    void SetLoadButtons(bool reload, bool enable, bool rename);
    /// No entry is selected once the lists are made again: Load is off, and the load buttons
    /// are titled for what Load All then does, load the devices that need it.
    void ForgetSelection();
    void OnSelectList(int listId);
    void IdentifyDevice(const NetworkDeviceEntry& entry);
    bool CheckCompiled();
    /// Loads the device and writes the outcome into it and its found-device record.
    int LoadAndRecord(CDEVDeviceInstance& device, const std::array<std::uint8_t, 8>& id, int& cancelled);
    /// The device failed to load: the user is told and the device needs loading again.
    void FailedToLoad(CDEVDeviceInstance& device);
    void PostLoadKick();
    void SubscribeMatched();
    bool RenameOnNetwork(const std::array<std::uint8_t, 8>& id, const std::string& name);
    /// After the device's load: its row alone moves to the list of its state, as a refresh
    /// would show it (a device that is no longer paired with its found device refreshes all).
    /// The options report is written by the next whole refresh.
    void RefreshRow(CDEVDeviceInstance& device);
    /// The lists made anew from `found`, as `online` (without the report).
    void RefreshFrom(const std::vector<FoundDeviceRecord>& found, bool online, bool markLive);
    /// Going online was stopped by a going: nothing more is sent, a link it started goes, the
    /// devices are shown and kept as off line, and the user is told once after the going.
    void StopGoingOnline(bool linkStarted, bool offerLeft);
    /// Shows the entries in their lists; "Load All" is offered when `loadAll`.
    void ShowEntries(bool loadAll);
    /// Asks about each newly live device whose values differ from the design's; a device
    /// whose values could not be sent or read is reported and listed as needing loading.
    void SynchroniseParameters();
    /// True when the device took the values; else `resultText` says why not.
    bool SendValues(CDEVDeviceInstance& device, const NetworkDeviceEntry& entry, std::string& resultText);
    bool ReceiveValues(CDEVDeviceInstance& device, const NetworkDeviceEntry& entry, std::string& resultText);
    std::vector<CDEVDeviceInstance*> DevicesIn(std::int32_t state) const;
    std::string TypeName(std::int32_t type) const;
    std::string NameAndType(const NetworkDeviceEntry& entry) const;
    /// The entry's line in its list: its name, and why a device found with it is listed there.
    static std::string ListText(const NetworkDeviceEntry& entry);

    NetworkWindowHost& host_;
    CDEVInfo* network_ = nullptr;
    cKITView* reportView_ = nullptr;
    bool online_ = false;
    bool selected_ = false;
    NetworkDeviceEntry selectedEntry_;
    bool suppressNotices_ = false;
    bool loading_ = false;
    std::vector<NetworkDeviceEntry> entries_;
    /// Entry indices per list, in the lists' order.
    std::vector<std::size_t> rows_[4];
    std::vector<CDEVDeviceInstance*> optionFlagDevices_;
    /// Work posted by the view checks this to learn whether the view still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvalin
