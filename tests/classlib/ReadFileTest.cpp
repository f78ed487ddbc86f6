// Guards the block reader: bad or truncated files must stop with the right message and keep
// what was read before, and good files must be read block by block to the end.
#include "ClassLibFixture.h"

#include "classlib/CPRSException.h"
#include "classlib/DefaultLibrary.h"
#include "classlib/MethodDescriptorRecord.h"
#include "platform/RecordingUiServices.h"
#include "tests/support/DamagedLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

namespace korvalin {
namespace {

using testing::BuildFile;
using testing::ReadBytes;
using testing::WriteGenr;

// Puts a recording user interface in place for each test, so the messages a failed read shows can
// be compared as text. The global pointer is cleared in TearDown, while the object it points to
// still exists.
class ReadFileTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUi(&ui); }
    void TearDown() override { platform::SetUi(nullptr); }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& box : ui.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    platform::RecordingUiServices ui;
    // Fresh for each test. Tests that loop over cases make a PRSInfo of their own per round,
    // because a library remembers what it has read and refuses the same file again.
    PRSInfo library;
};

const std::vector<std::uint8_t> kExample = {0x47, 0x45, 0x4E, 0x52, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x00,
                                            0x00, 0x06, 0x00, 0x04, 0x41, 0x42, 0x00, 0x00, 0x45, 0x4E, 0x44, 0x00};

TEST_F(ReadFileTest, TheExampleFileByteForByte)
{
    // The same fixed bytes check the writer here and feed the reader below, so the two can't drift
    // away from the format together and still agree.
    EXPECT_EQ(BuildFile([](ClassLibWriter& out) {
                  WriteGenr(out, "AB");
                  out.WriteEnd();
              }),
              kExample);
    std::vector<std::uint8_t> trailing = kExample;
    trailing.insert(trailing.end(), {0xDE, 0xAD});  // bytes after the end block are never read
    ASSERT_TRUE(ReadBytes(library, trailing));
    ASSERT_EQ(library.GeneralInfoList.size(), 1u);
    EXPECT_EQ(library.GeneralInfoList[0]->Name, "AB");
    EXPECT_EQ(library.GeneralInfoList[0]->PresentFields, 1u);
    EXPECT_TRUE(Messages().empty());
}

// The tag in the file has to be a non-empty part of "GENR". "GEN" and "ENR" pass; an empty tag is
// refused although an empty string is part of any string.
TEST_F(ReadFileTest, FirstTagMustBePartOfTheExpectedTag)
{
    struct Case {
        const char* tag;
        bool accepted;
    };
    for (Case c : {Case{"GENR", true}, Case{"GEN", true}, Case{"ENR", true}, Case{"", false}, Case{"FILE", false},
                   Case{"END", false}}) {
        PRSInfo lib;
        auto bytes = BuildFile([&](ClassLibWriter& out) {
            // This case finishes the file right here, so that the end block is the very first
            // thing the reader meets.
            if (std::string(c.tag) == "END") {
                out.WriteEnd();
                return;
            }
            out.BeginBlock(c.tag);
            out.WriteI16(0);
            out.EndBlock();
            out.WriteEnd();
        });
        EXPECT_EQ(ReadBytes(lib, bytes), c.accepted) << c.tag;
        // The last error is looked at only after a refusal, since the pointer is followed without
        // a test.
        if (!c.accepted) {
            EXPECT_EQ(lib.LastReadError()->message, "Unrecognised block") << c.tag;
        }
    }
}

TEST_F(ReadFileTest, EveryErrorCodeHasItsMessage)
{
    const char* expected[] = {"Out of memory",          "Unrecognised block",
                              "Attempt to read macro file 'x.KMC' twice", "Corrupt file",
                              "General error",          "Implementation without class",
                              "Illegal style descriptor", "Missing string",
                              "Duplicate string entry number"};
    // A code without a message turns into "?" and shows up as a plain mismatch. The file name is
    // passed for each code but appears only in the text for code 2.
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(CPRSException::MessageFor(code, "x.KMC").value_or("?"), expected[code]) << code;
    EXPECT_FALSE(CPRSException::MessageFor(9, "x").has_value());
    EXPECT_FALSE(CPRSException::MessageFor(-1, "x").has_value());
}

