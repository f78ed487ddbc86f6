#pragma once

#include "config/CompileRun.h"
#include "network/DeviceData.h"
#include "network/FileTransfer.h"
#include "platform/Threading.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvalin {

class CDEVDeviceInstance;
class CDEVInfo;
class CompileQuestions;
struct CompileErrorRecord;

using DeviceId = std::array<std::uint8_t, 8>;

/// Message types of a load.
enum LoadMessage : std::uint32_t {
    kLoadSetHandle = 1,
    kLoadHandleAck = 2,
    kLoadAck = 5,
    kLoadSetName = 7,
    kLoadEnd = 64,
};

/// @brief A panel device's pages compiled for a load: each page's image in page order, and the
/// "PB" parameter table and "OL" option list they share.
struct PanelPagesData {
    std::vector<ByteBlock> pages;
    ByteBlock parameters;
    ByteBlock options;
};

/// Compiles a panel device's pages; false, with the reason in `error`, when they cannot be
/// loaded (then nothing may be sent).
using PanelPagesCompiler =
    std::function<bool(CDEVInfo& network, CDEVDeviceInstance& device, PanelPagesData& out, std::string& error)>;
/// Installs the page compiler panel loads use (the panel's page folder installs it; without
/// one a panel is loaded without pages).
void SetPanelPagesCompiler(PanelPagesCompiler compiler);

/// @brief How long a load waits: a handle is offered `handleTries` times, `handleTry` apart;
/// the end of a load is awaited `loadAckWait`. Tests shorten them.
struct LoadWaits {
    std::chrono::milliseconds handleTry{1000};
    int handleTries = 6;
    std::chrono::milliseconds loadAckWait{60500};
    /// A try whose time is up while messages still come in, none more than `busyGap` after the
    /// one before, lasts until they stop: the answer waits behind them on the link (a recall
    /// sent to a large network is answered for seconds). Never past `busyMost` for a handle.
    std::chrono::milliseconds busyGap{200};
    std::chrono::milliseconds busyMost{60000};
};

/// @brief What the user sees of a load: its status line and its Cancel button, which is only
/// reported. The network window's Loading dialog stands behind it; without one, the status goes
/// to the status bar.
class CDEVLoadingDialog {
public:
    virtual ~CDEVLoadingDialog() = default;
    virtual void Create() {}
    /// Shows the text and lets pending window messages through.
    virtual void SetStatus(const std::string& text);
    virtual bool Cancelled() const { return false; }
    virtual void Destroy() {}
};

/// @brief Puts a designed device onto the network: its handle and name, its data sections in
/// their fixed order through the file transfer, the end-of-load message and the device's
/// acknowledgement. Runs on the user-interface thread; its waits keep the user interface
/// alive through `UiServices` and are all bounded.
class CDEVDeviceLoader {
public:
    static constexpr std::size_t kMaxPresets = 0xFC00;
    static constexpr std::int64_t kMaxLoadSize = 0x3E800;
    static constexpr std::uint32_t kAnySource = 0xFFFFFFFEu;

    CDEVDeviceLoader(CDEVInfo& network, DeviceMessageSink& sink, CDEVFileTransfer& transfer);

    /// 1 when the device acknowledged the load, else 0. `cancelled` receives the Loading
    /// dialog's Cancel. Only a load the device acknowledged marks the device as loaded.
    int LoadDevice(CDEVDeviceInstance& device, const DeviceId& id, int& cancelled);
    /// Gives the device with that id its handle: 1 acknowledged (by the device at that
    /// handle), 0 not responding ("Device is not responding.").
    int SetDeviceHandle(const DeviceId& id, std::uint32_t handle);
    /// Renames the device: 0 for a name of 32 characters or more (nothing sent, nothing said) or
    /// no answer ("Device is not responding.").
    /// With `expectedSource`, only that handle's acknowledgement counts.
    int SetDeviceName(const DeviceId& id, const std::string& name, std::uint32_t expectedSource = kAnySource);
    /// 1 when the load acknowledgement arrived in time.
    int WaitForLoadAck();
    /// For a worker thread: prepares the wait for a handle acknowledgement from `source`
    /// (kAnySource: any device), before the message it answers goes out.
    void ExpectHandleAck(std::uint32_t source);
    /// For a worker thread: true when the acknowledgement prepared arrives within the time.
    bool WaitForHandleAck(std::chrono::milliseconds timeout);

    /// A message came in on the link (any message, for the loader or not).
    void NoteArrival() { lastArrival_ = std::chrono::steady_clock::now(); }
    /// Hands the load's incoming messages over: handle and load acknowledgements and the file
    /// transfer's replies. True when the message was one of them.
    bool Dispatch(std::uint32_t source, std::uint32_t type, std::span<const std::uint8_t> payload);

    LoadWaits& Waits() { return waits_; }
    /// The design's links, presets and control pages for a device's data (none by default).
    void SetSources(std::function<DeviceDataSources(CDEVDeviceInstance&)> sources) { sources_ = std::move(sources); }
    void SetOnline(std::function<bool()> online) { online_ = std::move(online); }
    void SetLoadingDialog(CDEVLoadingDialog* dialog) { dialog_ = dialog ? dialog : &defaultDialog_; }
    /// The event-log poller's pause and resume around a load (the device being loaded, or null).
    void SetPollingHooks(std::function<void(CDEVDeviceInstance*)> pause, std::function<void()> resume)
    {
        pausePolling_ = std::move(pause);
        resumePolling_ = std::move(resume);
    }

