// Macro descriptors: reading and writing "MACR" blocks, answering the class interface for the
// contained objects, and refusing macros that contain themselves.
#include "RecordReader.h"

#include "classlib/MacroDescriptor.h"
#include "classlib/OptionSettings.h"
#include "classlib/detail/DefaultParts.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace korvalin {
namespace {

// Truncation goes towards zero, so -12.9 becomes -12 and not -13. Clamping has to come first,
// because 40000 does not fit into 16 bits.
TEST(StoredValueTest, TheSixteenBitFormIsClampedThenTruncated)
{
    const std::pair<float, std::int16_t> cases[] = {
        {40000.0f, 32767}, {-40000.0f, -32768}, {12.9f, 12}, {-12.9f, -12}, {0.0f, 0}};
    for (auto [value, clamped] : cases)
        EXPECT_EQ(StoredValueRecord::Make(1, value).ClampedValue, clamped) << value;
}

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUi(&ui); }
    void TearDown() override { platform::SetUi(nullptr); }

    // Class 1 "Inner": method 5 (default 2.0), option "Mode" and method 6 that exists in
    // mode 1. Macro "Pair" holds objects 0 and 1 of it, with a stored value for object 1's
    // method 5 and object 1's mode shown as "Pair Mode".
    void AddInnerClass(detail::LibraryBuilder& b)
    {
        // Ids and names come from the builder. b.Text turns a text into the id that records store,
        // and the same text serves for the option and for the condition on it.
        ClassDescriptor& inner = b.AddClass(1, "Inner", "Tests");
        inner.Options.push_back(detail::Option(b, "Mode", {"A", "B"}, 0, 1));
        inner.Methods.push_back(detail::ContinuousMethod(b, 5, "Level", 0, -10.0, 10.0, 2.0, 0));
        auto conditional = detail::DiscreteMethod(b, 6, "Switch", 2, 1);
        // Ties method 6 to Mode = 1. The macro tests follow how this condition is renamed for one
        // object and dropped for the other.
        conditional->Condition = OptionCondition{b.Text("Mode"), 1};
        inner.Methods.push_back(std::move(conditional));
    }

    MacroDescriptor& AddPair(detail::LibraryBuilder& b)
    {
        MacroDescriptor& pair = b.AddMacro("Pair", "Macros");
        // The last field is the object's code base. Adding a method code of the contained class
        // gives the macro's own code: method 5 of the second object is 0x10000 + 5 = 0x10005.
        pair.ContainedInstances.push_back({b.Text("First"), 1, 0x00000});
        pair.ContainedInstances.push_back({b.Text("Second"), 1, 0x10000});
        pair.StoredValues.push_back(StoredValueRecord::Make(0x10005, 7.5f));
        // Shows the option "Mode" of the object at 0x10000 to the outside as "Pair Mode", with the
        // value 1. The first object has no such record, and the tests depend on that difference.
        pair.OptionExports.push_back({b.Text("Pair Mode"), 1, 0x10000, b.Text("Mode"), 1});
        pair.Options.push_back(detail::Option(b, "Own", {"X", "Y"}, 1, 1));
        auto panel = std::make_unique<DialogBoxDescriptorRecord>();
        // The panel names no owner; it is matched to the macro by its place in the file.
        panel->NameId = b.Text("Pair Panel");
        pair.Dialogs.push_back(std::move(panel));
        // The builder keeps the macro. The reference lets a test add more, such as wires, before
        // the file is written.
        return pair;
    }

    // Writes the builder's records to bytes and reads them back, so the tests see what a file
    // would deliver. CompleteLoad runs even after a failed read; the result tells how the read
    // itself went.
    bool Load(detail::LibraryBuilder& b)
    {
        GeneralInfoRecord info;
        info.Name = "Macros";
        info.PresentFields = GeneralInfoRecord::kName;
        const bool read = testing::ReadBytes(library, b.Write(info));
        library.CompleteLoad();
        return read;
    }

    // Looks the macro up by name because ids may be given out during the read. A missing macro or
    // a class that is not one gives null, so the cast is reached for real macros only.
    MacroDescriptor* Macro(const std::string& name)
    {
        auto* cls = library.FindClass(library.FindMacroIdByName(name));
        return cls && cls->IsMacro() ? static_cast<MacroDescriptor*>(cls) : nullptr;
    }

    platform::RecordingUiServices ui;
    PRSInfo library;
};

