// Guards device types, configurations and instance descriptors: which classes a device's
// configuration admits, its named amounts, and the automatic names of new objects.
#include "RecordReader.h"

#include "classlib/MacroDescriptor.h"
#include "classlib/NameCounter.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using testing::BuildFile;
using testing::ErrorOf;
using testing::ReadBack;
using testing::ReadBytes;
using testing::WriteGenr;

// Builds device type records by hand, writes them as block files through the class-library writer,
// reads those bytes back into a fresh PRSInfo and compares what the look-ups return with what went
// in. Later tests skip the file: configurations are fed classes and macros directly, and
// connection records are read from bare words to see which error they raise. Tests that read whole
// files install a recording UI first, because a failed read reports its message there, and clear
// it again before that local object goes away. The last test covers the counter that numbers
// names.
TEST(BoxTest, RecordsRoundTrip)
{
    BoxDescriptorRecord box;
    box.Id = 4760;
    // The text numbers used from here on are those of the standard block written further down, so
    // 0 is "4760", 1 "Main Unit", 2 "DRAM" and 3 "Mixer".
    box.NameId = 0;
    box.SecondNameId = 1;
    box.DescriptorFlags = 0x20;
    auto dram = std::make_unique<NamedValueRecord>();
    dram->NameId = 2;
    dram->Value = 0x100000;
    box.NamedValues.push_back(std::move(dram));
    auto configuration = std::make_unique<ConfigurationDescriptorRecord>();
    configuration->NameId = 3;
    configuration->Primitives = {5, 9, 12};
    box.Configurations.push_back(std::move(configuration));
    auto port = std::make_unique<DevicePortDescriptorRecord>(OptionCondition{4, 1});
    port->NameId = 1;
    port->InputCount = 1;
    port->InputNames = {3};
    box.DevicePorts.push_back(std::move(port));
    auto fixed = std::make_unique<InstanceDescriptorRecord>();
    auto contained = std::make_unique<ContainedInstanceRecord>();
    contained->ClassId = 300;
    contained->Code = 0x00030000;
    fixed->Instances.push_back(std::move(contained));
    auto wire = std::make_unique<InstanceConnectionRecord>();
    wire->ToPort = 1;
    fixed->Connections.push_back(std::move(wire));
    box.InstanceDescriptors.push_back(std::move(fixed));
    // This entry does not travel in the BOX block: WriteImplementation puts it in the BOXI block,
    // and the reader has to join it to the box again.
    auto entry = std::make_unique<BoxImplementationEntry>(OptionCondition{4, 0});
    entry->Value = 12;
    box.ImplementationEntries.push_back(std::move(entry));

    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    PRSInfo library;
    bool read = ReadBytes(library, BuildFile([&](ClassLibWriter& out) {
        WriteGenr(out, "boxes");
        out.WriteStdBlock(1, {{0, "4760"}, {1, "Main Unit"}, {2, "DRAM"}, {3, "Mixer"}, {4, "Inputs"}});
        out.BeginBlock("BOX");
        box.Write(out);
        out.EndBlock();
        // The implementation block names its box by id and has to follow the BOX block, since
        // reading one whose box is not in the library fails.
        out.BeginBlock("BOXI");
        out.WriteU32(4760);
        box.WriteImplementation(out);
        out.EndBlock();
        out.WriteEnd();
    }));
    // Cleared before the assertion, because ASSERT_TRUE returns from the test on failure and would
    // leave the global pointing at a destroyed local.
    platform::SetUi(nullptr);
    ASSERT_TRUE(read) << library.LastReadError()->message;
    BoxDescriptorRecord* back = library.FindBox(4760);
    ASSERT_NE(back, nullptr);
    // The box's dialogs by index: each the box holds, none past them or for a box not there.
    for (std::size_t i = 0; i < back->Dialogs.size(); ++i)
        EXPECT_EQ(library.GetBoxDialog(4760, i), back->Dialogs[i].get()) << i;
    EXPECT_EQ(library.GetBoxDialog(4760, back->Dialogs.size()), nullptr);
    EXPECT_EQ(library.GetBoxDialog(4761, 0), nullptr);
    EXPECT_EQ(back->GetName(), "4760");
    EXPECT_EQ(back->Text(back->SecondNameId), "Main Unit");
    EXPECT_EQ(back->DescriptorFlags, 0x20);
    EXPECT_EQ(back->GetNamedValue("DRAM"), 0x100000);
    // A name the box does not hold answers 0, so a caller cannot tell a missing amount from one
    // stored as zero.
    EXPECT_EQ(back->GetNamedValue("Cycles"), 0);
    ASSERT_NE(back->GetConfiguration(0), nullptr);
    EXPECT_EQ(back->GetConfiguration(1), nullptr);
    EXPECT_EQ(back->GetConfiguration(0)->GetName(), "Mixer");
    // The index is the position in the primitive list: 9 is second in {5, 9, 12}, so 1. The next
    // check shows 0xFFFF as the answer for a primitive not listed.
    EXPECT_EQ(back->GetConfiguration(0)->IndexOfPrimitive(9), 1);
    EXPECT_EQ(back->GetConfiguration(0)->IndexOfPrimitive(7), 0xFFFF);
    EXPECT_EQ(library.FindConfiguration("Mixer"), back->GetConfiguration(0));
    ASSERT_EQ(back->GetDevicePorts().size(), 1u);
    EXPECT_EQ(back->DevicePorts[0]->ConditionValue(), 1);
    ASSERT_NE(back->GetFirstInstanceDescriptor(), nullptr);
    EXPECT_EQ(back->GetFirstInstanceDescriptor()->Instances[0]->Code, 0x00030000u);
    // The wire was built without touching Loaded; it must come back as 1 after reading.
    EXPECT_EQ(back->GetFirstInstanceDescriptor()->Connections[0]->Loaded, 1);
    ASSERT_EQ(back->GetImplementationEntries().size(), 1u);
    EXPECT_EQ(back->ImplementationEntries[0]->Value, 12);
    EXPECT_EQ(back->ImplementationEntries[0]->ConditionValue(), 0);
    EXPECT_EQ(library.GetBoxes().size(), 1u);
}

