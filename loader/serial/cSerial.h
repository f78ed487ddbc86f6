#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loader/serial/BoxRecord.h"
#include "loader/serial/LoaderEndpoints.h"
#include "loader/serial/cData.h"
#include "online/CommsClient.h"

namespace korvalin::platform {
class Profile;
}

namespace korvalin {

/// @brief Where the connection hands what the devices send: the loader's message router.
/// Every call runs on the user-interface thread.
class cSerialHost {
public:
    virtual ~cSerialHost() = default;
    /// Whether a main window exists to take values; without one they are deleted.
    virtual bool HasMainWindow() const { return true; }
    /// A loader frame from a device: its byte count word and its bytes.
    virtual void OnRawReply(std::vector<std::uint8_t> reply) = 0;
    /// A parameter value; the host owns it from now on.
    virtual void OnValue(std::unique_ptr<cData> value) = 0;
    /// A device answered the ID request (the record stays in the connection's found list).
    virtual void OnBoxRecord(const BoxRecord& record) = 0;
    /// The communications process reported an error or went away.
    virtual void OnCommsError() = 0;
};

/// @brief The connection's waits. The defaults are the loader's; each wait pumps the
/// user-interface thread's messages and is measured by the clock, not by counting timer
/// messages, so no other window's timer is swallowed.
struct SerialWaits {
    std::chrono::milliseconds idTick{100};
    int idLastTick = 31;   ///< an ID request ends on this tick
    int idEarlyTick = 11;  ///< ... or on this one once a device answered
    std::chrono::milliseconds assignTick{50};
    int assignTicks = 10;
    int assignTries = 6;
    std::chrono::milliseconds sendTick{50};
    int sendTicks = 21;
    std::chrono::milliseconds readyWait{500};
};

/// @brief The loader's one connection with the device network: starts the communications
/// process with the loader's command line, owns the three endpoints, finds devices with an ID
/// request, gives them handles, sends to them by device number and drains what they send.
///
/// Used on the user-interface thread only. The link's reader thread posts the draining of the
/// queue to that thread through `platform::UiServices`.
class cSerial {
public:
    static constexpr std::uint32_t kLoaderHandle = 0;
    static constexpr std::uint32_t kEveryDevice = 0xFFFFFFFFu;
    static constexpr std::uint32_t kTypeIdRequest = 0;
    static constexpr std::uint32_t kTypeHandleAssignment = 1;
    static constexpr std::uint32_t kTypeAcknowledge = 2;
    static constexpr std::uint32_t kTypeLoaderFrame = 12;
    static constexpr std::uint32_t kTypeClearMemory = 256;
    static constexpr std::uint32_t kTypeValueFirst = 256;
    static constexpr std::uint32_t kTypeValueLast = 258;
    static constexpr std::uint32_t kTypeValueReport = 0x1111;
    static constexpr const char* kHarnessName = "Test harness";

    /// `programProfile` gives [Preferences] BaudRate (may be null: 38400); `program` is the
    /// communications program (empty: "comms" beside the running program).
    cSerial(cSerialHost& host, platform::Profile* programProfile, std::uint16_t portIndex, std::string program = {});
    ~cSerial();
    cSerial(const cSerial&) = delete;
    cSerial& operator=(const cSerial&) = delete;

    /// Starts the communications process. A process that cannot be started is reported with
    /// "Could not start comms.".
    void StartSession();
    /// Clears the found list and collects ID replies; the record named "Test harness" or null.
    const BoxRecord* RequestIds();
    /// Drains the queue of received device messages.
    void ProcessReplies();
    /// Gives every found device the handle its name states.
    void NameDevices();
    /// Gives the found devices the handles of device numbers 1, 2, 3, ... in list order.
    void NumberDevices();
    /// Sends the handle assignment and waits for the acknowledge; true when acknowledged.
    bool AssignHandle(const BoxRecord& record, std::uint16_t deviceNumber);
    /// 1 when handed to the link; a length of 0 sends nothing and returns 0.
    int SendToDevice(std::uint16_t deviceNumber, std::uint32_t type, const std::uint8_t* payload, std::size_t length);
    /// Bytes 0-3 destination, 4-7 type (big-endian), the rest payload. 1 when handed to the
    /// link; fewer than 8 bytes, or more than the link carries, send nothing and return 0.
    int SendScriptMessage(const std::uint8_t* bytes, std::size_t count);
    int SendAndPump(const korvalin::CommsMessage& message);
    /// Hands the stop request to the link; 1 when it went (or there is no link).
    int StopComms();
    void ReportStartFailure();

    void SetHandles(std::uint16_t firstAuto, std::uint16_t harness);
    std::uint16_t FirstAutoHandle() const { return firstAuto_; }
    std::uint16_t HarnessHandle() const { return harness_; }
    const std::vector<std::unique_ptr<BoxRecord>>& FoundDevices() const { return found_; }
    const std::array<std::uint8_t, 8>& LastSerial() const { return lastSerial_; }
    /// The command line as one text ("comms  38400 1") and as the words passed.
    const std::string& CommandLineText() const { return commandText_; }
    bool HasLink() const { return link_ != nullptr; }
    /// The communications process's id while the link runs, else -1.
    pid_t CommsProcessId() const { return link_ ? link_->ProcessId() : -1; }
    /// The link's process went away (or sent what no link carries): nothing more will come.
    bool LinkLost() const { return linkLost_; }
    SerialWaits& Waits() { return waits_; }

    /// Network handle of device number n: ((n - 1) << 20) | 1; every device when the low four
    /// bits of n are all set.
    static std::uint32_t HandleOf(std::uint16_t deviceNumber);
    /// The largest message payload the link carries to a device.
    static std::size_t MaxPayload();

    using Clock = std::chrono::steady_clock;
    /// Pumps the user-interface thread's messages until `done` holds or the deadline passes,
    /// waking as soon as the link posts something; true when `done` held. A lost link ends
    /// the wait at once.
    bool PumpUntil(Clock::time_point deadline, const std::function<bool()>& done);

private:
    void PostToUi(std::function<void(cSerial&)> work);
    std::uint16_t NumberFromName(const BoxRecord& record);
    /// Copies of the found records, in their order.
    std::vector<BoxRecord> FoundNow() const;

    cSerialHost& host_;
    platform::Profile* programProfile_;
    std::uint16_t portIndex_;
    std::string program_;
    std::string commandText_;
    SerialWaits waits_;

    std::unique_ptr<loader::DeviceMessageEndpoint> deviceEndpoint_;
    std::unique_ptr<loader::StatusEndpoint> statusEndpoint_;
    std::unique_ptr<CommsClient> link_;
    std::shared_ptr<platform::Event> ready_ = std::make_shared<platform::Event>(true, false);
    /// Set once the process has reported that it is ready.
    std::shared_ptr<platform::Event> reported_ = std::make_shared<platform::Event>(true, false);
    /// Set by the reader thread whenever it posts work, so that waits wake at once.
    std::shared_ptr<platform::Event> wake_ = std::make_shared<platform::Event>(false, false);
    /// Set by the link's reader thread when the process has gone.
    std::atomic<bool> linkLost_{false};
    bool acknowledged_ = false;
    bool awaitingAck_ = false;
    std::vector<std::unique_ptr<BoxRecord>> found_;
    std::array<std::uint8_t, 8> lastSerial_{};
    std::uint16_t firstAuto_ = 0;
    std::uint16_t harness_ = 0;
    /// Posted work holds this; it is cleared when the connection goes.
    std::shared_ptr<cSerial*> self_;
};

}  // namespace korvalin