TEST_F(MacroTest, AMacroReadsBackWithItsRecordsAndDialog)
{
    detail::LibraryBuilder b;
    AddInnerClass(b);
    AddPair(b);
    ASSERT_TRUE(Load(b));
    EXPECT_TRUE(ui.Boxes().empty());
    MacroDescriptor* pair = Macro("Pair");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->Id, 0x10000u) << "header id 0 takes the next macro id";
    EXPECT_EQ(pair->FileName, "test.KDI");
    ASSERT_EQ(pair->ContainedInstances.size(), 2u);
    EXPECT_EQ(library.GetString(pair->ContainedInstances[1].NameId), "Second");
    EXPECT_EQ(pair->ContainedInstances[1].Code, 0x10000u);
    ASSERT_EQ(pair->StoredValues.size(), 1u);
    EXPECT_EQ(pair->StoredValues[0].Value, 7.5f);
    // The 16-bit form of 7.5 drops the fraction. Both forms are kept side by side.
    EXPECT_EQ(pair->StoredValues[0].ClampedValue, 7);
    ASSERT_EQ(pair->OptionExports.size(), 1u);
    EXPECT_EQ(library.GetString(pair->OptionExports[0].NameId), "Pair Mode");
    EXPECT_EQ(library.GetString(pair->GroupId), "Macros");
    ASSERT_EQ(pair->Dialogs.size(), 1u) << "a dialog with owner 0 belongs to the macro read last";
    EXPECT_EQ(pair->Dialogs[0]->GetName(library), "Pair Panel");
}

TEST_F(MacroTest, AMacroAnswersTheClassInterfaceForItsObjects)
{
    detail::LibraryBuilder b;
    AddInnerClass(b);
    AddPair(b);
    ASSERT_TRUE(Load(b));
    MacroDescriptor* pair = Macro("Pair");
    ASSERT_NE(pair, nullptr);
    const std::uint16_t mode = library.FindString("Mode");
    const std::uint16_t pairMode = library.FindString("Pair Mode");

    // The methods come object by object, in the order of the contained class, with the code base
    // added: 5 and 6 for the first object, 0x10005 and 0x10006 for the second.
    std::vector<std::int32_t> codes;
    for (MethodDescriptorRecord* m : pair->GetMethods())
        codes.push_back(m->MethodCode);
    EXPECT_EQ(codes, (std::vector<std::int32_t>{5, 6, 0x10005, 0x10006}));
    const auto methods = pair->GetMethods();
    EXPECT_TRUE(methods[1]->Condition.IsUnconditional()) << "object 0's mode is not exported";
    // Inside the class the condition reads Mode = 1. Seen from the macro, the option has its
    // exported name, so the condition must name "Pair Mode" or nobody outside could fulfil it.
    EXPECT_EQ(methods[3]->Condition.option, pairMode);
    EXPECT_EQ(methods[3]->Condition.value, 1);
    // The stored value 7.5 replaces the class default of 2.0 for the second object. The first has
    // no stored value and keeps 2.0, so the shared class was not changed.
    EXPECT_EQ(static_cast<ContinuousMethodDescriptorRecord*>(methods[2])->Default, 7.5);
    EXPECT_EQ(static_cast<ContinuousMethodDescriptorRecord*>(methods[0])->Default, 2.0);

    double value = 0;
    // Asking by code must agree with the default in the method list for both objects.
    pair->GetMethodDefaultAsDouble(0x10005, value, false);
    EXPECT_EQ(value, 7.5);
    pair->GetMethodDefaultAsDouble(5, value, false);
    EXPECT_EQ(value, 2.0);
    ASSERT_NE(pair->FindMethod(0x10006), nullptr);
    EXPECT_EQ(pair->FindMethod(0x10006)->MethodCode, 6) << "as the contained class holds it";
    // No object has the code base 0x20000, so the lookup gives null although the class does have a
    // method 5.
    EXPECT_EQ(pair->FindMethod(0x20005), nullptr);
    EXPECT_EQ(pair->GetMethodsWithCode(0x10006).size(), 1u);

    EXPECT_EQ(pair->GetObjectCount(), 2u);
    EXPECT_EQ(pair->GetObjectClassId(0x10000), 1u);
    EXPECT_EQ(pair->GetObjectIndex(0x10000), 1u);
    // Counts the export records only; the macro's own option "Own" is not among them.
    EXPECT_EQ(pair->GetOptionCount(), 1u);
    EXPECT_EQ(pair->MapOptionIdFor(mode, 0x10000), pairMode);
    // An option without an export keeps its id when it is mapped.
    EXPECT_EQ(pair->MapOptionIdFor(mode, 0), mode);
    EXPECT_TRUE(pair->ExportsOption(library.FindString("Own")));
    EXPECT_FALSE(pair->ExportsOption(mode));
    // The code 0x1234 belongs to no object. An option of the macro itself is found all the same
    // and comes back with 0xFFFF in place of an object's code.
    auto own = pair->FindOptionExport(0x1234, library.FindString("Own"));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->Code, 0xFFFFu);
    EXPECT_EQ(own->Value, 1);
    EXPECT_FALSE(pair->FindOptionExport(0, mode).has_value());

    std::vector<std::string> options;
    for (OptionDescriptorRecord* o : pair->GetOptions())
        options.push_back(library.GetString(o->NameId));
    // Exported options come before the macro's own.
    EXPECT_EQ(options, (std::vector<std::string>{"Pair Mode", "Own"}));
    const auto packets = pair->CollectValuePackets();
    // Four methods give four packets. The third belongs to method 0x10005, so its group is the
    // second object, index 1.
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[2]->Group, 1u);
}

