#pragma once

#include "comms/DeviceEventLog.h"
#include "online/DeviceMessage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvalin::comms {

struct DeviceSettings;

/// @brief Faults a device's file store shows on request (network description keys in
/// brackets):
/// - `lostReplies` replies are dropped, from the `lostFrom`-th reply on (0 first) [ftplost,
///   ftplostat]: the designer re-sends, and gives up with "Timed out" when too many are lost;
/// - data packet `badPacket` (0 first, -1 none) is judged corrupt and answered "Wrong packet"
///   [ftpbadpacket];
/// - `busy`: every open is refused with "File is open" [ftpbusy];
/// - `leaveAfter` file-transfer requests (-1 never), then the device leaves the network and
///   answers nothing more [ftpleave];
/// - `capacity` bytes for one file, above which it is refused "Insufficient space" [capacity];
/// - `eventCapacity` bytes of the event log, above which new events are lost [eventcapacity].
struct DeviceFileBehaviour {
    int lostReplies = 0;
    int lostFrom = 0;
    int badPacket = -1;
    bool busy = false;
    int leaveAfter = -1;
    std::uint32_t capacity = 0x40000;
    std::uint32_t eventCapacity = DeviceEventLog::kDefaultCapacity;
};

/// Applies one network-description key of the file behaviour; false when it is not one of
/// its keys or its value is bad.
bool ApplyFileKey(DeviceFileBehaviour& behaviour, const std::string& key, const std::string& value);

/// @brief A simulated device's files: the named sections and system files it was loaded
/// with, kept whole, and its event log (system file 1). It answers the designer's file transfers both ways with the result codes
/// the designer knows, and the end of a load with its data check word.
class DeviceFiles {
public:
    using ReplyFn = std::function<void(std::uint32_t type, const std::vector<std::uint8_t>& payload)>;

    /// The parameter values file, which a device keeps and announces the checksum of.
    static constexpr std::uint16_t kParameterFile = 2;
    /// The section that says which events the device logs.
    static constexpr const char* kEventFilterFile = "*EventFilter*";

    explicit DeviceFiles(DeviceSettings& settings);

    /// True for the message types it answers (file transfer and end of load).
    static bool Handles(std::uint32_t type);
    void Receive(const DeviceMessage& message, const ReplyFn& reply);
    /// True once the device has left the network (it then answers nothing).
    bool HasLeft() const { return left_; }

    const std::map<std::string, std::vector<std::uint8_t>>& Files() const { return files_; }
    /// Only tests call it.
    const std::vector<std::uint8_t>* File(const std::string& name) const;
    const std::vector<std::uint8_t>* SystemFile(std::uint16_t number) const;
    /// The CRC-16 of a named file (0 when there is none). Only tests call it.
    std::uint16_t FileCrc(const std::string& name) const;
    /// How many end-of-load messages it acknowledged.
    int LoadsAcknowledged() const { return loads_; }
    DeviceEventLog& Events() { return events_; }
    const DeviceEventLog& Events() const { return events_; }

private:
    struct OpenFile {
        std::uint16_t handle = 0;
        bool forWrite = false;
        bool system = false;
        std::string name;
        std::uint16_t systemFile = 0;
        /// Written so far, or the file as it was when opened for reading.
        std::vector<std::uint8_t> data;
        std::uint16_t nextPacket = 0;
        /// The records of the event log a read holds.
        std::size_t records = 0;
    };

    void Send(const ReplyFn& reply, std::uint32_t type, std::vector<std::uint8_t> payload);
    void OpenForWrite(const ReplyFn& reply, OpenFile file);
    /// Makes the file the open one under a new handle.
    void Open(OpenFile file);
    void OnData(std::span<const std::uint8_t> p, const ReplyFn& reply);
    void OnClose(std::span<const std::uint8_t> p, const ReplyFn& reply, bool alternate);
    void OnOpenRead(std::span<const std::uint8_t> p, const ReplyFn& reply);
    void OnRead(std::span<const std::uint8_t> p, const ReplyFn& reply);
    void OnEndOfLoad(const ReplyFn& reply);

    DeviceSettings& settings_;
    DeviceEventLog events_;
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<std::uint16_t, std::vector<std::uint8_t>> systemFiles_;
    OpenFile open_;
    bool isOpen_ = false;
    std::uint16_t lastClosed_ = 0;
    std::uint16_t nextHandle_ = 1;
    std::uint32_t announcedSize_ = 0;
    int replies_ = 0;
    int requests_ = 0;
    int packets_ = 0;
    int loads_ = 0;
    bool left_ = false;
};

}  // namespace korvalin::comms
