/*
 * Checks the chunk layout of a distribution file, decodes its info record and copies the image out
 * as plain records. Header reading and extraction both call ReadInfoChunk and then
 * ReadImageChunkHeader, in that order, because each starts at the file position the one before
 * left; CopyImage carries on from there. The overloads that take a path open the files, turn a
 * FileException into a result of 1 and put the path in front of the reason, while those that take
 * open files let the exception through.
 */
#include "loader/DistributionFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "loader/detail/Hex.h"
#include "platform/WireBytes.h"

namespace korvalin {

namespace {

using wire::GetLe16;
using wire::GetLe32;

constexpr std::uint64_t kChunkHeaderLength = 8;

// The constant false lets a bool check set its reason and leave in one statement; the functions
// that return int ignore it.
bool Refuse(std::string* why, const char* reason)
{
    if (why)
        *why = reason;
    return false;
}

/// Checks the "QMX " and "info" chunks and reads the info record, leaving the file at the
/// chunk after "info". Every length is held against the size of the file before anything is
/// read on its strength.
bool ReadInfoChunk(platform::File& in, std::uint64_t size, std::uint8_t (&info)[kDistributionInfoLength],
                   std::string* why)
{
    in.SeekToBegin();
    std::uint8_t head[kChunkHeaderLength];
    if (in.Read(head, sizeof head) != sizeof head || std::memcmp(head, "QMX ", 4) != 0)
        return Refuse(why, "not a distribution file: it does not begin with a \"QMX \" chunk");
    // The full header read above means size is at least 8, so this subtraction cannot wrap.
    if (GetLe32(head + 4) > size - kChunkHeaderLength)
        return Refuse(why, "the \"QMX \" chunk runs past the end of the file");
    if (in.Read(head, sizeof head) != sizeof head || std::memcmp(head, "info", 4) != 0)
        return Refuse(why, "the \"info\" chunk is missing");
    // A length below 18 counts as 18: 4 gives 16 + 18 = 34, while 30 gives 46. The sum is 64 bits
    // wide, so a length near the 32-bit limit cannot wrap round and pass the check below.
    const std::uint64_t infoEnd =
        2 * kChunkHeaderLength + std::max<std::uint64_t>(GetLe32(head + 4), kDistributionInfoLength);
    if (infoEnd > size)
        return Refuse(why, "the \"info\" chunk runs past the end of the file");
    // At least 34 bytes are known to exist, so the whole record is there to read. The seek then
    // skips whatever a longer record adds.
    in.Read(info, sizeof info);
    in.Seek(static_cast<std::int64_t>(infoEnd), platform::File::SeekFrom::Begin);
    return true;
}

/// Reads the header of the chunk after "info"; its length must lie within the file.
bool ReadImageChunkHeader(platform::File& in, std::uint64_t size, std::uint8_t (&head)[kChunkHeaderLength],
                          std::string* why)
{
    // The tag in head is left for the caller to judge; only ExtractDataChunk compares it.
    if (in.Read(head, sizeof head) != sizeof head)
        return Refuse(why, "the file ends before its data chunk");
    if (in.GetPosition() + GetLe32(head + 4) > size)
        return Refuse(why, "the data chunk runs past the end of the file");
    return true;
}

DistributionInfo InfoFrom(const std::uint8_t (&info)[kDistributionInfoLength], const std::string& path)
{
    DistributionInfo result;
    result.path = path;
    result.unitType = GetLe32(info);
    // The four characters have no terminator, so the view is given their length.
    result.productCode = ParseProductCode(std::string_view(reinterpret_cast<const char*>(info + 6), 4));
    result.applicationVersion = GetLe32(info + 10);
    result.designerVersion = GetLe32(info + 14);
    return result;
}

void CopyImage(platform::File& in, platform::File& out, bool scrambled, std::uint8_t key)
{
    std::vector<std::uint8_t> buffer(64 * 1024);
    // The copy runs to the end of the file: bytes after the data length belong to the image too.
    while (std::size_t got = in.Read(buffer.data(), buffer.size())) {
        // The same key byte applies at every offset, so it makes no difference where one buffer
        // ends and the next begins.
        if (scrambled)
            for (std::size_t i = 0; i < got; ++i)
                buffer[i] ^= key;
        out.Write(buffer.data(), got);
    }
}

// Expects why to hold a reason already, so it is called only after a failure has set one.
void Prefix(std::string* why, const std::string& path)
{
    if (why)
        *why = "\"" + path + "\": " + *why;
}

}  // namespace

std::uint16_t ParseProductCode(std::string_view text)
{
    std::uint16_t value = 0;
    for (char c : text) {
        if (c == 'x') {
            value = 0;
            continue;
        }
        int digit = detail::HexDigitValue(c);
        if (digit < 0)
            break;
        // The cast drops the highest digit once there are more than four: for "12345", 0x1234
        // becomes 0x12345 and is kept as 0x2345. Text without a digit gives 0.
        value = static_cast<std::uint16_t>((value << 4) | digit);
    }
    return value;
}

int ReadDistributionHeader(platform::File& in, DistributionInfo& info, std::string* why)
{
    const std::uint64_t size = in.GetLength();
    std::uint8_t record[kDistributionInfoLength];
    std::uint8_t next[kChunkHeaderLength];
    if (!ReadInfoChunk(in, size, record, why) || !ReadImageChunkHeader(in, size, next, why))
        return 1;
    // Assigned only after both checks have passed, so a refused file cannot leave info half
    // filled.
    info = InfoFrom(record, in.GetPath());
    return 0;
}

int ReadDistributionHeader(const std::string& path, DistributionInfo& info, std::string* why)
{
    try {
        platform::DiskFile in;
        if (!in.TryOpen(path, platform::DiskFile::Mode::Read)) {
            Refuse(why, "cannot open the file");
        } else if (ReadDistributionHeader(in, info, why) == 0) {
            return 0;
        }
    } catch (const platform::FileException& e) {
        Refuse(why, e.what());
    }
    // A failed open, a refused header and an exception all end here with the reason set.
    Prefix(why, path);
    return 1;
}

int ExtractDataChunk(platform::File& in, platform::File& out, std::string* why)
{
    const std::uint64_t size = in.GetLength();
    std::uint8_t record[kDistributionInfoLength];
    std::uint8_t next[kChunkHeaderLength];
    if (!ReadInfoChunk(in, size, record, why) || !ReadImageChunkHeader(in, size, next, why))
        return 1;
    if (std::memcmp(next, "data", 4) != 0) {
        Refuse(why, "the chunk after \"info\" is not a data chunk");
        return 1;
    }
    // Format 2 is copied as it stands, format 3 is XOR-ed. For the product code "01A3" the key is
    // the character '3', 0x33, not the digit's value.
    CopyImage(in, out, GetLe16(record + 4) >= kScrambledFormat, record[kProductKeyOffset]);
    return 0;
}

int ExtractDataChunk(const std::string& path, const std::string& recordPath, std::string* why)
{
    try {
        platform::DiskFile in;
        platform::DiskFile out;
        // The input is opened first, so a wrong path does not empty an existing record file. A
        // header refused later does leave the record file created or truncated.
        if (!in.TryOpen(path, platform::DiskFile::Mode::Read)) {
            Refuse(why, "cannot open the file");
        } else if (!out.TryOpen(recordPath, platform::DiskFile::Mode::Write)) {
            Refuse(why, "cannot create the record file");
        } else if (ExtractDataChunk(in, out, why) == 0) {
            out.Close();
            return 0;
        }
    } catch (const platform::FileException& e) {
        Refuse(why, e.what());
    }
    Prefix(why, path);
    return 1;
}

std::unique_ptr<TemporaryFile> ExtractToRecordFile(const std::string& path, std::string* why)
{
    std::unique_ptr<TemporaryFile> records;
    try {
        records = std::make_unique<TemporaryFile>("korvalin-srdtff", ".tmp");
    } catch (const platform::FileException& e) {
        Refuse(why, e.what());
        return nullptr;
    }
    // On failure the early return destroys records, and the temporary file goes with it.
    if (ExtractDataChunk(path, records->Path(), why) != 0)
        return nullptr;
    return records;
}

}  // namespace korvalin
