// Guards the class descriptor: its records, their conditions and the look-ups instances and
// the compiler ask of it, read back exactly as the writer wrote them.
#include "RecordReader.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/OptionSettings.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <vector>

namespace korvalin {
namespace {

using testing::BuildFile;
using testing::ReadBytes;
using testing::WriteGenr;

// Builds class descriptors from small method and option helpers and checks them in two ways.
// Round-trip tests write a class into a file, read it into a PRSInfo and follow how text and
// option numbers move into the library's own numbering. The others query a descriptor held in
// memory, setting method look-ups by code against list order, option settings and a plain walk of
// the list. A shared fixture keeps a recording UI installed for the length of each test, so failed
// reads have somewhere to report.
std::unique_ptr<MethodDescriptorRecord> Method(std::int32_t code, OptionCondition condition = {})
{
    auto m = std::make_unique<ContinuousMethodDescriptorRecord>(condition);
    m->MethodCode = code;
    m->DataType = 128;
    m->Default = -6.0;
    m->Maximum = 10.0;
    m->Minimum = -60.0;
    return m;
}

// The one initial value goes into both the default and the initial field, so later checks on a
// setting's value do not depend on which of the two is used.
std::unique_ptr<OptionDescriptorRecord> Option(std::uint16_t name, std::uint16_t flags, std::uint16_t initial = 0)
{
    auto o = std::make_unique<OptionDescriptorRecord>();
    o->NameId = name;
    o->Flags = flags;
    o->DefaultValue = o->InitialValue = initial;
    o->ValueNames = {1, 2};
    return o;
}

// A class with conditional methods, written into a file with its texts (file numbers 0..5,
// read with base 2).
std::vector<std::uint8_t> ClassFile(const ClassDescriptor& cls)
{
    return BuildFile([&](ClassLibWriter& out) {
        WriteGenr(out, "classes");
        // The library already holds texts 0 and 1 of its own, so number n here becomes n + 2 after
        // reading: "Mode" goes from 1 to 3 and "In" from 4 to 6.
        out.WriteStdBlock(1, {{0, "Gain"}, {1, "Mode"}, {2, "Level"}, {3, "Mute"}, {4, "In"}, {5, "Out"}});
        out.BeginBlock("CLS");
        cls.Write(out);
        out.EndBlock();
        out.WriteEnd();
    });
}

class ClassDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUi(&ui); }
    // Runs before the fixture's members are destroyed, so the global pointer never outlives the
    // recorder it points to.
    void TearDown() override { platform::SetUi(nullptr); }
    platform::RecordingUiServices ui;
};