    /// The sections sent by the last load, in order, with their erase flags (for the record).
    struct SentSection {
        std::string name;
        bool erase;
        bool ok;
    };
    const std::vector<SentSection>& SentSections() const { return sent_; }

    /// A load refused because the device's presets file is larger than a device takes.
    struct PresetRefusal {
        const CDEVDeviceInstance* device;
        std::size_t size;  ///< of the presets file
    };
    /// While gathering (loading all devices), a load refused for its presets file shows no box:
    /// every device's file holds every store, so all devices are refused alike, and the caller
    /// tells the user once (PresetRefusalText) instead of once per device. Starting or ending
    /// forgets the refusals gathered.
    void GatherPresetRefusals(bool on)
    {
        gatherPresetRefusals_ = on;
        presetRefusals_.clear();
    }
    const std::vector<PresetRefusal>& PresetRefusals() const { return presetRefusals_; }
    /// What the user is told of the refusals: the cause, the first device by name with its
    /// file's size and the limit, and how many other devices were refused.
    static std::string PresetRefusalText(const std::vector<PresetRefusal>& refusals);

private:
    bool Send(CDEVDeviceInstance& device, const ByteBlock& block, const std::string& name, bool erase);
    int SendConfigurations(CDEVDeviceInstance& device);
    /// Compiles the pages of a panel device (before anything is sent); false when they
    /// cannot be loaded, the user told.
    bool CompilePanelPages(CDEVDeviceInstance& device);
    int SendPanelData(CDEVDeviceInstance& device);
    int SendWritten(CDEVDeviceInstance& device, const std::string& name, const std::function<void(ByteOrderArchive&)>& write);
    int SendHandleMessage(std::uint32_t type, const std::vector<std::uint8_t>& payload, std::uint32_t expectedSource);
    /// Tells the user of a device that did not acknowledge; returns the acknowledgement.
    static int ReportUnanswered(int acknowledged);

    CDEVInfo& network_;
    DeviceMessageSink& sink_;
    CDEVFileTransfer& transfer_;
    LoadWaits waits_;
    std::function<DeviceDataSources(CDEVDeviceInstance&)> sources_;
    std::function<bool()> online_;
    std::function<void(CDEVDeviceInstance*)> pausePolling_;
    std::function<void()> resumePolling_;
    CDEVLoadingDialog defaultDialog_;
    CDEVLoadingDialog* dialog_ = &defaultDialog_;

    // Acknowledgements: which source counts, and whether it came (a software load's worker
    // waits for them while the user-interface thread dispatches).
    std::atomic<std::uint32_t> handleAckSource_{kAnySource};
    std::atomic<bool> handleAcked_{false};
    platform::Event handleAckEvent_{true, false};
    CDEVDeviceInstance* loading_ = nullptr;
    bool loadAckExpected_ = false;
    bool loadAcked_ = false;
    std::vector<SentSection> sent_;
    bool gatherPresetRefusals_ = false;
    std::vector<PresetRefusal> presetRefusals_;
    std::chrono::steady_clock::time_point lastArrival_{};
    /// The pages of the panel being loaded, compiled for this load.
    std::optional<PanelPagesData> panelPages_;
};

/// @brief A designed device as the compile run sees it.
class CDEVCompileRunDevice : public CompileRunDevice {
public:
    /// With `network`, the device counts as gone once the network no longer lists it.
    explicit CDEVCompileRunDevice(CDEVDeviceInstance& device, const CDEVInfo* network = nullptr)
        : device_(device), network_(network)
    {
    }
    CDEVConfigurationHost& CompileHost() override;
    std::vector<CDEVConfigurationInstance*> GetCompileConfigurations() override;
    void SetNeedsLoad(bool needs) override;
    /// The word the device's last load acknowledgement reported.
    void ClearLastReported() override;
    bool IsGone() const override;
    CDEVDeviceInstance& Device() const { return device_; }

private:
    CDEVDeviceInstance& device_;
    const CDEVInfo* network_;
};

/// @brief Runs a compile run over a list of devices where the user sees it (the compile
/// dialog with its error report); installed by the designer's windows.
/// Returns true when every device compiled; `record` gets what stopped the run.
using CompileRunner = std::function<bool(std::vector<CompileRunDevice*> devices, CompileErrorRecord* record,
                                         std::function<void()> starting)>;
/// Installs the runner every compile of devices goes through (none: the run answers the
/// compiler's questions with Ok and shows nothing).
void SetCompileRunner(CompileRunner runner);

/// Whether the compile of out-of-date devices compiles this device: one with a program whose
/// configurations are marked for compiling or lack their image. Going online asks about these
/// devices only, since a device without a program (a remote panel) is never compiled there.
bool IsOutOfDate(const CDEVDeviceInstance& device);
/// Compiles every device with a program that is marked for compiling or has a configuration
/// without its image, through the compile run (the configurations without an image), after
/// `starting` (the design marked modified and its presets' cached device data dropped, when
/// given); false when one did not compile (it and the devices after it stay marked for
/// compiling). `error` gets the failure. The installed compile runner shows it.
bool CompileOutOfDateDevices(CDEVInfo& network, CompileErrorRecord* error, std::function<void()> starting = {});

}  // namespace korvalin
