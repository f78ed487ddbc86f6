#pragma once

#include "config/ConfigurationCompiler.h"
#include "network/FileTransfer.h"
#include "network/LoadDevice.h"
#include "network/DeviceLink.h"
#include "online/DeviceMessage.h"
#include "online/DeviceMessageRun.h"
#include "online/FoundDeviceRecord.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvalin {

/// The value key (low 16 bits) of a link's enabled state, in reports and parameter files.
inline constexpr std::uint32_t kKeyLinkEnabled = 0x800;

class CCOMManagedAES24Link;
class CDEVConfigurationInstance;
class CDEVDeviceInstance;
class CDEVInfo;
class CLNKAssociation;
namespace platform {
class Profile;
}
class DeviceMessageQueue;
class Possession;
struct PossessionNotice;

/// How often a message or run the link did not take is offered again before its sender gives
/// up and says so: the link waits about a second each time for a busy process (a loaded
/// machine), while a lost link or none refuses at once.
inline constexpr int kLinkOffers = 5;

/// @brief What the network's online side needs of the application: the link, the document
/// and the windows it cannot reach itself.
class CDEVNetworkHost {
public:
    virtual ~CDEVNetworkHost() = default;
    /// The designer is online while it holds a link.
    virtual bool IsOnline() const = 0;
    /// The link it holds has failed on its own (its teardown, and the user's message, follow
    /// once the running loops have ended).
    virtual bool LinkLost() const { return false; }
    /// Hands a message to the link, offering it again while the link does not take it (at most
    /// `kLinkOffers` times); false when it was not sent.
    virtual bool Send(const DeviceMessage& message);
    /// Hands a run of messages to the link; false when any could not be sent. Here each goes
    /// through Send in turn, the rest after one refused; a session's host hands the run whole,
    /// offering again from where the link stopped taking it.
    virtual bool SendRun(const DeviceMessageRun& run);
    /// Whether the link would take a message now, without waiting for it: a busy process or a
    /// lost link would not.
    virtual bool TakesWrites() const { return IsOnline(); }
    /// Tells the user `text` (a warning); while the link is lost it joins the link's own
    /// message instead, so that the user hears once of what the loss cost.
    virtual void Tell(const std::string& text);
    virtual void StopComms() {}
    /// Runs the "Going Online..." dialog modally: it starts the link when needed and searches.
    virtual void RunGoingOnlineDialog() {}
    virtual void UpdateAllViews() {}
    /// The design document's modified flag.
    virtual void SetModified() {}
    /// Makes the status bar's network button blink: a device needs loading.
    virtual void SetNetworkAlert() {}
    /// The incoming queue of the running link, or null; nested waits sleep on it.
    virtual DeviceMessageQueue* IncomingQueue() { return nullptr; }
    /// Dispatches the queued incoming messages (the main window's handler does the same).
    virtual void DrainIncoming() {}
};

/// @brief The event-log poller as the network's services and the application drive it.
class CDEVLogPolling {
public:
    virtual ~CDEVLogPolling() = default;
    /// The link is up: a new round of the design's devices begins.
    virtual void Start() {}
    /// The link is going down: polling rests until the next Start.
    virtual void Stop() {}
    /// Pauses polling (with any read under way collected first) or lets it go on.
    virtual void SetActive(bool active) = 0;
    /// Reads the device's event log at once and waits (within a bound) for the read to end:
    /// a load collects the log before the device takes its new program.
    virtual void ReadNow(std::uint32_t handle) { (void)handle; }
    /// One step; true when it found new events.
    virtual bool Tick() = 0;
};

/// The text of a device error code (%s stands for the device's path); "Unsupported error
/// <%s>" for a code the table lacks.
const char* DeviceErrorText(std::uint16_t code);
/// The number of entries of the device error table. Only tests call it.
std::size_t DeviceErrorCount();

/// @brief The network's online side: the dispatcher of every incoming device message, the
/// value traffic both ways, subscriptions, device errors, the found devices of a search, the
/// acknowledgements that loads and handle settings wait for, and the network services (search,
/// preset recall, device values, timer tick, background resource checks).
///
/// Everything runs on the user-interface thread, except where a member says otherwise. The
/// network forwards its value notices here while a service object is attached to it.
class CDEVNetworkServices {
public:
    /// Milliseconds of a steady clock (the system tick count).
    using TickSource = std::function<std::uint32_t()>;