TEST_F(ClassDescriptorTest, RecordsRoundTripWithTheirConditions)
{
    ClassDescriptor cls;
    cls.Id = 300;
    cls.NameId = 0;
    cls.HeaderValue = 0x1234;
    cls.DescriptorFlags = 2;
    cls.GroupId = 5;
    cls.ExtraValue = 77;
    cls.Options.push_back(Option(1, 7, 1));
    cls.Options.push_back(Option(3, 6));
    // An option given by name alone, without a descriptor; the class expects the device type to
    // supply the rest.
    cls.OptionNames = {4};
    cls.Methods.push_back(Method(1));
    // Methods 2 and 3 hang on the two values of the same option, so at most one of them applies to
    // an instance, while method 1 has no condition and applies to both.
    cls.Methods.push_back(Method(2, OptionCondition{1, 1}));
    cls.Methods.push_back(Method(3, OptionCondition{1, 0}));
    auto port = std::make_unique<PortDescriptorRecord>();
    port->NameId = 4;
    cls.Ports.push_back(std::move(port));
    auto name = std::make_unique<StringIdRecord>(OptionCondition{1, 1});
    name->NameId = 5;
    cls.ConditionalNames.push_back(std::move(name));

    PRSInfo library;
    ASSERT_TRUE(ReadBytes(library, ClassFile(cls)));
    ClassDescriptor* back = library.FindClass(300);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "Gain");
    EXPECT_EQ(back->HeaderValue, 0x1234u);
    EXPECT_EQ(back->DescriptorFlags, 2);
    // The group is a text number and is shifted like the names, 5 + 2 = 7, whereas HeaderValue,
    // DescriptorFlags and ExtraValue are plain numbers and come back unchanged.
    EXPECT_EQ(back->GroupId, 7);
    EXPECT_EQ(back->ExtraValue, 77u);
    ASSERT_EQ(back->Methods.size(), 3u);
    // Option 1 of the file is "Mode", number 3 in the library.
    EXPECT_TRUE(back->Methods[0]->Condition.IsUnconditional());
    // Written without a condition, read back as exactly that: the look-up for {0, -1} finds it.
    EXPECT_EQ(back->Methods[0]->Condition, OptionCondition{});
    EXPECT_EQ(back->GetMethodsWithCondition(0, -1), std::vector<MethodDescriptorRecord*>{back->Methods[0].get()});
    EXPECT_EQ(back->Ports[0]->Condition, OptionCondition{});
    EXPECT_EQ(back->Methods[1]->Condition, (OptionCondition{3, 1}));
    EXPECT_EQ(back->GetMethodsWithCondition(3, 1), std::vector<MethodDescriptorRecord*>{back->Methods[1].get()});
    // The plain look-up by code pays no heed to conditions: method 3 is found although it depends
    // on an option value.
    EXPECT_EQ(back->FindMethod(3), back->Methods[2].get());
    EXPECT_EQ(back->FindOptionByMask(6), back->Options[0].get());  // flags 7 contain 6
    // Both options contain bit 2 (flags 7 and 6), and the first in the list is returned.
    EXPECT_EQ(back->FindOptionByMask(2), back->Options[0].get());
    // Two option descriptors and one option name count together, giving 3.
    EXPECT_EQ(back->GetOptionCount(), 3u);
    EXPECT_TRUE(back->HasOption(6));   // an option name taken from the device type
    EXPECT_FALSE(back->HasOption(7));
    EXPECT_EQ(back->GetConditionalNames().size(), 1u);
    // The port's name was 4 in the file, so 6 here.
    EXPECT_EQ(back->Ports[0]->NameId, 6);
    EXPECT_TRUE(library.CurrentCondition.IsUnconditional());  // every record closed its condition

    // Only the records the instance's options admit remain.
    struct ModeSetting : OptionSettings {
        explicit ModeSetting(std::uint16_t mode)
        {
            auto s = std::make_unique<CDEVOptionSetting>();
            // The setting is keyed by the library's number of "Mode", 3, not by the file's 1; with
            // the file's number no condition would match.
            s->Id = 3;
            s->Value = mode;
            Settings.push_back(std::move(s));
        }
    };
    // Mode 1 keeps methods 1 and 2, mode 0 keeps 1 and 3. The unconditional method stays in both,
    // and list order is kept.
    for (auto [mode, kept] : {std::pair{1, std::vector<std::int32_t>{1, 2}}, {0, std::vector<std::int32_t>{1, 3}}}) {
        ModeSetting instance(static_cast<std::uint16_t>(mode));
        std::vector<MethodDescriptorRecord*> all = back->GetMethods(), applicable;
        instance.SelectApplicable(applicable, all);
        std::vector<std::int32_t> codes;
        for (auto* m : applicable)
            codes.push_back(m->MethodCode);
        EXPECT_EQ(codes, kept) << mode;
    }
    // One packet comes from each of the three methods, and a packet keeps its method's condition
    // so that it can still be filtered for an instance.
    auto packets = back->CollectValuePackets();
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[1]->Condition, (OptionCondition{3, 1}));
    // A value no default produces, so that an untouched variable can be told from a written one.
    std::uint16_t s = 99;
    // With the last argument true, the call leaves this method's output alone; with false it
    // writes the default.
    back->GetMethodDefaultAsShort(1, s, true);
    EXPECT_EQ(s, 99);
    back->GetMethodDefaultAsShort(1, s, false);
    // The default -6.0 is stored in an unsigned 16-bit variable as 65530, so it has to be cast
    // back to compare as -6.
    EXPECT_EQ(static_cast<std::int16_t>(s), -6);
    double d = 0;
    library.GetMethodDefaultAsDouble(300, 2, d);
    EXPECT_EQ(d, -6.0);
    // Through the library by class id, as the class answers; a class not there leaves it.
    std::uint16_t viaLibrary = 0;
    library.GetMethodDefaultAsShort(300, 1, viaLibrary);
    EXPECT_EQ(viaLibrary, s);
    // When the class is missing, the output keeps what the caller put in, so callers must set it
    // beforehand.
    std::uint16_t untouched = 7;
    library.GetMethodDefaultAsShort(301, 1, untouched);
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(library.FindClassMethod(301, 1), nullptr);
}

TEST_F(ClassDescriptorTest, OptionSettingsTakeKeyedOptionsFromTheDeviceType)
{
    ClassDescriptor cls;
    cls.Options.push_back(Option(10, 0, 1));
    cls.Options.push_back(Option(11, 0, 0));
    // The class only names option 20; its value has to come from the keyed option of that name in
    // the box.
    cls.OptionNames = {20};
    BoxDescriptorRecord box;
    box.KeyedOptions.push_back(Option(19, 0, 4));
    // Listed second, behind option 19, so a look-up that just took the first keyed option would
    // give 4 instead of 5.
    box.KeyedOptions.push_back(Option(20, 0, 5));
    EXPECT_EQ(box.FindKeyedOption(20), box.KeyedOptions[1].get());
    auto settings = cls.MakeOptionSettings(&box);
    // The class's own two options come first, in order, followed by the one resolved through the
    // box.
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0]->Value, 1);
    EXPECT_EQ(settings[2]->Id, 20);
    EXPECT_EQ(settings[2]->Value, 5);
    BoxDescriptorRecord without;
    // The box has no option 20, so no setting is made for it and just the class's own two remain.
    EXPECT_EQ(cls.MakeOptionSettings(&without).size(), 2u);
}