TEST_F(MacroTest, SettingsConditionalMethodsAndPrimitivesComeFromTheContainedObjects)
{
    detail::LibraryBuilder b;
    AddInnerClass(b);
    // Inner's one implementation: a primitive use that exists in mode 1 only.
    ClassImplementation& implementation = b.AddImplementation(1, "DSP");
    auto use = std::make_unique<PrimitiveUseRecord>();
    use->PrimitiveId = 12;
    use->Condition = OptionCondition{b.Text("Mode"), 1};
    implementation.PrimitiveUses.push_back(std::move(use));
    AddPair(b);
    ASSERT_TRUE(Load(b));
    MacroDescriptor* pair = Macro("Pair");
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(library.FindClass(1)->GetImplementations().size(), 1u);
    // The id is taken from the loaded class, since reading may have moved it.
    const std::uint16_t implementationId = library.FindClass(1)->GetImplementations()[0]->Id;
    const std::uint16_t pairMode = library.FindString("Pair Mode");

    // The own option, the file's export, then object 0's mode under a made-up name, not shown.
    struct Setting {
        std::string name;
        std::uint16_t value;
        std::int32_t flag;
        // Lets whole vectors be compared, which checks the number, order and content of the
        // settings in one line.
        bool operator==(const Setting&) const = default;
    };
    std::vector<Setting> settings;
    for (const auto& s : pair->MakeOptionSettings(nullptr)) {
        EXPECT_EQ(library.GetString(s->Id), s->Name);
        settings.push_back({s->Name, s->Value, s->Flag});
    }
    // The settings start with the macro's own option, unlike GetOptions. The last one has the flag
    // 0, which marks it as not shown.
    EXPECT_EQ(settings, (std::vector<Setting>{{"Own", 1, 1}, {"Pair Mode", 1, 1}, {"P0:Mode", 0, 0}}));
    // Making the settings changes the macro: the first object's Mode now has an export too, so the
    // count rises from 1 to 2. The same lookup found nothing in the test before, where no settings
    // were made.
    EXPECT_EQ(pair->GetOptionCount(), 2u);
    EXPECT_TRUE(pair->FindOptionExport(0, library.FindString("Mode")).has_value());
    // Made again, the settings are the same: the exports are complete.
    EXPECT_EQ(pair->MakeOptionSettings(nullptr).size(), 3u);

    // Method 6 exists in both objects, but only the second one's depends on "Pair Mode". It comes
    // back with the macro's code 0x10006 and the renamed condition.
    const auto conditional = pair->GetMethodsWithCondition(pairMode, 1);
    ASSERT_EQ(conditional.size(), 1u);
    EXPECT_EQ(conditional[0]->MethodCode, 0x10006);
    EXPECT_EQ(conditional[0]->Condition.option, pairMode);
    EXPECT_TRUE(pair->GetMethodsWithCondition(pairMode, 0).empty());
    EXPECT_TRUE(pair->GetMethodsWithCondition(library.FindString("Mode"), 1).empty()) << "no export has that name";

    // One use per object, keyed by its code base; object 1's condition follows its export.
    const auto uses = pair->GetPrimitiveEntries(implementationId);
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0]->Key, 0u);
    EXPECT_TRUE(uses[0]->Condition.IsUnconditional());
    EXPECT_EQ(uses[1]->Key, 0x10000u);
    EXPECT_EQ(uses[1]->Condition.option, pairMode);
    EXPECT_EQ(uses[1]->PrimitiveId, 12);
    // An implementation id that the contained class does not have yields an empty list.
    EXPECT_TRUE(pair->GetPrimitiveEntries(static_cast<std::uint16_t>(implementationId + 1)).empty());
}