    /// Owns the network's one file transfer and one device loader (their requests go out
    /// through the host) and is the nested waits' host. The application installs its
    /// `DeviceLink` (SetDeviceLink); it is uninstalled with the services.
    /// `profile` holds the transfer's mirror settings (none when null).
    CDEVNetworkServices(CDEVInfo& network, CDEVNetworkHost& host, const platform::Profile* profile = nullptr);
    ~CDEVNetworkServices();
    CDEVNetworkServices(const CDEVNetworkServices&) = delete;
    CDEVNetworkServices& operator=(const CDEVNetworkServices&) = delete;

    CDEVInfo& Network() const { return network_; }
    bool IsOnline() const { return host_.IsOnline(); }
    void SetTickSource(TickSource ticks) { ticks_ = std::move(ticks); }
    std::uint32_t Now() const { return ticks_(); }

    // ----------------------------------------------------------- dispatching
    /// Handles one incoming message; false to stop draining the queue (the link stopped).
    bool DispatchDeviceMessage(const DeviceMessage& message);

    // ----------------------------------------------------------- values
    /// The network's value-change listener; true when the notice was handled.
    bool OnValueNotice(Possession& possession, PossessionNotice& notice);
    void SendValueChange(CCOMManagedAES24Link& value, PossessionNotice& notice);
    /// Sends the value's current setting to its device (a virtual method as the value it
    /// resolves to; offline, a virtual value is fanned out in the design). False only when the
    /// link refused the message; values that are never sent (outputs, selectors) answer true.
    bool SendValue(CCOMManagedAES24Link& value);
    /// Sends the values' settings as SendValue sends each, in order, handed to the link as one
    /// run (the values of one device go out in a few writes); false when the link refused any.
    bool SendValues(std::span<CCOMManagedAES24Link* const> values);
    /// A value change the link did not take (a busy process) is owed to its device: its newest
    /// setting goes as soon as the link takes writes again, before any later change, and a
    /// later send of the same value replaces it. While any is owed, a change joins them
    /// rather than waiting for the link once more. Sends what is owed while the link takes
    /// it; true when nothing is owed any more.
    bool SendOwedValues();
    /// How many value settings are owed to their devices.
    std::size_t OwedValueCount() const { return owed_.size(); }
    /// The link goes: what is still owed reaches no device. The user is told once which
    /// devices did not take their last values (with the link's own message when it was lost).
    void OnLinkGoing();
    /// Sends the design's setting of every value the device holds (its own and those of its
    /// processing objects, as a recall sends them) in one run; false when the link refused it.
    bool SendDeviceValues(CDEVDeviceInstance& device);
    /// Applies one reported value (`data` holds `length` bytes). A device's report of a state
    /// beyond a discrete value's states is dropped; the designer's own fan-out of a virtual
    /// method (`fromDevice` false) hands each method the word as it stands.
    void OnValueReport(std::uint32_t handle, std::uint32_t key, const std::uint8_t* data, std::size_t length,
                       bool fromDevice = true);
    /// The value a report stands for: same parameter handle and same method number (low 16
    /// bits), else the device level value of a device at that handle; null for none. A report
    /// that finds no value may be for a link (its association number): key 0x800 then
    /// enables or disables it.
    CCOMManagedAES24Link* FindValueByHandle(std::uint32_t handle, std::uint32_t key) const;
    /// True when the report was a device's error report, which it consumed.
    bool ReportDeviceError(std::uint32_t handle, std::uint32_t key, const std::uint8_t* data, std::size_t length);
    /// The description of the last device error report (also shown on the status bar).
    const std::string& LastDeviceError() const { return lastDeviceError_; }
    /// Every device error description so far, oldest first.
    /// The newest device error reports, oldest first (at most `kKeptDeviceErrors`).
    const std::vector<std::string>& DeviceErrors() const { return deviceErrors_; }
    static constexpr std::size_t kKeptDeviceErrors = 100;

    // ----------------------------------------------------------- subscriptions
    void SubscribeValue(CCOMManagedAES24Link& value);
    /// Reminds holders of subscriptions that are about to run out and ends those that have.
    void ExpireSubscriptions();
    void ResubscribeAll();
    void UnsubscribeAll();
    void SendSubscribe(CCOMManagedAES24Link& value);
    void SendUnsubscribe(CCOMManagedAES24Link& value);
    void SubscribeDevice(const CDEVDeviceInstance& device);
    void UnsubscribeDevice(const CDEVDeviceInstance& device);
    /// A value about to be deleted leaves both lists.
    void ForgetValue(const CCOMManagedAES24Link& value);
    const std::vector<CCOMManagedAES24Link*>& ExplicitSubscriptions() const { return explicit_; }
    const std::vector<CCOMManagedAES24Link*>& ReportSubscriptions() const { return reported_; }

