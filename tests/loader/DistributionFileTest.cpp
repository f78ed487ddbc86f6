// Guards against distribution headers being misread, images extracted wrongly (scrambled,
// longer info chunk, trailing bytes), and against reading past the end of a damaged file.
#include <gtest/gtest.h>

#include <filesystem>

#include "loader/DistributionFile.h"
#include "loader/TemporaryFile.h"
#include "platform/WireBytes.h"
#include "platform/File.h"
#include "tests/loader/SRecordText.h"
#include "tests/loader/TestFolder.h"

namespace korvalin {
namespace {

using testing::TestFolder;

/// The parts of a distribution file, each of which a test may bend.
struct DisSpec {
    // The defaults describe a well-formed file with a plain image, so a test sets just the field
    // it wants to bend.
    std::uint32_t unitType = 4760;
    std::uint16_t format = 0;
    std::string productCode = "01A3";
    std::uint32_t applicationVersion = 105;
    std::uint32_t designerVersion = 230;
    // 18 is the size of the fields MakeDis writes: 4 bytes of unit type, 2 of format, 4 of product
    // code text and 4 for each version. A larger value adds filler behind them; a smaller one
    // changes the written length but drops no field.
    std::uint32_t infoLength = 18;
    std::uint32_t infoLengthField = 0;  ///< when not 0, written in place of infoLength
    std::string nextTag = "data";
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> trailing;
    // Added to the true length as it is written, so the field lies while the bytes stay where they
    // are.
    std::int64_t dataLengthDelta = 0;
    std::int64_t totalLengthDelta = 0;
};

void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    std::uint8_t le[4];
    wire::PutLe32(le, value);
    bytes.insert(bytes.end(), le, le + 4);
}

// Adds neither a length nor a closing zero, so tags and product codes need exactly four characters
// to keep the offsets behind them right.
void PutText(std::vector<std::uint8_t>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// With an 18-byte info record the outer tag and length stand at 0, the info chunk header at 8, its
// fields from 16, the data chunk header at 34 and the image from 42.
std::vector<std::uint8_t> MakeDis(const DisSpec& s)
{
    std::vector<std::uint8_t> bytes;
    PutText(bytes, "QMX ");
    // Holds the place of the total length, which is filled in once everything behind it has been
    // written.
    Put32(bytes, 0);
    PutText(bytes, "info");
    Put32(bytes, s.infoLengthField ? s.infoLengthField : s.infoLength);
    Put32(bytes, s.unitType);
    bytes.push_back(static_cast<std::uint8_t>(s.format));
    bytes.push_back(static_cast<std::uint8_t>(s.format >> 8));
    PutText(bytes, s.productCode);
    Put32(bytes, s.applicationVersion);
    Put32(bytes, s.designerVersion);
    // The filler follows the known fields, as a later, longer info record would have it; 0xEE
    // shows up if a reader takes it for a tag or length.
    bytes.resize(bytes.size() + (s.infoLength > 18 ? s.infoLength - 18 : 0), 0xEE);
    PutText(bytes, s.nextTag);
    Put32(bytes, static_cast<std::uint32_t>(static_cast<std::int64_t>(s.image.size()) + s.dataLengthDelta));
    // From format 3 on, each image byte is XORed with the fourth character of the product code.
    // For "01A3" that is '3', 0x33, so a 0 is stored as 0x33.
    const std::uint8_t key = static_cast<std::uint8_t>(s.productCode[3]);
    for (std::uint8_t b : s.image)
        bytes.push_back(s.format >= 3 ? b ^ key : b);
    bytes.insert(bytes.end(), s.trailing.begin(), s.trailing.end());
    // The total leaves out the 8 bytes of the outer tag and length, and the trailing bytes too. An
    // image of n bytes therefore gives n + 34.
    wire::PutLe32(bytes.data() + 4, static_cast<std::uint32_t>(static_cast<std::int64_t>(bytes.size()) - 8 -
                                                                  static_cast<std::int64_t>(s.trailing.size()) +
                                                                  s.totalLengthDelta));
    return bytes;
}

/// The file cut to n bytes, its total length saying so.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t n)
{
    bytes.resize(n);
    // The outer length is made to agree with the cut, so that the check of the inner chunks fails
    // and not that of the outer one. n must be at least 8, or the subtraction wraps.
    wire::PutLe32(bytes.data() + 4, static_cast<std::uint32_t>(n - 8));
    return bytes;
}

std::vector<std::uint8_t> SomeImage()
{
    std::vector<std::uint8_t> data(40);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 13);
    return testing::BinaryImage(testing::ImageRecords(data, 0x10000, 16, '2'));
}

// Returns whatever reached the output even when the extraction fails, which lets a test check that
// a refused file leaves nothing behind.
std::vector<std::uint8_t> Extract(const std::vector<std::uint8_t>& dis, int expected, std::string* why = nullptr)
{
    platform::MemFile in(dis);
    platform::MemFile out;
    EXPECT_EQ(ExtractDataChunk(in, out, why), expected);
    return out.Detach();
}

TEST(DistributionHeader, ReadsEveryFieldAndKeepsTheOldOnFailure)
{
    TestFolder folder;
    DisSpec spec;
    spec.image = SomeImage();
    const std::string path = folder.Write("a.dis", MakeDis(spec));
    DistributionInfo info;
    ASSERT_EQ(ReadDistributionHeader(path, info), 0);
    EXPECT_EQ(info.path, path);
    EXPECT_EQ(info.unitType, 4760u);
    EXPECT_EQ(info.productCode, 0x1A3);
    EXPECT_EQ(info.applicationVersion, 105u);
    EXPECT_EQ(info.designerVersion, 230u);

    // The same info goes into a failing read: the path and unit type of the earlier success must
    // survive it.
    std::string why;
    EXPECT_EQ(ReadDistributionHeader(folder.File("missing.dis"), info, &why), 1);
    EXPECT_NE(why.find("missing.dis"), std::string::npos);
    EXPECT_EQ(info.path, path);
    EXPECT_EQ(info.unitType, 4760u);
}

TEST(DistributionHeader, ProductCodeTextIsHexadecimal)
{
    // Five digits keep the low 16 bits, so "12345" gives 0x2345. The G in "1G23" ends the number
    // after the 1, and text without a digit gives 0.
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"01A3", 0x1A3}, {"0x1A3", 0x1A3}, {"ffFF", 0xFFFF}, {"12345", 0x2345}, {"1G23", 0x1}, {"", 0}, {"x", 0},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(ParseProductCode(text), value) << text;
}

