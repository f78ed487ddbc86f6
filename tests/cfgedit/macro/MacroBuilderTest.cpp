// The macro builder and writer: string numbering across blocks, the names objects get, value
// references and stored settings, option conditions, the exact bytes of a small macro file, and
// the refusals that keep a damaged or unreadable macro file from replacing a good one.
#include "tests/cfgedit/LayoutFixture.h"
#include "tests/classlib/ClassLibFixture.h"

#include "cfgedit/macro/MacroBuilder.h"
#include "cfgedit/macro/MacroCompile.h"
#include "cfgedit/macro/MacroEntry.h"
#include "classlib/MacroDescriptor.h"
#include "config/ConfigurationParts.h"
#include "images/ManagedImages.h"
#include "network/NetworkInfo.h"
#include "values/Switchable.h"
#include "values/ValueKinds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace korvalin::test {
namespace {

namespace fs = std::filesystem;

// Drives a MacroBuilder over the fixture's network and checks its tables and the files it writes.
// Some tests fill the builder and read its string ids, object codes, settings and conditions
// directly. The others give a macro its contents through a `collect` function, a panel or a
// layout, call WriteFile into a scratch folder, and compare the bytes as hex text, the returned
// message and the files left behind. WriteFile returns an empty text on success and the reason
// otherwise. Some written files also go through the class-library reader, to show that they load
// as macro classes.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector and no error, so a missing file shows up as a failed comparison.
std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// A scratch folder for the files a test writes.
struct ScratchFolder {
    ScratchFolder()
    {
        // mkdtemp writes the folder's final name over the six X's, so the pattern must be a
        // writable string that ends in them.
        std::string pattern = (fs::temp_directory_path() / "korvalin-macro-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        // The error_code overload keeps a failed clean-up from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Bare names of the direct entries, in the order the file system gives them. That order is
    // unspecified, so a test that expects several files would have to sort first.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path))
            names.push_back(e.path().filename().string());
        return names;
    }
    fs::path path;
};

class MacroBuilderTest : public LayoutTest {
protected:
    CDEVProcessingObjectInstance* Object(std::uint32_t classId)
    {
        return network->AddProcessingObject(classId, config(), device);
    }
    // The first continuous value in the network's order that belongs to the object, or null when
    // it has none. The network keeps the value; the pointer is for looking at it and changing it.
    CCOMManagedContinuous* FirstContinuous(const CDEVProcessingObjectInstance* object)
    {
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (auto* c = dynamic_cast<CCOMManagedContinuous*>(v); c && v->GetProcessingObject() == object)
                return c;
        return nullptr;
    }
    /// The builder with one macro whose objects, ports and wires `collect` feeds.
    MacroBuilder& OneMacro(std::function<void(MacroConnectionSink&)> collect, const std::string& group = "<NONE>")
    {
        // BeginMacro comes first: the name, the group and the `collect` function belong to the
        // entry it adds, which is the one Entries().back() reaches.
        builder->BeginMacro();
        builder->SetMacroName("Mx", 1);
        builder->SetGroup(group);
        // Just stored here and run later, during WriteFile, so whatever the function captures by
        // reference must live until then.
        builder->Entries().back()->collect = std::move(collect);
        return *builder;
    }

    void SetUp() override
    {
        LayoutTest::SetUp();
        // The builder works on the network, so it is made once the base fixture has set that up,
        // and TearDown drops it before the base fixture cleans up.
        builder = std::make_unique<MacroBuilder>(*network);
    }
    void TearDown() override
    {
        builder.reset();
        LayoutTest::TearDown();
    }

