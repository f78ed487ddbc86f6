// Device blocks on a network page: a block that keeps showing a device renamed or deleted
// elsewhere, a rename through the block that takes a name the network refuses or cannot be
// undone, or ports on the wrong rows would misdraw the cabling of a show.
#include "ControlFixture.h"

#include "classlib/PortDescriptorRecord.h"
#include "controls/ControlClasses.h"
#include "controls/cCVSDeviceBlock.h"
#include "controls/cCVSPortConnector.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/ObjectPages.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "uikit/DialogHost.h"

namespace korvalin::test {
namespace {

using controls::cCVSDeviceBlock;
using controls::DeviceBlockPort;

TEST(DeviceBlockLayoutTest, RowSpacingFollowsTheGrid)
{
    const int cases[][2] = {{1, 10}, {2, 10}, {3, 12}, {4, 12}, {5, 10}, {6, 12}, {7, 14}, {8, 16}, {9, 18},
                            {10, 10}, {20, 20}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(controls::DeviceBlockRowSpacing(c[0]), c[1]) << c[0];
}

TEST(DeviceBlockLayoutTest, PortsFromTheTypesDescriptorsOnTheirRows)
{
    std::vector<std::unique_ptr<DevicePortDescriptorRecord>> owned;
    auto descriptor = [&](std::int32_t type, std::uint16_t name, int inputs, int outputs) {
        auto d = std::make_unique<DevicePortDescriptorRecord>();
        d->PortType = type;
        d->NameId = name;
        d->InputCount = static_cast<std::uint16_t>(inputs);
        d->OutputCount = static_cast<std::uint16_t>(outputs);
        d->InputNames = {static_cast<std::uint16_t>(name + 100)};
        d->OutputNames = {static_cast<std::uint16_t>(name + 200)};
        owned.push_back(std::move(d));
    };
    descriptor(769, 1, 1, 1);  // both: one row
    descriptor(769, 2, 1, 0);  // an input only: the next row on the left
    descriptor(769, 3, 0, 1);  // an output only: the outputs' next row
    descriptor(769, 4, 1, 1);  // both again: the outputs catch up with the inputs
    descriptor(771, 5, 4, 4);  // channels: no port
    descriptor(773, 6, 1, 1);  // control ports, labelled by their first names
    std::vector<DevicePortDescriptorRecord*> list;
    for (auto& d : owned)
        list.push_back(d.get());
    const auto ports = controls::DeviceBlockPorts(list, [](std::uint16_t id) { return "s" + std::to_string(id); });
    const std::vector<DeviceBlockPort> expected{{1, 0, "s1"}, {2, 0, "s1"}, {1, 1, "s2"}, {2, 1, "s3"},
                                                {1, 2, "s4"}, {2, 2, "s4"}, {4, 3, "s106"}, {5, 3, "s206"}};
    EXPECT_EQ(ports, expected);
}

class DeviceBlockTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        RegisterControlClasses();
        platform::SetUi(&ui);
    }
    void TearDown() override
    {
        platform::SetUi(nullptr);
        uikit::SetDialogHost(nullptr);
        mapwin::UnregisterMapObjectType(mapwin::kMapDeviceBlock);
        mapwin::RegisterDeviceBlockMaker({});
        ControlFixture::TearDown();
    }
    cCVSDeviceBlock* PlaceBlock(const char* name)
    {
        std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeDeviceBlock(CAES24Path("", name, "")));
        auto* block = dynamic_cast<cCVSDeviceBlock*>(made.release());
        block->SetRect({20, 40, 120, 100});
        page->AddItem(block, {});
        Show();
        return block;
    }
    platform::RecordingUiServices ui;
};

TEST_F(DeviceBlockTest, BlockFollowsItsDevicesRenamingWithUndoAndItsDeletion)
{
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    ASSERT_EQ(block->Device(), device);
    EXPECT_EQ(block->deletable, 0);  // the page's Delete leaves a block with a device alone

    EXPECT_TRUE(block->RenameDevice("Desk"));
    EXPECT_EQ(device->Path.GetText(), "Desk");
    EXPECT_EQ(block->path.GetText(), "Desk");
    UndoHistory::Instance().Undo();
    EXPECT_EQ(device->Path.GetText(), "Stage");
    EXPECT_EQ(block->path.GetText(), "Stage");

    network->RenameDevice(device, CAES24Path("", "Front", ""));  // renamed elsewhere
    EXPECT_EQ(block->path.GetText(), "Front");

    cCVSDeviceBlock back;
    StoreAndReadBack(*block, back);
    EXPECT_EQ(back.path.GetText(), "Front");
    EXPECT_EQ(back.Device(), device);

    network->DeleteDevice(device);
    device = nullptr;
    EXPECT_TRUE(page->ItemList().empty());  // the block left with its device
}