TEST(DistributionExtract, ImageComesOutAsStoredPlainOrScrambled)
{
    DisSpec plain;
    plain.image = SomeImage();
    const std::vector<std::uint8_t> image = plain.image;
    EXPECT_EQ(Extract(MakeDis(plain), 0), image);

    DisSpec scrambled = plain;
    scrambled.format = 3;
    std::vector<std::uint8_t> stored = MakeDis(scrambled);
    // The image starts at offset 42. Without this check the test would also pass if MakeDis had
    // not scrambled anything.
    EXPECT_NE(std::vector<std::uint8_t>(stored.begin() + 42, stored.end()), image);
    EXPECT_EQ(Extract(stored, 0), image);

    DisSpec longerInfo = plain;
    // Two filler bytes move the data chunk from 34 to 36, so a reader has to find it by the info
    // length and not by a fixed offset.
    longerInfo.infoLength = 20;
    EXPECT_EQ(Extract(MakeDis(longerInfo), 0), image);
    DistributionInfo info;
    platform::MemFile in(MakeDis(longerInfo));
    ASSERT_EQ(ReadDistributionHeader(in, info), 0);
    EXPECT_EQ(info.designerVersion, 230u);

    // Bytes after the data length are part of what is extracted.
    DisSpec trailing = plain;
    trailing.trailing = {1, 2, 3};
    std::vector<std::uint8_t> withTrailing = image;
    withTrailing.insert(withTrailing.end(), {1, 2, 3});
    EXPECT_EQ(Extract(MakeDis(trailing), 0), withTrailing);
}

TEST(DistributionExtract, ChunkAfterInfoMustBeData)
{
    DisSpec spec;
    spec.image = SomeImage();
    spec.nextTag = "junk";
    std::vector<std::uint8_t> dis = MakeDis(spec);
    DistributionInfo info;
    platform::MemFile in(dis);
    // The header reader accepts any tag on the chunk after info; the extraction is what insists on
    // "data".
    EXPECT_EQ(ReadDistributionHeader(in, info), 0);
    std::string why;
    EXPECT_TRUE(Extract(dis, 1, &why).empty());
    EXPECT_NE(why.find("not a data chunk"), std::string::npos);
}

