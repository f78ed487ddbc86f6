// A configuration's layout rebuilt for its device takes its port blocks from the connectors
// that apply under the device's options: blocks that stay keep their place and wires, a
// connector that no longer applies takes its block away, and one under another setting makes
// none.
#include "tests/cfgedit/LayoutFixture.h"

#include "cfgedit/layout/CCFGLabel.h"
#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ChannelPins.h"
#include "network/LayoutBuilding.h"

namespace korvalin::test {
namespace {

// Adds connectors to a device type in the library and reads the resulting port blocks back as
// text. A test changes an option or creates a device, then compares the list of strings, which
// covers order, names and pins at once.
class PortBlocks : public LayoutTest {
protected:
    /// Kind, name, panel index and pin names of every port block, in layout order.
    std::vector<std::string> Blocks() { return Blocks(*config()); }
    // Static, so that it can also read configurations of devices other than the fixture's. The
    // configuration must have a layout; the reference cast throws if it is of another kind.
    static std::vector<std::string> Blocks(const CDEVConfigurationInstance& configuration)
    {
        std::vector<std::string> blocks;
        for (diagram::CDiagramItem* item : dynamic_cast<CCFGLayoutModel&>(*configuration.Layout).ItemList()) {
            // Boxes and labels share the list with the port blocks, and the cast below holds for
            // port blocks alone.
            if (!IsPortBlock(item))
                continue;
            auto* block = static_cast<CCFGPortBlock*>(item);
            // Gives texts such as "5 Talkback #3: Talkback": kind 5, the name, panel index 3, then
            // the pins. A block that shows its name would have " shown" before the colon.
            std::string text = std::to_string(block->GetKind()) + " " + block->Name + " #" +
                               std::to_string(block->PanelIndex) + (block->ShowName ? " shown" : "") + ":";
            for (auto& port : block->ports)
                text += " " + AsPin(port.get())->Name;
            blocks.push_back(text);
        }
        return blocks;
    }
    // Adds to the type of the fixture's device, so the layout has to be built or rebuilt
    // afterwards for a block to appear.
    DevicePortDescriptorRecord* AddConnector(std::int32_t type, const std::string& name, int inputs, int outputs)
    {
        return AddConnector(*device->GetType(), type, name, inputs, outputs);
    }
    DevicePortDescriptorRecord* AddConnector(BoxDescriptorRecord& box, std::int32_t type, const std::string& name,
                                             int inputs, int outputs)
    {
        auto port = std::make_unique<DevicePortDescriptorRecord>();
        port->NameId = library.AddString(name);
        port->PortType = type;
        port->InputCount = static_cast<std::uint16_t>(inputs);
        port->OutputCount = static_cast<std::uint16_t>(outputs);
        // These numbers come back as the panel index of the blocks: #2 for an input block and #3
        // for an output block.
        port->InputNumber = 2;
        port->OutputNumber = 3;
        // Pins are named "Expansion in 1", "Expansion in 2" and so on. A connector with a single
        // pin shows its own name instead, as Talkback does in the expected list.
        for (int i = 1; i <= inputs; ++i)
            port->InputNames.push_back(library.AddString(name + " in " + std::to_string(i)));
        for (int i = 1; i <= outputs; ++i)
            port->OutputNames.push_back(library.AddString(name + " out " + std::to_string(i)));
        box.DevicePorts.push_back(std::move(port));
        // The record lives on the heap, so the pointer stays good when more connectors are added
        // and the vector grows.
        return box.DevicePorts.back().get();
    }
};

// Switches a conditional connector on and off again around a wired layout. The audio block has to
// come out of both rebuilds with its old place and its wire, although the rebuild makes new
// blocks.
TEST_F(PortBlocks, ARebuildFollowsTheConnectorsThatApplyKeepingPlacesAndWires)
{
    AddConnector(769, "Talkback", 0, 1);
    DevicePortDescriptorRecord* expansion = AddConnector(771, "Expansion", 2, 0);
    expansion->Condition = {1, 1};  // only while option 1 is set to 1
    // The device needs a setting with id 1 for the condition to be looked up against; it starts at
    // 0, where the expansion does not apply.
    auto setting = std::make_unique<CDEVOptionSetting>();
    setting->Id = 1;
    setting->Value = 0;
    device->Settings.push_back(std::move(setting));
    Bind();
    // Writes the value straight into the setting and then calls BuildLayout, so the rebuild is
    // tested apart from SetOptionValue. The setting added above is the last one, which back()
    // relies on.
    auto rebuild = [&](std::uint16_t option) {
        device->Settings.back()->Value = option;
        BuildLayout(*device, *config());
    };
    rebuild(0);
    const std::vector<std::string> built = {
        "4 Audio Channels #1: In1 In2 In3 In4",
        "5 Audio Channels #1: Out1 Out2 Out3 Out4",
        "5 Talkback #3: Talkback",
    };
    EXPECT_EQ(Blocks(), built);
    for (diagram::CDiagramItem* item : layout().ItemList())
        EXPECT_NE(item->ItemRect().left, CCFGLayoutModel::kUnplaced) << "the shown layout places them";

    // A gain wired from the first input, then the expansion connector comes and goes.
    CCFGObjectBox* gain = Box(kGain, {200, 40, 260, 80});
    diagram::CDiagramItem* inputs = layout().ItemList().front();
    // Copied by value, because the block itself is replaced by the rebuilds.
    const gfx::Rect inputsAt = inputs->ItemRect();
    ASSERT_NE(layout().Connect(*Pin(inputs, CCFGPin::kOutput, "In1"), *Pin(gain, CCFGPin::kInput, "Input")),
              nullptr);
    rebuild(1);
    std::vector<std::string> withExpansion = built;
    // The expansion was added to the type last, so its block comes after the others.
    withExpansion.push_back("4 Expansion #2: Expansion in 1 Expansion in 2");
    EXPECT_EQ(Blocks(), withExpansion);
    rebuild(0);
    EXPECT_EQ(Blocks(), built);

    // Fetched again, since the pointer taken before the rebuilds belongs to the old block.
    diagram::CDiagramItem* rebuilt = layout().ItemList().front();
    EXPECT_EQ(rebuilt->ItemRect(), inputsAt) << "the new block stands where the old one stood";
    ASSERT_EQ(layout().WireList().size(), 1u);
    diagram::VertexList ends;
    layout().WireList().front()->CollectVerticesOfKind(ends, diagram::kVertexPortEnd);
    ASSERT_EQ(ends.size(), 2u);
    // Looks at both ends, so the check does not depend on which way round the wire lists them.
    const auto bound = [&](diagram::CDiagramItem* item) {
        return std::any_of(ends.begin(), ends.end(),
                           [&](auto* v) { return static_cast<diagram::CDiagramPortVertex*>(v)->item == item; });
    };
    EXPECT_TRUE(bound(rebuilt)) << "the wire moved to the new block";
    EXPECT_TRUE(bound(gain));
}

// Here SetOptionValue alone has to bring the layout up to date; the test makes no call to
// BuildLayout.
TEST_F(PortBlocks, AnOptionSetOnTheDeviceRebuildsEveryLayout)
{
    DevicePortDescriptorRecord* expansion = AddConnector(771, "Expansion", 2, 0);
    expansion->Condition = {1, 1};
    auto setting = std::make_unique<CDEVOptionSetting>();
    setting->Id = 1;
    setting->Value = 0;
    device->Settings.push_back(std::move(setting));
    Bind();
    const std::size_t plain = 2;  // the audio channels' input and output blocks
    // Value 1 comes first and gives 3 blocks, then 0 gives 2, so the second round shows a block
    // being taken away again.
    for (auto [value, blocks] : {std::pair{std::uint16_t{1}, plain + 1}, std::pair{std::uint16_t{0}, plain}}) {
        device->SetOptionValue(1, value);
        EXPECT_EQ(Blocks().size(), blocks) << value;
    }
}

TEST_F(PortBlocks, ANewDeviceAndAConfigurationAddedLaterStartWithTheConnectorsThatApply)
{
    // Two more connectors of the 4760II: one under the sample rate a new device starts with,
    // one under the other rate.
    BoxDescriptorRecord* type = library.FindBox(kProcessor);
    ASSERT_NE(type, nullptr);
    ASSERT_FALSE(type->Options.empty());
    const OptionDescriptorRecord& rate = *type->Options.front();
    // The condition compares against a signed value, hence the cast of the option's initial value.
    const auto startingRate = static_cast<std::int16_t>(rate.InitialValue);
    AddConnector(*type, 769, "Word Clock", 0, 1)->Condition = {rate.NameId, startingRate};
    // 1 - startingRate picks the other of two values, turning 0 into 1 and 1 into 0. This
    // connector must not appear in the expected blocks.
    AddConnector(*type, 769, "Sync In", 1, 0)->Condition = {rate.NameId, static_cast<std::int16_t>(1 - startingRate)};

    // Created after the connectors were added, because a new device gets its first configuration,
    // with the layout already built, from the type as it stands.
    CDEVDeviceInstance* rack = network->CreateDevice(kProcessor, CAES24Path("Net", "Rack", ""));
    ASSERT_NE(rack, nullptr);
    ASSERT_EQ(rack->Configurations.size(), 1u);
    std::vector<std::string> expected = {"4 Audio Channels #1:", "5 Audio Channels #1:", "5 Word Clock #3: Word Clock"};
    // Sixteen channels in either direction: In1 to In8 and then Channel1 In to Channel8 In, with
    // the outputs named likewise.
    for (int i = 0; i < 16; ++i) {
        expected[0] += " " + ChannelPinName(i, false);
        expected[1] += " " + ChannelPinName(i, true);
    }
    EXPECT_EQ(Blocks(*rack->Configurations[0]), expected) << "the first configuration";

    CDEVConfigurationInstance* evening = rack->AddConfiguration("Evening");
    ASSERT_NE(evening, nullptr);
    EXPECT_EQ(Blocks(*evening), expected) << "a configuration added later";
    // The blocks are where a layout starts, not an edit of it that Undo could take back.
    EXPECT_EQ(UndoHistory::Instance().GetOpenRecordCount(), 0);
    // Together with the open record count this covers both places where an edit could linger: a
    // record not yet committed and one ready to be undone.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
}

TEST(ChannelPins, TheCompilerAndTheLibraryNameChannelsAlike)
{
    struct Case {
        int index;
        bool output;
        const char* name;
    };
    // The cases sit at the borders of the two groups: index 7 gives number 8, index 8 starts again
    // at 1, and 15 is the last with 15 - 8 + 1 = 8. Indexes outside 0 to 15 give an empty name.
    for (const Case& c : {Case{0, false, "In1"}, Case{7, true, "Out8"}, Case{8, false, "Channel1 In"},
                          Case{15, true, "Channel8 Out"}, Case{16, false, ""}, Case{-1, true, ""}})
        EXPECT_EQ(ChannelPinName(c.index, c.output), c.name) << c.index;
}

}  // namespace
}  // namespace korvalin::test