TEST(BoxTest, EmptyHeaderSkippedRecordAndMissingBox)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    PRSInfo library;
    ASSERT_TRUE(ReadBytes(library, BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "b");
        out.BeginBlock("BOX");
        // The box header ends with its record count, here 1, which has to match the single record
        // that follows.
        out.WriteU32(1), out.WriteU16(0), out.WriteU32(0), out.WriteI16(1);
        out.BeginRecord(31);
        out.WriteU32(5);
        out.EndRecord();
        out.EndBlock();
        out.WriteEnd();
    })));
    // The 5 inside record 31 reaches neither field: both still hold the values of a box whose file
    // says nothing about them, 13 and 0xFFFFFF.
    EXPECT_EQ(library.FindBox(1)->DescriptorFlags, 13);
    EXPECT_EQ(library.FindBox(1)->ExtraValue, 0xFFFFFFu);
    EXPECT_FALSE(ReadBytes(library, BuildFile([](ClassLibWriter& out) {
        WriteGenr(out, "orphan");
        out.BeginBlock("BOXI");
        // The entry count is 0, so the read can fail only over box 2 being absent from the
        // library, not over the content of an entry.
        out.WriteU32(2), out.WriteI16(0);
        out.EndBlock();
        out.WriteEnd();
    })));
    EXPECT_EQ(ui.Boxes().back().text, "Implementation without class");
    platform::SetUi(nullptr);
}