TEST(DistributionExtract, DamagedFilesAreRefusedWithoutReadingPastTheEnd)
{
    DisSpec good;
    good.image = SomeImage();
    // 38 bytes end right after the "data" tag, with its length missing. 30 bytes leave 14 of the
    // 18 info bytes.
    std::vector<std::uint8_t> truncated = Truncated(MakeDis(good), 38);
    std::vector<std::uint8_t> shortInfo = Truncated(MakeDis(good), 30);
    std::vector<std::uint8_t> badMagic = MakeDis(good);
    badMagic[0] = 'X';

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* why;
    };
    // Each change works on a copy, so the cases do not add up and good stays whole.
    auto bent = [&](auto change) {
        DisSpec spec = good;
        change(spec);
        return MakeDis(spec);
    };
    // The large lengths aim at overflow. The info record starts at 16, and 16 + 0xFFFFFFF0 wraps
    // to 0 in 32 bits; the image size plus 0x7FFFFFFF is negative as a signed 32-bit number. Both
    // must still count as past the end.
    const Case cases[] = {
        {"data length past the end", bent([](DisSpec& s) { s.dataLengthDelta = 1; }), "data chunk runs past"},
        {"huge data length", bent([](DisSpec& s) { s.dataLengthDelta = 0x7FFFFFFF; }), "data chunk runs past"},
        {"total length past the end", bent([](DisSpec& s) { s.totalLengthDelta = 1; }), "\"QMX \" chunk runs past"},
        {"info length past the end", bent([](DisSpec& s) { s.infoLengthField = 0xFFFFFFF0; }),
         "\"info\" chunk runs past"},
        {"no data chunk header", truncated, "ends before its data chunk"},
        {"cut inside the info record", shortInfo, "\"info\" chunk runs past"},
        {"not a distribution file", badMagic, "\"QMX \""},
        {"empty", {}, "\"QMX \""},
    };
    for (const Case& c : cases) {
        std::string why;
        DistributionInfo info;
        platform::MemFile in(c.bytes);
        EXPECT_EQ(ReadDistributionHeader(in, info, &why), 1) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        // Emptied so that the second check cannot pass on the text left by the header reader.
        why.clear();
        EXPECT_TRUE(Extract(c.bytes, 1, &why).empty()) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

TEST(TemporaryRecordFile, UniqueInTheTemporaryFolderAndRemovedWhenDone)
{
    TestFolder folder;
    DisSpec spec;
    spec.image = SomeImage();
    const std::string dis = folder.Write("a.dis", MakeDis(spec));
    std::string first;
    {
        // Both ask for the same prefix and ending, so the difference in their paths has to come
        // from the class itself.
        TemporaryFile a("loader-records", ".tmp");
        TemporaryFile b("loader-records", ".tmp");
        first = a.Path();
        EXPECT_NE(a.Path(), b.Path());
        EXPECT_EQ(std::filesystem::path(a.Path()).parent_path(), std::filesystem::temp_directory_path());
        ASSERT_EQ(ExtractDataChunk(dis, a.Path()), 0);
        // Declared after the temporary files and so destroyed before them, which ends the reading
        // before the file is removed.
        platform::DiskFile in(a.Path(), platform::DiskFile::Mode::Read);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.GetLength()));
        in.Read(bytes.data(), bytes.size());
        EXPECT_EQ(bytes, spec.image);
    }
    EXPECT_FALSE(std::filesystem::exists(first));

    // The returned object owns the file: it exists as long as the pointer holds the object, and
    // reset removes it. A failed extraction gives a null pointer.
    std::unique_ptr<TemporaryFile> records = ExtractToRecordFile(dis);
    ASSERT_TRUE(records);
    first = records->Path();
    EXPECT_EQ(std::filesystem::file_size(first), spec.image.size());
    records.reset();
    EXPECT_FALSE(std::filesystem::exists(first));
    std::string why;
    EXPECT_FALSE(ExtractToRecordFile(folder.File("missing.dis"), &why));
    EXPECT_NE(why.find("missing.dis"), std::string::npos);
}

}  // namespace
}  // namespace korvalin