    // ----------------------------------------------------------- found devices
    /// Keeps the record unless one with the same device id is kept already.
    void AddFoundDevice(FoundDeviceRecord record);
    const std::vector<FoundDeviceRecord>& FoundDevices() const { return found_; }
    /// The record of the device with that id, which a load or a rename brings up to date; null
    /// when none was found.
    FoundDeviceRecord* FindFoundDevice(const std::array<std::uint8_t, 8>& id);
    void ClearFoundDevices() { found_.clear(); }
    bool IsSearching() const { return searching_; }
    /// While set, no value is subscribed (the search, the software loader).
    void SetSearching(bool searching) { searching_ = searching; }

    // ----------------------------------------------------------- acknowledgements
    /// Which acknowledgement a sender waits for.
    enum class AckKind { Handle, Load };
    /// Starts waiting for an acknowledgement from the device at `source`: only that device's
    /// answer counts. Only tests call it.
    void ExpectAck(AckKind kind, std::uint32_t source);
    /// Pumps and dispatches until the acknowledgement expected arrives or `timeout` passes.
    /// Only tests call it.
    bool WaitForAck(AckKind kind, std::chrono::milliseconds timeout);
    /// Whether the acknowledgement expected has arrived. Only tests call it.
    bool AckArrived(AckKind kind) const;
    /// The device waits' `PumpUntil` with a timeout: pumps the user interface and dispatches
    /// incoming messages until `done` holds or `timeout` passes; returns `done()`.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // ----------------------------------------------------------- services
    /// The device search: empties the found devices, runs the "Going Online..." dialog with
    /// the searching flag set, then sends the clock. True when the designer is online after it
    /// with a link that was not lost.
    bool SearchDevices();
    /// Broadcasts the search message (the dialog's step); false while offline.
    bool BroadcastSearch();
    /// Sends the date-and-time message (type 100) with the local time now.
    void SendClock();
    /// Broadcasts the recall of state `index` of group `group` (0: the design presets).
    void BroadcastPresetRecall(std::uint16_t group, std::uint16_t index);
    /// Broadcasts the recall of the design preset at `position` of the design's list.
    void SendPresetRecall(std::uint16_t position) { BroadcastPresetRecall(0, position); }
    /// The status bar's network button blinks.
    void RaiseNetworkAlert() { host_.SetNetworkAlert(); }
    /// Every view of the design shows it afresh (a device's state changed).
    void UpdateAllViews() { host_.UpdateAllViews(); }
    /// Reads the device's parameter values (its system file 2) and applies them to the design;
    /// false when the read failed (nothing is applied), `resultText` saying why.
    bool ReadDeviceValues(const CDEVDeviceInstance& device, std::string& resultText);
    /// Applies the values of a "DF" block; returns how many items found a value.
    int ApplyDeviceValueBlock(std::span<const std::uint8_t> block);
    /// Writes a parameter block as the device's system file 2, with log polling paused.
    bool SendParameterFile(std::uint32_t handle, std::span<const std::uint8_t> file, std::string& resultText);
    bool ReadDeviceFile(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out,
                        std::string& resultText);
    /// Starts reading system file `number` of the device without waiting, into a file the
    /// services keep (so no reader has to outlive the transfer); GetTransferResult tells the
    /// end and TakeReadFile hands the file over. False when no read could be started (offline,
    /// a transfer running).
    bool StartDeviceFileRead(std::uint32_t handle, std::uint16_t number);
    /// The file of the last background read, once GetTransferResult has told its end.
    std::vector<std::uint8_t> TakeReadFile() { return std::exchange(readFile_, {}); }
    bool GetTransferResult(bool& succeeded, std::string& text);
    void EnableLogPolling(bool enable);
    /// The main frame's 500 ms tick: the values owed to devices, the transfer's completion
    /// poll, then one poller step; true when the poller found new events (the event-log button
    /// blinks).
    bool OnTimerTick();
    /// Tells the user `text` as the host does: with the link's own message when it is lost.
    void Tell(const std::string& text) { host_.Tell(text); }
    /// The system files go through the owned file transfer unless another engine is set
    /// (null sets the owned one back).
    void SetDeviceFiles(CDEVDeviceFiles* files) { files_ = files ? files : transfer_.get(); }
    CDEVFileTransfer& Transfer() { return *transfer_; }
    /// What the design's devices ask of the link (going offline, configuration selects).
    CDEVDeviceLink& DeviceLink() { return link_; }
    /// The loader that puts designed devices onto the network; it owns acknowledgements of
    /// types 2 and 5 nobody else waits for and every file-transfer reply.
    CDEVDeviceLoader& Loader() { return *loader_; }
    /// Compiles the devices that need it, then loads each live device of the design that has a
    /// found device (by its id); false with `error` at the first failure. Only tests call it.
    bool LoadDevices(const std::vector<CDEVDeviceInstance*>& devices, std::string& error);
    void SetLogPolling(CDEVLogPolling* poller) { poller_ = poller; }

