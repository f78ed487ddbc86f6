// Guards class implementations, primitives and processors: which configurations can hold a
// class, where each primitive's value words start, and what resources a primitive needs.
#include "RecordReader.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/OptionSettings.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using testing::BuildFile;
using testing::ErrorOf;
using testing::ReadBack;
using testing::ReadBytes;
using testing::WriteGenr;

// A single token of 0 and the number acts as a constant in these tests: the value block built from
// Const(4) counts as four words.
Expression Const(std::int32_t v)
{
    Expression e;
    e.Tokens = {{0, v}};
    return e;
}

// Returns the use to a caller that moves it into PrimitiveUses. Without a condition argument the
// use applies to any instance, which the layout test below relies on when it adds up sizes.
std::unique_ptr<PrimitiveUseRecord> Use(std::uint16_t primitive, std::uint16_t index, OptionCondition c = {})
{
    auto use = std::make_unique<PrimitiveUseRecord>(c);
    use->PrimitiveId = primitive;
    use->UseIndex = index;
    return use;
}

TEST(ImplementationTest, FitsConfigurationsByPrimitive)
{
    ClassImplementation impl;
    EXPECT_TRUE(impl.FitsConfiguration({}));  // no uses fit everything
    impl.PrimitiveUses.push_back(Use(12, 1));
    impl.PrimitiveUses.push_back(Use(0, 2));  // needs nothing
    // The list {12} is enough for both uses: 12 is in it, and primitive 0 does not have to be
    // listed.
    EXPECT_TRUE(impl.FitsConfiguration({12}));
    impl.PrimitiveUses.push_back(Use(7, 3, OptionCondition{1, 1}));  // conditions do not matter
    // Primitive 7 is not in the list, so the fit fails, although its use would exist only while
    // option 1 has the value 1.
    EXPECT_FALSE(impl.FitsConfiguration({12}));
}

// Covers three ranges: one of four ports, one that is empty and one far too long.
TEST(ImplementationTest, RangedConnectionsExpand)
{
    ClassImplementation impl;
    auto ranged = std::make_unique<RangedConnectionRecord>();
    // One stored record stands for several connections. The index is added to all three ports, so
    // the copy for index 3 runs from 203 to 303 with class port 403.
    ranged->SourcePort = 200, ranged->TargetPort = 300, ranged->ClassPort = 400;
    ranged->FirstIndex = Const(0);
    ranged->LastIndex = Const(3);
    // First index 2 with last index 1 is an empty range. It must add no copy, which is why the
    // total below stays at the four copies of the first range.
    auto none = std::make_unique<RangedConnectionRecord>();
    none->FirstIndex = Const(2);
    none->LastIndex = Const(1);
    impl.Connections.push_back(std::move(ranged));
    impl.Connections.push_back(std::move(none));
    auto expanded = impl.GetExpandedConnections(nullptr);
    // An ASSERT, since the next lines read element 3 of the vector.
    ASSERT_EQ(expanded.size(), 4u);
    EXPECT_EQ(expanded[3]->SourcePort, 203);
    EXPECT_EQ(expanded[3]->TargetPort, 303);
    EXPECT_EQ(expanded[3]->ClassPort, 403);
    // The lookup works on expanded copies, not on stored records: no record holds port 402, but
    // the copy for index 2 has class port 400 + 2 and element port 200 + 2.
    auto feeds = impl.GetConnectionsTo(402, nullptr);
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0]->ElementPort, 202);
    EXPECT_EQ(feeds[0]->Compensate, 1);

    // A stored range of two billion ports is held to a sane number of copies.
    ClassImplementation huge;
    auto wide = std::make_unique<RangedConnectionRecord>();
    wide->FirstIndex = Const(0);
    wide->LastIndex = Const(2000000000);
    huge.Connections.push_back(std::move(wide));
    // The range 0 to 2000000000 is cut to exactly kMaxRangeCount copies. It is neither dropped nor
    // expanded in full.
    EXPECT_EQ(huge.GetExpandedConnections(nullptr).size(), static_cast<std::size_t>(kMaxRangeCount));
}

