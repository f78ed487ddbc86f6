#pragma once

// The software loader's protocol, from the designer to every device at once:
//
// (types `kMsgLoaderSelect`, `kMsgLoaderData`, `kMsgLoaderAck`, `kMsgRebootAll`)
//
//   22  select (broadcast from the PC, 9 bytes): device id (8), then 1 (take part) or 0;
//       the device answers with type 2.
//   23  data (broadcast from the PC), big-endian:
//         0  sequence number u32 (from 1, one per message; bit 31: acknowledgement wanted)
//         4  unit type u16 (the distribution file's, low 16 bits)
//         6  record count u8, then per record its length u8 and its bytes (an erase or a
//            data packet of `FirmwareLoaderCore`)
//         .. the 16-bit sum of every byte before it
//       A reboot is type 23 with 0xFFFFFFFF, the unit type and the sum of those six bytes.
//   12  acknowledgement (device to PC, 13 bytes or more): device id (8), the sequence number
//       acknowledged (without bit 31).
//   32  reboot all (broadcast from -1 to -1, no payload).

#include "network/LoadDevice.h"
#include "online/DeviceMessageTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace korvalin {

/// A queue of packets goes out before a packet that would take it above this many bytes
/// (length bytes and packets).
inline constexpr std::size_t kSoftwareQueueLimit = 99;
/// With this many messages unacknowledged, the next one asks for acknowledgements anyway.
inline constexpr std::size_t kSoftwareMaxUnacknowledged = 39;
/// The sequence-number bit that asks for acknowledgements.
inline constexpr std::uint32_t kSoftwareAckRequested = 0x80000000u;
/// The sequence number of a reboot.
inline constexpr std::uint32_t kSoftwareReboot = 0xFFFFFFFFu;

/// The payload of a type-23 message holding `records` (each an erase or data packet).
std::vector<std::uint8_t> PackSoftwareMessage(std::uint32_t sequence, bool ackRequested,
                                              std::uint32_t unitType,
                                              const std::vector<std::vector<std::uint8_t>>& records);
/// The payload of the type-23 reboot.
std::vector<std::uint8_t> SoftwareRebootPayload(std::uint32_t unitType);

/// @brief How long a software load waits: for a device's answer to its selection, and for
/// acknowledgements (`ackWaits` waits of `ackWait`, the unacknowledged messages sent again
/// between them). Tests shorten them.
struct SoftwareLoadWaits {
    std::chrono::milliseconds selection{2000};
    std::chrono::milliseconds ackWait{5000};
    int ackWaits = 3;
};

/// @brief A device a software load takes along or tells to stay out.
struct SoftwareLoadDevice {
    DeviceId id{};
    /// Its software cannot take part in a load of the built-in loader: it is sent nothing.
    bool tooOld = false;
    /// The handle its answers come from; `CDEVDeviceLoader::kAnySource` when not known.
    std::uint32_t handle = CDEVDeviceLoader::kAnySource;
};

/// @brief What a software load needs of the link. Both are called on the load's worker thread.
class SoftwareLoadLink {
public:
    virtual ~SoftwareLoadLink() = default;
    /// Sends a message to every device; false when it could not be sent.
    virtual bool Broadcast(std::uint32_t type, std::uint32_t source,
                           std::span<const std::uint8_t> payload) = 0;
    /// Sends the device its selection (type 22, `take` 1 or 0) and waits up to `wait` for its
    /// answer, the wait prepared before the message goes out; false when none came.
    virtual bool Select(const SoftwareLoadDevice& device, bool take, std::chrono::milliseconds wait) = 0;
};

/// @brief The software loader's work without its windows: a worker thread selects the
/// devices, steps through the distribution file (`FirmwareLoaderCore`), packs the packets
/// into type-23 broadcasts and waits for every selected device's acknowledgement where one
/// is asked for.
///
/// A load succeeds only when every device the user chose took the whole image and
/// acknowledged its end: a chosen device whose software is too old is sent nothing and the
/// load reports that not every device was loaded. Every wait is bounded, and a stop wakes it.
/// The acknowledgements arrive on the user-interface thread (`OnLoaderAck`); what the two
/// threads share is under one lock.
class CDEVSoftwareLoad {
public:
    /// Status texts of the load, on the worker thread.
    using StatusHandler = std::function<void(const std::string&)>;

    CDEVSoftwareLoad(SoftwareLoadLink& link, std::uint32_t pcHandle);
    /// Stops a running load and waits for its worker.
    ~CDEVSoftwareLoad();
    CDEVSoftwareLoad(const CDEVSoftwareLoad&) = delete;
    CDEVSoftwareLoad& operator=(const CDEVSoftwareLoad&) = delete;

    /// Starts the worker over `path` (a distribution file of `unitType`); false when a worker
    /// exists or `selected` is empty.
    bool Start(std::string path, std::uint32_t unitType, std::vector<SoftwareLoadDevice> selected,
               std::vector<SoftwareLoadDevice> others);
    /// Clears the running flag: the worker stops at its next step or wait.
    void Stop();
    /// Waits for the worker to end and forgets it (`Stop` first to end it early).
    void Join();
    bool HasWorker() const { return worker_.joinable(); }
    /// Set by the worker as it ends.
    bool Done() const { return done_; }
    /// Set by the worker when every chosen device took the whole image.
    bool Succeeded() const { return succeeded_; }
    /// Clears Done once the user-interface thread has seen it.
    void ClearDone() { done_ = false; }

    /// A type-12 acknowledgement (user-interface thread).
    void OnLoaderAck(std::span<const std::uint8_t> payload);

    SoftwareLoadWaits& Waits() { return waits_; }
    void SetStatusHandler(StatusHandler handler) { onStatus_ = std::move(handler); }

    /// Type-23 messages broadcast by the last load, those sent again included.
    int MessagesSent() const { return messagesSent_; }
    /// Messages sent again because acknowledgements did not come.
    int MessagesResent() const { return messagesResent_; }

private:
    void Run();
    bool SelectDevices();
    void SendRecord(int kind, std::span<const std::uint8_t> packet, int percent);
    void SendQueued(bool ackRequested);
    /// Waits for every selected device's acknowledgement of the last message; false on
    /// time-out or stop.
    bool WaitForAcknowledgements(std::chrono::milliseconds wait);
    bool AllAcknowledged() const;
    void Broadcast(const std::vector<std::uint8_t>& payload);
    void Status(const std::string& text) const
    {
        if (onStatus_)
            onStatus_(text);
    }

    SoftwareLoadLink& link_;
    const std::uint32_t pcHandle_;
    SoftwareLoadWaits waits_;
    StatusHandler onStatus_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> succeeded_{false};
    std::atomic<int> messagesSent_{0};
    std::atomic<int> messagesResent_{0};

    // The worker's own.
    std::string path_;
    std::uint32_t unitType_ = 0;
    std::vector<SoftwareLoadDevice> selected_;
    std::vector<SoftwareLoadDevice> others_;
    std::vector<std::vector<std::uint8_t>> queue_;
    std::size_t queueBytes_ = 0;
    std::vector<std::vector<std::uint8_t>> unacknowledged_;
    std::uint32_t sequence_ = 1;
    int lastPercent_ = 100;
    bool packetRefused_ = false;

    // Shared with the user-interface thread.
    mutable std::mutex mutex_;
    std::condition_variable acknowledged_;
    bool waitingForAck_ = false;
    std::uint32_t lastSent_ = 0;
    std::set<DeviceId> awaited_;
    std::set<DeviceId> acknowledgements_;
};

}  // namespace korvalin