TEST_F(DeviceBlockTest, NamesTheNetworkRefusesAreRefusedWithTheirMessages)
{
    ASSERT_NE(network->CreateDevice(kProcessor, CAES24Path("", "Foyer", "")), nullptr);
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    for (const std::string& name : {std::string(), std::string(22, 'x'), std::string("Foyer")})
        EXPECT_FALSE(block->RenameDevice(name)) << name;
    EXPECT_EQ(device->Path.GetText(), "Stage");
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());

    // Through the block's Properties: each refused name gets its message, then OK takes a good one.
    uikit::ScriptedDialogHost host;
    uikit::SetDialogHost(&host);
    mapwin::RegisterControlPropertyPages();
    host.QueueSheet([&](uikit::PropertySheet& s) {
        for (const std::string& name : {std::string(), std::string(22, 'x'), std::string("Foyer")}) {
            s.Page(0).UserTypes(mapwin::cPRPPropPageDevice::kNameId, name);
            EXPECT_FALSE(s.PressOk()) << name;
        }
        s.Page(0).UserTypes(mapwin::cPRPPropPageDevice::kNameId, "Desk");
        EXPECT_TRUE(s.PressOk());
    });
    EXPECT_TRUE(block->ShowProperties());
    ASSERT_EQ(ui.Boxes().size(), 3u);
    EXPECT_EQ(ui.Boxes()[0].text, mapwin::kDeviceNameMissing);
    EXPECT_EQ(ui.Boxes()[1].text, mapwin::kDeviceNameTooLong);
    EXPECT_EQ(ui.Boxes()[2].text, mapwin::kDeviceNameTaken);
    EXPECT_EQ(device->Path.GetText(), "Desk");
    UndoHistory::Instance().Undo();
    EXPECT_EQ(device->Path.GetText(), "Stage");
}

TEST_F(DeviceBlockTest, PortsSitOnTheSidesSpacedByTheGrid)
{
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    const struct {
        int grid;
        int spacing;
    } cases[] = {{3, 12}, {20, 20}};
    for (const auto& c : cases) {
        page->gridX = c.grid;
        block->SetRect({20, 40, 120, 60});
        const gfx::Rect r = block->ItemRect();
        int lowest = 0;
        for (std::size_t i = 0; i < block->ports.size(); ++i) {
            const DeviceBlockPort& p = block->Ports()[i];
            EXPECT_EQ(block->ports[i]->yOffset, c.spacing * (p.row + 1));
            EXPECT_EQ(block->ports[i]->xOffset, p.kind == 1 || p.kind == 4 ? 0 : r.Width());
            lowest = std::max(lowest, block->ports[i]->yOffset);
        }
        EXPECT_GE(r.Height(), c.spacing + lowest);
    }
    gfx::RecordingDeviceContext dc;
    block->Draw(dc, {});
    const auto texts = dc.CallsNamed("DrawText");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("Stage") != std::string::npos; }));
}


TEST_F(DeviceBlockTest, PortConnectorComesBackWithItsPortOnItsSideAndIsNeverCopied)
{
    const struct {
        int kind;
        bool right;
    } cases[] = {{1, false}, {2, true}, {4, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        controls::cCVSPortConnector connector(c.kind, "Stage.Remote", {60, 13});
        connector.SetRect({100, 100, 168, 113});
        EXPECT_EQ(connector.ItemRect().Width(), 68);
        controls::cCVSPortConnector back;
        StoreAndReadBack(connector, back);
        EXPECT_EQ(back.GetLabel(), "Stage.Remote");
        ASSERT_EQ(back.ports.size(), 1u);
        auto* port = dynamic_cast<mapwin::cCVSPort*>(back.ports[0].get());
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->kind, c.kind);
        EXPECT_EQ(port->xOffset, c.right ? 68 : 0);
        EXPECT_EQ(port->yOffset, 10);
        EXPECT_EQ(back.copyable, 0);
        EXPECT_EQ(back.deletable, 1);
        std::unique_ptr<diagram::CDiagramItem> copy(back.Duplicate());
        EXPECT_TRUE(copy->ports.empty());
    }
    std::vector<std::uint8_t> bytes;
    {
        controls::cCVSPortConnector odd(3, "x", {10, 10});
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store);
        odd.Serialize(out);
        out.Close();
        bytes = file.Data();
    }
    controls::cCVSPortConnector damaged;
    EXPECT_THROW(ReadAtVersion(damaged, bytes, 46), platform::ArchiveException);  // no such port kind
}

}  // namespace
}  // namespace korvalin::test
