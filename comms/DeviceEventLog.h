#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace korvalin::comms {

/// @brief A simulated device's event log, its system file 1: the events the device raised
/// since the designer last collected them, as an "FL" block.
///
/// The block is "FL", a header word (0), then records {u8 length including itself, u24 event
/// subtype, u32 tick, parameters}, all big-endian, in the order they happened. The tick counts
/// hundredths of a second since the device started and is never 0 (0 means "no time"). The
/// PC's clock (message type 100, an OLE date in the PC's byte order) is logged as a time
/// reference where it came: a record of type 1 whose 8 parameter bytes are that date. A clock
/// that comes while the newest record is a reference replaces it, so the PC's clock sent before
/// every read never fills the log.
///
/// A full log (more bytes than `capacity`, network key `eventcapacity`) keeps the records it
/// has and loses new ones, so a read always finds whole records; reading the file and closing
/// it with the alternate close (type 53) takes the records it held out of the log.
///
/// The event filter the device was loaded with (its "FI" section) says which subtypes it logs:
/// bit n set, subtype n is logged. A device never loaded with a filter logs every subtype; a
/// load's erase keeps the filter, which only the load's own filter replaces.
class DeviceEventLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::uint16_t kFile = 1;
    static constexpr std::uint32_t kTimeReference = 1;
    static constexpr std::size_t kHeaderBytes = 6;
    static constexpr std::size_t kRecordHeader = 8;
    static constexpr std::size_t kReferenceBytes = kRecordHeader + 8;
    /// The longest parameter list a record's one length byte allows.
    static constexpr std::size_t kMaxParameters = 255 - kRecordHeader;
    static constexpr std::uint32_t kDefaultCapacity = 4096;

    explicit DeviceEventLog(const std::uint32_t& capacity, Clock clock = std::chrono::steady_clock::now);

    /// The PC's clock: the device's time reference from now on.
    void SetClock(double oleDate);
    /// Logs an event now; false when it was not logged (its subtype filtered out) or lost (a
    /// full log, too many parameters).
    bool Raise(std::uint32_t subtype, std::span<const std::uint8_t> parameters);
    /// Takes the filter of a load's "FI" section: "FI", its length, a zero word, the chunk count
    /// (little-endian), then per chunk 0x21 0x04 and 32 bytes of 256 bits. False, and the filter
    /// kept, when the section is not whole.
    bool SetFilter(std::span<const std::uint8_t> section);
    /// Whether an event of this subtype is logged now.
    bool Logs(std::uint32_t subtype) const;
    /// The file a read finds now, and how many records it holds.
    std::vector<std::uint8_t> File(std::size_t& records) const;
    /// A read of the file was closed with the alternate close: its first `records` are gone.
    void Collected(std::size_t records);

    /// The records held, time references among them.
    std::size_t RecordCount() const { return records_.size(); }
    /// Events lost to a full log since the device started.
    std::uint32_t Lost() const { return lost_; }
    /// The device's tick now (hundredths of a second since it started, never 0).
    std::uint32_t Tick() const;

private:
    std::vector<std::uint8_t> Record(std::uint32_t type, std::span<const std::uint8_t> parameters) const;
    bool Fits(std::size_t length) const;
    static bool IsReference(const std::vector<std::uint8_t>& record);

    const std::uint32_t& capacity_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_;
    std::vector<std::vector<std::uint8_t>> records_;
    std::size_t bytes_ = kHeaderBytes;
    std::uint32_t lost_ = 0;
    /// The filter's bits, bit n of the whole array for subtype n; none before a load brings one.
    std::optional<std::vector<std::uint8_t>> filter_;
};

}  // namespace korvalin::comms
