// Guards against S-records being misread (count, address, checksum, type) and against images
// marking the wrong flash sectors, in both the text and the binary scan.
#include <gtest/gtest.h>

#include "loader/SRecord.h"
#include "platform/File.h"
#include "tests/loader/SRecordText.h"

namespace korvalin {
namespace {

using testing::BinaryImage;
using testing::RecordSpec;
using testing::TextImage;
using testing::TextLine;

// Builds S-records from chosen parts, passes them to the line, single-record and whole-image
// readers, and checks the status along with the length or the marked flash sectors. Status 0 is
// acceptance, 1 a second header, 2 a malformed or refused record and 3 a wrong checksum. The
// agreement test sends one list of records through both the text and the binary scan, so a change
// made to one scan alone shows up as a failure. Sample data steps by 7 and wraps at 256, so
// neighbouring bytes differ.
std::vector<std::uint8_t> Bytes(int n, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first + i * 7);
    return bytes;
}

// Starts at index 2 so that 'S' and the type digit stay as they are: a lower-case 's' is refused,
// while the hexadecimal digits may have either case.
std::string Lower(std::string line)
{
    for (std::size_t i = 2; i < line.size(); ++i)
        line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    return line;
}

TEST(SRecordLine, ChecksCountAddressAndChecksum)
{
    const std::string data = TextLine({'1', 0x1234, Bytes(16)});
    std::string badChecksum = data;
    // The swapped digit is still hexadecimal, so the line gets as far as the checksum comparison
    // and gives 3, not 2.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    std::string longCount = data;
    // 2 address, 16 data and 1 checksum byte make 19, written "13". Claiming 0x14 = 20 asks for 4
    // + 2 * 20 = 44 characters where the line has 42.
    longCount.replace(2, 2, "14");
    // length is the size the count field calls for, 4 + 2 * count without the line end, and
    // refused records report it too: the '3' record counts 4 + 4 + 1 = 9 bytes, hence 22. It is 0
    // where the leading 'S' or the count is missing.
    struct Case {
        std::string line;
        int result;
        int length;
    } cases[] = {
        {data, 0, 42},
        {Lower(data), 0, 42},
        {data + "\r\n", 0, 42},
        {TextLine({'2', 0x123456, Bytes(4)}), 0, 20},
        {TextLine({'9', 0x0000, {}}), 0, 10},
        {TextLine({'8', 0x010000, {}}), 0, 12},
        {TextLine({'5', 0, {0x00, 0x03}, 5}), 0, 10},  // the count record's checksum is not checked
        {badChecksum, 3, 42},
        {longCount, 2, 44},                           // the line ends before its count
        {TextLine({'3', 0x12345678, Bytes(4)}), 2, 22},  // 32-bit addresses are refused
        {TextLine({'7', 0x12345678, {}}), 2, 14},
        {TextLine({'4', 0x1234, {}}), 2, 10},
        {"S1021234", 2, 8},                            // count too small for the address
        {"S1051234G0FF", 2, 14},                       // not a hexadecimal pair
        {"s1051234000000", 2, 0},
        {"S1", 2, 0},
    };
    for (const Case& c : cases) {
        int length = 0;
        EXPECT_EQ(ValidateSRecordLine(c.line, length), c.result) << c.line;
        EXPECT_EQ(length, c.length) << c.line;
    }
}

TEST(SRecordBinary, ReadsOneRecordAndRefusesBrokenOnes)
{
    std::vector<std::uint8_t> good = testing::BinaryRecord({'2', 0x012345, Bytes(32)});
    std::vector<std::uint8_t> checksum = testing::BinaryRecord({'1', 0x1000, Bytes(8), 1});
    // Without its checksum byte the record has 38 bytes, but its count of 36 still promises 3 + 36
    // = 39, which is the length expected with the error.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> s3 = testing::BinaryRecord({'3', 0x01234567, Bytes(4)});
    struct Case {
        std::vector<std::uint8_t> bytes;
        int result;
        int length;
    } cases[] = {
        {good, 0, 39}, {checksum, 3, 14}, {truncated, 2, 39}, {s3, 2, 12}, {{'X', '1', 3}, 2, -1}, {{}, 2, -1},
    };
    for (const Case& c : cases) {
        platform::MemFile in(c.bytes);
        std::uint8_t buffer[kMaxBinaryRecord];
        // No reader result is negative here, so -1 shows that length was left alone, as for input
        // that is empty or does not begin with 'S'.
        int length = -1;
        EXPECT_EQ(ReadSRecord(in, buffer, length), c.result);
        EXPECT_EQ(length, c.length);
    }
    platform::MemFile in(good);
    std::uint8_t buffer[kMaxBinaryRecord];
    int length = 0;
    // Must stop on failure, since the buffer is uninitialised and the comparison below would read
    // it.
    ASSERT_EQ(ReadSRecord(in, buffer, length), 0);
    // The buffer receives the record from its 'S' on, not just the counted bytes.
    EXPECT_TRUE(std::equal(good.begin(), good.end(), buffer));
}

TEST(SRecordBinary, AnAddressWithoutAChecksumByteIsMalformed)
{
    // Each record's last counted byte would pass as the checksum of the bytes before it: only
    // the count check can refuse them.
    struct Case {
        // In the first record 0x02 + 0x12 = 0x14 and 255 - 0x14 = 0xEB, so the second address byte
        // looks like a valid checksum. A type '1' record needs a count of at least 3.
        std::vector<std::uint8_t> bytes;
        int length;
    } cases[] = {
        {{'S', '1', 0x02, 0x12, 0xEB}, 5},
        {{'S', '2', 0x03, 0x01, 0x02, 0xF9}, 6},
        {{'S', '9', 0x02, 0x00, 0xFD}, 5},
    };
    for (const Case& c : cases) {
        platform::MemFile in(c.bytes);
        std::uint8_t buffer[kMaxBinaryRecord];
        int length = -1;
        EXPECT_EQ(ReadSRecord(in, buffer, length), kSRecordMalformed) << c.bytes[1];
        EXPECT_EQ(length, c.length);
    }
}

TEST(FlashSectors, BoundariesAreExclusiveUpperAddresses)
{
    // The addresses mostly come in pairs, the last of one sector and the first of the next.
    // Sectors 0 to 3 differ in size; from 0x10000 on each is 64 KB, so 0xB0000 gives 11 + 3 = 14.
    // From 1 MB on there is no sector and the result is -1.
    const std::pair<std::uint32_t, int> cases[] = {
        {0x0000, 0},   {0x3FFF, 0},  {0x4000, 1},  {0x5FFF, 1},  {0x6000, 2},   {0x7FFF, 2},
        {0x8000, 3},   {0xFFFF, 3},  {0x10000, 4}, {0x1FFFF, 4}, {0x20000, 5},  {0xAFFFF, 13}, {0xB0000, 14},
        {0xFFFFF, 18}, {0x100000, -1}, {0xFFFFFF, -1},
    };
    for (auto [address, sector] : cases)
        EXPECT_EQ(FlashSectorOf(address), sector) << std::hex << address;
}

struct ScanCase {
    const char* name;
    std::vector<RecordSpec> records;
    int result;
    std::vector<int> sectors;
};

// Lists the indices in ascending order, so the expected sectors must be written that way too.
std::vector<int> Marked(const FlashSectorFlags& flags)
{
    std::vector<int> marked;
    for (int i = 0; i < kFlashSectorCount; ++i)
        if (flags[static_cast<std::size_t>(i)])
            marked.push_back(i);
    return marked;
}

// Both scans see the same image, once as text lines and once as binary records.
TEST(FlashSectors, TextAndBinaryScansAgree)
{
    const RecordSpec header = {'0', 0, {'h', 'd', 'r'}};
    const RecordSpec end9 = {'9', 0, {}};
    // Sectors marked before an error stay marked, as in "second header". In the first case 32
    // bytes from 0x7FF0 reach 0x800F in sector 3, yet only sector 2 is expected. A first record
    // that is not a header ends the scan with 0 and no marks.
    const ScanCase cases[] = {
        {"run over a boundary marks the start sector only",
         {header, {'1', 0x7FF0, Bytes(32)}, end9}, 0, {2}},
        {"boundaries", {header, {'1', 0x3FFF, Bytes(1)}, {'1', 0x4000, Bytes(1)}, {'1', 0x6000, Bytes(1)},
          {'1', 0x8000, Bytes(1)}, {'2', 0x10000, Bytes(1)}, end9}, 0, {0, 1, 2, 3, 4}},
        {"above 1 MB marks nothing", {header, {'2', 0x100000, Bytes(8)}, {'2', 0xFFFFF, Bytes(1)}, {'8', 0, {}}},
         0, {18}},
        {"no end record", {header, {'2', 0x20000, Bytes(8)}}, 0, {5}},
        {"first record not a header", {{'1', 0x4000, Bytes(4)}, {'1', 0x8000, Bytes(4)}, end9}, 0, {}},
        {"second header", {header, {'1', 0x4000, Bytes(4)}, header, end9}, 1, {1}},
        {"32-bit record", {header, {'3', 0x10000, Bytes(4)}, end9}, 2, {}},
        {"bad checksum", {header, {'1', 0x4000, Bytes(4), 2}, end9}, 3, {}},
        {"count record", {header, {'5', 0, {0, 1}}, {'1', 0x6000, Bytes(4)}, end9}, 0, {2}},
        {"nothing after the end record is looked at", {header, end9, {'3', 0, Bytes(4)}}, 0, {}},
    };
    for (const ScanCase& c : cases) {
        platform::MemFile binary(BinaryImage(c.records));
        const std::string text = TextImage(c.records, "\r\n");
        platform::MemFile textFile(std::vector<std::uint8_t>(text.begin(), text.end()));
        FlashSectorFlags binaryFlags{}, textFlags{};
        // The binary scan must rewind by itself: starting at offset 5 it would begin inside the
        // header record.
        binary.Seek(5, platform::File::SeekFrom::Begin);
        EXPECT_EQ(MapFlashSectors(binary, binaryFlags), c.result) << c.name;
        EXPECT_EQ(ValidateSRecordFile(textFile, textFlags), c.result) << c.name;
        EXPECT_EQ(Marked(binaryFlags), c.sectors) << c.name;
        EXPECT_EQ(Marked(textFlags), c.sectors) << c.name;
        // Both scans leave the file at its start, after an error as well as after success.
        EXPECT_EQ(binary.GetPosition(), 0u) << c.name;
        EXPECT_EQ(textFile.GetPosition(), 0u) << c.name;
    }
}

TEST(FlashSectors, TextScanStopsAtTheFirstLineThatIsNoRecord)
{
    // The end line is not checked by the text scan, and a blank line ends it unchecked too.
    std::string text = TextLine({'0', 0, {}}) + "\n" + TextLine({'1', 0x4000, Bytes(4)}) + "\nS9030000FF\n";
    platform::MemFile brokenEnd(std::vector<std::uint8_t>(text.begin(), text.end()));
    FlashSectorFlags flags{};
    // The right checksum for S9030000 is FC, so FF would give 3 if the end line were checked.
    EXPECT_EQ(ValidateSRecordFile(brokenEnd, flags), 0);
    EXPECT_EQ(Marked(flags), std::vector<int>{1});

    // The record after the blank line has a broken checksum, so reading on would give 3 instead of
    // 0.
    text = TextLine({'0', 0, {}}) + "\n\n" + TextLine({'1', 0x4000, Bytes(4), 1}) + "\n";
    platform::MemFile blank(std::vector<std::uint8_t>(text.begin(), text.end()));
    // Clears the mark for sector 1 left by the scan above, which would otherwise hide what this
    // one does.
    flags = {};
    EXPECT_EQ(ValidateSRecordFile(blank, flags), 0);
    EXPECT_EQ(Marked(flags), std::vector<int>{});

    platform::MemFile empty;
    // Unlike an image that merely lacks an end record, a file with no record at all is an error
    // for the binary scan.
    EXPECT_EQ(MapFlashSectors(empty, flags), 2);
}

}  // namespace
}  // namespace korvalin
