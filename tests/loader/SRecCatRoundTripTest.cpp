// Guards against the text check or the encoder disagreeing with an independent S-record writer
// (srec_cat): every byte srec_cat writes must reach the same address in the binary records, and
// what the format cannot carry (32-bit addresses, broken lines) must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "loader/DistributionFile.h"
#include "loader/EncoderMain.h"
#include "loader/SRecord.h"
#include "loader/TemporaryFile.h"
#include "platform/File.h"
#include "tests/loader/TestFolder.h"

namespace korvalin {
namespace {

using testing::TestFolder;

// One way of writing the image that the encoder has to accept. A line's count byte covers address,
// data and checksum, so the 250-byte S28 case gives 3 + 250 + 1 = 254, one below the largest count
// a byte can hold.
struct Form {
    const char* name;
    int addressLength;   // 2 for S19, 3 for S28
    std::uint32_t base;  // where the image lies
    int blockSize;       // data bytes per line
    bool lowerCase;
};

class SRecCat : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing tool fails each
        // test with this text instead of a shell error.
        if (std::string(KORVALIN_SREC_CAT).empty())
            FAIL() << "srec_cat was not found when the build was configured: run scripts/setup.sh";
        // The fixed seed gives the same 5000 bytes on every run, so a failing address can be
        // reproduced.
        std::mt19937 random(4760);
        image_.resize(5000);
        for (auto& b : image_)
            b = static_cast<std::uint8_t>(random());
        folder_.Write("image.bin", image_);
    }

    /// Runs srec_cat on the test's image; the arguments are fixed texts and test-folder paths.
    std::string Convert(const std::string& name, std::uint32_t base, int addressLength, int blockSize)
    {
        // The quotes keep a path with spaces as one shell argument. std::hex stays in force until
        // changed, so std::dec must come back before the address length and block size. The
        // header, data count and start address make srec_cat write S0, S5 and end records around
        // the data.
        std::ostringstream command;
        command << KORVALIN_SREC_CAT << " '" << folder_.File("image.bin") << "' -binary -offset 0x" << std::hex
                << base << std::dec << " -o '" << folder_.File(name) << "' -motorola -address-length="
                << addressLength << " -output-block-size=" << blockSize
                << " -header 'Korvalin test' -enable=data-count -execution-start-address 0x" << std::hex << base;
        // ASSERT_EQ cannot be used in a function that returns a value, so after a failed
        // conversion the caller still gets the path.
        EXPECT_EQ(std::system(command.str().c_str()), 0) << command.str();
        return folder_.File(name);
    }

    static void LowerCase(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Every character but the "S" of a line goes to lower case.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] != 'S')
                text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the caller opens the file.
        std::ofstream(path, std::ios::binary) << text;
    }

    static int Encode(const std::string& input, const std::string& output, std::string& printed)
    {
        const char* argv[] = {"encoder", "-i", input.c_str(), "-o", output.c_str(), "-p", "1A3",
                              "-f", "4760", "-v", "1.05", "-s", "2.00"};
        std::ostringstream out;
        int result = EncoderMain(static_cast<int>(std::size(argv)), argv, out);
        printed = out.str();
        return result;
    }

    // Returns the text check's result: 0 for a good file, 2 or 3 for the faults tried below. The
    // caller passes zeroed flags and gets the touched sectors back in them.
    static int CheckText(const std::string& path, FlashSectorFlags& sectors)
    {
        platform::DiskFile in(path, platform::DiskFile::Mode::Read);
        return ValidateSRecordFile(in, sectors);
    }

    TestFolder folder_;
    std::vector<std::uint8_t> image_;
};

