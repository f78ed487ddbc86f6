// Guards against the encoder writing a wrong distribution file, cutting an image short without
// a word, accepting a wrong command line, or reading option files that name each other for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "loader/DistributionFile.h"
#include "loader/EncoderCommandLine.h"
#include "loader/EncoderMain.h"
#include "platform/File.h"
#include "tests/loader/SRecordText.h"
#include "tests/loader/TestFolder.h"

namespace korvalin {
namespace {

using testing::RecordSpec;
using testing::TestFolder;

// One record of each kind the tests need: a header, data with a 16-bit and with a 24-bit address,
// a count and an end record. The count's bytes 00 02 stand for the two data records. Tests pick
// records by index, so the order matters.
const std::vector<RecordSpec> kRecords = {
    {'0', 0, {'f', 'w'}},
    {'1', 0x4000, {1, 2, 3, 4}},
    {'2', 0x012345, {0xAA, 0xBB}},
    {'5', 0, {0x00, 0x02}},
    {'9', 0x4000, {}},
};

// What one run of the encoder gave back: its exit code and the text it printed.
struct EncoderRun {
    int result;
    std::string printed;
};

// Calls the encoder's main function in this process, with a stream in place of the console. The
// argv pointers point into arguments, which is held by value and outlives the call.
EncoderRun Encode(std::vector<std::string> arguments)
{
    // The first entry stands for the program name, as in a real argv, so the options start at
    // index 1.
    std::vector<const char*> argv = {"encoder"};
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    std::ostringstream out;
    int result = EncoderMain(static_cast<int>(argv.size()), argv.data(), out);
    return {result, out.str()};
}

// Gives each test a folder of its own, so an out.dis found there was written by that test.
class Encoder : public ::testing::Test {
protected:
    std::vector<std::string> Arguments(const std::string& input)
    {
        // A complete, valid command line that tests then bend. The order is relied on: index 3 is
        // the output name, which some tests overwrite directly. Versions are stored in hundredths,
        // so 1.05 becomes 105 and 2.5 becomes 250.
        return {"-i", input, "-o", folder_.File("out.dis"), "-p", "0x1A3", "-f", "4760", "-v", "1.05", "-s", "2.5"};
    }