struct OneOption : OptionSettings {
    explicit OneOption(std::uint16_t value)
    {
        auto s = std::make_unique<CDEVOptionSetting>();
        s->Id = 9;
        s->Value = value;
        Settings.push_back(std::move(s));
    }
};

// The words of an implementation lie one use after another, in the order of the uses. A use whose
// condition fails takes no room, so the base of a later use depends on the instance's options.
TEST(ImplementationTest, CoefficientLayoutSkipsUsesThatDoNotApply)
{
    PRSInfo library;
    for (auto [id, size] : {std::pair{1, 4}, {2, 8}, {3, 2}}) {
        auto p = std::make_unique<PrimitiveRecord>();
        p->PrimitiveId = static_cast<std::uint16_t>(id);
        p->Parameters.push_back({PrimitiveRecord::kValueBlock, 0, Const(size)});
        // A computed word takes no part in the layout. Were it counted, the 100 would show at once
        // in the small bases and lengths expected below.
        p->Parameters.push_back({PrimitiveRecord::kComputedWord, 1, Const(100)});
        library.PrimitiveList.push_back(std::move(p));
    }
    EXPECT_EQ(library.GetMaxPrimitiveId(), 3);
    ClassImplementation written;
    written.Id = 0;
    written.PrimitiveUses.push_back(Use(1, 1));
    // Exists only while option 9 has the value 1. Its primitive is the largest, 8 words, so
    // counting it by mistake would move the base of use 3 from 4 to 12.
    written.PrimitiveUses.push_back(Use(2, 2, OptionCondition{9, 1}));
    written.PrimitiveUses.push_back(Use(3, 3));
    ClassImplementation impl;
    // The block sizes live in the library's primitives, and GetCoefficientBase takes no library
    // argument. Reading with the library passed along is what lets impl find them.
    ReadBack([&](ClassLibWriter& out) { written.Write(out); }, [&](ClassLibReader& in) { impl.Read(in); },
             &library);
    // Read into the library, so the stored option 9 is mapped with the library's file base;
    // compare against the mapped number.
    std::uint16_t option = impl.PrimitiveUses[1]->ConditionOption();
    // An instance with the mapped option at 0, so the condition of use 2, which wants 1, does not
    // hold. The type is local because the mapped id is known only after the read.
    struct Mapped : OptionSettings {
        explicit Mapped(std::uint16_t id)
        {
            auto s = std::make_unique<CDEVOptionSetting>();
            s->Id = id;
            s->Value = 0;
            Settings.push_back(std::move(s));
        }
    } instance(option);
    // Starting from -1 makes a call that leaves its outputs alone fail the checks.
    std::int32_t base = -1, length = -1;
    impl.GetCoefficientBase(&instance, 3, base, length, nullptr);
    // Use 1 takes words 0 to 3 and use 2 is skipped, so use 3 starts at 4 and has the 2 words of
    // primitive 3.
    EXPECT_EQ(base, 4);
    EXPECT_EQ(length, 2);
    // The total follows the same rule as the bases: 4 + 2, without the 8 words of the skipped use.
    EXPECT_EQ(impl.GetCoefficientCount(&instance, nullptr), 6);
    // No use has index 9. The search then ends behind the last word, giving the total 6 as base
    // and 0 as length.
    impl.GetCoefficientBase(&instance, 9, base, length, nullptr);
    EXPECT_EQ(base, 6);
    EXPECT_EQ(length, 0);
    // The library carries the current condition while records are read. It has to be clear again
    // afterwards, or the next records would inherit the condition of use 2.
    EXPECT_TRUE(library.CurrentCondition.IsUnconditional());
}

