// A configuration layout kept by the design file: what the document saves and opens is the
// layout that was drawn, and it compiles to the image compiled before the save.
#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "tests/document/DesignFixture.h"
#include "values/DesignRegistryScope.h"

#include <optional>
#include <sstream>

namespace korvalin::test {
namespace {

constexpr std::uint32_t kSmall = 771;  // 4700
constexpr std::uint32_t kGain = 300;
constexpr std::uint32_t kMixer = 302;  // "In1".."In4", "Output"

// Adds the configuration editor to the design-file tests. NewDesign and Open come from the base;
// the helpers here work on a device's first configuration, the one each test draws in.
class LayoutDocument : public testing_doc::DesignFileTest {
protected:
    void SetUp() override
    {
        // The editor's classes go in before the base sets up, so they are known before a test
        // makes a design whose devices carry layouts.
        RegisterConfigurationEditorClasses();
        DesignFileTest::SetUp();
    }
    void TearDown() override
    {
        // The base is torn down while the layout factory is still in place. The factory is
        // process-wide state and is cleared last, so that it doesn't carry over into tests without
        // the editor.
        DesignFileTest::TearDown();
        SetConfigurationLayoutFactory(nullptr);
    }
    static CCFGLayoutModel& LayoutOf(CDEVDeviceInstance& device)
    {
        // The reference form of the cast throws std::bad_cast for a layout of another class, so
        // the test stops here instead of going on with a bad pointer.
        return dynamic_cast<CCFGLayoutModel&>(*device.Configurations[0]->Layout);
    }
    static CCFGPin* Pin(diagram::CDiagramItem* item, int kind, const std::string& name)
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void.
        CCFGPin* pin = FindPin(*item, kind, name);
        EXPECT_NE(pin, nullptr) << name;
        return pin;
    }
    /// Every element's kind, place and pin count, and the number of wires.
    static std::string Summary(CCFGLayoutModel& layout)
    {
        // A box at 200,40 gives its kind, 200,40 and its pin count, then a semicolon; four wires
        // end the text with 4. Right and bottom edges and the wires' routes are left out, so equal
        // summaries don't prove equal wiring: comparing the compiled images covers that.
        std::ostringstream s;
        for (diagram::CDiagramItem* item : layout.ItemList())
            s << item->GetKind() << ' ' << item->ItemRect().left << ',' << item->ItemRect().top << ' '
              << item->ports.size() << ';';
        return s.str() + std::to_string(layout.WireList().size());
    }
    static std::vector<std::uint8_t> Compile(CDEVDeviceInstance& device)
    {
        // A failed compile is reported with the compiler's own text and its image is still
        // returned, so the tests also check that the first image isn't empty.
        ConfigurationCompiler compiler;
        CDEVConfigurationInstance* configuration = device.Configurations[0].get();
        EXPECT_TRUE(compiler.Compile(&device, configuration, nullptr, NoQuestions)) << compiler.FailureText;
        return compiler.CompiledImage();
    }
};

// The design is saved twice: the first file is opened and compared with what was drawn, then saved
// again and compared byte for byte.
TEST_F(LayoutDocument, AWiredLayoutSavesOpensAndCompilesToTheSameImage)
{
    auto doc = NewDesign();
    CDEVInfo& network = *doc->Network();
    CDEVDeviceInstance* device = network.CreateDevice(kSmall, CAES24Path("Net", "U1", ""));
    ASSERT_NE(device, nullptr);
    CDEVConfigurationInstance* configuration = device->Configurations[0].get();
    CCFGLayoutModel& layout = LayoutOf(*device);
    // Objects are made in the design the network belongs to, whichever design is current.
    CDEVProcessingObjectInstance* gainObject = network.AddProcessingObject(kGain, configuration, device);
    CDEVProcessingObjectInstance* mixerObject = network.AddProcessingObject(kMixer, configuration, device);
    ASSERT_TRUE(gainObject && mixerObject);
    // The layout is edited in the current design, as the application makes the open one.
    std::optional<DesignRegistryScope> editing(&doc->Registry());
    CCFGObjectBox* gain = layout.AddObjectBox(*gainObject, {200, 40, 260, 80});
    CCFGObjectBox* mixer = layout.AddObjectBox(*mixerObject, {300, 40, 360, 120});
    CCFGInputBlock* in = layout.AddInputBlock("Inputs", {"In1", "In2"}, {20, 40, 80, 80});
    CCFGOutputBlock* out = layout.AddOutputBlock("Outputs", {"Out1"}, {400, 40, 460, 80});
    // A block's pins stand in the order of the names it was given, so index 1 of the input block
    // is In2.
    auto blockPin = [](diagram::CDiagramItem* block, std::size_t i) { return static_cast<CCFGPin*>(block->ports[i].get()); };
    // Four wires: In1 passes through the gain to the mixer's In1, In2 goes straight to the mixer's
    // In2, and the mixer feeds Out1.
    ASSERT_TRUE(layout.Connect(*blockPin(in, 0), *Pin(gain, CCFGPin::kInput, "Input")));
    ASSERT_TRUE(layout.Connect(*Pin(gain, CCFGPin::kOutput, "Output"), *Pin(mixer, CCFGPin::kInput, "In1")));
    ASSERT_TRUE(layout.Connect(*blockPin(in, 1), *Pin(mixer, CCFGPin::kInput, "In2")));
    ASSERT_TRUE(layout.Connect(*Pin(mixer, CCFGPin::kOutput, "Output"), *blockPin(out, 0)));
    const std::vector<std::uint8_t> image = Compile(*device);
    ASSERT_FALSE(image.empty());
    // Put in the configuration so that the file carries it; after opening, the stored image and a
    // fresh compile are each compared with it.
    configuration->CompiledImage = image;
    const std::string drawn = Summary(layout);

    editing.reset();
    doc->records[0]->open = 1;  // as an opened design has it
    const testing_doc::fs::path first = dir / "wired.kdf", second = dir / "again.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(first.string()));
    auto back = Open(first);
    ASSERT_NE(back, nullptr) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    EXPECT_TRUE(back->errorsFound.empty());
    editing.emplace(&back->Registry());
    // Looked up by path, as the reopened design holds objects of its own and pointers into the
    // first design don't lead to them.
    CDEVDeviceInstance* device2 = back->Network()->FindDeviceByPath(device->GetPath().GetText());
    ASSERT_NE(device2, nullptr);
    CCFGLayoutModel& layout2 = LayoutOf(*device2);
    const std::string read = Summary(layout2);
    EXPECT_EQ(read, drawn);
    // Summary counts the wires but says nothing of their ends, so validity is checked wire by
    // wire.
    for (diagram::CDiagramWire* wire : layout2.WireList())
        EXPECT_TRUE(static_cast<CCFGWire*>(wire)->Valid);
    EXPECT_EQ(device2->Configurations[0]->CompiledImage, image);
    EXPECT_EQ(Compile(*device2), image);

    // Saved again, the design is the same bytes.
    editing.reset();
    ASSERT_TRUE(back->OnSaveDocument(second.string()));
    // Holds only while a save writes nothing that changes from one run to the next, such as a
    // time, and opening keeps the order of what was stored.
    EXPECT_EQ(Bytes(second), Bytes(first));

    // A reopened design takes new objects as the one it was saved from did.
    EXPECT_NE(back->Network()->AddProcessingObject(kGain, device2->Configurations[0].get(), device2), nullptr);
}

TEST_F(LayoutDocument, AMacroOfTheLibrarySavesByNameOpensAndCompilesToTheSameImage)
{
    auto doc = NewDesign();
    CDEVInfo& network = *doc->Network();
    CDEVDeviceInstance* device = network.CreateDevice(kSmall, CAES24Path("Net", "U1", ""));
    ASSERT_NE(device, nullptr);
    // The macro's id is found by name and then used like a class id, so the object gets a box and
    // pins just as a gain does.
    CDEVProcessingObjectInstance* object = network.AddProcessingObject(
        library.FindMacroIdByName("Channel Strip"), device->Configurations[0].get(), device);
    ASSERT_NE(object, nullptr);
    std::optional<DesignRegistryScope> editing(&doc->Registry());
    CCFGLayoutModel& layout = LayoutOf(*device);
    CCFGObjectBox* strip = layout.AddObjectBox(*object, {200, 40, 260, 80});
    CCFGInputBlock* in = layout.AddInputBlock("Inputs", {"In1"}, {20, 40, 80, 80});
    CCFGOutputBlock* out = layout.AddOutputBlock("Outputs", {"Out1"}, {400, 40, 460, 80});
    ASSERT_TRUE(layout.Connect(*static_cast<CCFGPin*>(in->ports[0].get()), *Pin(strip, CCFGPin::kInput, "Input")));
    ASSERT_TRUE(layout.Connect(*Pin(strip, CCFGPin::kOutput, "Output"), *static_cast<CCFGPin*>(out->ports[0].get())));
    // This image isn't stored in the configuration, so the comparison at the end rests on
    // compiling the reopened layout anew.
    const std::vector<std::uint8_t> image = Compile(*device);
    ASSERT_FALSE(image.empty());
    const std::string drawn = Summary(layout);
    editing.reset();
    const testing_doc::fs::path path = dir / "strip.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));

    auto back = Open(path);
    ASSERT_NE(back, nullptr) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    EXPECT_TRUE(back->errorsFound.empty());
    editing.emplace(&back->Registry());
    CDEVDeviceInstance* device2 = back->Network()->FindDeviceByPath(device->GetPath().GetText());
    ASSERT_NE(device2, nullptr);
    EXPECT_EQ(Summary(LayoutOf(*device2)), drawn);
    EXPECT_EQ(Compile(*device2), image);
}

TEST_F(LayoutDocument, AWireThatLostItsPinIsReportedWhenTheDesignOpens)
{
    auto doc = NewDesign();
    CDEVInfo& network = *doc->Network();
    CDEVDeviceInstance* device = network.CreateDevice(kSmall, CAES24Path("Net", "U1", ""));
    ASSERT_NE(device, nullptr);
    CDEVProcessingObjectInstance* object = network.AddProcessingObject(kGain, device->Configurations[0].get(), device);
    ASSERT_NE(object, nullptr);
    std::optional<DesignRegistryScope> editing(&doc->Registry());
    CCFGLayoutModel& layout = LayoutOf(*device);
    CCFGObjectBox* gain = layout.AddObjectBox(*object, {200, 40, 260, 80});
    CCFGInputBlock* in = layout.AddInputBlock("Inputs", {"In1"}, {20, 40, 80, 80});
    // A pin beyond the class's ports stands for one that a changed class no longer has.
    auto* gone = new CCFGInputPin("Gone", 0, 30);
    gain->AddPort(gone);
    ASSERT_TRUE(layout.Connect(*static_cast<CCFGPin*>(in->ports[0].get()), *gone));
    editing.reset();
    const testing_doc::fs::path path = dir / "lost.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));

    auto back = Open(path);
    ASSERT_NE(back, nullptr) << "the design opens with the wire's end free";
    ASSERT_EQ(back->errorsFound.size(), 1u);
    // rfind from position 0 tests for a prefix: the message must start with the device's and the
    // configuration's names, which lead the user to the layout, while the wording after the prefix
    // is left open.
    EXPECT_EQ(back->errorsFound[0].rfind("U1, " + device->Configurations[0]->Name + ": A wire of the layout has lost its end", 0), 0u)
        << back->errorsFound[0];
}

}  // namespace
}  // namespace korvalin::test
