// Guards the string table's numbering: a text merged or numbered wrongly across files makes
// every class, method and option of a later file show someone else's name.
#include "ClassLibFixture.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/StringTable.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using testing::BuildFile;
using testing::ReadBytes;
using testing::WriteGenr;

TEST(StringTableTest, HashSumsSignedBytesIgnoringCase)
{
    EXPECT_EQ(StringTableHash("abc"), 198);
    EXPECT_EQ(StringTableHash("ABC"), 198);
    EXPECT_EQ(StringTableHash(""), 0);
    EXPECT_EQ(StringTableHash(nullptr), 0);
    EXPECT_EQ(StringTableHash("\xff"), -1);
}

TEST(StringTableTest, NumbersRemapsAndGrowth)
{
    StringTable t;
    t.BeginFile();
    t.Add(0, "NULL");
    t.Add(1, "Total Configuration");
    t.BeginFile();
    EXPECT_EQ(t.FileBase(), 2);
    t.Add(7, "Gain");
    t.Add(8, "gain");  // differs only in case: a text of its own
    EXPECT_EQ(*t.Get(8), "gain");
    t.Add(41, "Gain");  // a second definition stores nothing and remaps
    EXPECT_EQ(t.Get(41), nullptr);
    EXPECT_EQ(t.HighestNumber(), 41);
    EXPECT_EQ(t.MapFileNumber(39), 7);
    EXPECT_EQ(t.MapFileNumber(40), 42);
    EXPECT_THROW(t.Add(7, "Other"), CPRSException);

    EXPECT_EQ(t.Capacity(), 1024u);
    t.Add(1024, "a");
    EXPECT_EQ(t.Capacity(), 2048u);
    t.Add(5000, "b");
    EXPECT_EQ(t.Capacity(), 5120u);

    // "NULL" is found as 0, which callers cannot tell from absent, so it gets a new number
    // whose definition is remapped to 0.
    EXPECT_EQ(t.Find("NULL"), 0);
    std::uint16_t n = t.AddOrFind("NULL");
    EXPECT_EQ(n, 5001);
    EXPECT_EQ(t.Get(n), nullptr);

    t.Clear();
    EXPECT_EQ(t.Get(7), nullptr);
    t.BeginFile();
    EXPECT_EQ(t.FileBase(), 5002);
    t.Add(7, "Gain");  // works as after construction
    EXPECT_EQ(*t.Get(7), "Gain");
}

TEST(StringTableTest, ARemovedSlotIsEmptyItsTextUnknownAndTrimLowersTheHighestSlot)
{
    StringTable t;
    t.BeginFile();
    t.Add(3, "Gain");
    t.Add(9, "Level");
    EXPECT_EQ(t.HighestSlot(), 9);

    std::unique_ptr<StringTable::Entry> entry = t.RemoveAt(9);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text, "Level");
    EXPECT_EQ(t.Get(9), nullptr);
    EXPECT_EQ(t.Find("Level"), 0) << "a removed text is no longer found";
    EXPECT_EQ(t.RemoveAt(9), nullptr) << "an empty slot hands nothing";
    EXPECT_EQ(t.RemoveAt(60000), nullptr) << "nor does a slot past the table";

    t.Trim();
    EXPECT_EQ(t.HighestSlot(), 3) << "the highest slot removed, the next one down is the highest";
    t.Add(9, "Mute");  // the emptied number takes a new text
    EXPECT_EQ(*t.Get(9), "Mute");
    EXPECT_EQ(t.Find("Gain"), 3);
}

TEST(StringTableTest, RemappingAcrossTwoFilesWithCollidingNumbers)
{
    // The first file numbers 40 texts 0..39 (base 2); the second file's number 3 repeats the
    // first file's text 5, and its numbers 0..4 collide with the first file's.
    std::vector<std::pair<std::uint16_t, std::string>> first, second;
    for (std::uint16_t i = 0; i < 40; ++i)
        first.emplace_back(i, "first " + std::to_string(i));
    for (std::uint16_t i = 0; i < 5; ++i)
        second.emplace_back(i, i == 3 ? "first 5" : "second " + std::to_string(i));

    PRSInfo library;
    ASSERT_TRUE(ReadBytes(library, BuildFile([&](ClassLibWriter& out) {
        WriteGenr(out, "one");
        out.WriteStdBlock(1, first);
        out.WriteEnd();
    })));
    EXPECT_EQ(library.GetString(7), "first 5");
    EXPECT_EQ(library.Strings.HighestNumber(), 41);
    ASSERT_TRUE(ReadBytes(library, BuildFile([&](ClassLibWriter& out) {
        WriteGenr(out, "two");
        out.WriteStdBlock(1, second);
        out.WriteEnd();
    })));
    EXPECT_EQ(library.Strings.FileBase(), 42);
    EXPECT_EQ(library.MapFileNumber(3), 7);
    EXPECT_EQ(library.MapFileNumber(0), 42);
    EXPECT_EQ(library.GetString(42), "second 0");
    EXPECT_EQ(library.GetString(45, "none"), "none");
    EXPECT_EQ(library.GetString(46), "second 4");
}

TEST(StringTableTest, SelectorsDecideWhichTablesLoad)
{
    PRSInfo library;
    ASSERT_TRUE(ReadBytes(library, BuildFile([&](ClassLibWriter& out) {
        WriteGenr(out, "sel");
        out.BeginBlock("STD");
        out.WriteI16(3);
        for (std::uint16_t selector : {0, 1, 2}) {
            out.BeginRecord(5);
            out.WriteU16(selector);
            out.WriteU16(0);
            out.WriteI16(1);
            out.BeginRecord(4);
            out.WriteU16(selector);
            out.WriteCountedString("table " + std::to_string(selector));
            out.EndRecord();
            out.EndRecord();
        }
        out.EndBlock();
        out.WriteEnd();
    })));
    EXPECT_EQ(library.GetString(2), "table 0");
    EXPECT_EQ(library.GetString(3), "table 1");
    EXPECT_EQ(library.GetString(4, "skipped"), "skipped");
    EXPECT_EQ(library.Strings.HighestNumber(), 3);  // the skipped table is not even counted
}

TEST(StringTableTest, ReadRectGivesEdges)
{
    auto bytes = BuildFile([](ClassLibWriter& out) {
        for (std::int16_t v : {10, 20, 30, 40, 5, 5, -10, -1})
            out.WriteI16(v);
    });
    platform::MemFile file(bytes);
    ByteOrderArchive ar(file, platform::Archive::Mode::Load);
    ar.SetSwap(true);
    StringTable strings;
    OptionCondition condition;
    ClassLibReader in(ar, strings, condition);
    ClassLibRect r = in.ReadRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
    r = in.ReadRect();
    EXPECT_EQ(r.right, -5);
    EXPECT_EQ(r.bottom, 4);
}

}  // namespace
}  // namespace korvalin