// The limit must hold at both levels: for the blocks within one primitive and for the uses within
// one implementation.
TEST(ImplementationTest, ValueBlockSizesFromALibraryAreHeldSoTheirSumsCannotOverflow)
{
    // The sizes are a library's expressions: summed in 32 bits they overflowed, and the sum
    // sized an object's coefficients without a bound.
    PRSInfo library;
    // The first pair adds up to 2^31, one more than a 32-bit signed integer can hold. The negative
    // entries test the lower end, and {7, 3} shows that ordinary sizes pass unchanged.
    const std::vector<std::vector<std::int32_t>> blocks = {
        {1 << 30, 1 << 30}, {INT32_MAX, INT32_MAX}, {-5}, {INT32_MIN, INT32_MIN}, {7, 3}};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        auto p = std::make_unique<PrimitiveRecord>();
        // Ids start at 1, because a use of primitive 0 stands for one that needs nothing.
        p->PrimitiveId = static_cast<std::uint16_t>(i + 1);
        for (std::int32_t size : blocks[i])
            p->Parameters.push_back({PrimitiveRecord::kValueBlock, 0, Const(size)});
        library.PrimitiveList.push_back(std::move(p));
    }
    // Sums that are too large stop at kMostCoefficientWords, negative ones count as 0, and 7 + 3
    // stays 10.
    const std::int32_t expected[] = {kMostCoefficientWords, kMostCoefficientWords, 0, 0, 10};
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(library.FindPrimitive(static_cast<std::uint16_t>(i + 1))->SumValueBlocks(nullptr, nullptr, 0, 0),
                  expected[i]);
    ClassImplementation written;
    written.Id = 0;
    for (std::uint16_t id = 1; id <= blocks.size(); ++id)
        written.PrimitiveUses.push_back(Use(id, id));
    ClassImplementation impl;
    ReadBack([&](ClassLibWriter& out) { written.Write(out); }, [&](ClassLibReader& in) { impl.Read(in); },
             &library);
    // Primitives 1 and 2 each reach the limit by themselves, so the running total over the uses
    // has to be held as well.
    EXPECT_EQ(impl.GetCoefficientCount(nullptr, nullptr), kMostCoefficientWords);
    std::int32_t base = -1, length = -1;
    // The uses before number 5 have already filled the limit. Its base therefore stays there and
    // its length becomes 0, although its primitive alone would need 10 words.
    impl.GetCoefficientBase(nullptr, 5, base, length, nullptr);
    EXPECT_EQ(base, kMostCoefficientWords);
    EXPECT_EQ(length, 0);
    // Use 1 alone fills the limit, so use 2 is already left without room. Base plus length thus
    // stays within the total.
    impl.GetCoefficientBase(nullptr, 2, base, length, nullptr);
    EXPECT_EQ(base, kMostCoefficientWords);
    EXPECT_EQ(length, 0);
}

TEST(ImplementationTest, ImplementationBlocksFindTheirClass)
{
    platform::RecordingUiServices ui;
    // Messages go to the local recorder from here on. The pointer is cleared at the end of the
    // test, before the recorder goes out of scope.
    platform::SetUi(&ui);
    ClassImplementation impl;
    impl.Id = 0;
    impl.PrimitiveUses.push_back(Use(5, 1, OptionCondition{0, 1}));
    // The file declares class 300 whatever the argument is; the argument chooses the class that
    // the "CLSI" block refers to. It is also part of the GENR name, so the two files do not share
    // one.
    auto file = [&](std::uint32_t classId) {
        return BuildFile([&](ClassLibWriter& out) {
            WriteGenr(out, "impl " + std::to_string(classId));
            out.WriteStdBlock(1, {{0, "DSP"}});
            out.BeginBlock("CLS");
            out.WriteU32(300), out.WriteU16(0), out.WriteU32(0), out.WriteI16(0);
            out.EndBlock();
            out.BeginBlock("CLSI");
            out.WriteU32(classId);
            // An implementation that leaves its condition open: the reader closes it.
            out.WriteU16(0);
            // Two records follow: the start of a condition and one primitive use. No record ends
            // the condition.
            out.WriteI16(2);
            PRSRecord(OptionCondition{0, 1}).WriteConditionStart(out);
            out.BeginRecord(24);
            impl.PrimitiveUses[0]->Write(out);
            out.EndRecord();
            out.EndBlock();
            out.WriteEnd();
        });
    };
    PRSInfo library;
    ASSERT_TRUE(ReadBytes(library, file(300)));
    ASSERT_EQ(library.FindClass(300)->Implementations.size(), 1u);
    // The implementation was written with id 0 and is found under 2, because ids from a file are
    // moved by the library's file base.
    EXPECT_EQ(library.FindClass(300)->FindImplementation(2), library.FindClass(300)->Implementations[0].get());
    EXPECT_EQ(library.FindClass(300)->GetPrimitiveEntries(2)[0]->ConditionValue(), 1);
    // Shows that the condition left open in the block did not leak into the library's state.
    EXPECT_TRUE(library.CurrentCondition.IsUnconditional());
    // There is no class 301, neither in this file nor from the first one, so the whole read
    // reports failure along with the message.
    EXPECT_FALSE(ReadBytes(library, file(301)));
    EXPECT_EQ(ui.Boxes().back().text, "Implementation without class");
    platform::SetUi(nullptr);
}

