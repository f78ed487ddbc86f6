#pragma once

#include "chronik/ChronikVocabulary.h"
#include "network/NetworkServices.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvalin {

class CLogViewerClient;

/// @brief What the poller needs of the network and the design while online. The poller keeps
/// only handles, so a device deleted from the design after Start is simply no longer found.
class LogPollerHost {
public:
    struct Device {
        std::string path;  // the network path text the viewer files events under
        bool live = false; // the device answered on the network
    };
    enum class Read { Busy, Failed, Done };

    virtual ~LogPollerHost() = default;
    /// The design's devices, by network handle, in the design's order.
    virtual std::vector<std::uint32_t> DeviceHandles() = 0;
    virtual std::optional<Device> FindDevice(std::uint32_t handle) = 0;
    /// The name of the device's configuration with that number; empty when there is none.
    virtual std::string ConfigurationName(std::uint32_t handle, std::int32_t number) = 0;
    /// The name of the design's global preset at that position; empty when there is none.
    virtual std::string PresetName(std::int32_t position) = 0;
    /// Sends the PC's clock to every device (message type 100).
    virtual void SendClock() = 0;
    /// Starts reading the device's event file (system file 1) without waiting.
    virtual bool StartLogRead(std::uint32_t handle) = 0;
    /// The outcome of the started read; `block` receives the file when it is Done.
    virtual Read PollLogRead(std::vector<std::uint8_t>& block) = 0;
    /// The design the events are filed under.
    virtual std::string DesignTitle() = 0;
    virtual std::uint32_t DesignFileId() = 0;
    /// Keeps the program responsive (and the link's replies flowing) until `done` holds or
    /// `timeout` passes; returns `done()`.
    virtual bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        (void)timeout;
        return done();
    }
};

/// @brief The round-robin reader of the devices' event files while online: one device at a
/// time on the network's timer tick, its "FL" block decoded (at most 50 records a tick), each
/// event dated from the device's tick counter and the time reference the device logs,
/// formatted with the viewer's format string and filed in the viewer.
///
/// A record the poller cannot trust (a length that runs past the block or is too short to hold
/// a record, a time reference or date outside the calendar) is filed as a damaged event with
/// its raw bytes, never dropped and never dated from its own fields.
class CDEVLogPoller : public CDEVLogPolling {
public:
    static constexpr int kRecordsPerTick = 50;
    static constexpr std::uint32_t kTicksPerDay = 8'640'000;
    static constexpr std::int32_t kTimeReference = 1;
    /// Consecutive blocks of one device without the "FL" magic before the poller moves on.
    static constexpr int kBadBlockRetries = 3;
    static constexpr const char* kDamaged = "Damaged event record";
    /// What a record the poller cannot trust is filed under (a subtype of the shipped
    /// vocabulary, so the viewer takes it).
    static constexpr std::int32_t kDamagedSubtype = ChronikVocabulary::kDamagedEventRecord;

    CDEVLogPoller(LogPollerHost& host, CLogViewerClient& client);

    /// Ticks to rest after each device: (100 - frequency) div 5; 6 until first set.
    static int PollInterval() { return pollInterval_; }
    static void SetPollFrequency(int frequency);

    /// How long Stop and a pause wait for a read under way to end.
    static constexpr std::chrono::milliseconds kReadWait{2000};

    /// A new round of the design's devices; a read under way is finished first (at most
    /// kReadWait).
    void Start() override;
    /// Polling rests; a read under way is collected first (at most kReadWait).
    void Stop() override;
    /// A pause waits (at most kReadWait) for a read under way to end, so that the transfer the
    /// caller starts next is not taken for the poller's.
    void SetActive(bool active) override;
    /// The device's log is read at once: a read under way is finished first, then the
    /// device's is made and waited for (each at most kReadWait). Nothing is read while logging
    /// is off, paused or stopped.
    void ReadNow(std::uint32_t handle) override;
    /// One step; true when it decoded at least one event (not a time reference).
    bool Tick() override;

    /// The event text of a format string and the parameter bytes (multi-byte values
    /// big-endian; missing bytes read as 0).
    std::string FormatEventText(const std::string& format, std::span<const std::uint8_t> parameters,
                                std::uint32_t handle);

    int State() const { return state_; }
    std::optional<std::uint32_t> CurrentDevice() const { return current_; }

private:
    struct Reference {
        std::uint32_t tick = 0;
        double date = 0;
    };
    struct Pending {
        std::string device;
        std::int32_t type = 0;
        std::string details;
        std::uint32_t tick = 0;
    };

    void StepToNextDevice();
    /// The outcome of the read under way: state 2 once it succeeded, 0 when it failed.
    void CollectRead();
    void WaitForRead();
    /// Waits (at most kReadWait) until no read is under way, collecting and decoding it.
    void FinishRead();
    /// Runs the read or decoding under way one step further.
    void Advance();
    bool DecodeBlock();
    void EndBlock();
    void HandleRecord(std::uint32_t handle, const std::string& path, std::int32_t type, std::uint32_t tick,
                      std::span<const std::uint8_t> parameters);
    void FlushPendingUndated();
    /// Files a record the poller cannot trust, with its own type and raw bytes in the text.
    void FileDamaged(const std::string& path, std::int32_t type, std::span<const std::uint8_t> raw);
    /// Hands the event to the viewer; one the viewer refuses is filed as damaged, and a
    /// refusal of that too is told to the user (once a round).
    void Send(std::int32_t type, double time, std::int32_t milliseconds, const std::string& device,
              const std::string& details, bool refiled = false);

    static inline int pollInterval_ = 6;

    LogPollerHost& host_;
    CLogViewerClient& client_;
    int countdown_ = 6;
    bool active_ = true;
    bool started_ = false;
    bool resumeCurrent_ = false;
    bool ticking_ = false;
    bool refusalTold_ = false;
    int state_ = 0;
    std::vector<std::uint32_t> devices_;
    int index_ = -1;
    std::optional<std::uint32_t> current_;
    std::vector<std::uint8_t> block_;
    std::size_t cursor_ = 0;
    bool blockOpen_ = false;
    std::map<std::uint32_t, int> badBlocks_;
    std::map<std::uint32_t, Reference> references_;
    std::vector<Pending> pending_;
};

}  // namespace korvalin
