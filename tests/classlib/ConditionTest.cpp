// Guards option conditions and option descriptors: a record given the wrong condition is
// dropped from, or wrongly kept in, every instance of its class.
#include "ClassLibFixture.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/OptionDescriptorRecord.h"
#include "classlib/PRSRecord.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using testing::BuildFile;

// Reads a run of sub-records as the record readers do: 22 and 23 set and clear the current
// condition, every other record is made with the condition in force.
std::vector<OptionCondition> ReadRecords(const std::vector<std::uint8_t>& bytes, StringTable& strings,
                                         OptionCondition& current)
{
    platform::MemFile file(bytes);
    ByteOrderArchive ar(file, platform::Archive::Mode::Load);
    ar.SetSwap(true);
    ClassLibReader in(ar, strings, current);
    std::vector<OptionCondition> made;
    // There is no record count in front of the run, so the end of the bytes is what ends it.
    while (in.Position() < in.Length()) {
        SubRecord record(in);
        if (record.Kind() == kConditionStartKind)
            ReadConditionStart(in);
        else if (record.Kind() == kConditionEndKind)
            ReadConditionEnd(in);
        else
            made.push_back(PRSRecord(in.CurrentCondition()).Condition);
    }
    return made;
}

TEST(ConditionTest, KindsTwentyTwoAndTwentyThreeSetAndClear)
{
    PRSRecord conditional(OptionCondition{5, 2});
    // The value -1 applies whatever the option holds, yet the option number is still written and
    // read.
    PRSRecord always(OptionCondition{9, -1});
    auto bytes = BuildFile([&](ClassLibWriter& out) {
        out.EmptyRecord(11);
        conditional.WriteConditionStart(out);
        out.EmptyRecord(11);
        out.EmptyRecord(11);
        PRSRecord::WriteConditionEnd(out);
        out.EmptyRecord(11);
        // No end marker follows this start, so the condition is still in force for the last record
        // and when the reading stops.
        always.WriteConditionStart(out);
        out.EmptyRecord(11);
    });
    StringTable strings;
    strings.BeginFile();  // base 1: the stored option 5 reads as 6
    OptionCondition current;
    auto made = ReadRecords(bytes, strings, current);
    // One entry per record of kind 11; the markers make none. The first and fourth stand outside
    // any condition, the two between share 5, read as 6, and the last has 9, read as 10.
    std::vector<OptionCondition> expected = {{0, -1}, {6, 2}, {6, 2}, {0, -1}, {10, -1}};
    EXPECT_EQ(made, expected);
    EXPECT_TRUE(made.back().IsUnconditional());  // value -1 applies always, whatever the option
}

TEST(ConditionTest, MergeAndCompatibility)
{
    PRSRecord none, a72(OptionCondition{7, 2}), a71(OptionCondition{7, 1});
    struct Case {
        const PRSRecord& a;
        const PRSRecord& b;
        OptionCondition merged;
        bool compatible;
    };
    // An unconditional record takes on the other's condition, from either side, and equal
    // conditions stay as they are. Two values of one option can never hold together, so that pair
    // is refused.
    const Case cases[] = {
        {none, a72, {7, 2}, true},
        {a72, none, {7, 2}, true},
        {a72, a72, {7, 2}, true},
        {a72, a71, {3, 3}, false},  // left unchanged
    };
    for (const Case& c : cases) {
        // Starts with a condition neither record has, so a refused merge shows up as {3, 3} still
        // standing.
        PRSRecord target(OptionCondition{3, 3});
        PRSRecord::MergeCondition(target, c.a, c.b);
        EXPECT_EQ(target.Condition, c.merged);
        EXPECT_EQ(PRSRecord::ConditionsCompatible(c.a, c.b), c.compatible);
    }
    // The copy must carry the condition along, or it would apply to every instance.
    EXPECT_EQ(a72.Clone()->Condition, (OptionCondition{7, 2}));
}

TEST(ConditionTest, EachFileStartsUnconditional)
{
    // A file that stopped inside a condition leaves it set; the next file must not inherit it.
    PRSInfo library;
    // Stands in for what an interrupted earlier read leaves behind.
    library.CurrentCondition = OptionCondition{7, 2};
    auto bytes = BuildFile([](ClassLibWriter& out) {
        testing::WriteGenr(out, "next");
        out.WriteEnd();
    });
    ASSERT_TRUE(testing::ReadBytes(library, bytes));
    EXPECT_TRUE(library.CurrentCondition.IsUnconditional());
    // Tested separately because a condition with value -1 counts as unconditional whatever its
    // option, so the check above would miss a leftover option number.
    EXPECT_EQ(library.CurrentCondition.option, 0);
}

// Reads one option descriptor straight from its bytes, without block or file header. The table is
// used as the caller passes it; as long as no file was begun on it, text numbers are not shifted.
OptionDescriptorRecord ReadOption(const std::vector<std::uint8_t>& bytes, StringTable& strings)
{
    platform::MemFile file(bytes);
    ByteOrderArchive ar(file, platform::Archive::Mode::Load);
    ar.SetSwap(true);
    OptionCondition current;
    ClassLibReader in(ar, strings, current);
    OptionDescriptorRecord option;
    option.Read(in);
    return option;
}

TEST(ConditionTest, OptionDescriptorRoundTripAndValueNames)
{
    StringTable strings;
    strings.Add(10, "Mode");
    strings.Add(11, "Mono");
    strings.Add(12, "Stereo");
    strings.Add(13, "Dual");
    OptionDescriptorRecord option;
    option.NameId = 10;
    // InitialValue is deliberately left unset: the reader fills both fields from the stored
    // default, so both must come back as 1.
    option.DefaultValue = 1;
    option.Flags = 6;
    option.ValueNames = {11, 12, 13};
    auto bytes = BuildFile([&](ClassLibWriter& out) { option.Write(out); });
    OptionDescriptorRecord back = ReadOption(bytes, strings);  // base 0: numbers as written
    EXPECT_EQ(back.GetName(strings), "Mode");
    EXPECT_EQ(back.InitialValue, 1);
    EXPECT_EQ(back.DefaultValue, 1);
    EXPECT_EQ(back.Flags, 6);
    EXPECT_EQ(back.GetValueName(1, strings), "Stereo");
    // The three value names have indexes 0 to 2; an index past them gives the text "Error" instead
    // of reading beyond the list.
    EXPECT_EQ(back.GetValueName(3, strings), "Error");

    option.ValueNames.clear();
    EXPECT_TRUE(ReadOption(BuildFile([&](ClassLibWriter& out) { option.Write(out); }), strings).ValueNames.empty());

    auto badKind = BuildFile([](ClassLibWriter& out) {
        // Written by hand because the writer would not produce the wrong kind; the closing 1 is
        // the number of value names that follow.
        out.WriteU16(10), out.WriteU16(0), out.WriteU16(0), out.WriteI16(1);
        out.BeginRecord(5);
        out.WriteU16(11);
        out.EndRecord();
    });
    try {
        ReadOption(badKind, strings);
        // Reached only if nothing was thrown; without it the test would pass on a reader that
        // accepts the record.
        FAIL() << "a value name of kind 5 was accepted";
    } catch (const CPRSException& e) {
        EXPECT_EQ(e.Code, kPrsUnrecognisedBlock);
        EXPECT_EQ(e.SourceModule, "OptionDescriptor");
    }
}

}  // namespace
}  // namespace korvalin