// Each case puts its bad block between good ones. The blocks before it must stay in the library,
// the one after it must not be read, and exactly one message must appear.
TEST_F(ReadFileTest, BadBodiesStopTheFileWithTheirMessage)
{
    struct Case {
        const char* what;
        std::function<void(ClassLibWriter&)> body;
        std::string message;
    };
    const Case cases[] = {
        {"unknown block tag",
         [](ClassLibWriter& out) {
             out.BeginBlock("XXXX");
             out.EndBlock();
         },
         "Unrecognised block"},
        {"general-information kind 4",
         [](ClassLibWriter& out) {
             out.BeginBlock("GENR");
             out.WriteI16(1);
             out.BeginRecord(4);
             out.EndRecord();
             out.EndBlock();
         },
         "Unrecognised block"},
        {"string table of kind 6",
         [](ClassLibWriter& out) {
             out.BeginBlock("STD");
             out.WriteI16(1);
             out.BeginRecord(6);
             out.EndRecord();
             out.EndBlock();
         },
         "Unrecognised block"},
        {"number defined twice",
         [](ClassLibWriter& out) { out.WriteStdBlock(1, {{3, "a"}, {3, "b"}}); },
         "Duplicate string entry number"},
        {"counted string past the end",
         [](ClassLibWriter& out) {
             // Nests a record of kind 4 in one of kind 5. Its string claims 0xFFFF bytes while the
             // record ends right after the length, so the reader has to notice the end of the
             // data.
             out.BeginBlock("STD");
             out.WriteI16(1);
             out.BeginRecord(5);
             out.WriteU16(1), out.WriteU16(0), out.WriteI16(1);
             out.BeginRecord(4);
             out.WriteU16(3), out.WriteU16(0xFFFF);
             out.EndRecord();
             out.EndRecord();
             out.EndBlock();
         },
         "General error reading bad.KDI"},
        {"no end block",
         [](ClassLibWriter& out) {
             out.BeginBlock("FILE");
             out.EndBlock();
         },
         "General error reading bad.KDI"},
    };
    for (const Case& c : cases) {
        PRSInfo lib;
        ui.Clear();
        // The second general-information block shows whether reading went on: the list would then
        // hold two entries instead of one.
        auto bytes = BuildFile([&](ClassLibWriter& out) {
            WriteGenr(out, "good");
            out.WriteStdBlock(1, {{0, "kept"}});
            c.body(out);
            WriteGenr(out, "never read");
            out.WriteEnd();
        });
        // The 32 bytes cut off are the 4-byte end and the whole 28-byte "never read" block, which
        // leaves the FILE block last. The sum depends on the length of that text, so changing one
        // means changing the other.
        if (std::string(c.what) == "no end block")
            bytes.resize(bytes.size() - 4 - 8 - 16 - 4);  // drop the last block and the end
        EXPECT_FALSE(ReadBytes(lib, bytes, "bad.KDI")) << c.what;
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.what;
        // The file's string number 0 is found under 2 in the library: numbers from this file are
        // moved up by 2, as is the group name 5 that becomes 7 in a later test.
        EXPECT_EQ(lib.GetString(2), "kept") << c.what;  // earlier blocks stay
        EXPECT_EQ(lib.GeneralInfoList.size(), 1u) << c.what;
    }
}

TEST_F(ReadFileTest, TruncatedAnywhereNeverReadsPastTheEnd)
{
    auto bytes = BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "whole");
        out.WriteStdBlock(1, {{0, "alpha"}, {1, "beta"}});
        out.WriteEnd();
    });
    // Tries each length short of the whole, from an empty file to one that lacks just its last
    // byte. Each must fail with one message, neither silently nor with several.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        PRSInfo lib;
        ui.Clear();
        EXPECT_FALSE(ReadBytes(lib, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)}, "cut")) << n;
        ASSERT_EQ(ui.Boxes().size(), 1u) << n;
    }
}