TEST(PrimitiveTest, ResourcesAndValueBlocks)
{
    PRSInfo library;
    PrimitiveRecord written;
    written.PrimitiveId = 12;
    written.NameId = 0;
    written.TableValue = 3;
    // Name 1 appears twice, with 40 and then 50, to show which entry a lookup takes. Name 2 alone
    // gets a shared amount, 100, next to its own 7.
    for (auto [name, amount] : {std::pair{1, 40}, {1, 50}, {2, 7}}) {
        auto r = std::make_unique<PrimitiveResourceRecord>();
        r->NameId = static_cast<std::uint16_t>(name);
        r->Amount = Const(amount);
        if (name == 2)
            r->SharedAmount = Const(100);
        written.Resources.push_back(std::move(r));
    }
    written.Parameters.push_back({PrimitiveRecord::kValueBlock, 0, Const(4)});
    written.Parameters.push_back({PrimitiveRecord::kValueBlock, 1, Const(6)});
    written.Parameters.push_back({PrimitiveRecord::kComputedWord, 2, Const(9)});
    auto port = std::make_unique<PortDescriptorRecord>();
    port->NameId = 3;
    written.Ports.push_back(std::move(port));
    ASSERT_TRUE(ReadBytes(library, BuildFile([&](ClassLibWriter& out) {
        WriteGenr(out, "prims");
        out.WriteStdBlock(1, {{0, "Delay"}, {1, "Cycles"}, {2, "X-memory"}, {3, "In"}});
        out.BeginBlock("PRIM");
        written.Write(out);
        out.EndBlock();
        out.BeginBlock("PRIM");
        // Primitive 13 has a record count of 0, so it comes without resources, ports and table
        // value.
        out.WriteU16(0), out.WriteU16(13), out.WriteU16(0), out.WriteI16(0);
        out.EndBlock();
        out.WriteEnd();
    })));
    PrimitiveRecord* p = library.FindPrimitive(12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->TableValue, 3);
    EXPECT_EQ(p->EvaluateResource("Cycles", nullptr, nullptr, 0, 0), 40);  // the first wins
    EXPECT_EQ(p->EvaluateResource("x-memory", nullptr, nullptr, 0, 0), 0);  // exact names
    EXPECT_EQ(p->EvaluateSharedResource("X-memory", nullptr, nullptr, 0, 0), 100);
    EXPECT_EQ(p->EvaluateSharedResource("Cycles", nullptr, nullptr, 0, 0), 0);  // none: empty
    // The two value blocks give 4 + 6. The computed word with its 9 is left out.
    EXPECT_EQ(p->SumValueBlocks(nullptr, nullptr, 0, 0), 10);
    EXPECT_EQ(p->Ports.size(), 1u);
    PrimitiveRecord* bare = library.FindPrimitive(13);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->TableValue, 0);
    // A primitive without resource records answers 0 instead of failing.
    EXPECT_EQ(bare->EvaluateResource("Cycles", nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(library.GetMaxPrimitiveId(), 13);

    std::string module;
    // Record kind 24 holds a primitive use inside a "CLSI" block, but it is not accepted in a
    // primitive. The error also carries the name of the module that raised it.
    EXPECT_EQ(ErrorOf(
                  [](ClassLibWriter& out) {
                      out.WriteU16(0), out.WriteU16(1), out.WriteU16(0), out.WriteI16(1);
                      out.EmptyRecord(24);
                  },
                  [](ClassLibReader& in) { PrimitiveRecord().Read(in); }, &module),
              kPrsUnrecognisedBlock);
    EXPECT_EQ(module, "PRSPrimitive");
}

TEST(ProcessorTest, CapacitiesResourcesAndEntries)
{
    PRSInfo library;
    ASSERT_TRUE(ReadBytes(library, BuildFile([&](ClassLibWriter& out) {
        WriteGenr(out, "procs");
        out.WriteStdBlock(1, {{0, "DSP56"}, {1, "Cycles"}, {2, "Picture"}});
        out.BeginBlock("PROC");
        // The count of 3 covers the one record of kind 8 and the two of kind 15 that follow.
        out.WriteU16(0), out.WriteU16(0), out.WriteI16(3);
        out.BeginRecord(8);
        out.WriteU32(1), out.WriteU32(2), out.WriteU32(3);
        out.EndRecord();
        // Both capacities are stored under name 1, "Cycles". The two are kept, but GetCapacity
        // answers with the first, 1000.
        for (std::int32_t v : {1000, 2000}) {
            out.BeginRecord(15);
            NamedValueRecord{1, v, 0}.Write(out);
            out.EndRecord();
        }
        out.EndBlock();
        out.BeginBlock("RES");
        out.WriteI16(2);
        // Resource ids move by the file base just like processor ids: 2 in the file is found as 4,
        // and 0 as 2.
        ResourceDescriptorRecord{2, 0, {}}.Write(out);
        ResourceDescriptorRecord{0, 3, {1, 2, 3}}.Write(out);
        out.EndBlock();
        out.WriteEnd();
    })));
    ProcessorDescriptorRecord* dsp = library.FindProcessor(2);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->Capacities.size(), 2u);
    EXPECT_EQ(dsp->GetCapacity("Cycles"), 1000);
    // Capacity names are compared with their case, and an unknown name gives 0.
    EXPECT_EQ(dsp->GetCapacity("cycles"), 0);
    EXPECT_EQ(library.GetFirstProcessorId(), 2);
    EXPECT_TRUE(library.FindResource(4)->Data.empty());
    EXPECT_EQ(library.FindResource(2)->Data, (std::vector<std::uint8_t>{1, 2, 3}));

    // A stored size larger than the file is refused before anything is allocated.
    EXPECT_FALSE(ReadBytes(library, BuildFile([&](ClassLibWriter& out) {
        WriteGenr(out, "huge resource");
        out.BeginBlock("RES");
        // Announces almost 4 GB of data and then ends the block without any.
        out.WriteI16(1), out.WriteU16(0), out.WriteU32(0xFFFFFFF0);
        out.EndBlock();
        out.WriteEnd();
    })));

    // The caller passes the entry length, and it decides what is read. Four bytes hold just the
    // two 16-bit fields and leave Value at 0; eight bytes add the 32-bit value, here 77.
    for (auto [entryLength, value] : {std::pair{4, 0}, {8, 77}}) {
        int length = entryLength;  // lambdas cannot capture structured bindings on every compiler
        BoxImplementationEntry entry;
        ReadBack(
            [&](ClassLibWriter& out) {
                out.WriteU16(1), out.WriteU16(2);
                if (length == 8)
                    out.WriteI32(77);
            },
            [&](ClassLibReader& in) { entry.Read(in, static_cast<std::uint16_t>(length)); });
        EXPECT_EQ(entry.Value, value) << length;
    }
}

}  // namespace
}  // namespace korvalin