TEST(BoxTest, ConfigurationsAdmitClassesAndMacros)
{
    ConfigurationDescriptorRecord configuration;
    configuration.Primitives = {5, 9, 12};
    // Makes a class with exactly one implementation, whose primitive uses are the given numbers in
    // order.
    auto classWith = [](std::uint32_t id, std::vector<std::uint16_t> primitives) {
        auto cls = std::make_unique<ClassDescriptor>();
        cls->Id = id;
        auto impl = std::make_unique<ClassImplementation>();
        for (std::uint16_t p : primitives) {
            auto use = std::make_unique<PrimitiveUseRecord>();
            use->PrimitiveId = p;
            impl->PrimitiveUses.push_back(std::move(use));
        }
        cls->Implementations.push_back(std::move(impl));
        return cls;
    };
    // Class 1 uses 5, which the configuration lists, and 0, which it does not, and must still be
    // admitted. Class 2 uses just the unlisted 7 and must be refused.
    auto a = classWith(1, {5, 0});
    auto b = classWith(2, {7});
    auto c = classWith(3, {12});
    configuration.AddClassIfImplemented(*a);
    configuration.AddClassIfImplemented(*b);
    EXPECT_EQ(configuration.UsableClasses, (std::vector<std::uint32_t>{1}));
    MacroDescriptor macro;
    macro.Id = 0x10000;
    // A macro depends on the classes it contains: this one needs both 1 and 3, and at this point
    // class 3 has not been offered to the configuration.
    macro.ContainedInstances = {{.ClassId = 1}, {.ClassId = 3}};
    // Refused, since only class 1 is usable so far. Classes therefore have to be added before the
    // macros built from them; a refused macro is not remembered and must be offered again.
    configuration.AddMacroIfUsable(macro);
    EXPECT_FALSE(configuration.IsUsable(0x10000));
    configuration.AddClassIfImplemented(*c);
    configuration.AddMacroIfUsable(macro);
    // Offering the macro twice must not list it twice; the expected list below holds 0x10000 once,
    // after the classes in the order they were admitted.
    configuration.AddMacroIfUsable(macro);
    EXPECT_EQ(configuration.UsableClasses, (std::vector<std::uint32_t>{1, 3, 0x10000}));

    std::string module;
    EXPECT_EQ(ErrorOf(
                  [](ClassLibWriter& out) {
                      out.WriteU16(0), out.WriteI16(1);
                      // Kind 23 closes a condition among class records, but a configuration does
                      // not accept it among its primitives and reports an unrecognised block under
                      // its own module name.
                      out.BeginRecord(23);
                      out.WriteU16(5);
                      out.EndRecord();
                  },
                  [](ClassLibReader& in) { ConfigurationDescriptorRecord().Read(in); }, &module),
              kPrsUnrecognisedBlock);
    EXPECT_EQ(module, "ConfigurationDescriptor");
}

TEST(BoxTest, ContainedInstancesAnswerForTheirCodes)
{
    PRSInfo library;
    auto cls = std::make_unique<ClassDescriptor>();
    cls->Id = 300;
    auto method = std::make_unique<DiscreteMethodDescriptorRecord>();
    method->MethodCode = 0x12;
    cls->Methods.push_back(std::move(method));
    library.ClassList.push_back(std::move(cls));
    ContainedInstanceRecord contained;
    contained.ClassId = 300;
    contained.Code = 0x00030000;
    // The asked code joins the instance's code and the method's own: 0x00030000 + 0x12 =
    // 0x00030012. The next check keeps the method part but changes the upper half to 4, which
    // belongs to another instance, so nothing is found.
    EXPECT_EQ(contained.FindMethodForCode(library, 0x00030012), library.ClassList[0]->Methods[0].get());
    EXPECT_EQ(contained.FindMethodForCode(library, 0x00040012), nullptr);
}

