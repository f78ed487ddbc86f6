#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loader/LoaderSession.h"
#include "uikit/Dialog.h"

namespace korvalin {

/// Control ids of the program-loader dialog (template 135).
namespace loader_ids {
inline constexpr int kBrowse = 1007;
inline constexpr int kTransfer = 4;
inline constexpr int kRefresh = 32815;
inline constexpr int kSummary = 1006;
inline constexpr int kDone = 1;
inline constexpr int kListCaption = 32812;
inline constexpr int kFileName = 32809;
inline constexpr int kVersion = 32811;
inline constexpr int kUnitType = 32810;
inline constexpr int kPercent = 32818;
inline constexpr int kTimeLeft = 32817;
inline constexpr int kDeviceList = 101;
inline constexpr int kStatusList = 32820;
// The preferences dialog (template 139).
inline constexpr int kPortList = 1013;
inline constexpr int kClearMemory = 1015;
}  // namespace loader_ids

/// @brief "Korvalin Program Loader": the found devices, the distribution file, and the
/// transfer into the chosen devices with its status lines, percent and time left. The work is
/// the window-free `LoaderSession`'s; this dialog shows it and takes the user's choices.
class cLoader : public uikit::Dialog {
public:
    cLoader(LoaderHub& hub, platform::Profile& loaderSettings);
    ~cLoader() override;

    static uikit::DialogTemplate MakeTemplate();

    /// Only tests call it.
    LoaderSession& Session();
    bool Details() const { return details_; }
    /// The device numbers of the selected devices (1 for the first found), in list order.
    std::vector<std::uint16_t> SelectedDevices() const;
    /// The device number of a device-list item: 0 for a detail line.
    std::uint16_t DeviceNumberOf(int item) const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    class HostedSession;

    void OnBrowse();
    void OnTransfer();
    void OnRefresh();
    void OnSummary();
    /// Refills the device list; the devices chosen stay chosen.
    void RebuildDeviceList();
    /// The device list's lines as they are now, in the mode shown.
    void FillDeviceList();
    void SelectDevices(const std::vector<std::uint16_t>& devices);
    void ShowProgress();
    /// The device list, or the status lines of the last transfer, in the one list place.
    void ShowDeviceList(bool show);
    void SetTransferring(bool on);
    /// Asks the devices for their IDs (`ask`: opening or Refresh) with the buttons disabled;
    /// true when the user asked to close meanwhile.
    bool WaitForDevices(void (LoaderSession::*ask)());

    std::unique_ptr<HostedSession> session_;
    bool details_ = false;
    /// The devices are being asked for: the connection is in use inside that call.
    bool waiting_ = false;
    bool closeAsked_ = false;
};

/// @brief "Preferences": the port of the next connection and whether a device's memory is
/// cleared before it is loaded, kept in "Loader.ini".
class cSelectPreferences : public uikit::Dialog {
public:
    explicit cSelectPreferences(platform::Profile& loaderSettings);
    static uikit::DialogTemplate MakeTemplate();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    platform::Profile& settings_;
};

}  // namespace korvalin