    std::unique_ptr<MacroBuilder> builder;
    // GoogleTest makes a new fixture object for each test, so each test starts with an empty
    // folder of its own.
    ScratchFolder folder;
};

// AddString gives a known text its old id, while AddUniqueString has to give an object a name that
// no earlier text has taken. The newest text is the exception: asking for it again returns it
// unchanged.
TEST_F(MacroBuilderTest, StringsAreNumberedThroughTheFileAndNamesTakenAreDotted)
{
    EXPECT_EQ(builder->AddString(""), 0);
    EXPECT_EQ(builder->AddString("Gain"), 1);
    EXPECT_EQ(builder->AddString("Input"), 2);
    EXPECT_EQ(builder->AddString("Gain"), 1);
    EXPECT_EQ(builder->AddString("gain"), 3) << "texts compare with their case";

    struct Case {
        std::string text, expected;
        std::uint16_t id;
    };
    // Each row runs after the rows above it.
    const Case cases[] = {
        {"Gain", "Gain.", 4},     // taken and not the newest
        {"Gain.", "Gain.", 4},    // the newest keeps its id
        {"Output", "Output", 5},  // a new text
        {"Gain", "Gain..", 6},    // dots until a new text
    };
    // `text` goes in as the wanted name and comes back as the one taken. At the last row "Gain"
    // has id 1 and "Gain." has id 4, but the newest text is "Output" with 5, so neither can be
    // reused and a second dot gives "Gain.." with id 6.
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(builder->AddUniqueString(text), c.id) << c.text;
        EXPECT_EQ(text, c.expected);
    }