    TestFolder folder_;
};

TEST_F(Encoder, WritesTheFileByteForByte)
{
    // The input has CR LF line ends and an extra one after the last record; the expected image is
    // built from the records alone, so none of this may show in the output.
    const std::string input = folder_.Write("fw.a21", testing::TextImage(kRecords, "\r\n") + "\r\n");
    EncoderRun run = Encode(Arguments(input));
    ASSERT_EQ(run.result, 0) << run.printed;
    // The whole text is compared, which also pins how values are normalized: "0x1A3" is shown as
    // 01A3 and "2.5" as 2.50.
    EXPECT_EQ(run.printed, "\nMardel Encoder\nversion 0.01\n\n"
                           "Creating distribution file using:\n"
                           "Unit Type:                    4760\n"
                           "Reading S-Record source from: " + input + "\n"
                           "Distribution Filename:        " + folder_.File("out.dis") + "\n"
                           "Product code:                 01A3\n"
                           "Version of Application:       1.05\n"
                           "Required Korvalin Version:    2.50\n"
                           "\nSuccessfully produced output file: \"" + folder_.File("out.dis") + "\"\n");

    std::vector<std::uint8_t> image = testing::BinaryImage(kRecords);
    // Built by hand rather than with the reader, so that an error shared by encoder and reader
    // would still be seen.
    std::vector<std::uint8_t> expected = {'Q', 'M', 'X', ' '};
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // 34 is what stands between the total length and the image: 8 bytes of info header, 18 of info
    // record and 8 of data header.
    put32(static_cast<std::uint32_t>(image.size() + 34));
    expected.insert(expected.end(), {'i', 'n', 'f', 'o'});
    put32(18);
    put32(4760);
    // Two zero bytes of format, meaning a plain image, and then the product code as four
    // characters of text, not as a number.
    expected.insert(expected.end(), {0, 0, '0', '1', 'A', '3'});
    put32(105);
    put32(250);
    expected.insert(expected.end(), {'d', 'a', 't', 'a'});
    put32(static_cast<std::uint32_t>(image.size()));
    expected.insert(expected.end(), image.begin(), image.end());
    EXPECT_EQ(folder_.Read("out.dis"), expected);
}

// The golden pair: an S-record file written by srec_cat and the distribution file made of it.
TEST_F(Encoder, GoldenFileStaysTheSame)
{
    const std::string golden = std::string(KORVALIN_SOURCE_DIR) + "/tests/loader/golden/";
    EncoderRun run = Encode({"-i", golden + "firmware.s28", "-o", folder_.File("out.dis"), "-p", "1A3", "-f",
                             "4760", "-v", "1.05", "-s", "2.5"});
    ASSERT_EQ(run.result, 0) << run.printed;
    // Opened as binary so that no platform translates line ends within the image.
    std::ifstream in(golden + "firmware.dis", std::ios::binary);
    std::vector<std::uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A golden file that could not be opened reads as empty, and the fixed size names that problem
    // before the comparison. 446 bytes are 42 of headers and 404 of image.
    ASSERT_EQ(expected.size(), 446u);
    EXPECT_EQ(folder_.Read("out.dis"), expected);
}

TEST_F(Encoder, VersionsRoundToHundredths)
{
    // 1.004 is 100.4 hundredths and goes down to 100, while 2.995 is 299.5 and goes up to 300;
    // cutting off the fraction would give 299.
    const std::pair<const char*, std::uint32_t> cases[] = {{"1.05", 105}, {"1.004", 100}, {"2.995", 300},
                                                           {"0", 0},      {"12", 1200}};
    for (auto [text, value] : cases) {
        std::uint32_t parsed = 0;
        ASSERT_TRUE(ParseEncoderVersion(text, parsed)) << text;
        EXPECT_EQ(parsed, value) << text;
    }
    std::uint32_t parsed = 0;
    // Digits with a decimal fraction only: no sign, exponent, hexadecimal or other form.
    for (const char* text : {"-1", "+1", "1e12", "1e-400", "0x10", "nan", "inf", "", ".", "1.2.3", " 1"})
        EXPECT_FALSE(ParseEncoderVersion(text, parsed)) << text;
    // The digits before the point may be left out, giving 50 for ".5", but a point alone is
    // refused above.
    ASSERT_TRUE(ParseEncoderVersion(".5", parsed));
    EXPECT_EQ(parsed, 50u);
}

// "-p" reads its text as the header reader reads the file's four characters: only the last
// four count, an "x" starts again and any other character ends the number.
TEST_F(Encoder, ProductCodesAreReadAsTheHeaderReaderReadsThem)
{
    const std::string input = folder_.Write("fw.a21", testing::TextImage(kRecords));
    // The second text is the code as printed and stored: four upper-case digits with zeros in
    // front. In "1Z23" the Z ends the number after the 1, which gives 0001; "zz" has no digit and
    // gives 0000.
    const std::pair<const char*, const char*> cases[] = {
        {"12345", "2345"}, {"1A3Z", "01A3"}, {"0x1A3", "01A3"}, {"0x12345", "2345"},
        {"a1b2", "A1B2"},  {"1Z23", "0001"}, {"zz", "0000"},
    };
    for (const auto& [given, written] : cases) {
        std::vector<std::string> args = Arguments(input);
        *(std::find(args.begin(), args.end(), "-p") + 1) = given;
        EncoderRun run = Encode(args);
        ASSERT_EQ(run.result, 0) << given << run.printed;
        // The code is checked in three places, the printed text, the raw bytes and the value read
        // back, so that the three cannot drift apart.
        EXPECT_NE(run.printed.find(std::string("Product code:                 ") + written + "\n"), std::string::npos)
            << given << run.printed;
        const std::vector<std::uint8_t> file = folder_.Read("out.dis");
        // The code fills bytes 22 to 25, so the slice below needs at least 26 bytes.
        ASSERT_GE(file.size(), 26u);
        EXPECT_EQ(std::string(file.begin() + 22, file.begin() + 26), written) << given;
        DistributionInfo info;
        ASSERT_EQ(ReadDistributionHeader(folder_.File("out.dis"), info), 0);
        EXPECT_EQ(info.productCode, std::stoul(written, nullptr, 16)) << given;
    }
}

TEST_F(Encoder, WrongCommandLinesPrintTheUsage)
{
    const std::string input = folder_.Write("fw.a21", testing::TextImage(kRecords));
    // Removes an option together with its value. The option must be one that Arguments gives,
    // since the erase takes two entries from where it is found.
    auto without = [&](const std::string& option) {
        std::vector<std::string> args = Arguments(input);
        auto at = std::find(args.begin(), args.end(), option);
        args.erase(at, at + 2);
        return args;
    };
    std::vector<std::string> unknown = Arguments(input);
    unknown.push_back("-x");
    unknown.push_back("1");
    // Replaces the value that follows an option, under the same condition as above.
    auto with = [&](const std::string& option, const std::string& value) {
        std::vector<std::string> args = Arguments(input);
        *(std::find(args.begin(), args.end(), option) + 1) = value;
        return args;
    };
    // A second -v at the very end has nothing behind it to take as its value.
    std::vector<std::string> noValue = Arguments(input);
    noValue.push_back("-v");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Null where the usage text is all that is checked; otherwise a part of the output that
        // must name the cause.
        const char* message;
    } cases[] = {
        {"no arguments", {}, nullptr},
        {"unknown option", unknown, "Unknown option type \"x\"\n"},
        {"option without value", noValue, nullptr},
        {"no unit type", without("-f"), "Option -f is missing\n"},
        {"no product code", without("-p"), "Option -p is missing\n"},
        {"no output", without("-o"), "Option -o is missing\n"},
        {"an empty output name", with("-o", ""), "Option -o is missing\n"},
        {"no versions", without("-v"), "Option -v is missing\n"},
        // 0xFFFF marks a value not given: a value that gives it is named, not taken.
        {"unit type 0xFFFF", with("-f", "65535"), "Option -f: \"65535\" is 65535, which stands for a value not given\n"},
        {"product code 0xFFFF", with("-p", "ffff"), "Option -p: \"ffff\" is FFFF, which stands for a value not given\n"},
        {"application version 655.35", with("-v", "655.35"),
         "Option -v: \"655.35\" is 655.35, which stands for a value not given\n"},
        {"designer version 655.35", with("-s", "655.35"),
         "Option -s: \"655.35\" is 655.35, which stands for a value not given\n"},
        {"negative version", {"-o", "x", "-p", "1", "-f", "1", "-v", "-3", "-s", "1"}, "Option -v: \"-3\" is not a decimal version"},
        // A value that is no number of its field is said so, never written as another number.
        {"negative unit type", with("-f", "-1"), "Option -f: \"-1\" is not a unit type from 0 to 4294967295\n"},
        {"unit type not a number", with("-f", "nan"), "Option -f: \"nan\" is not a unit type"},
        {"unit type beyond 32 bits", with("-f", "4294967296"), "Option -f: \"4294967296\" is not"},
        {"unit type with a fraction", with("-f", "4760.5"), "Option -f: \"4760.5\" is not"},
        {"version not a number", with("-v", "abc"), "Option -v: \"abc\" is not a decimal version from 0 to 42949672.95\n"},
        {"version with letters after it", with("-s", "2.5x"), "Option -s: \"2.5x\" is not a decimal version"},
        {"version not a number at all", with("-s", "nan"), "Option -s: \"nan\" is not a decimal version"},
        {"version in hexadecimal", with("-v", "0x10"), "Option -v: \"0x10\" is not a decimal version"},
        {"version with an exponent", with("-s", "1e-400"), "Option -s: \"1e-400\" is not a decimal version"},
    };
    // The limits in the table follow from 32-bit storage: 4294967296 is one more than fits, and
    // 42949672.95 is the largest version because it is 4294967295 hundredths. 655.35 is refused
    // since it comes to 65535 hundredths, which is 0xFFFF.
    for (const Case& c : cases) {
        EncoderRun run = Encode(c.args);
        EXPECT_EQ(run.result, 1) << c.name;
        // The start and the last line of the usage are looked for separately, so options between
        // them can change without touching this test.
        EXPECT_NE(run.printed.find("Command Line is wrong!\nOptions are:\n\t-i infile:\t\tinput filename\n"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(run.printed.find("\t@filename:\t\tfile containing above options, one per line\n"), std::string::npos);
        if (c.message) {
            EXPECT_NE(run.printed.find(c.message), std::string::npos) << c.name << run.printed;
        }
    }
    // Checked once after the loop: no run with a wrong command line may have created the output.
    EXPECT_FALSE(std::filesystem::exists(folder_.File("out.dis")));
}

TEST_F(Encoder, OptionFilesNestButNeverWithoutEnd)
{
    const std::string input = folder_.Write("fw.a21", testing::TextImage(kRecords));
    // The two option files share out the settings, and their line ends differ, CR LF here and
    // partly LF in the outer file.
    folder_.Write("inner.opt", "-v 1.05\r\n-s\t 2\r\n");
    const std::string outer =
        folder_.Write("outer.opt", "-i " + input + "\r\n-o " + folder_.File("out.dis") + "\n@" +
                                       folder_.File("inner.opt") + "\n-p 1A3\n");
    // The unit type comes from the command line and the rest from the files, so the run succeeds
    // only if options from all three places are put together.
    EncoderRun run = Encode({"@" + outer, "-f", "4760"});
    ASSERT_EQ(run.result, 0) << run.printed;
    DistributionInfo info;
    ASSERT_EQ(ReadDistributionHeader(folder_.File("out.dis"), info), 0);
    EXPECT_EQ(info.applicationVersion, 105u);
    EXPECT_EQ(info.designerVersion, 200u);  // the tab is not printable and is dropped
    EXPECT_EQ(info.productCode, 0x1A3);

    // A file that names itself, through another or directly.
    folder_.Write("a.opt", "@" + folder_.File("b.opt"));
    // a.opt leads to b.opt and back to a.opt. The loop is noticed at the line in b.opt, so a.opt
    // is named as including itself and b.opt as invalid.
    folder_.Write("b.opt", "@" + folder_.File("a.opt"));
    run = Encode({"@" + folder_.File("a.opt")});
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.printed.find("Option File \"" + folder_.File("a.opt") + "\" includes itself\n"), std::string::npos)
        << run.printed;
    EXPECT_NE(run.printed.find("Option File \"" + folder_.File("b.opt") + "\" is invalid\n"), std::string::npos);

    // A chain deeper than the bound, without any loop.
    for (std::size_t i = 0; i <= kMaxOptionFileDepth; ++i)
        folder_.Write("chain" + std::to_string(i) + ".opt", "@" + folder_.File("chain" + std::to_string(i + 1) + ".opt"));
    // The loop wrote one file more than the bound, each naming the next, and this one ends the
    // chain. It exists and holds a normal option, so the depth is the reason for the refusal and
    // not a missing file.
    folder_.Write("chain" + std::to_string(kMaxOptionFileDepth + 1) + ".opt", "-f 1");
    run = Encode({"@" + folder_.File("chain0.opt")});
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.printed.find("Option Files nest deeper than"), std::string::npos) << run.printed;