TEST(BoxTest, ConnectionTypesOutsideTheirSetAreGeneralErrors)
{
    auto instance = [](ClassLibReader& in) { InstanceConnectionRecord().Read(in); };
    auto macro = [](ClassLibReader& in) { ConnectionDescriptorRecord().Read(in); };
    auto implementation = [](ClassLibReader& in) { ImplementationConnectionRecord().Read(in); };
    auto words = [](std::vector<std::uint16_t> w) {
        // The words are captured by value because the returned writer outlives the parameter; a
        // reference would dangle by the time ErrorOf calls it.
        return [w](ClassLibWriter& out) {
            for (std::uint16_t v : w)
                out.WriteU16(v);
        };
    };
    std::string module;
    EXPECT_EQ(ErrorOf(words({3, 1, 2, 3, 4}), instance, &module), kPrsGeneralError);
    EXPECT_EQ(module, "PRSConnectionDescriptor");
    // The type is tested once the first two fields are read, before the rest.
    EXPECT_EQ(ErrorOf(words({2, 1, 2}), instance), kPrsGeneralError);
    EXPECT_EQ(ErrorOf(words({5, 1, 2, 3}), macro), kPrsGeneralError);
    // Type 4 is the accepted neighbour of the refused 5; ErrorOf answers -1 when the read raises
    // no error.
    EXPECT_EQ(ErrorOf(words({4, 1, 2, 3, 4}), macro), -1);
    EXPECT_EQ(ErrorOf(words({7, 1, 2, 3, 4}), implementation), kPrsGeneralError);

    ConnectionDescriptorRecord c(OptionCondition{2, 1});
    c.ToObjectPort = 1;
    c.FromObject = 1, c.FromPort = 2, c.ToObject = 3, c.ToPort = 4;
    ConnectionDescriptorRecord back;
    ReadBack([&](ClassLibWriter& out) { c.Write(out); },
             [&](ClassLibReader& in) {
                 // A conditional connection is written as three records: the condition start, the
                 // connection itself (kind 17) and the condition end. All three are consumed here,
                 // so the condition taken afterwards is the one in force after the end marker.
                 for (int i = 0; i < 3; ++i) {
                     SubRecord record(in);
                     if (record.Kind() == 17)
                         back.Read(in);
                     else
                         ReadConditionMarker(record.Kind(), in);
                 }
                 back.TakeCurrentCondition(in);
             });
    EXPECT_EQ(back.ToObjectPort, 1);
    EXPECT_EQ(back.ToPort, 4);
    EXPECT_EQ(back.FromObject, 1);
    EXPECT_TRUE(back.Condition.IsUnconditional());  // closed by its end marker
    // With no object port set, the macro port is the target that has to survive the round trip.
    c.ToObjectPort = 0;
    c.ToMacroPort = 9;
    ReadBack([&](ClassLibWriter& out) { c.Write(out); },
             [&](ClassLibReader& in) {
                 {
                     SubRecord start(in);
                     ReadConditionMarker(start.Kind(), in);
                 }
                 SubRecord record(in);
                 // Here the record is made while the condition is still open, before any end
                 // marker is read, so it must carry {2, 1}, unlike the read above.
                 back = ConnectionDescriptorRecord(in.CurrentCondition());
                 back.Read(in);
             });
    EXPECT_EQ(back.ToObjectPort, 0);
    EXPECT_EQ(back.ToMacroPort, 9);
    EXPECT_EQ(back.Condition, (OptionCondition{2, 1}));
}

TEST(NameCounterTest, CountsRaisesAndResets)
{
    NameCounter counter;
    counter.Prefix = "U";
    EXPECT_EQ(counter.Peek(), "U1");
    // Asking twice shows that Peek does not use up the number; the following Next still gives U1.
    EXPECT_EQ(counter.Peek(), "U1");
    EXPECT_EQ(counter.Next(), "U1");
    EXPECT_EQ(counter.Next(), "U2");
    // The raised number counts as taken, so the next name is one past it: U6, not U5.
    counter.RaiseTo(5);
    EXPECT_EQ(counter.Next(), "U6");
    // Raising to a number already passed changes nothing: the counter stands at 6, so the next
    // name is U7 and never a repeat.
    counter.RaiseTo(3);
    EXPECT_EQ(counter.Next(), "U7");
    // Only the number starts over; the prefix stays.
    counter.Reset();
    EXPECT_EQ(counter.Next(), "U1");
}

}  // namespace
}  // namespace korvalin