TEST_F(ReadFileTest, BlocksEndWhereTheirLengthSays)
{
    ASSERT_TRUE(ReadBytes(library, BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "lengths");
        // The body is 10000 bytes, and the reader must reach the next tag by the block's length
        // alone.
        out.BeginBlock("FILE");  // any length, skipped
        for (int i = 0; i < 5000; ++i)
            out.WriteU16(0xABCD);
        out.EndBlock();
        // After the two words it uses, the reader must jump to the block's end; otherwise the
        // 0xFFFFFFFF left over would be taken for the next tag.
        out.BeginBlock("GROP");  // the group reader takes 4 bytes of 10
        out.WriteU16(0), out.WriteU16(5), out.WriteU32(0xFFFFFFFF), out.WriteU16(1);
        out.EndBlock();
        out.BeginBlock("GROP");  // same name: dropped silently
        out.WriteU16(9), out.WriteU16(5);
        out.EndBlock();
        out.BeginBlock("DBD");  // the dialog reader takes 8 bytes of 12 (and drops the ownerless dialog)
        out.WriteU16(1), out.WriteU32(300), out.WriteI16(0), out.WriteU32(0xFFFFFFFF);
        out.EndBlock();
        out.WriteEnd();
    })));
    // One group is left from two blocks because both carry name 5, which is looked up as 7 once
    // the file's strings have been added.
    ASSERT_EQ(library.GroupList.size(), 1u);
    EXPECT_EQ(library.GroupList[0]->NameId, 7);
    EXPECT_EQ(library.FindGroup(7), library.GroupList[0].get());
}

TEST_F(ReadFileTest, SameFileTwiceIsRefusedWithItsName)
{
    auto first = BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "Mixers");
        out.WriteStdBlock(1, {{0, "from first"}});
        out.WriteEnd();
    });
    // Differs from the first only in the case of its name and in having no strings. It is
    // accepted, so names are compared with case.
    auto differentCase = BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "MIXERS");
        out.WriteEnd();
    });
    EXPECT_TRUE(ReadBytes(library, first, "a.KDI"));
    EXPECT_TRUE(ReadBytes(library, differentCase, "c.KDI"));
    // The same bytes are refused under another file name, so it is not the file name that
    // identifies a library. The message gives the name of the file being read now, b.KDI, and not
    // that of the earlier one.
    EXPECT_FALSE(ReadBytes(library, first, "b.KDI"));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Attempt to read macro file 'b.KDI' twice"});
    EXPECT_EQ(library.GeneralInfoList.size(), 2u);
    // The refused read leaves the strings of the first one in place.
    EXPECT_EQ(library.GetString(2), "from first");
}

// Keeps splash and caption progress in separate lists, so a test can see which of the two was used
// and that the other was left alone.
class RecordingFeedback : public LibraryLoadFeedback {
public:
    bool IsStartupLoading() const override { return startup; }
    void SetSplashProgress(int percent) override { splash.push_back(percent); }
    void SetMainCaption(const std::string& text) override { captions.push_back(text); }
    // Answers for entry 1 alone. While oem is unset this is an empty optional, and the reader goes
    // on expecting its usual first tag.
    std::optional<std::string> GetOemInfoText(int entry) const override
    {
        return entry == 1 ? oem : std::nullopt;
    }
    bool startup = false;
    std::optional<std::string> oem;
    std::vector<int> splash;
    std::vector<std::string> captions;
};

