#include "loader/SRecord.h"

#include "loader/detail/Hex.h"
#include "loader/detail/TextLineReader.h"

namespace korvalin {

namespace {

constexpr std::uint32_t kLowSectorBounds[] = {0x4000, 0x6000, 0x8000, 0x10000};

bool IsEndType(char type)
{
    return type == '9' || type == '8';
}

std::uint8_t ChecksumOf(unsigned sum)
{
    return static_cast<std::uint8_t>(255 - (sum & 0xFF));
}

/// The start address of a data record from its address bytes, big-endian.
std::uint32_t AddressOf(const std::uint8_t* bytes, int count)
{
    std::uint32_t address = 0;
    for (int i = 0; i < count; ++i)
        address = (address << 8) | bytes[i];
    return address;
}

void MarkSector(FlashSectorFlags& sectors, std::uint32_t address)
{
    int sector = FlashSectorOf(address);
    if (sector >= 0)
        sectors[static_cast<std::size_t>(sector)] = 1;
}

/// Marks the sector of one data record of an image, or says that the record has no place
/// there (a second header record).
int MarkRecord(char type, const std::uint8_t* address, FlashSectorFlags& sectors)
{
    switch (type) {
    case '1':
        MarkSector(sectors, AddressOf(address, 2));
        return kSRecordGood;
    case '2':
        MarkSector(sectors, AddressOf(address, 3));
        return kSRecordGood;
    case '5':
        return kSRecordGood;
    default:
        return kSRecordUnexpectedType;
    }
}

/// Scans from the start of the file. The length is taken once and the position counted here:
/// asking a disk file for either costs a system call, which would dominate the scan.
int ScanBinaryImage(platform::File& in, FlashSectorFlags& sectors)
{
    const std::uint64_t end = in.GetLength();
    std::uint8_t record[kMaxBinaryRecord];
    int length = 0;
    int result = ReadSRecord(in, record, length);
    if (result != kSRecordGood)
        return result;
    if (record[1] != '0')
        return kSRecordGood;
    std::uint64_t position = static_cast<std::uint64_t>(length);
    while (position < end) {
        result = ReadSRecord(in, record, length);
        if (result != kSRecordGood)
            return result;
        position += static_cast<std::uint64_t>(length);
        if (IsEndType(static_cast<char>(record[1])))
            return kSRecordGood;
        result = MarkRecord(static_cast<char>(record[1]), record + 3, sectors);
        if (result != kSRecordGood)
            return result;
    }
    return kSRecordGood;
}

int ScanTextImage(platform::File& in, FlashSectorFlags& sectors)
{
    detail::TextLineReader lines(in, kMaxSRecordLine);
    std::string_view line;
    bool first = true;
    while (lines.Next(line)) {
        // An end line ends the scan unchecked, and so does any line that is not a record.
        if (line.size() >= 2 && IsEndType(line[1]))
            return kSRecordGood;
        if (line.empty() || line[0] != 'S')
            return kSRecordGood;
        int length = 0;
        int result = ValidateSRecordLine(line, length);
        if (result != kSRecordGood)
            return result;
        if (first) {
            if (line[1] != '0')
                return kSRecordGood;
            first = false;
            continue;
        }
        std::uint8_t address[3] = {};
        if (line[1] == '1' || line[1] == '2') {
            // The line has been checked, so its address pairs are there and are hexadecimal.
            int bytes = line[1] == '1' ? 2 : 3;
            for (int i = 0; i < bytes; ++i)
                detail::ReadHexPair(line, 4 + 2 * static_cast<std::size_t>(i), address[i]);
        }
        result = MarkRecord(line[1], address, sectors);
        if (result != kSRecordGood)
            return result;
    }
    return kSRecordGood;
}

}  // namespace

std::uint32_t FlashSectorUpperBound(int sector)
{
    if (sector < 4)
        return kLowSectorBounds[sector];
    return static_cast<std::uint32_t>(sector - 2) * 0x10000;
}

int FlashSectorOf(std::uint32_t address)
{
    for (int sector = 0; sector < kFlashSectorCount; ++sector)
        if (address < FlashSectorUpperBound(sector))
            return sector;
    return -1;
}

int SRecordAddressBytes(char type)
{
    switch (type) {
    case '0':
    case '1':
    case '9':
        return 2;
    case '2':
    case '8':
        return 3;
    case '5':
        return 0;
    default:
        return -1;
    }
}

int ReadSRecord(platform::File& in, std::uint8_t* buffer, int& length)
{
    if (in.Read(buffer, 1) != 1 || buffer[0] != 'S')
        return kSRecordMalformed;
    if (in.Read(buffer + 1, 2) != 2)
        return kSRecordMalformed;
    const int count = buffer[2];
    length = count + 3;
    const int addressBytes = SRecordAddressBytes(static_cast<char>(buffer[1]));
    if (addressBytes < 0 || count < addressBytes + 1)
        return kSRecordMalformed;
    // One read for the counted bytes: a record is never longer than the buffer.
    if (in.Read(buffer + 3, static_cast<std::size_t>(count)) != static_cast<std::size_t>(count))
        return kSRecordMalformed;
    unsigned sum = static_cast<unsigned>(count);
    for (int i = 0; i < count - 1; ++i)
        sum += buffer[3 + i];
    return ChecksumOf(sum) == buffer[3 + count - 1] ? kSRecordGood : kSRecordChecksumError;
}

int ValidateSRecordLine(std::string_view line, int& length)
{
    std::uint8_t count = 0;
    if (line.size() < 2 || line[0] != 'S' || !detail::ReadHexPair(line, 2, count))
        return kSRecordMalformed;
    length = count * 2 + 4;
    if (line[1] == '5')
        return kSRecordGood;
    const int addressBytes = SRecordAddressBytes(line[1]);
    if (addressBytes < 0 || count < addressBytes + 1)
        return kSRecordMalformed;
    unsigned sum = count;
    std::uint8_t byte = 0;
    for (int i = 0; i < count; ++i) {
        // A line that ends before its count says, or holds anything but hexadecimal pairs, is
        // malformed: nothing past the line is ever read.
        if (!detail::ReadHexPair(line, 4 + 2 * static_cast<std::size_t>(i), byte))
            return kSRecordMalformed;
        if (i < count - 1)
            sum += byte;
    }
    return ChecksumOf(sum) == byte ? kSRecordGood : kSRecordChecksumError;
}

int MapFlashSectors(platform::File& in, FlashSectorFlags& sectors)
{
    in.SeekToBegin();
    int result = ScanBinaryImage(in, sectors);
    in.SeekToBegin();
    return result;
}

bool MarkReachedSectors(platform::File& in, FlashSectorFlags& sectors)
{
    in.SeekToBegin();
    const std::uint64_t end = in.GetLength();
    std::uint8_t record[kMaxBinaryRecord];
    int length = 0;
    std::uint64_t position = 0;
    bool fits = true;
    // An image without its header record marks nothing (the device then reports it unerased).
    if (ReadSRecord(in, record, length) != kSRecordGood || record[1] != '0') {
        in.SeekToBegin();
        return true;
    }
    position = static_cast<std::uint64_t>(length);
    while (position < end) {
        if (ReadSRecord(in, record, length) != kSRecordGood)
            break;
        position += static_cast<std::uint64_t>(length);
        const char type = static_cast<char>(record[1]);
        if (IsEndType(type))
            break;
        if (type != '1' && type != '2')
            continue;
        const int addressBytes = type == '1' ? 2 : 3;
        const int dataBytes = length - 4 - addressBytes;
        if (dataBytes <= 0)
            continue;
        std::uint32_t first = 0;
        for (int i = 0; i < addressBytes; ++i)
            first = (first << 8) | record[3 + i];
        const std::uint32_t last = first + static_cast<std::uint32_t>(dataBytes) - 1;
        const int from = FlashSectorOf(first);
        const int to = FlashSectorOf(last);
        if (from < 0 || to < 0 || to > kLastErasableSector) {
            fits = false;
            continue;
        }
        for (int s = from; s <= to; ++s)
            sectors[static_cast<std::size_t>(s)] = 1;
    }
    in.SeekToBegin();
    return fits;
}

int ValidateSRecordFile(platform::File& in, FlashSectorFlags& sectors)
{
    in.SeekToBegin();
    int result = ScanTextImage(in, sectors);
    in.SeekToBegin();
    return result;
}

}  // namespace korvalin
