// Guards against script lines being read wrongly: comments not skipped, definitions not
// applied (or applied to the definition line), long lines lost, or a substitution that never ends.
#include <gtest/gtest.h>

#include "loader/script/cEnhancedFile.h"
#include "loader/script/cTestFile.h"
#include "tests/loader/TestFolder.h"

namespace korvalin {
namespace {

using testing::TestFolder;

/// Every line of the file as the reader returns it, -1 ending the list.
std::vector<std::pair<int, std::string>> ReadAll(cFileFunctions& file, int size = 300)
{
    std::vector<std::pair<int, std::string>> lines;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    // The bound ends the loop for a reader that never reports the end; such a list holds 1000
    // entries and lacks the closing -1, so comparisons fail instead of hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        int n = file.ReadLine(buffer.data(), size);
        // A length of 0 is a blank line, not the end. At -1 the buffer is not looked at, since it
        // may still hold the previous line.
        lines.emplace_back(n, n >= 0 ? std::string(buffer.data()) : std::string());
        if (n < 0)
            break;
    }
    return lines;
}

using Lines = std::vector<std::pair<int, std::string>>;

TEST(ScriptFile, CommentLinesAreSkippedAndLineEndsHandled)
{
    TestFolder folder;
    cEnhancedFile file;
    ASSERT_EQ(file.Open(folder.Write("a.test", "A\n;B\r\n//C\n//\n\nD").c_str()), 1);
    // The lines starting with ; and //C vanish, but a bare // comes back as text, and the blank
    // line counts as a line of length 0. D has no line end and is still returned.
    EXPECT_EQ(ReadAll(file), (Lines{{1, "A"}, {2, "//"}, {0, ""}, {1, "D"}, {-1, ""}}));

    // The plain reader sees every line.
    cFileFunctions plain;
    ASSERT_EQ(plain.Open(folder.File("a.test").c_str()), 1);
    // Six lines, comments included, plus the closing -1 entry make 7.
    EXPECT_EQ(ReadAll(plain).size(), 7u);
}

TEST(ScriptFile, DefinitionsApplyToTheWholeFile)
{
    TestFolder folder;
    const std::string text = "send GAIN now\n"
                             "#define GAIN 0x10 0x20\n"
                             "  GAIN\n"
                             "#define A B\n"
                             "#define B 7\n"
                             "A,A A\n"
                             "#define NAME\n"
                             "NAME stays\n"
                             "; GAIN in a comment\n";
    cEnhancedFile file;
    // LoadDefines also opens the file and leaves it at the first line, so reading follows without
    // a call to Open.
    ASSERT_EQ(file.LoadDefines(folder.Write("d.test", text).c_str()), 1);
    // GAIN, A and B count; NAME has no value and does not, which is why its line later stays as
    // written.
    EXPECT_EQ(file.GetDefinitionCount(), 3);
    // The first line is replaced although GAIN is defined below it. In "A,A A" the last word goes
    // from A to B to 7, while "A,A" is one word because a comma does not separate words.
    EXPECT_EQ(ReadAll(file), (Lines{{18, "send 0x10 0x20 now"},
                                    {22, "#define GAIN 0x10 0x20"},
                                    {11, "  0x10 0x20"},
                                    {11, "#define A B"},
                                    {11, "#define B 7"},
                                    {5, "A,A 7"},
                                    {12, "#define NAME"},
                                    {10, "NAME stays"},
                                    {-1, ""}}));

    file.Rewind();
    // The text occurs inside the first line and after two blanks in the third, yet neither
    // matches: a match must begin at the line's start.
    EXPECT_EQ(file.SkipTo("0x10 0x20"), 0);
    file.Rewind();
    EXPECT_EQ(file.SkipTo("A,A 7"), 1);
    // After a match, reading goes on with the line that follows it.
    EXPECT_EQ(ReadAll(file).front().second, "#define NAME");
}

TEST(ScriptFile, SubstitutionThatCannotEndFailsTheRead)
{
    TestFolder folder;
    const std::string text = "#define X X X\n"
                             "#define P Q\n"
                             "#define Q P\n"
                             "#define S S\n"
                             "a X b\n"
                             "P\n"
                             "S\n"
                             "plain\n";
    cEnhancedFile file;
    ASSERT_EQ(file.Open(folder.Write("loop.test", text).c_str()), 1);
    char line[300];
    // The four definition lines come back without substitution, so even the endless ones read
    // normally.
    for (int i = 0; i < 4; ++i)
        ASSERT_GT(file.ReadLine(line, sizeof line), 0);
    EXPECT_EQ(file.ReadLine(line, sizeof line), -1);  // grows until it no longer fits
    EXPECT_EQ(file.ReadLine(line, sizeof line), -1);  // goes round P, Q, P...
    EXPECT_EQ(file.ReadLine(line, sizeof line), -1);  // replaced by itself
    // A failed read still uses up its line, so the reader has moved past all three and returns
    // "plain", 5 characters.
    EXPECT_EQ(file.ReadLine(line, sizeof line), 5);
}

TEST(ScriptFile, LongLinesComeInPieces)
{
    TestFolder folder;
    cEnhancedFile file;
    ASSERT_EQ(file.Open(folder.Write("long.test", std::string(400, 'w') + "\nnext\n").c_str()), 1);
    Lines lines = ReadAll(file);
    ASSERT_EQ(lines.size(), 4u);
    // A 300-byte buffer holds 299 characters and the terminator; the remaining 101 of the 400 come
    // with the next read, and nothing is lost.
    EXPECT_EQ(lines[0].first, 299);
    EXPECT_EQ(lines[1].first, 101);
    EXPECT_EQ(lines[2], (std::pair<int, std::string>{4, "next"}));
}

TEST(ScriptFile, OpenFailsWithoutAFileAndDefinitionsStopAt300)
{
    TestFolder folder;
    cEnhancedFile file;
    EXPECT_EQ(file.Open(nullptr), 0);
    EXPECT_EQ(file.Open(folder.File("missing.test").c_str()), 0);
    EXPECT_EQ(file.GetDefinitionCount(), 0);
    char line[10];
    EXPECT_EQ(file.ReadLine(line, sizeof line), -1);

    std::string text;
    for (int i = 0; i < 310; ++i)
        text += "#define N" + std::to_string(i) + " " + std::to_string(i) + "\n";
    text += "N299 N300\n";
    ASSERT_EQ(file.Open(folder.Write("many.test", text).c_str()), 1);
    EXPECT_EQ(file.Open(folder.File("many.test").c_str()), 0);  // already open
    // N0 to N299 fill the table and the last ten definitions are dropped, so in the final line
    // N299 becomes 299 while N300 stays as text.
    EXPECT_EQ(file.GetDefinitionCount(), 300);
    EXPECT_EQ(file.SkipTo("299 N300"), 1);
}

TEST(ScriptFile, HandlesAreDecimalNumbersThatFitAHandle)
{
    TestFolder folder;
    // {line after the section, handle read}: a number too large for a handle is no handle,
    // however far beyond it lies (4294967297 wraps to 1 in 32 bits).
    const std::pair<std::string, std::uint16_t> cases[] = {
        {"9", 9}, {"65535", 65535}, {"65536", 0}, {"4294967297", 0}, {"99999999999999999999", 0},
        {"12 devices", 12}, {"x12", 0}, {"", 0},
    };
    for (const auto& [text, handle] : cases) {
        cTestFile file;
        // Both sections carry the same text, so the two reads, made in file order on one open
        // file, must agree.
        const std::string script = "[FIRST_HANDLE]\n" + text + "\n[TEST_UNIT_HANDLE]\n" + text + "\n";
        ASSERT_EQ(file.Open(folder.Write("h.test", script).c_str()), 1);
        EXPECT_EQ(file.ReadFirstHandle(), handle) << text;
        EXPECT_EQ(file.ReadTestUnitHandle(), handle) << text;
    }
}

}  // namespace
}  // namespace korvalin