TEST_F(ClassDescriptorTest, MethodsAreFoundByCodeInListOrderAlsoAfterTheListChanges)
{
    ClassDescriptor cls;
    EXPECT_EQ(cls.FindMethod(1), nullptr);  // an empty list
    cls.Methods.push_back(Method(2, {10, 1}));
    cls.Methods.push_back(Method(1));
    cls.Methods.push_back(Method(2, {10, 0}));
    // Shares its low bits with code 2 but is a different code; the look-ups for 2 below must not
    // return it.
    cls.Methods.push_back(Method(0x40000002));
    OptionSettings settings;
    auto mode = std::make_unique<CDEVOptionSetting>();
    mode->Id = 10;
    mode->Value = 0;
    settings.Settings.push_back(std::move(mode));

    EXPECT_EQ(cls.FindMethod(1), cls.Methods[1].get());
    EXPECT_EQ(cls.FindMethod(2), cls.Methods[0].get());
    EXPECT_EQ(cls.FindMethod(3), nullptr);
    EXPECT_EQ(cls.GetMethodsWithCode(2), (std::vector<MethodDescriptorRecord*>{cls.Methods[0].get(), cls.Methods[2].get()}));
    // FindMethod gives the first method of code 2 whatever its condition; this look-up passes over
    // {10, 1} because the setting is 0 and lands on {10, 0}.
    EXPECT_EQ(cls.FirstApplicableMethod(2, settings), cls.Methods[2].get());
    settings.Settings[0]->Value = 1;
    EXPECT_EQ(cls.FirstApplicableMethod(2, settings), cls.Methods[0].get());
    // Neither method of code 2 asks for value 2, so none applies, although methods with that code
    // exist.
    settings.Settings[0]->Value = 2;
    EXPECT_EQ(cls.FirstApplicableMethod(2, settings), nullptr);
    EXPECT_EQ(cls.FirstApplicableMethod(1, settings), cls.Methods[1].get());

    // Methods added after a look-up are found, and an earlier one of a code stays first.
    for (std::int32_t code = 3; code < 40; ++code)
        cls.Methods.push_back(Method(code));
    // The setting is still 2, so this method applies as well; the unconditional one at position 1
    // must win because it comes earlier.
    cls.Methods.push_back(Method(1, {10, 2}));
    EXPECT_EQ(cls.FindMethod(3), cls.Methods[4].get());
    EXPECT_EQ(cls.FindMethod(39), cls.Methods[40].get());
    EXPECT_EQ(cls.FirstApplicableMethod(1, settings), cls.Methods[1].get());
    EXPECT_EQ(cls.GetMethodsWithCode(1).size(), 2u);
    EXPECT_EQ(cls.FindMethod(0x40000002), cls.Methods[3].get());
    EXPECT_EQ(cls.FindMethod(40), nullptr);
}

TEST_F(ClassDescriptorTest, MethodsOfACodeAreThoseAWalkOfTheListFinds)
{
    // Small codes with holes and repeats, code 0, a code past the small ones, a macro's
    // object code, virtual codes (negative as numbers) and the extremes; asked for each code
    // and its neighbours, before and after the list grows.
    const std::int32_t listed[] = {5, 0, 2, 5, 63, 64, 0x10001, 2, static_cast<std::int32_t>(0x80000062u), 700,
                                   -1, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 5};
    ClassDescriptor cls;
    // Compares MethodsOfCode with a direct scan of the list, which is the reference for both
    // membership and order.
    auto expectAsWalk = [&](const char* when) {
        // Kept in 64 bits because the neighbours of the smallest and largest 32-bit codes fall
        // outside the 32-bit range and would overflow.
        std::vector<std::int64_t> asked = {0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 200};
        for (const auto& method : cls.Methods)
            for (std::int64_t near = -1; near <= 1; ++near)
                asked.push_back(std::int64_t{method->MethodCode} + near);
        for (std::int64_t wide : asked) {
            // Drops the two neighbours that are no valid code: one below the minimum and one above
            // the maximum.
            if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
                continue;
            const auto code = static_cast<std::int32_t>(wide);
            std::vector<MethodDescriptorRecord*> walked;
            for (const auto& method : cls.Methods)
                if (method->MethodCode == code)
                    walked.push_back(method.get());
            const std::span<MethodDescriptorRecord* const> found = cls.MethodsOfCode(code);
            EXPECT_EQ(std::vector<MethodDescriptorRecord*>(found.begin(), found.end()), walked) << when << ", code " << code;
        }
    };
    for (std::int32_t code : listed)
        cls.Methods.push_back(Method(code));
    // Asked before the list grows, so that the second round also shows that later additions are
    // picked up and nothing stale is returned.
    expectAsWalk("as listed");
    // Adds 60, 63, 66 and so on up to 138; 63 is listed already, so its second method must come
    // after the first.
    for (std::int32_t code = 60; code < 140; code += 3)
        cls.Methods.push_back(Method(code));
    cls.Methods.push_back(Method(2));
    expectAsWalk("grown");
}