TEST_F(MacroTest, TheMacrosWiresJoinTheElementEndsThatFeedTheObjectsPorts)
{
    detail::LibraryBuilder b;
    AddInnerClass(b);
    // Inner: element 1 port p10 is its "Input", element 2 port p20 its "Output" (in mode 1
    // only), and element 1 port p11 feeds element 2 port p21.
    ClassImplementation& implementation = b.AddImplementation(1, "DSP");
    // Element ports are texts of the library like class ports.
    auto connect = [&](std::uint16_t index, const char* port, const char* classPort, std::uint16_t toIndex,
                       const char* toPort) {
        auto c = std::make_unique<ImplementationConnectionRecord>();
        c->SourceIndex = index;
        c->SourcePort = b.Text(port);
        // Without a class port the record joins two elements, and the target index and port count.
        // With one, ToElement is 0 and ClassPort names the outside end.
        c->ToElement = classPort ? 0 : 1;
        c->ClassPort = classPort ? b.Text(classPort) : 0;
        c->TargetIndex = toIndex;
        c->TargetPort = toPort ? b.Text(toPort) : 0;
        implementation.Connections.push_back(std::move(c));
        // The implementation owns the record. The pointer is returned so that the caller can still
        // add a condition, as the line for "Output" does.
        return implementation.Connections.back().get();
    };
    // The element end is stored as the source even for an input. When a wire feeds "Input", p10
    // has to end up as the target, as the third expected line shows.
    connect(1, "p10", "Input", 0, nullptr);
    connect(2, "p20", "Output", 0, nullptr)->Condition = OptionCondition{b.Text("Mode"), 1};
    connect(1, "p11", nullptr, 2, "p21");
    MacroDescriptor& macro = AddPair(b);
    // First's output to Second's input, and Second's output to the macro's port "Out".
    auto wire = std::make_unique<ConnectionDescriptorRecord>();
    // Wires refer to objects by the text of their names, not by code base.
    wire->FromObject = b.Text("First");
    wire->FromPort = b.Text("Output");
    wire->ToObject = b.Text("Second");
    wire->ToPort = b.Text("Input");
    wire->ToObjectPort = 1;
    macro.Connections.push_back(std::move(wire));
    wire = std::make_unique<ConnectionDescriptorRecord>();
    wire->FromObject = b.Text("Second");
    wire->FromPort = b.Text("Output");
    // A wire that leaves the macro names a macro port and no target object.
    wire->ToMacroPort = b.Text("Out");
    macro.Connections.push_back(std::move(wire));
    ASSERT_TRUE(Load(b));
    MacroDescriptor* pair = Macro("Pair");
    ASSERT_NE(pair, nullptr);
    const std::uint16_t id = library.FindClass(1)->GetImplementations().at(0)->Id;
    const std::uint16_t pairMode = library.FindString("Pair Mode");

    std::vector<std::string> got;
    for (const auto& c : pair->GetExpandedConnections(id)) {
        std::ostringstream s;
        // Writes a connection as key:index.port with the key in hexadecimal, so "10000:2.p20" is
        // port p20 of element 2 in the object at 0x10000.
        s << std::hex << c->SourceKey << std::dec << ':' << c->SourceIndex << '.' << library.GetString(c->SourcePort);
        if (c->ToElement)
            s << " -> " << std::hex << c->TargetKey << std::dec << ':' << c->TargetIndex << '.'
              << library.GetString(c->TargetPort);
        else
            s << " -> " << library.GetString(c->ClassPort);
        // A condition on anything but the exported option would print as "?", so a name that was
        // not mapped shows up in the comparison.
        if (!c->Condition.IsUnconditional())
            s << (c->Condition.option == pairMode ? " if Pair Mode=" : " if ?=") << c->Condition.value;
        got.push_back(s.str());
    }
    // The wire from Output to Input disappears as such: the element behind Output, 2.p20 in the
    // first object, is joined directly to the one behind Input, 1.p10 in the second. Connections
    // within an object appear once per object, with its key at both ends.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "0:1.p11 -> 0:2.p21",  // each object's inner connection
                       "10000:1.p11 -> 10000:2.p21",
                       "0:2.p20 -> 10000:1.p10",  // object 0's mode is not exported: unconditional
                       "10000:2.p20 -> Out if Pair Mode=1",
                   }));
}