TEST_F(ReadFileTest, ProgressGoesToTheSplashOrTheCaption)
{
    auto bytes = BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "progress");
        out.BeginBlock("FILE");
        out.WriteBytes(std::vector<char>(200).data(), 200);
        out.EndBlock();
        out.WriteEnd();
    });
    RecordingFeedback feedback;
    library.SetFeedback(&feedback);
    ASSERT_TRUE(ReadBytes(library, bytes, "p.KDI"));
    // Percentages are taken after each body is read, before the seek to the block's end.
    std::vector<std::string> captions = {"Reading 'p.KDI'  10 % done", "Reading 'p.KDI'  14 % done", ""};
    // The file is 238 bytes long. The first block ends at byte 26, which gives 10 %; the tag and
    // length of FILE end at byte 34, which gives 14 %, as its 200 bytes are not yet passed. The
    // empty text at the end clears the caption.
    EXPECT_EQ(feedback.captions, captions);

    // A second library is needed because the first would refuse the same file as read twice.
    PRSInfo second;
    feedback.startup = true;
    feedback.captions.clear();
    second.SetFeedback(&feedback);
    ASSERT_TRUE(ReadBytes(second, bytes, "p.KDI"));
    EXPECT_EQ(feedback.splash, (std::vector<int>{10, 14}));
    EXPECT_TRUE(feedback.captions.empty());
}

TEST_F(ReadFileTest, OemTextReplacesTheExpectedFirstTag)
{
    RecordingFeedback feedback;
    feedback.oem = "ACME";
    library.SetFeedback(&feedback);
    auto genr = BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "oem");
        out.WriteEnd();
    });
    // With the replacement in force the usual tag no longer opens a file; the two are not accepted
    // side by side.
    EXPECT_FALSE(ReadBytes(library, genr));
    auto acme = BuildFile([](ClassLibWriter& out) {
        out.BeginBlock("ACME");
        out.WriteI16(0);
        out.EndBlock();
        out.WriteEnd();
    });
    EXPECT_TRUE(ReadBytes(library, acme));
    // The block without any records still adds one entry, and the refused file before it added
    // none.
    EXPECT_EQ(library.GeneralInfoList.size(), 1u);
}

}  // namespace
}  // namespace korvalin

