// Guards against the script text functions taking the wrong word, field or number out of a
// line, writing past a buffer, and against the string list losing or leaking texts.
#include <gtest/gtest.h>

#include <cstring>

#include "loader/script/cFileFunctions.h"
#include "loader/script/cStringFunctions.h"
#include "loader/script/cStringList.h"

namespace korvalin {
namespace {

// Feeds short literal lines to the script's text helpers and compares the result code as well as
// the text or number handed back. One constant object serves all the tests, as its functions work
// on their arguments alone. Mostly 1 means found and 0 not found; some number readers add -1 for a
// number too large for its type. The last test covers the list that keeps texts for a script,
// including its limit.
const cStringFunctions kText;

TEST(StringFunctions, WordsCountALeadingBlankAsAnEmptyWord)
{
    std::string word;
    // A run of blanks separates words once, so "a  b " has b as word 1 and no word 2. A tab does
    // not separate.
    const std::tuple<const char*, int, int, const char*> words[] = {
        {" a b", 0, 1, ""}, {" a b", 1, 1, "a"}, {" a b", 2, 1, "b"}, {" a b", 3, 0, ""},
        {"a  b ", 1, 1, "b"}, {"a  b ", 2, 0, ""}, {"", 0, 0, ""},      {"x\ty z", 0, 1, "x\ty"},
    };
    for (auto [line, n, result, expected] : words) {
        word = "";
        EXPECT_EQ(kText.GetWord(line, n, word), result) << line << " " << n;
        EXPECT_EQ(word, expected) << line << " " << n;
    }
    // Here 0 means the first word after the leading blank, which GetWord calls word 1. In " a  bc"
    // word 1 starts at index 4, and blanks at the end start no word.
    EXPECT_EQ(kText.FindWordStart(" a b", 0), 1);
    EXPECT_EQ(kText.FindWordStart(" a  bc", 1), 4);
    EXPECT_EQ(kText.FindWordStart(" a ", 1), -1);
    // Gives the index of the word's last letter, not of the blank behind it.
    EXPECT_EQ(kText.FindWordEnd(" ab c", 0), 2);
    EXPECT_EQ(kText.FindWordEnd(" ab c", 1), -1);  // the last word has no blank after it
    EXPECT_EQ(kText.FindWordEnd(" ab c ", 1), 4);

    std::string rest;
    // The last argument decides whether the blanks after the word are kept. Word 1 is G, as this
    // line has no leading blank.
    EXPECT_EQ(kText.GetRestAfterWord("#define  G  1 2 ", rest, 1, false), 1);
    EXPECT_EQ(rest, "1 2 ");
    EXPECT_EQ(kText.GetRestAfterWord("#define  G  1 2 ", rest, 1, true), 1);
    EXPECT_EQ(rest, "  1 2 ");
    EXPECT_EQ(kText.GetRestAfterWord("#define G", rest, 1, false), 0);

    std::string cut;
    EXPECT_EQ(kText.TruncateAtWord(cut, " send  12 34", 2), 1);
    // The cut comes after the named word and one blank behind it.
    EXPECT_EQ(cut, " send  12 ");
    EXPECT_EQ(kText.TruncateAtWord(cut, "one", 1), 0);
}

TEST(StringFunctions, ReplaceWordKeepsTheRestAndRespectsTheSize)
{
    char line[16] = "a bb  c";
    EXPECT_EQ(kText.ReplaceWord(line, "xyz", 1, sizeof line), 1);
    EXPECT_STREQ(line, "a xyz  c");
    EXPECT_EQ(kText.ReplaceWord(line, "123456789", 2, sizeof line), 0);  // 8 + 9 exceeds 16
    EXPECT_STREQ(line, "a xyz  c");
    EXPECT_EQ(kText.ReplaceWord(line, "q", 5, sizeof line), 0);
    char blank[8] = " abc";
    // Line and new word together must stay below the size: 4 + 4 = 8 fills the buffer and leaves
    // no terminator, 4 + 3 = 7 fits.
    EXPECT_EQ(kText.ReplaceWord(blank, "1234", 0, sizeof blank), 0);  // would leave no room for the end
    EXPECT_EQ(kText.ReplaceWord(blank, "123", 0, sizeof blank), 1);
    EXPECT_STREQ(blank, "123 abc");
}

TEST(StringFunctions, CommaAndLetterFields)
{
    std::string field;
    // Blanks before a field are dropped, those inside it kept. An empty field between two commas
    // exists, but a comma at the end opens no further field.
    const std::tuple<const char*, int, int, const char*> fields[] = {
        {"x,  y z,", 0, 1, "x"}, {"x,  y z,", 1, 1, "y z"}, {"x,  y z,", 2, 0, ""}, {"x,  y z,", 3, 0, ""},
        {"a,,b", 1, 1, ""},      {"", 0, 0, ""},
    };
    for (auto [line, n, result, expected] : fields) {
        field = "";
        EXPECT_EQ(SplitCommaField(n, field, line), result) << line << " " << n;
        EXPECT_EQ(field, expected) << line << " " << n;
    }
    // Takes the first field that starts with the letter, so T9 is not reached, and returns what
    // follows the letter.
    EXPECT_EQ(kText.FindLetterField('T', field, "a, b,  T12 ,T9"), 1);
    EXPECT_EQ(field, "12 ");
    EXPECT_EQ(kText.FindLetterField('Q', field, "a,b,"), 0);
}

TEST(StringFunctions, NumbersAndDelimitedTexts)
{
    std::string out;
    EXPECT_EQ(kText.GetBetween("x[ab]c]", '[', ']', out), 1);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(kText.GetBetween("x]ab[", '[', ']', out), 0);

    std::uint16_t number = 0;
    EXPECT_EQ(kText.NumberAfterChar("wait=  250ms", '=', number), 1);
    EXPECT_EQ(number, 250);
    EXPECT_EQ(kText.NumberAfterChar("wait= x", '=', number), 0);
    EXPECT_EQ(kText.NumberAfterChar("wait 5", '=', number), 0);

    EXPECT_EQ(kText.ParseHex("0x1aF"), 0x1AFu);
    EXPECT_EQ(kText.ParseHex("0xG"), 16u);  // letters past F still count
    EXPECT_EQ(kText.ParseHex("0"), 0u);
    // -1 stands for no usable number. 4294967294 is accepted and comes back as its signed form,
    // -2, while 4294967297 would wrap to 1 and is refused.
    const std::tuple<const char*, int, std::int32_t> numbers[] = {
        {"send 0x1F 42", 1, 0x1F}, {"send 0x1F 42", 2, 42}, {"send 0X10", 1, 16},
        {"send x1", 1, -1},        {"send", 1, -1},         {"send 4294967294", 1, -2},
        // Not a 32-bit number: refused, never read as the number the wrapped or cut value gives.
        {"receive 4294967297 5", 1, -1}, {"send 0x100000001", 1, -1}, {"send 1e308", 1, -1}, {"send 42abc", 1, -1},
    };
    for (auto [line, n, value] : numbers)
        EXPECT_EQ(kText.WordNumber(line, n), value) << line << " " << n;
    std::uint32_t read = 7;
    // 0 says that the text is no number at all, -1 that it is one too large for 32 bits.
    EXPECT_EQ(kText.ReadNumber("param1", read), 0);
    EXPECT_EQ(kText.ReadNumber("4294967296", read), -1);
    EXPECT_EQ(kText.ReadNumber("4294967295", read), 1);
    EXPECT_EQ(read, 4294967295u);
    EXPECT_EQ(kText.ParseHex("0x1FFFFFFFF"), std::nullopt);
    // The first 'm' is the last letter of "param", so the digits after it are the parameter
    // number.
    EXPECT_EQ(kText.NumberAfterChar("param65537[0]", 'm', number), -1);
    EXPECT_EQ(number, 250);  // left alone
    EXPECT_EQ(kText.NumberAfterChar("param65535[0]", 'm', number), 1);
    EXPECT_EQ(number, 65535);

    std::int32_t value = 0;
    // The search starts in word 1, and the number ends at the bracket.
    EXPECT_EQ(kText.ValueAfterChar("p n=0x12] q", 1, '=', value), 1);
    EXPECT_EQ(value, 0x12);
    EXPECT_EQ(kText.ValueAfterChar("p n=17,3", 1, '=', value), 1);
    EXPECT_EQ(value, 17);
    EXPECT_EQ(kText.ValueAfterChar("p n17", 1, '=', value), 0);

    EXPECT_EQ(kText.GetQuoted("say \"one\" \"two\"", out, 100, 0), 1);
    EXPECT_EQ(out, "one");
    // The index counts quotation marks, not texts: 0 opens "one", 1 closes it and 2 opens "two".
    EXPECT_EQ(kText.GetQuoted("say \"one\" \"two\"", out, 100, 2), 1);
    EXPECT_EQ(out, "two");
    // The limit of 3 includes the terminator, so two letters remain.
    EXPECT_EQ(kText.GetQuoted("say \"one\" \"two\"", out, 3, 0), 1);
    EXPECT_EQ(out, "on");
    EXPECT_EQ(kText.GetQuoted("say \"one", out, 100, 0), 0);

    // The point is removed and one digit after it kept, so "1.5x" becomes "15".
    const std::pair<const char*, const char*> points[] = {{"1.5x", "15"}, {"12.", "12"}, {"none", "none"}};
    for (auto [text, expected] : points) {
        std::string s = text;
        kText.CutAtPoint(s);
        EXPECT_EQ(s, expected);
    }
    // An array and not a literal, because the characters are removed in place.
    char removed[] = "a,b,,c";
    cFileFunctions::RemoveChar(removed, ',');
    EXPECT_STREQ(removed, "abc");
}

TEST(StringFunctions, IndexInTableMatchesByLetters)
{
    const char* const table[] = {"max", "min", "mean", "", "rms", nullptr};
    // Letters are compared regardless of their order, so "xam" finds "max", but the number of
    // letters must agree. The word ends at a bracket or blank. The empty entry neither matches
    // empty text nor ends the table: "rms" behind it is still found, and nullptr marks the end.
    const std::pair<const char*, int> cases[] = {
        {"max]", 0}, {"mean", 2}, {"min x", 1}, {"ma", -1}, {"maxx", -1}, {"xam", 0}, {"", -1}, {"rms", 4},
    };
    for (auto [text, index] : cases)
        EXPECT_EQ(kText.IndexInTable(text, table), index) << text;
}

TEST(StringList, OwnsItsTextsInOrder)
{
    cStringList list;
    EXPECT_EQ(list.Add(nullptr), 0);
    char text[] = "first";
    EXPECT_EQ(list.Add(text), 1);
    // Overwrites the caller's buffer after adding it; the list must still return "first".
    std::strcpy(text, "other");
    EXPECT_EQ(list.Add("second"), 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetAt(0), "first");
    EXPECT_STREQ(list.GetAt(1), "second");
    EXPECT_EQ(list.GetAt(2), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);

    // A 16-bit count: the list refuses what it could not count, and frees a long chain.
    for (int i = 0; i < 65536; ++i)
        list.Add("x");
    // The last of the 65536 additions was refused, since a 16-bit count would have wrapped to 0.
    EXPECT_EQ(list.GetCount(), 65535);
    EXPECT_EQ(list.Add("y"), 0);

    cStringObject object;
    EXPECT_EQ(object.GetText(), nullptr);
    EXPECT_EQ(object.SetText("a"), 1);
    // Refusing null must leave the earlier text in place.
    EXPECT_EQ(object.SetText(nullptr), 0);
    EXPECT_STREQ(object.GetText(), "a");
}

}  // namespace
}  // namespace korvalin