    // After a reset the ids go on past the last string written; old texts get new ids.
    builder->ResetMacroState();
    // "Gain" had id 1 before the reset. Getting 0 now shows that the table is empty again and that
    // no empty text was put in ahead of it.
    EXPECT_EQ(builder->AddString("Gain"), 0) << "nothing written: the base stays";
}

TEST_F(MacroBuilderTest, ObjectsTakeBaseIndexesAndTheirValuesReferencesAndSettings)
{
    // Two objects join the macro; the third stays in the network but outside the macro, to show
    // what its values answer.
    CDEVProcessingObjectInstance* first = Object(kGain);
    CDEVProcessingObjectInstance* second = Object(kGain);
    CDEVProcessingObjectInstance* outside = Object(kGain);
    ASSERT_TRUE(first && second && outside);
    CCOMManagedContinuous* moved = FirstContinuous(second);
    CCOMManagedContinuous* still = FirstContinuous(first);
    ASSERT_TRUE(moved && still);
    // Picks whichever of -6 and -3 the law does not have now, so the value really changes whatever
    // the class default is: from -6 it goes to -3, from anything else to -6.
    moved->law.SetValue(moved->law.GetValue() == -6.0 ? -3.0 : -6.0);
    builder->BeginMacro();

    builder->AddObject(*first);
    builder->AddObject(*second);
    // Two objects give three entries: 0 and 1 are their bases, and 2 follows the last one.
    EXPECT_EQ(builder->BaseIndexes(), (std::vector<std::uint16_t>{0, 1, 2}));
    ASSERT_EQ(builder->ContainedObjects().size(), 2u);
    EXPECT_EQ(builder->ContainedObjects()[0].ClassId, kGain);
    EXPECT_EQ(builder->ContainedObjects()[0].Code, 0u);
    // An object's code is its base index in the upper 16 bits, so index 1 gives 0x10000. The
    // method code is added below that to make a value's reference.
    EXPECT_EQ(builder->ContainedObjects()[1].Code, 0x10000u);
    EXPECT_EQ(builder->ObjectBase(second), 0x10000u);
    // 0 is also the base of the first object, so this answer alone does not tell whether an object
    // is in the macro; IsValueUsed makes that difference for values.
    EXPECT_EQ(builder->ObjectBase(outside), 0u);

    EXPECT_EQ(builder->MapValueReference(*moved), 0x10000u + moved->methodCode);
    EXPECT_EQ(builder->MapValueReference(*still), still->methodCode);
    EXPECT_TRUE(builder->IsValueUsed(*moved));
    EXPECT_EQ(builder->MapValueReference(*FirstContinuous(outside)), 0u) << "not an object of the macro";
    EXPECT_FALSE(builder->IsValueUsed(*FirstContinuous(outside)));

    // Only the value away from its class default is stored, once.
    ASSERT_EQ(builder->ValueSettings().size(), 1u);
    // `still` was mapped as well but is at its default, so the one setting must be that of
    // `moved`.
    EXPECT_EQ(builder->ValueSettings()[0].reference, 0x10000u + moved->methodCode);
    // The setting is a float and the law's value is cast to match, so the two are compared in
    // float precision.
    EXPECT_FLOAT_EQ(builder->ValueSettings()[0].value, static_cast<float>(moved->law.GetValue()));
}

TEST_F(MacroBuilderTest, ConditionsFollowTheOptionsTheMacroOffersOrFixes)
{
    // The builder gets this vector by address, so it has to outlive the calls that resolve
    // conditions.
    std::vector<std::unique_ptr<CMCROptionExport>> exports;
    auto add = [&](const std::string& name, std::uint16_t option, std::uint32_t fixed, std::uint16_t def) {
        auto e = std::make_unique<CMCROptionExport>();
        e->ExportedName = name, e->OptionId = option, e->ClassAnswer = fixed, e->DefaultIndex = def;
        exports.push_back(std::move(e));
    };
    // The third argument is the fixed answer, where 0 leaves the option open for the macro to
    // offer. The fourth is the default index, which decides the conditions on a fixed option.
    add("A:Mode", 50, 0, 1);  // offered by the macro
    add("B:Mode", 60, 1, 2);  // fixed by a nested macro
    builder->BeginMacro();
    builder->SetOptionExports(&exports);
    // Must run before the conditions are resolved: it gives the offered option the name id that
    // conditions are moved to. "A:Mode" is the first export, so its record is the first one.
    builder->BuildOptionRecords();
    const std::uint16_t offered = builder->OptionRecords()[0].record.NameId;

    struct Case {
        // The condition as a port record carries it, whether the port stays, and the condition it
        // then has. `after` is not looked at for a dropped port.
        OptionCondition condition;
        bool kept;
        OptionCondition after;
    };
    const Case cases[] = {
        {{0, -1}, true, {0, -1}},         // unconditional stays so
        {{50, 3}, true, {offered, 3}},    // on an offered option: now on its exported name
        {{60, 2}, true, {0, -1}},         // on a fixed option at its default: always
        {{60, 1}, false, {}},             // on a fixed option elsewhere: never
        {{70, 0}, false, {}},             // on an option nobody has
    };
    for (const Case& c : cases) {
        // ResolveCondition rewrites the record in place, so each row gets a fresh one. With option
        // 60 fixed at index 2, {60, 2} holds in every use of the macro and becomes {0, -1}, while
        // {60, 1} can never hold and its port is dropped.
        PortDescriptorRecord record(c.condition);
        EXPECT_EQ(builder->ResolveCondition(record), c.kept) << c.condition.option << "=" << c.condition.value;
        if (c.kept) {
            EXPECT_EQ(record.Condition, c.after) << c.condition.option;
        }
    }
}

TEST_F(MacroBuilderTest, ASmallMacroFileByteForByte)
{
    OneMacro(
        [](MacroConnectionSink& sink) {
            // The order of these calls sets the string ids in the expected bytes. "Mine" has 1 and
            // "Mx" has 2, so "In1" and "Out1" take 3 and 4, and "Gain", "Input" and "Output" take
            // 5, 6 and 7. The port and wire records name their texts by these numbers.
            const std::int32_t in = sink.AddPort(MacroConnectionSink::kBlockPort, 0, "In1");
            const std::int32_t out = sink.AddPort(MacroConnectionSink::kBlockPort, 1, "Out1");
            const std::int32_t gain = sink.AddString("Gain");
            sink.AddInputConnection(in, gain, sink.AddString("Input"), 1);
            sink.AddOutputConnection(gain, sink.AddString("Output"), out);
        },
        "Mine");
    // A fixed clock makes the date bytes predictable: 000D 0007 0001 0001 07B3 is 13, 7, 1, 1 and
    // 1971.
    builder->clock = [] { return std::time_t{31583220}; };  // 1 January 1971, 13:07 UTC
    const fs::path path = folder.path / "ab.KMC";
    ASSERT_EQ(builder->WriteFile(path.string()), "");

    // The name written is the one the writer was given; shown here for a short one.
    std::string name = path.string();
    std::vector<std::uint8_t> nameBytes(name.begin(), name.end());
    // Room for the closing zero, and one more byte if that makes the length odd. A name of 8
    // characters takes 10 bytes, and so does one of 9.
    nameBytes.resize(name.size() + 1 + ((name.size() + 1) & 1), 0);
    // The length goes in front as two bytes, high byte first, and counts the padding too.
    const std::string n = Hex({static_cast<std::uint8_t>(nameBytes.size() >> 8), static_cast<std::uint8_t>(nameBytes.size())}) +
                          Hex(nameBytes);
    const std::size_t nameRecord = 2 + nameBytes.size();
    char genrLength[16], nameLength[8];
    // The path depends on the temporary folder, so the two lengths around it are computed. The
    // GENR length adds 2 bytes for the record count, the name record with its 4-byte header, 8 for
    // the second record and 14 for the date.
    std::snprintf(genrLength, sizeof genrLength, "%08zX", 2 + (4 + nameRecord) + 8 + 14);
    std::snprintf(nameLength, sizeof nameLength, "%04zX", nameRecord);

    // A chunk is a four-byte tag, a four-byte length and its data, numbers high byte first; the
    // closing "END" has no length. The first STD, for example, holds 0x24 = 36 bytes: 12 up to the
    // string count, 10 for the empty string's record and 14 for "Mine". A change in the order in
    // which texts are added shifts the ids in every later chunk.
    const std::string expected =
        // GENR: two sub-records read, the date after them.
        "47454E52" + std::string(genrLength) + "0002" + "0000" + nameLength + n + "0001000400000001" +
        "0002000A" "000D" "0007" "0001" "0001" "07B3" +
        // STD: the empty string and the new group's name.
        "53544400" "00000024" "0001" "0005001E" "0001" "0000" "0002"
        "00040006" "0000" "0002" "0000"
        "0004000A" "0001" "0006" "4D696E650000"
        // GROP: the empty string, the group's name.
        "47524F50" "00000004" "0000" "0001"
        // STD of the macro: its name, its ports and what the wires name.
        "53544400" "0000005E" "0001" "00050058" "0001" "0000" "0006"
        "00040008" "0002" "0004" "4D780000"
        "00040008" "0003" "0004" "496E3100"
        "0004000A" "0004" "0006" "4F7574310000"
        "0004000A" "0005" "0006" "4761696E0000"
        "0004000A" "0006" "0006" "496E70757400"
        "0004000C" "0007" "0008" "4F75747075740000"
        // MACR: reserved, name, revision, 13 records.
        "4D414352" "00000072" "00000000" "0002" "00000001" "000D"
        "001D0002" "0001"
        "001600040000FFFF" "00080008" "0003" "00000300" "0000" "00170000"
        "001600040000FFFF" "00080008" "0004" "00000300" "0001" "00170000"
        "001600040000FFFF" "00110008" "0003" "0005" "0006" "0003" "00170000"
        "001600040000FFFF" "00110008" "0003" "0005" "0007" "0004" "00170000"
        // No panel, so no DBD; the resources' strings and no resources.
        "53544400" "0000000C" "0001" "00050006" "0001" "0000" "0000"
        "52455300" "00000002" "0000"
        "454E4400";
    EXPECT_EQ(Hex(ReadAll(path)), expected);
    EXPECT_TRUE(builder->templatesChanged);

    // The class-library reader takes it as a macro class of that name and group.
    PRSInfo reader;
    // A check that does not rest on the expected text above: the names are resolved through the
    // reader's own string table.
    ASSERT_TRUE(testing::ReadBytes(reader, ReadAll(path), "ab.KMC"));
    std::vector<ClassDescriptor*> macros = reader.GetClasses(true);
    ASSERT_EQ(macros.size(), 1u);
    auto* macro = dynamic_cast<MacroDescriptor*>(macros[0]);
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(reader.GetString(macro->NameId), "Mx");
    EXPECT_EQ(reader.GetString(macro->GroupId), "Mine");
    EXPECT_EQ(macro->Ports.size(), 2u);
    EXPECT_EQ(macro->Connections.size(), 2u);
}

TEST_F(MacroBuilderTest, ThePanelsRecordsAndTheSharedPicturesCloseTheFile)
{
    struct Picture : CCOMManagedResource {
        using CCOMManagedResource::CCOMManagedResource;
        // Two bytes stand for the image, so the resource chunk ends with the length 00000002 and
        // 424D.
        void WriteRawImage(platform::Archive& ar) override { ar.Write("BM", 2); }
        void Draw(gfx::DeviceContext&, const gfx::Rect&, int) const override {}
        gfx::Size PictureSize() const override { return {}; }
        bool HasPicture() const override { return true; }
        void SerializeForm(platform::Archive&) override {}
    } logo(Identity("logo"));
    // Two records, both naming the same picture: it goes into the file once.
    struct Panel : MacroPanel {
        explicit Panel(CCOMManagedResource& image) : image(image) {}
        void WriteDialogDescriptor(mapwin::MapMacroBuilder& b, ByteOrderArchive& ar) override
        {
            // The writer of a panel must call CountRecord for each record it writes: the "0002"
            // ahead of AAAABBBB comes from these two calls.
            for (std::uint16_t record : {0xAAAA, 0xBBBB}) {
                ar.WriteShort(record);
                b.AddMacroImage(image);
                b.CountRecord();
            }
        }
        std::vector<CCOMManagedAES24Link*> CollectBoundValues() override { return {}; }
        bool IsValueUsed(const CCOMManagedAES24Link*) override { return false; }
        CCOMManagedResource& image;
    } panel(logo);
    // Nothing is collected, so the macro's name is the last text before the picture's, which
    // therefore gets id 2.
    OneMacro([](MacroConnectionSink&) {});
    builder->SetPage(&panel);
    const fs::path path = folder.path / "p.KMC";
    ASSERT_EQ(builder->WriteFile(path.string()), "");
    const std::string hex = Hex(ReadAll(path));
    // The macro's name is string 1; the picture's name string 2, in the last "STD".
    const std::string tail =
        "44424400" "0000000C" "0001" "00000000" "0002" "AAAABBBB"
        "53544400" "0000001A" "0001" "00050014" "0001" "0000" "0001" "0004000A" "0002" "0006" "6C6F676F0000"
        "52455300" "0000000A" "0001" "0002" "00000002" "424D"
        "454E4400";
    // If the file were shorter than the tail, the unsigned difference below would wrap around and
    // substr would throw. Just the end is compared, since the start holds the path and the current
    // date.
    ASSERT_GE(hex.size(), tail.size());
    EXPECT_EQ(hex.substr(hex.size() - tail.size()), tail);
}

TEST_F(MacroBuilderTest, AFailedWriteLeavesTheEarlierFileAndNoOther)
{
    const fs::path path = folder.path / "kept.KMC";
    // The temporary stream is closed at the end of this statement, so the earlier file is complete
    // on disk before WriteFile runs.
    std::ofstream(path) << "earlier";

    // The panel's writer fails part way, as a full disk would.
    struct FailingPanel : MacroPanel {
        void WriteDialogDescriptor(mapwin::MapMacroBuilder& b, ByteOrderArchive&) override
        {
            // Counts a record before throwing, so that the failure falls inside the panel's part
            // and not before it.
            b.CountRecord();
            throw std::runtime_error("disk full");
        }
        std::vector<CCOMManagedAES24Link*> CollectBoundValues() override { return {}; }
        bool IsValueUsed(const CCOMManagedAES24Link*) override { return false; }
    } panel;
    OneMacro([](MacroConnectionSink& sink) { sink.AddPort(MacroConnectionSink::kBlockPort, 0, "In1"); });
    builder->SetPage(&panel);
    // The exception does not leave WriteFile; its text comes back as part of the returned message.
    const std::string failure = builder->WriteFile(path.string());
    EXPECT_NE(failure.find("disk full"), std::string::npos) << failure;
    EXPECT_EQ(Hex(ReadAll(path)), Hex({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    // One name in the folder shows that no partly written file was left beside the earlier one.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"kept.KMC"}));
    EXPECT_FALSE(builder->templatesChanged);

    // A folder that cannot take the file.
    MacroBuilder other(*network);
    EXPECT_EQ(other.WriteFile((folder.path / "missing" / "x.KMC").string()), "Failed to create file");
}

TEST_F(MacroBuilderTest, AControlOnASwitchedValueNeedsItsComplexControlOnThePanel)
{
    // Stands in for a panel by giving two answers: which value its controls are bound to, and
    // whether one of its controls is the kind that uses that value.
    struct Panel : MacroPanel {
        void WriteDialogDescriptor(mapwin::MapMacroBuilder&, ByteOrderArchive&) override {}
        std::vector<CCOMManagedAES24Link*> CollectBoundValues() override { return {bound}; }
        bool IsValueUsed(const CCOMManagedAES24Link*) override { return used; }
        CCOMManagedAES24Link* bound = nullptr;
        bool used = false;
    };
    CCOMSwitchableContinuous switched;
    CCOMManagedContinuous plain;
    struct Case {
        CCOMManagedAES24Link* bound;
        bool usedByAControl;
        bool refused;
    };
    // The refusal needs both conditions: a switchable value, and no control on the panel that uses
    // it. The plain value passes although nothing uses it.
    const Case cases[] = {{&switched, false, true}, {&switched, true, false}, {&plain, false, false}};
    for (const Case& c : cases) {
        Panel panel;
        panel.bound = c.bound, panel.used = c.usedByAControl;
        MacroBuilder b(*network);
        b.BeginMacro();
        b.SetMacroName("Panel", 1);
        b.SetPage(&panel);
        const fs::path path = folder.path / "panel.KMC";
        const std::string result = b.WriteFile(path.string());
        EXPECT_EQ(result.empty(), !c.refused) << result;
        EXPECT_EQ(fs::exists(path), !c.refused);
        if (c.refused) {
            // rfind with position 0 tests just the start of the message, so what follows the
            // heading is left open.
            EXPECT_EQ(result.rfind("Controls whose action is determined by selection in a complex graphical control\n", 0), 0u);
        }
        // Clears the way for the next row, whose existence check must not find this row's file.
        // Removing a file that was not written is no error.
        fs::remove(path);
    }
}

TEST_F(MacroBuilderTest, TablesBeyondWhatTheFileHoldsAreRefusedWithAMessage)
{
    struct Case {
        const char* what;
        std::function<void(MacroConnectionSink&)> collect;
        std::string message;
    };
    const Case cases[] = {
        {"more string ids than 16 bits number",
         [](MacroConnectionSink& sink) {
             // The 65536 texts all differ and the macro's name needs an id as well, so together
             // they pass what 16 bits can number.
             for (int i = 0; i < 0x10000; ++i)
                 sink.AddString("s" + std::to_string(i));
         },
         "The macro file would hold more than 65536 texts"},
        {"texts beyond one string table record",
         [](MacroConnectionSink& sink) {
             // Three ids are few, but 3 times 30000 characters is 90000 bytes; two such texts
             // would still fit. The letters must differ, because equal texts share one id.
             for (char c : {'a', 'b', 'c'})
                 sink.AddString(std::string(30000, c));
         },
         "The texts of the macro take more than 65535 bytes"},
        {"more records than the count holds",
         [](MacroConnectionSink& sink) {
             // A wire takes three records, as the byte-for-byte test shows, so 11000 wires come to
             // 33000. The same four numbers each time keep the string table small, so that the
             // record limit is the one reached.
             for (int i = 0; i < 11000; ++i)
                 sink.AddInnerConnection(1, 2, 3, 4);
         },
         "The macro holds more than 32767 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MacroBuilder b(*network);
        b.BeginMacro();
        b.SetMacroName("Big", 1);
        b.Entries().back()->collect = c.collect;
        const fs::path path = folder.path / "big.KMC";
        EXPECT_EQ(b.WriteFile(path.string()), c.message);
        EXPECT_FALSE(fs::exists(path));
        // Also rules out a file left under another name, which the check on the path would not
        // see.
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST_F(MacroBuilderTest, TwoValuesOnOneReferenceRefuseTheMacroAndLeaveTheEarlierFile)
{
    Bind();
    config()->Name = "Banded";
    Box(kGain, {100, 40, 160, 80});
    Box(kGain, {200, 40, 260, 80});
    const fs::path path = folder.path / "Banded.KMC";
    // The same two objects compile before the class is changed, which leaves a good file to
    // protect and shows that the later refusal comes from the new method.
    ASSERT_EQ(CompileMacroFile(*network, {{config(), nullptr}}, path.string()), "") << "plain objects share no key";
    const std::vector<std::uint8_t> written = ReadAll(path);
    ASSERT_FALSE(written.empty());

    // A second band of the level, numbered in the upper half of its code: on the third object
    // its key is the fourth object's level key.
    ClassDescriptor* gain = library.FindClass(kGain);
    ASSERT_NE(gain, nullptr);
    std::unique_ptr<PRSRecord> copy = gain->FindMethod(1)->Clone();
    // release gives up ownership so that the clone can be changed as a method record; the
    // emplace_back below hands it to the class, which then owns it.
    auto* band = static_cast<MethodDescriptorRecord*>(copy.release());
    // The third object has base 0x20000, so its band gets 0x20000 + 0x10001 = 0x30001. The fourth
    // has base 0x30000 and its level has code 1, which gives 0x30001 as well.
    band->MethodCode = 0x10001;
    band->NameId = library.AddString("Level Band 2");
    gain->Methods.emplace_back(band);
    // These two are made after the class gained the method, so they have the band. The first two
    // were made before it; with a band, the first would already clash with the second at 0x10001,
    // and the message would name them instead.
    Box(kGain, {300, 40, 360, 80});
    Box(kGain, {400, 40, 460, 80});
    EXPECT_EQ(CompileMacroFile(*network, {{config(), nullptr}}, path.string()),
              "The values 'Level Band 2' of 'P3' and 'Level' of 'P4' would share one reference in the macro file, "
              "so the macro cannot be compiled");
    EXPECT_EQ(ReadAll(path), written) << "the earlier file stays as it was";
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Banded.KMC"});
}

TEST_F(MacroBuilderTest, AThroughWireIsReportedAndLeftOutAndTheFileIsStillWritten)
{
    StartEmpty();
    Bind();
    CCFGInputBlock* in = layout().AddInputBlock("Inputs", {"In1"}, {20, 40, 80, 80});
    CCFGOutputBlock* out = layout().AddOutputBlock("Outputs", {"Out1"}, {400, 40, 460, 80});
    // The wire runs from the input block straight to the output block with no object between,
    // which is what makes it a through wire.
    layout().Connect(*static_cast<CCFGPin*>(in->ports.front().get()), *static_cast<CCFGPin*>(out->ports.front().get()));
    builder->BeginMacro();
    builder->SetMacroName("Through", 1);
    // The contents come from the layout here and not from a `collect` function, so the wire is
    // found the way a drawn macro's wires are.
    builder->SetLayout(&layout());
    // An empty result although there is a warning: warnings are kept apart in `warnings` and shown
    // in a message box, and do not stop the write.
    EXPECT_EQ(builder->WriteFile((folder.path / "t.KMC").string()), "");
    EXPECT_EQ(builder->warnings, (std::vector<std::string>{"Through connections are not permitted in macros in this version\n"}));
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, builder->warnings[0]);
    PRSInfo reader;
    ASSERT_TRUE(testing::ReadBytes(reader, ReadAll(folder.path / "t.KMC"), "t.KMC"));
    auto* macro = dynamic_cast<MacroDescriptor*>(reader.GetClasses(true).at(0));
    ASSERT_NE(macro, nullptr);
    // Both ports are still in the file; the wire between them is what was left out.
    EXPECT_EQ(macro->Ports.size(), 2u);
    EXPECT_TRUE(macro->Connections.empty());
}

}  // namespace
}  // namespace korvalin::test