    // Ten lines of an option and its value make twenty words; each line has the usual form, yet
    // the file as a whole must be refused.
    std::string twenty;
    for (int i = 0; i < 10; ++i)
        twenty += "-f 1\n";
    // The long line has 83 characters, 80 of them the name. The last entry is a folder, which is
    // expected to fail at reading and not at opening, hence its different message.
    const std::pair<std::string, const char*> invalid[] = {
        {folder_.Write("many.opt", twenty), nullptr},
        {folder_.Write("long.opt", "-i " + std::string(80, 'a')), nullptr},
        {folder_.Write("bad.opt", "-q 1"), "Unknown option type \"q\"\n"},
        {folder_.File("none.opt"), "Could not open option file"},
        {folder_.File("."), "Could not read option file"},
    };
    for (const auto& [file, message] : invalid) {
        run = Encode({"@" + file});
        EXPECT_EQ(run.result, 1) << file;
        // The file is named as invalid whatever the cause; the more exact message, where there is
        // one, comes in addition.
        EXPECT_NE(run.printed.find("Option File \"" + file + "\" is invalid\n"), std::string::npos) << run.printed;
        if (message) {
            EXPECT_NE(run.printed.find(message), std::string::npos) << run.printed;
        }
    }
}

TEST_F(Encoder, InputProblemsAreReported)
{
    EncoderRun run = Encode(Arguments(folder_.File("missing.a21")));
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.printed.find("Could not open Input File \"" + folder_.File("missing.a21") + "\"\n"),
              std::string::npos);
    // A missing input must be found before the output is created, or an empty out.dis would be
    // left.
    EXPECT_FALSE(std::filesystem::exists(folder_.File("out.dis")));

