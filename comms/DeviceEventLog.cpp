/*
 * Keeps a device's events as ready-made byte records, so a read only has to join them behind a
 * six-byte header. Raise applies the filter and the size limit, and Record stamps the tick. A
 * reader calls File, which also tells how many records it copied, and hands that count to
 * Collected once the read is closed. The running total bytes_ must change with records_ at each
 * step, since Fits decides by it.
 */
#include "comms/DeviceEventLog.h"

#include "platform/WireBytes.h"

#include <bit>

namespace korvalin::comms {

DeviceEventLog::DeviceEventLog(const std::uint32_t& capacity, Clock clock)
    : capacity_(capacity), clock_(std::move(clock)), started_(clock_())
{
}

std::uint32_t DeviceEventLog::Tick() const
{
    using namespace std::chrono;
    const auto hundredths = duration_cast<milliseconds>(clock_() - started_).count() / 10;
    // 1234 ms gives tick 123, and the first 10 ms give 1 instead of 0. The cast wraps after 2^32
    // hundredths, and a wrap onto 0 is also reported as 1.
    const auto tick = static_cast<std::uint32_t>(hundredths);
    return tick == 0 ? 1 : tick;
}

std::vector<std::uint8_t> DeviceEventLog::Record(std::uint32_t type, std::span<const std::uint8_t> parameters) const
{
    std::vector<std::uint8_t> record(kRecordHeader + parameters.size());
    // The length fits one byte because Raise limits parameters to 247 bytes and SetClock passes 8.
    record[0] = static_cast<std::uint8_t>(record.size());
    record[1] = static_cast<std::uint8_t>(type >> 16);
    record[2] = static_cast<std::uint8_t>(type >> 8);
    record[3] = static_cast<std::uint8_t>(type);
    wire::PutBe32(record.data() + 4, Tick());
    std::copy(parameters.begin(), parameters.end(), record.begin() + kRecordHeader);
    return record;
}

bool DeviceEventLog::Fits(std::size_t length) const
{
    return bytes_ + length <= capacity_;
}

bool DeviceEventLog::IsReference(const std::vector<std::uint8_t>& record)
{
    return record.size() == kReferenceBytes && record[1] == 0 && record[2] == 0 && record[3] == kTimeReference;
}

void DeviceEventLog::SetClock(double oleDate)
{
    // The date goes in the PC's byte order, as the clock message brought it.
    const auto bits = std::bit_cast<std::uint64_t>(oleDate);
    std::uint8_t date[8];
    for (int i = 0; i < 8; ++i)
        date[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    auto reference = Record(kTimeReference, date);
    // The old and new references have the same size, so bytes_ stays right and the swap works even
    // in a full log.
    if (!records_.empty() && IsReference(records_.back()))
        records_.back() = std::move(reference);
    else if (Fits(reference.size())) {
        bytes_ += reference.size();
        records_.push_back(std::move(reference));
    }
}

bool DeviceEventLog::SetFilter(std::span<const std::uint8_t> section)
{
    constexpr std::size_t kChunksAt = 10;
    constexpr std::size_t kChunkBytes = 34;
    constexpr std::size_t kChunkBits = 32;
    if (section.size() < kChunksAt + 2 || section[0] != 'F' || section[1] != 'I')
        return false;
    const std::size_t chunks = section[kChunksAt] | std::size_t{section[kChunksAt + 1]} << 8;
    const auto body = section.subspan(kChunksAt + 2);
    if (body.size() < chunks * kChunkBytes)
        return false;
    std::vector<std::uint8_t> bits;
    bits.reserve(chunks * kChunkBits);
    for (std::size_t k = 0; k < chunks; ++k) {
        const auto chunk = body.subspan(k * kChunkBytes, kChunkBytes);
        if (chunk[0] != 0x21 || chunk[1] != 0x04)
            return false;
        bits.insert(bits.end(), chunk.begin() + 2, chunk.end());
    }
    // Stored once each chunk has passed its check, so a bad section leaves the old filter. A
    // section of zero chunks gives an empty filter, which logs nothing, while no filter at all
    // logs everything.
    filter_ = std::move(bits);
    return true;
}

bool DeviceEventLog::Logs(std::uint32_t subtype) const
{
    if (!filter_)
        return true;
    const std::size_t byte = subtype / 8;
    // Subtype 300 is bit 4 of byte 37. Subtypes beyond the end of the filter are not logged.
    return byte < filter_->size() && ((*filter_)[byte] >> (subtype % 8) & 1) != 0;
}

bool DeviceEventLog::Raise(std::uint32_t subtype, std::span<const std::uint8_t> parameters)
{
    if (!Logs(subtype))
        return false;
    if (parameters.size() > kMaxParameters || !Fits(kRecordHeader + parameters.size())) {
        ++lost_;
        return false;
    }
    auto record = Record(subtype, parameters);
    bytes_ += record.size();
    records_.push_back(std::move(record));
    return true;
}

std::vector<std::uint8_t> DeviceEventLog::File(std::size_t& records) const
{
    std::vector<std::uint8_t> file{'F', 'L', 0, 0, 0, 0};
    file.reserve(bytes_);
    for (const auto& record : records_)
        file.insert(file.end(), record.begin(), record.end());
    records = records_.size();
    return file;
}

void DeviceEventLog::Collected(std::size_t records)
{
    // The oldest records are at the front, so the first ones are those the read copied. The count
    // is cut to what the log holds.
    const auto end = records_.begin() + static_cast<std::ptrdiff_t>(std::min(records, records_.size()));
    for (auto it = records_.begin(); it != end; ++it)
        bytes_ -= it->size();
    records_.erase(records_.begin(), end);
}

}  // namespace korvalin::comms