TEST_F(ClassDescriptorTest, EmptyAndSkippedRecordsAndUnknownKinds)
{
    PRSInfo library;
    ASSERT_TRUE(ReadBytes(library, BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "c");
        out.BeginBlock("CLS");
        // The last header field is the record count; with 0 the class ends right after its header.
        out.WriteU32(1), out.WriteU16(0), out.WriteU32(0), out.WriteI16(0);
        out.EndBlock();
        out.BeginBlock("CLS");
        out.WriteU32(2), out.WriteU16(0), out.WriteU32(0), out.WriteI16(1);
        // Record 26 is passed over with its content: the file still reads, and no method results
        // from it.
        out.BeginRecord(26);
        out.WriteU32(0xDEADBEEF), out.WriteU32(1);
        out.EndRecord();
        out.EndBlock();
        out.WriteEnd();
    })));
    // With no record to set them, the extra value is 0xFFFFFF, as for a box, but the flags are 0,
    // where a box starts with 13.
    EXPECT_EQ(library.FindClass(1)->ExtraValue, 0xFFFFFFu);
    EXPECT_EQ(library.FindClass(1)->DescriptorFlags, 0);
    EXPECT_TRUE(library.FindClass(2)->Methods.empty());

    EXPECT_FALSE(ReadBytes(library, BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "bad");
        out.BeginBlock("CLS");
        out.WriteU32(3), out.WriteU16(0), out.WriteU32(0), out.WriteI16(1);
        // Unlike record 26, kind 99 is not known at all, and one such record makes the whole read
        // fail.
        out.EmptyRecord(99);
        out.EndBlock();
        out.WriteEnd();
    })));
    EXPECT_EQ(library.LastReadError()->message, "Unrecognised block");
    EXPECT_EQ(library.FindClass(3), nullptr);  // the partly read class is dropped
}

TEST_F(ClassDescriptorTest, MethodGroupsRoundTripWithTheirPairsAndConditions)
{
    ClassDescriptor cls;
    cls.Id = 301;
    cls.NameId = 0;
    auto group = std::make_unique<MethodGroupRecord>(OptionCondition{1, 1});
    group->TypeCode = 832 + 4;
    group->Law = 2;
    // The codes include negative ones to show that they are not treated as text numbers; the
    // second value of each pair is one, so file text 2 turns into library text 4.
    group->Pairs = {{7, 2}, {static_cast<std::int32_t>(0x80000010u), 3}, {-5, 0}};
    cls.MethodGroups.push_back(std::move(group));
    // A group without pairs or condition, placed after a conditional one: it must come back empty
    // and must not inherit {3, 1}.
    cls.MethodGroups.push_back(std::make_unique<MethodGroupRecord>());

    PRSInfo library;
    ASSERT_TRUE(ReadBytes(library, ClassFile(cls)));
    ClassDescriptor* back = library.FindClass(301);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->MethodGroups.size(), 2u);
    const MethodGroupRecord& read = *back->MethodGroups[0];
    EXPECT_EQ(read.Condition, (OptionCondition{3, 1}));
    EXPECT_EQ(read.TypeCode, 836);
    EXPECT_EQ(read.Law, 2);
    ASSERT_EQ(read.Pairs.size(), 3u);
    // Codes keep all 32 bits; names are the library's numbers of "Level" and "Mute".
    EXPECT_EQ(read.Pairs[0].MethodCode, 7);
    EXPECT_EQ(read.Pairs[1].MethodCode, static_cast<std::int32_t>(0x80000010u));
    EXPECT_EQ(read.Pairs[2].MethodCode, -5);
    EXPECT_EQ(library.GetString(read.Pairs[0].NameId), "Level");
    EXPECT_EQ(library.GetString(read.Pairs[1].NameId), "Mute");
    EXPECT_TRUE(back->MethodGroups[1]->Pairs.empty());
    EXPECT_TRUE(back->MethodGroups[1]->Condition.IsUnconditional());
}

}  // namespace
}  // namespace korvalin