TEST_F(MacroTest, AMacroThatContainsItselfIsRefused)
{
    detail::LibraryBuilder b;
    AddInnerClass(b);
    MacroDescriptor& self = b.AddMacro("Self", "Macros");
    // Fixed ids instead of assigned ones, since a macro must be able to name its own id or that of
    // one added later.
    self.Id = 500;
    self.ContainedInstances.push_back({b.Text("Me"), 500, 0});
    MacroDescriptor& a = b.AddMacro("Ping", "Macros");
    a.Id = 501;
    // Ping holds Pong and Pong holds Ping, so neither contains itself directly and the loop shows
    // only when the contents are followed.
    a.ContainedInstances.push_back({b.Text("B"), 502, 0});
    MacroDescriptor& other = b.AddMacro("Pong", "Macros");
    other.Id = 502;
    other.ContainedInstances.push_back({b.Text("A"), 501, 0});
    other.ContainedInstances.push_back({b.Text("I"), 1, 0x10000});
    // Not part of a loop itself, but anything that walks through its objects would enter the one
    // between 501 and 502.
    MacroDescriptor& user = b.AddMacro("User", "Macros");
    user.Id = 503;
    user.ContainedInstances.push_back({b.Text("P"), 501, 0});
    AddPair(b);
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(library.FindClass(500), nullptr);
    EXPECT_EQ(library.FindClass(501), nullptr);
    EXPECT_EQ(library.FindClass(502), nullptr);
    EXPECT_EQ(library.FindClass(503), nullptr) << "it would recurse through the refused ones";
    // A sound macro in the same file stays and works; the refusals do not make the read fail.
    ASSERT_NE(Macro("Pair"), nullptr);
    EXPECT_EQ(Macro("Pair")->GetMethods().size(), 4u);
    // One message for each refused macro: 500, 501, 502 and 503.
    ASSERT_EQ(ui.Boxes().size(), 4u);
    EXPECT_EQ(ui.Boxes()[0].text, "Macro 'Self' contains itself, directly or through other macros, and cannot be used");
}

TEST_F(MacroTest, MacrosNestedTooDeeplyAreRefused)
{
    detail::LibraryBuilder b;
    AddInnerClass(b);
    // 600 holds 601 ... 609 holds the plain class: 600 is nested ten deep, 602 eight.
    for (std::uint32_t id = 600; id < 610; ++id) {
        MacroDescriptor& m = b.AddMacro("Level " + std::to_string(id), "Macros");
        m.Id = id;
        // The last macro, 609, holds the plain class 1 and ends the chain. The nesting of a macro
        // is 610 minus its id, so 601 is nested nine deep.
        m.ContainedInstances.push_back({b.Text("X"), id == 609 ? 1 : id + 1, 0});
    }
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(library.FindClass(600), nullptr);
    EXPECT_EQ(library.FindClass(601), nullptr);
    ASSERT_NE(library.FindClass(602), nullptr);
    // Eight levels are still allowed, and the two methods of the innermost class come through all
    // of them.
    EXPECT_EQ(library.FindClass(602)->GetMethods().size(), 2u);
    // 600 and 601 get a message each; the eight macros from 602 on load without one.
    EXPECT_EQ(ui.Boxes().size(), 2u);
}

TEST(MacroReaderTest, AnUnknownRecordKindIsUnrecognised)
{
    std::string module;
    EXPECT_EQ(testing::ErrorOf(
                  [](ClassLibWriter& out) {
                      out.WriteU32(700);
                      out.WriteU16(1);
                      out.WriteU32(1);
                      // Announces one record, whose kind, 12, the macro header does not accept.
                      // The empty record is enough, as the kind alone decides.
                      out.WriteI16(1);
                      out.BeginRecord(12);
                      out.EndRecord();
                  },
                  [](ClassLibReader& in) { MacroDescriptor().ReadHeader(in); }, &module),
              kPrsUnrecognisedBlock);
    EXPECT_EQ(module, "PRSMacroDescriptor");
}

TEST(MacroReaderTest, AStoredValueIsAFloatLeastSignificantByteFirst)
{
    MacroDescriptor macro;
    macro.Id = 700;
    // 1.0f is 0x3F800000 in the usual 32-bit format, so its bytes are 00 00 80 3F with the least
    // significant first.
    macro.StoredValues.push_back(StoredValueRecord::Make(0x10002, 1.0f));
    const auto bytes = testing::BuildFile([&](ClassLibWriter& out) { macro.Write(out); });
    // Everything ahead of the float has its most significant byte first: kind 11, length 8, then
    // the code 0x10002 as 0, 1, 0, 2. The float alone runs the other way round, and a file written
    // otherwise would give wrong values.
    const std::vector<std::uint8_t> record = {0, 11, 0, 8, 0, 1, 0, 2, 0x00, 0x00, 0x80, 0x3F};
    // Searching for the bytes keeps the test independent of what else the macro writes before and
    // after this record.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), record.begin(), record.end()), bytes.end());
}

}  // namespace
}  // namespace korvalin