    std::vector<std::string> args = Arguments(folder_.Write("fw.a21", testing::TextImage(kRecords)));
    // Index 3 is the output name in Arguments. The folders in this path do not exist, so the file
    // cannot be created.
    args[3] = folder_.File("no/such/folder/out.dis");
    run = Encode(args);
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.printed.find("Could not open Output File"), std::string::npos);

    // An output that is the input itself would be emptied before it was read.
    const std::string image = testing::TextImage(kRecords);
    const std::string input = folder_.Write("same.a21", image);
    args = Arguments(input);
    args[3] = input;
    run = Encode(args);
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.printed.find("Could not open Output File \"" + input + "\"\n"), std::string::npos);
    // The error message alone would not show whether the file had already been emptied, so its
    // bytes are compared as well.
    EXPECT_EQ(folder_.Read("same.a21"), std::vector<std::uint8_t>(image.begin(), image.end()));
}

TEST_F(Encoder, ABlankLineBeforeTheEndRecordIsRefusedNotTruncated)
{
    // The blank line stands between the two data records. An encoder that took it for the end
    // would lose the bytes AA BB at 0x012345 and still report success.
    std::string text = testing::TextImage({kRecords[0], kRecords[1]}) + "\n" +
                       testing::TextImage({kRecords[2], kRecords[3], kRecords[4]});
    EncoderRun run = Encode(Arguments(folder_.Write("gap.a21", text)));
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.printed.find("Input File Error: a line that is not an S-Record stands before the end"),
              std::string::npos)
        << run.printed;

    // After the end record, or with only blank lines left, the conversion ends quietly.
    text = testing::TextImage(kRecords) + "\n  \n" + "trailing words\n";
    run = Encode(Arguments(folder_.Write("after.a21", text)));
    EXPECT_EQ(run.result, 0) << run.printed;
    // Here the end record is missing, but since nothing except blank lines follows, no data can be
    // lost and the run succeeds.
    text = testing::TextImage({kRecords[0], kRecords[1]}) + "\r\n\r\n";
    run = Encode(Arguments(folder_.Write("noend.a21", text)));
    EXPECT_EQ(run.result, 0) << run.printed;
    // out.dis now holds the result of the last run, which replaced that of the one before. Its
    // image must be that of the first two records, with no end record made up for it.
    platform::DiskFile in(folder_.File("out.dis"), platform::DiskFile::Mode::Read);
    platform::MemFile image;
    ASSERT_EQ(ExtractDataChunk(in, image), 0);
    EXPECT_EQ(image.Data(), testing::BinaryImage({kRecords[0], kRecords[1]}));
}

}  // namespace
}  // namespace korvalin