TEST_F(SRecCat, EncodedImageCarriesTheSameBytesAtTheSameAddresses)
{
    // The 5000 bytes from 0x1FF00 end at 0x21287, so the S28 images cross the sector boundary at
    // 0x20000 and must flag two sectors.
    const Form forms[] = {
        {"S19 16", 2, 0x4F00, 16, false},   {"S19 32", 2, 0x4F00, 32, false},  {"S19 lower", 2, 0x4F00, 28, true},
        {"S28 16", 3, 0x1FF00, 16, false},  {"S28 64", 3, 0x1FF00, 64, false}, {"S28 250", 3, 0x1FF00, 250, false},
        {"S28 lower", 3, 0x1FF00, 32, true},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::string text = Convert("image.srec", form.base, form.addressLength, form.blockSize);
        if (form.lowerCase)
            LowerCase(text);

        FlashSectorFlags textSectors{};
        ASSERT_EQ(CheckText(text, textSectors), 0);
        std::string printed;
        ASSERT_EQ(Encode(text, folder_.File("image.dis"), printed), 0) << printed;

        DistributionInfo info;
        ASSERT_EQ(ReadDistributionHeader(folder_.File("image.dis"), info), 0);
        EXPECT_EQ(info.unitType, 4760u);
        EXPECT_EQ(info.productCode, 0x1A3);
        TemporaryFile records("loader-test", ".tmp");
        ASSERT_EQ(ExtractDataChunk(folder_.File("image.dis"), records.Path()), 0);

        // The read loop below goes on with this same file and does not seek, so it relies on
        // MapFlashSectors leaving the position at the start.
        platform::DiskFile in(records.Path(), platform::DiskFile::Mode::Read);
        FlashSectorFlags binarySectors{};
        ASSERT_EQ(MapFlashSectors(in, binarySectors), 0);
        EXPECT_EQ(binarySectors, textSectors);
        // Two empty maps would also be equal; this proves that the image's first sector was really
        // flagged.
        EXPECT_EQ(binarySectors[static_cast<std::size_t>(FlashSectorOf(form.base))], 1);

        // Keyed by address, so a byte written twice to one address leaves fewer than 5000 entries
        // and fails the size check.
        std::map<std::uint32_t, std::uint8_t> memory;
        std::string types;
        std::uint8_t record[kMaxBinaryRecord];
        int length = 0;
        while (in.GetPosition() < in.GetLength()) {
            ASSERT_EQ(ReadSRecord(in, record, length), 0);
            types += static_cast<char>(record[1]);
            if (record[1] != '1' && record[1] != '2')
                continue;
            // The address starts at index 3, high byte first: 01 FF 00 becomes 0x01, 0x1FF, then
            // 0x1FF00.
            const int addressBytes = record[1] == '1' ? 2 : 3;
            std::uint32_t address = 0;
            for (int i = 0; i < addressBytes; ++i)
                address = (address << 8) | record[3 + i];
            // The last byte is the checksum, not image data. An S2 record with 16 data bytes is 23
            // long, so i runs from 6 to 21.
            for (int i = 3 + addressBytes; i < length - 1; ++i)
                memory[address++] = record[i];
        }
        const char data = form.addressLength == 2 ? '1' : '2';
        const char end = form.addressLength == 2 ? '9' : '8';
        EXPECT_EQ(types.front(), '0');
        EXPECT_EQ(types.back(), end);
        EXPECT_NE(types.find('5'), std::string::npos);
        // Beyond header and count, only the data and end types that match the address length may
        // occur.
        EXPECT_EQ(types.find_first_not_of(std::string("05") + data + end), std::string::npos) << types;
        ASSERT_EQ(memory.size(), image_.size());
        EXPECT_EQ(memory.begin()->first, form.base);
        std::size_t i = 0;
        for (const auto& [address, byte] : memory)
            ASSERT_EQ(byte, image_[i++]) << std::hex << address;
    }
}

TEST_F(SRecCat, ThirtyTwoBitAddressesAreRefused)
{
    // 0x10000 would fit in three bytes, so what is refused is the four-byte record form, not the
    // address itself.
    std::string text = Convert("image.s37", 0x10000, 4, 32);
    FlashSectorFlags sectors{};
    EXPECT_EQ(CheckText(text, sectors), 2);
    std::string printed;
    EXPECT_EQ(Encode(text, folder_.File("image.dis"), printed), 1);
    EXPECT_NE(printed.find("Input File Error: unrecognised SRecord format\n"), std::string::npos);
}

TEST_F(SRecCat, BrokenChecksumOrCountIsRefused)
{
    std::string text = Convert("image.srec", 0x4000, 2, 32);
    std::ifstream in(text, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GT(lines.size(), 10u);

    auto writeWith = [&](std::size_t index, const std::string& line) {
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i)
            joined += (i == index ? line : lines[i]) + "\n";
        return folder_.Write("broken.srec", joined);
    };
    std::string checksum = lines[5];
    // Picks a digit that is sure to differ from the old one.
    checksum[checksum.size() - 1] = checksum.back() == 'F' ? 'E' : 'F';
    // With 2 address bytes, 32 data bytes and the checksum, the true count is 35, or 0x23. 0x24
    // claims a byte the line does not have; 0x22 leaves the last data byte where the checksum
    // should be, hence the checksum result 3.
    std::string countUp = lines[5];
    countUp.replace(2, 2, "24");
    std::string countDown = lines[5];
    countDown.replace(2, 2, "22");
    const std::pair<std::string, int> cases[] = {{checksum, 3}, {countUp, 2}, {countDown, 3}};
    for (const auto& [line, result] : cases) {
        std::string path = writeWith(5, line);
        FlashSectorFlags sectors{};
        EXPECT_EQ(CheckText(path, sectors), result) << line;
        std::string printed;
        EXPECT_EQ(Encode(path, folder_.File("broken.dis"), printed), 1) << line;
    }
}

}  // namespace
}  // namespace korvalin