namespace korvalin {
namespace {

// The fuzz seed with the rarer record kinds must stay a readable file, or it seeds nothing.
TEST(CorpusSeedTest, RareKindsSeedReads)
{
    std::ifstream in(KORVALIN_SOURCE_DIR "/tests/classlib/corpus/classlib_readfile/rare-kinds", std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. If the file can't be opened the vector is empty, and the read below fails.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    PRSInfo library;
    EXPECT_TRUE(testing::ReadBytes(library, bytes));
    // Cleared before the first ASSERT, which leaves the test when it fails and would otherwise
    // keep the global pointing at a destroyed local object. No fixture does this here.
    platform::SetUi(nullptr);
    ASSERT_NE(library.FindBox(900), nullptr);
    EXPECT_EQ(library.FindBox(900)->ConditionalNames.size(), 1u);
    EXPECT_EQ(library.FindProcessor(2)->GetCapacity("Cycles"), 1000);
    ASSERT_NE(library.FindClass(901), nullptr);
    EXPECT_EQ(library.FindClass(901)->GetPorts().size(), 4u);
}

TEST_F(ReadFileTest, DamagedNumbersAreHeldAndToldOnceAndTheLibraryIsReadToItsEnd)
{
    // Refused, such a library dropped every class and device type after the damaged method,
    // and a design opened against it lost its devices; read as they stand, the numbers gave
    // every value bound to the method a curve that is no number.
    const std::vector<std::uint8_t> sound = BuildDefaultLibrary();
    // The undamaged read gives the tables to search and the class and box counts that each damaged
    // copy must still reach.
    ASSERT_TRUE(ReadBytes(library, sound));
    const std::vector<std::size_t> places = testing::ContinuousMethodPlaces(sound, 8);
    ASSERT_FALSE(places.empty());
    // A value of a preset table: its key (big-endian) and its real (little-endian).
    std::size_t tableValue = sound.size();
    // Takes the first table that has a key. The size of the file serves as "not found yet", and
    // the assertion after the loop relies on that.
    for (const auto& cls : library.ClassList)
        for (const auto& set : cls->ValueTableSets)
            for (const auto& table : set->Tables)
                if (!table->Keys.empty() && tableValue == sound.size()) {
                    // The pair's record (kind 37, length 8), its key and its real.
                    const std::uint32_t key = table->Keys[0];
                    // Rebuilds the pair as it lies in the file, so that its place can be searched
                    // for: four bytes of record header, four of key, then the real. Hence the 8
                    // added to the place found.
                    std::vector<std::uint8_t> pair = {0, kValueTablePairKind, 0, 8, std::uint8_t(key >> 24),
                                                      std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)};
                    pair.resize(pair.size() + sizeof(float));
                    std::memcpy(pair.data() + 8, &table->Values[0], sizeof(float));
                    tableValue = testing::PlaceOf(sound, pair) + 8;
                }
    ASSERT_LT(tableValue, sound.size());
    const std::size_t classes = library.ClassList.size(), boxes = library.BoxList.size();

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each pair is an offset into a method's numbers and the value written there. The 1e308 cases
    // are finite, so a test for NaN and infinity alone would let them through.
    for (const auto& [offset, number] : {std::pair{0, nan}, std::pair{8, nan}, std::pair{16, nan},
                                         std::pair{26, nan}, std::pair{0, -inf}, std::pair{8, inf},
                                         std::pair{16, inf}, std::pair{26, -inf}, std::pair{0, -1e308},
                                         std::pair{8, 1e308}}) {
        SCOPED_TRACE(std::to_string(offset) + ": " + std::to_string(number));
        // Starts from the sound bytes each time, so damage doesn't pile up from one case to the
        // next. Within a case the same field is damaged in each method found.
        std::vector<std::uint8_t> damaged = sound;
        for (std::size_t place : places)
            std::memcpy(damaged.data() + place + offset, &number, sizeof number);
        const float tableNan = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(damaged.data() + tableValue, &tableNan, sizeof tableNan);
        PRSInfo lib;
        ui.Clear();
        EXPECT_TRUE(ReadBytes(lib, damaged));
        EXPECT_EQ(lib.ClassList.size(), classes);
        EXPECT_EQ(lib.BoxList.size(), boxes);
        EXPECT_TRUE(lib.FilesCutShort().empty());
        // One more than the methods, for the table value damaged in the same round. The message is
        // checked by its beginning only, so the wording after the count may change.
        const std::string told = "'test.KDI' holds " + std::to_string(places.size() + 1) + " damaged numbers";
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].rfind(told, 0), 0u) << Messages()[0];
        for (const auto& cls : lib.ClassList) {
            // The range is checked as well as its ends, because two finite ends can still
            // overflow: 1e308 minus -1e308 is infinite.
            for (MethodDescriptorRecord* m : cls->GetMethods())
                if (auto* c = dynamic_cast<ContinuousMethodDescriptorRecord*>(m))
                    for (double v : {c->Minimum, c->Maximum, c->Default, c->Step, c->Maximum - c->Minimum})
                        EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1e15) << v;
            for (const auto& set : cls->ValueTableSets)
                for (const auto& table : set->Tables)
                    for (float v : table->Values)
                        EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST_F(ReadFileTest, AFileThatStopsShortIsNamedAsCutShortButOneReadTwiceIsNot)
{
    const std::vector<std::uint8_t> sound = BuildDefaultLibrary();
    std::vector<std::uint8_t> cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 2));
    // The first half already holds the library's name, which is why the complete file is refused
    // on the next line. That second refusal must not add another entry to the list.
    EXPECT_FALSE(ReadBytes(library, cut, "cut.KDI"));
    EXPECT_FALSE(ReadBytes(library, sound, "cut.KDI"));  // the same library again: read twice
    EXPECT_EQ(library.FilesCutShort(), std::vector<std::string>{"cut.KDI"});
    PRSInfo whole;
    ASSERT_TRUE(ReadBytes(whole, sound));
    // Refused for being read twice, with nothing missing from the file, so it must not count as
    // cut short.
    EXPECT_FALSE(ReadBytes(whole, sound, "again.KDI"));
    EXPECT_TRUE(whole.FilesCutShort().empty());
    library.RemoveAll();  // a library read again starts whole
    EXPECT_TRUE(library.FilesCutShort().empty());
}

}  // namespace
}  // namespace korvalin
