/*
 * Stores a whole network with a wired layout, loads it again and compares images, wires and bytes;
 * then does the same with a wire whose pin is gone, and feeds damaged layout records to the
 * reader. BuildAndCompile draws the common layout and keeps its compiled image in the
 * configuration, Store and Load take it through the file form, and LoadedLayout finds the result,
 * so it needs a Load before it.
 */
#include "tests/cfgedit/LayoutFixture.h"

#include "config/ConfigurationCompiler.h"

namespace korvalin::test {
namespace {

class LayoutFile : public LayoutTest {
protected:
    /// In1 -> gain -> Out1 with a second gain dangling off the first, wired by the model.
    void BuildAndCompile()
    {
        // Box adds a processing object to the network as well as its element to the layout.
        CCFGObjectBox* gain = Box(kGain, {200, 40, 260, 80});
        CCFGObjectBox* second = Box(kGain, {200, 140, 260, 180});
        CCFGInputBlock* in = layout().AddInputBlock("Inputs", {"In1"}, {20, 40, 80, 80});
        CCFGOutputBlock* out = layout().AddOutputBlock("Outputs", {"Out1", "Out2"}, {400, 40, 460, 80});
        layout().Connect(*static_cast<CCFGPin*>(in->ports[0].get()), *Pin(gain, CCFGPin::kInput, "Input"));
        layout().Connect(*Pin(gain, CCFGPin::kOutput, "Output"), *static_cast<CCFGPin*>(out->ports[0].get()));
        // The first gain's output feeds two wires, which is valid: one output may drive several
        // inputs. This wire is third in the list, and the test of the lost pin picks it by index
        // 2.
        layout().Connect(*Pin(gain, CCFGPin::kOutput, "Output"), *Pin(second, CCFGPin::kInput, "Input"));
        layout().Connect(*Pin(second, CCFGPin::kOutput, "Output"), *static_cast<CCFGPin*>(out->ports[1].get()));
        ConfigurationCompiler compiler;
        ASSERT_TRUE(compiler.Compile(device, config(), nullptr, NoQuestions)) << compiler.FailureText;
        config()->CompiledImage = compiler.CompiledImage();
    }
    CCFGLayoutModel& LoadedLayout()
    {
        // The original device's path serves as the key, since the loaded network has device
        // objects of its own.
        CDEVDeviceInstance* d = loaded->network->FindDeviceByPath(device->GetPath().GetText());
        EXPECT_NE(d, nullptr);
        return dynamic_cast<CCFGLayoutModel&>(*d->Configurations[0]->Layout);
    }
};

TEST_F(LayoutFile, ALayoutSavesOpensAndCompilesToTheSameImage)
{
    BuildAndCompile();
    const std::vector<std::uint8_t> image = config()->CompiledImage;
    const std::vector<std::uint8_t> bytes = Store(*network);

    CDEVInfo* read = Load(bytes);
    ASSERT_NE(read, nullptr);
    CCFGLayoutModel& layout2 = LoadedLayout();
    EXPECT_TRUE(layout2.LoadMessages().empty());
    ASSERT_EQ(layout2.Boxes().size(), 2u);
    ASSERT_EQ(layout2.WireList().size(), 4u);
    // A box without its object would still have its place and pins, so the link to the loaded
    // object is checked apart.
    for (CCFGObjectBox* box : layout2.Boxes())
        EXPECT_NE(box->GetObject(), nullptr);
    for (diagram::CDiagramWire* wire : layout2.WireList())
        EXPECT_TRUE(static_cast<CCFGWire*>(wire)->Valid);
    CDEVConfigurationInstance* config2 = layout2.Configuration();
    // This shows that the stored image came back; the compile below shows that the loaded objects
    // and wires still lead to the same one.
    EXPECT_EQ(config2->CompiledImage, image);

    ConfigurationCompiler again;
    auto* device2 = dynamic_cast<CDEVDeviceInstance*>(config2->Device);
    ASSERT_TRUE(again.Compile(device2, config2, nullptr, NoQuestions)) << again.FailureText;
    EXPECT_EQ(again.CompiledImage(), image);
    // Saved again, the design is the same bytes.
    EXPECT_EQ(Store(*read), bytes);
}

TEST_F(LayoutFile, AStoredWireWhosePinIsGoneBecomesAFreeEndWithAMessage)
{
    BuildAndCompile();
    // The stored wire ends name their pins by position: a pin beyond the box's ports is one
    // that a changed class no longer has.
    diagram::CDiagramWire* wire = layout().WireList()[2];  // gain "Output" -> second "Input"
    diagram::VertexList ends;
    wire->CollectVerticesOfKind(ends, diagram::kVertexPortEnd);
    // The last port end is the one at the second gain's input, which the next check confirms
    // before the end is moved.
    auto* end = static_cast<diagram::CDiagramPortVertex*>(ends.back());
    ASSERT_EQ(end->item, layout().Boxes()[1]);
    // Added after the compile, so the pin exists in the drawn box alone; on loading, the box has
    // no pin at that position.
    end->item->AddPort(new CCFGInputPin("Gone", 0, 30));
    end->port = end->item->ports.back().get();

    Load(Store(*network));
    CCFGLayoutModel& layout2 = LoadedLayout();
    ASSERT_EQ(layout2.LoadMessages().size(), 1u);
    EXPECT_NE(layout2.LoadMessages()[0].find("no longer exists"), std::string::npos);
    // The list still holds vertices of the original layout.
    ends.clear();
    layout2.WireList()[2]->CollectVerticesOfKind(ends, diagram::kVertexPortEnd);
    auto* free = static_cast<diagram::CDiagramPortVertex*>(ends.back());
    EXPECT_FALSE(free->IsBound());
    EXPECT_EQ(free->item, nullptr);
    EXPECT_FALSE(static_cast<CCFGWire*>(layout2.WireList()[2])->Valid);
    // The rest still compiles.
    ConfigurationCompiler again;
    CDEVConfigurationInstance* config2 = layout2.Configuration();
    EXPECT_TRUE(again.Compile(dynamic_cast<CDEVDeviceInstance*>(config2->Device), config2, nullptr, NoQuestions));
}

TEST_F(LayoutFile, DamagedCountsAreRefused)
{
    CCFGInputBlock* in = layout().AddInputBlock("In", {"In1"}, {20, 40, 80, 80});
    (void)in;
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        layout().Serialize(out);
        out.Close();
    }
    std::vector<std::uint8_t> bytes = file.Data();
    // The block's pin count sits before its one pin name ("In1": 4 bytes) and the wire count.
    const std::size_t pinCount = bytes.size() - 4 - 4 - 4;
    // One count is negative, the other, 1073741824, far beyond what the record holds; both must
    // end in an ArchiveException.
    for (std::int32_t bad : {-1, 1 << 30}) {
        std::vector<std::uint8_t> damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[pinCount + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(bad) >> (8 * k));
        CCFGLayoutModel read;
        EXPECT_THROW(ReadAtVersion(read, damaged, 46), platform::ArchiveException) << bad;
    }
    // An element kind the layout does not know.
    std::vector<std::uint8_t> unknown = bytes;
    // Seven 32-bit values come before the first element, so byte 28 is the low byte of its kind.
    unknown[28] = 42;
    CCFGLayoutModel read;
    EXPECT_THROW(ReadAtVersion(read, unknown, 46), platform::ArchiveException);
}

}  // namespace
}  // namespace korvalin::test