    // ----------------------------------------------------------- hooks of other parts
    /// A preset recalled on the network: group 0 is the design preset at `index`, group g the
    /// parameter-preset store at position g - 1 set to state `index`.
    std::function<void(std::uint16_t group, std::uint16_t index)> onPresetRecalled;
    /// The software loader's acknowledgement handler (type 12).
    std::function<void(std::span<const std::uint8_t>)> onLoaderAck;
    /// A compile of out-of-date devices starts: the design is marked modified and its presets'
    /// cached device data are dropped.
    std::function<void()> onCompileStarting;
    /// A found device was added (the network window lists it).
    std::function<void(const FoundDeviceRecord&)> onDeviceFound;

private:
    struct AckWait {
        bool expected = false;
        bool arrived = false;
        std::uint32_t source = 0;
    };
    /// The owned transfer reaches devices only while online; another engine always answers.
    bool FilesReachable() const { return files_ && (files_ != transfer_.get() || IsOnline()); }
    AckWait& Wait(AckKind kind) { return kind == AckKind::Handle ? handleAck_ : loadAck_; }
    const AckWait& Wait(AckKind kind) const { return kind == AckKind::Handle ? handleAck_ : loadAck_; }

    void OnNetworkChanged();
    void OnPresetRecalled(std::span<const std::uint8_t> payload);
    /// Whether the services' own wait expects this acknowledgement (its kind, its device).
    bool OwnsAck(const DeviceMessage& message) const;
    void OnAck(const DeviceMessage& message);
    CDEVDeviceInstance* DeviceAtHandle(std::uint32_t handle) const;
    /// The design's link with that association number, or null.
    CLNKAssociation* FindLinkByHandle(std::uint32_t handle) const;
    void OnLinkReport(CLNKAssociation& link, std::uint32_t key, const std::uint8_t* data, std::size_t length);
    /// The device a value belongs to, when that device is live.
    const CDEVDeviceInstance* LiveDeviceOf(CCOMManagedAES24Link& value) const;
    void SendSubscription(CCOMManagedAES24Link& value, std::uint32_t type);
    void SendWholeDevice(const CDEVDeviceInstance& device, std::uint32_t type);
    bool Route(std::uint32_t destination, std::uint32_t type, std::span<const std::uint8_t> payload);
    void ApplyFanOutOffline(std::uint32_t handle, std::uint32_t key, const std::uint8_t* data, std::size_t length);
    /// A value's setting as it goes to its device: 2 or 4 bytes for its handle and key.
    struct ValueSetting {
        std::uint32_t handle = 0;
        std::uint32_t key = 0;
        std::array<std::uint8_t, 4> bytes{};
        std::size_t length = 0;
    };
    /// What SendValue sends for the value (a virtual method as the value it resolves to); none
    /// for a value that is never sent (outputs, selectors) or whose target is missing.
    std::optional<ValueSetting> EncodeValue(CCOMManagedAES24Link& value) const;
    /// Sends one value's setting online, or keeps it owed (`SendOwedValues`); true when sent.
    bool SendSetting(const ValueSetting& setting, CCOMManagedAES24Link& value);
    /// Whether a setting of the value at that handle and method number is owed.
    bool IsOwed(std::uint32_t handle, std::uint32_t key) const;
    /// Drops what is owed of the value at that handle and method number: a newer setting goes.
    void ForgetOwed(std::uint32_t handle, std::uint32_t key);
    /// A value's newest setting the link did not take, and the device it is for (named to the
    /// user should it never get there).
    struct OwedValue {
        ValueSetting setting;
        std::string device;
    };
    std::vector<OwedValue> owed_;

    /// The services' requests from any thread (the transfer's worker sends its own).
    class Sink : public DeviceMessageSink {
    public:
        explicit Sink(CDEVNetworkServices& services) : services_(services) {}
        void SendDeviceMessage(std::uint32_t destination, std::uint32_t type,
                               std::span<const std::uint8_t> payload) override;

    private:
        CDEVNetworkServices& services_;
    };
    /// What the design's devices ask of the link: going offline and configuration selects.
    class Link : public CDEVDeviceLink {
    public:
        explicit Link(CDEVNetworkServices& services) : services_(services) {}
        void GoOffline() override;
        bool SendDeviceMessage(std::uint16_t type, std::uint32_t from, std::uint32_t to,
                               const std::vector<std::uint8_t>& payload) override;

    private:
        CDEVNetworkServices& services_;
    };

    CDEVInfo& network_;
    CDEVNetworkHost& host_;
    TickSource ticks_;
    Sink sink_{*this};
    Link link_{*this};
    std::unique_ptr<CDEVFileTransfer> transfer_;
    std::unique_ptr<CDEVDeviceLoader> loader_;
    CDEVDeviceFiles* files_ = nullptr;
    CDEVLogPolling* poller_ = nullptr;
    std::vector<std::uint8_t> readFile_;
    std::vector<FoundDeviceRecord> found_;
    std::vector<CCOMManagedAES24Link*> explicit_;
    std::vector<CCOMManagedAES24Link*> reported_;
    /// When each value on either list is let go, unless asked for again: kept here rather than
    /// with every value, since few of a design's values are ever on a list.
    std::unordered_map<const CCOMManagedAES24Link*, std::uint32_t> deadlines_;
    /// Takes the value off a list, and its deadline with it once it is on neither.
    void Drop(std::vector<CCOMManagedAES24Link*>& list, std::size_t i);
    /// Runs `search` from an empty found-device list with the searching flag set, then sends
    /// the clock.
    void Search(const std::function<void()>& search);

    bool searching_ = false;
    AckWait handleAck_;
    AckWait loadAck_;
    std::string lastDeviceError_;
    std::vector<std::string> deviceErrors_;
};

}  // namespace korvalin

namespace korvalin {

class CommsSession;

/// @brief The host of a network whose link is a `CommsSession`: online while the session is,
/// its stop is the session's, and nested waits drain the session's queue into the services.
/// The document and window hooks are left to a derived host.
class CDEVSessionHost : public CDEVNetworkHost {
public:
    explicit CDEVSessionHost(CommsSession& session) : session_(session) {}
    void Attach(CDEVNetworkServices* services) { services_ = services; }

    bool IsOnline() const override;
    bool LinkLost() const override;
    /// The run goes to the link whole, written in a few writes of whole frames.
    bool SendRun(const DeviceMessageRun& run) override;
    bool TakesWrites() const override;
    void Tell(const std::string& text) override;
    void StopComms() override;
    DeviceMessageQueue* IncomingQueue() override;
    /// Dispatches queued messages until the queue is empty or the dispatcher stops.
    void DrainIncoming() override;

private:
    CommsSession& session_;
    CDEVNetworkServices* services_ = nullptr;
};

/// @brief The background resource check as the network hands it over: checks run on a worker
/// (the compiler's `BackgroundResourceCheck`, one at a time under the compile mutex), their
/// result waits in one hand-over record, and the user-interface thread's idle step gives it to
/// the configuration it belongs to, found again by device path and configuration name.
class CDEVBackgroundCompile {
public:
    /// `onResult` is the configuration view's repaint with the check's result.
    using ResultHandler = std::function<void(CDEVConfigurationInstance&, const ResourceCheckResult&)>;

    CDEVBackgroundCompile(CDEVInfo& network, ResultHandler onResult);
    /// Stops being the configurations' checker and waits for running checks.
    ~CDEVBackgroundCompile();
    CDEVBackgroundCompile(const CDEVBackgroundCompile&) = delete;
    CDEVBackgroundCompile& operator=(const CDEVBackgroundCompile&) = delete;

    /// Hands a waiting result to its configuration; false when none waited or its device or
    /// configuration is gone. A finished check asks for it through the event loop (the idle
    /// step calls it too), so the gauge follows without waiting for the user's next move.
    bool CompleteBackgroundCompile();
    /// Waits until every started check has handed its result over (tests, shutdown).
    void WaitForChecks() { checks_.Wait(); }

private:
    CDEVInfo& network_;
    ResultHandler onResult_;
    std::mutex recordMutex_;
    ResourceCheckResult record_;
    /// A completion is posted and not yet run (user-interface thread only): results arriving
    /// before it replace one another.
    bool completionPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    BackgroundResourceCheck checks_;
};

}  // namespace korvalin
