// Device blocks on a network page: a block that keeps showing a device renamed or deleted
// elsewhere, a rename through the block that takes a name the network refuses or cannot be
// undone, or ports on the wrong rows would misdraw the cabling of a show.
#include "ControlFixture.h"

#include "classlib/PortDescriptorRecord.h"
#include "controls/ControlClasses.h"
#include "controls/cCVSDeviceBlock.h"
#include "controls/cCVSPortConnector.h"
#include "classlib/BoxDescriptorRecord.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/ObjectPages.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "shell/Preferences.h"
#include "uikit/DialogHost.h"
#include "uikit/MenuTable.h"
#include "tests/support/RecordingWindowHost.h"
#include "tests/support/UndoRecordClasses.h"

namespace korvalin::test {
namespace {

using controls::cCVSDeviceBlock;
using controls::DeviceBlockPort;

TEST(DeviceBlockLayoutTest, RowSpacingFollowsTheGrid)
{
    // The spacing is the smallest multiple of the grid that is at least 10. A grid of 3 gives 12
    // because 9 is too tight, 9 gives 18, and 5 and 10 both land on 10. Without a grid (0) the
    // answer is 0.
    const int cases[][2] = {{1, 10}, {2, 10}, {3, 12}, {4, 12}, {5, 10}, {6, 12}, {7, 14}, {8, 16}, {9, 18},
                            {10, 10}, {20, 20}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(controls::DeviceBlockRowSpacing(c[0]), c[1]) << c[0];
}

TEST(DeviceBlockLayoutTest, PortsFromTheTypesDescriptorsOnTheirRows)
{
    // Keeps the records alive while the list below passes them on as bare pointers.
    std::vector<std::unique_ptr<DevicePortDescriptorRecord>> owned;
    // Each record's own name, its first input name and its first output name get different ids (n,
    // n + 100, n + 200), so a label in the result shows which of the three was taken.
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
    // Turns an id into "s" plus its number, so the expected labels can be read back to the ids:
    // s106 is the first input name of record 6.
    const auto ports = controls::DeviceBlockPorts(list, [](std::uint16_t id) { return "s" + std::to_string(id); });
    // Each entry is kind, row, label. Kinds 1 and 2 are the audio input and output, 4 and 5 the
    // control ones. Record 2 puts an input on row 1 and record 3 fills the output side of that
    // row, so record 4 gets row 2 on both sides. Record 5 takes no row, which leaves row 3 for the
    // control ports.
    const std::vector<DeviceBlockPort> expected{{1, 0, "s1"}, {2, 0, "s1"}, {1, 1, "s2"}, {2, 1, "s3"},
                                                {1, 2, "s4"}, {2, 2, "s4"}, {4, 3, "s106"}, {5, 3, "s206"}};
    EXPECT_EQ(ports, expected);
}

TEST(DeviceBlockMenuTest, GreysWhatTheTypeLacksAndOffersTheOtherEdition)
{
    using uikit::MenuItem;
    // In the order of the `enabled` column below, since the loop pairs the two by index.
    const int greyable[] = {mapwin::kCmdSerial, mapwin::kCmdButtonSetup, mapwin::kCmdControlPorts};
    // In these rows Serial is on where bit 2 of the flags is set and Button Setup where bit 1 is,
    // which is why 0x06 has both. The Convert entry goes by the type instead: 768 and 773 each
    // offer the other, and the rest get no entry.
    const struct {
        std::uint32_t type;
        std::uint16_t flags;
        std::vector<bool> enabled;  // Serial, Button Setup, Control Ports
        const char* convert;
    } cases[] = {
        {768, 0x0D, {true, false, true}, "Convert into 4760II"},
        {773, 0x3D, {true, false, true}, "Convert into 4760"},
        {772, 0x06, {true, true, false}, nullptr},
        {771, 0x00, {false, false, false}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Built anew for each case, because the call below changes the menu in place and may
        // append to it.
        MenuItem menu = MenuItem::Popup({}, {MenuItem::Command(mapwin::kCmdConfigure, "Configure..."),
                                             MenuItem::Command(mapwin::kCmdSerial, "Serial..."),
                                             MenuItem::Command(mapwin::kCmdButtonSetup, "Button Setup..."),
                                             MenuItem::Command(mapwin::kCmdControlPorts, "Control Ports...")});
        controls::PrepareDeviceBlockMenu(menu, c.type, c.flags);
        // Configure stays available even for the type whose flags are 0.
        EXPECT_TRUE(menu.items[0].enabled);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(uikit::FindMenuItem(menu.items, greyable[i])->enabled, c.enabled[i]) << greyable[i];
        const MenuItem* convert = uikit::FindMenuItem(menu.items, mapwin::kCmdConvertDevice);
        ASSERT_EQ(convert != nullptr, c.convert != nullptr);
        if (convert != nullptr) {
            EXPECT_EQ(convert->text, c.convert);
            // Compares addresses, so it proves the position in the menu and not merely an equal
            // text.
            EXPECT_EQ(&menu.items.back(), convert);  // appended
        }
    }
}

TEST(DeviceBlockLayoutTest, SizeHoldsTheWidestLabelsAndARowPerPort)
{
    // Every character 6 wide in the port font (7 points), 5 in any other, 10 high.
    const gfx::LogFont portFont = mapwin::PointFont("Arial", 70);
    // The two fonts are told apart by height alone. A label measured in the block font, or a path
    // measured in the port font, would change the widths expected below.
    const mapwin::TextMeasure measure = [&](std::string_view text, const gfx::LogFont& font) {
        const int width = font.height == portFont.height ? 6 : 5;
        return gfx::Size{width * static_cast<int>(text.size()), 10};
    };
    const gfx::LogFont blockFont = mapwin::PointFont("Arial", 100);
    // On the left the widest label is "Remote", 6 characters of 6 pixels, so 36; on the right
    // "Out" takes 18. The last row used is 2, so there are three rows.
    const std::vector<DeviceBlockPort> ports{{1, 0, "In 1"}, {2, 0, "Out"}, {1, 1, "In 22"}, {4, 2, "Remote"}};
    const struct {
        std::string className, path;
        gfx::Size size;
    } cases[] = {
        {"4760", "Stage", {8 + 36 + 18 + 1, 40}},                // the labels side by side
        {"4760", std::string(20, 'x'), {100, 40}},               // the path line is wider
        {std::string(12, 'c'), "Stage", {8 + 36 + 18 + 1, 40}},  // 60 is not wider than 63
        {std::string(14, 'c'), "Stage", {70, 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controls::DeviceBlockSize(measure, ports, blockFont, c.className, c.path, 10), c.size) << c.path;
    // With no ports and no texts only the fixed 8 + 1 pixels and a single row of the given spacing
    // remain.
    EXPECT_EQ(controls::DeviceBlockSize(measure, {}, blockFont, "", "", 12), (gfx::Size{9, 12}));
}

/// The designer as a block sees it: the new-device dialog answered with `answer` (the type
/// offered, another type id, or 0 for Cancel), and the commands a block runs.
struct DesignerForBlocks : mapwin::MapWindowServices {
    // A marker and not a type id: AddDevice replaces it by the type the block offered.
    static constexpr std::uint32_t kOfferedType = 1;
    // Installs itself as the designer for the whole process and the destructor takes it out again,
    // so the blocks see it just as long as the object is in scope.
    explicit DesignerForBlocks(CDEVInfo& net) : network(net) { mapwin::SetMapWindowServices(this); }
    ~DesignerForBlocks() override { mapwin::SetMapWindowServices(nullptr); }
    bool RunPropertySheet(const std::string&, std::uint32_t, mapwin::ControlPages&) override { return false; }
    // Keeps the selection as it was at the moment the menu opened. A test that read it afterwards
    // could not tell whether the block had selected its device in time.
    void TrackPopupMenu(int menuId, int, gfx::Point, const std::function<void(uikit::MenuItem&)>&) override
    {
        menus.push_back(menuId);
        selectedWhenMenuShown = network.GetSelectedDevice();
    }
    void SetPositionPanes(const std::string&, const std::string&) override {}
    void SetDocumentModified() override {}
    // Logs the type the dialog would start with, even when the answer is Cancel, so `offered`
    // counts how often a block asked.
    CDEVDeviceInstance* AddDevice(const BoxDescriptorRecord* type) override
    {
        offered.push_back(type != nullptr ? type->Id : 0);
        if (answer == 0)
            return nullptr;
        const std::uint32_t chosen = answer == kOfferedType && type != nullptr ? type->Id : answer;
        // The count of offers makes each name new (Copy1, Copy2 and so on), because the network
        // refuses a name already taken.
        return network.CreateDevice(chosen, CAES24Path("", "Copy" + std::to_string(offered.size()), ""));
    }
    bool RunCommand(int command) override
    {
        commands.push_back(command);
        return true;
    }
    CDEVInfo& network;
    std::uint32_t answer = kOfferedType;
    std::vector<std::uint32_t> offered;
    std::vector<int> commands;
    std::vector<int> menus;
    CDEVDeviceInstance* selectedWhenMenuShown = nullptr;
};

class DeviceBlockTest : public ControlFixture {
protected:
    // The base fixture is set up first. The recorder then stands in for the real message boxes, so
    // that refusals can be counted and read.
    void SetUp() override
    {
        ControlFixture::SetUp();
        RegisterControlClasses();
        platform::SetUi(&ui);
    }
    // Undoes the process-wide registrations so that the next test starts without them. The dialog
    // host has to be cleared here because the tests set it to a local object that is gone by now.
    // The base fixture goes last, in reverse of SetUp.
    void TearDown() override
    {
        platform::SetUi(nullptr);
        uikit::SetDialogHost(nullptr);
        mapwin::UnregisterMapObjectType(mapwin::kMapDeviceBlock);
        mapwin::RegisterDeviceBlockMaker({});
        ControlFixture::TearDown();
    }
    // Makes a block for the device of that name, puts it on the page and shows the page. The
    // unique_ptr gives the block up before it is added, so this helper never frees it and the
    // returned pointer is for use only while the block is on the page.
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
    // The rename left records of one class only, and the single Undo below has to bring back both
    // the device's name and the block's.
    EXPECT_EQ(ExpectTheRecordsInTheHistoryGiveTheirClassesKinds(), std::set<std::string>{"cCVSDevicePathUndo"});
    UndoHistory::Instance().Undo();
    EXPECT_EQ(device->Path.GetText(), "Stage");
    EXPECT_EQ(block->path.GetText(), "Stage");

    // Goes to the network directly, past the block, which has to learn the new name from the
    // network.
    network->RenameDevice(device, CAES24Path("", "Front", ""));  // renamed elsewhere
    EXPECT_EQ(block->path.GetText(), "Front");

    // The block read back has to find the very same device again, not just carry its name.
    cCVSDeviceBlock back;
    StoreAndReadBack(*block, back);
    EXPECT_EQ(back.path.GetText(), "Front");
    EXPECT_EQ(back.Device(), device);

    // The device is gone after this call, so the fixture's pointer is cleared. The block must not
    // be touched from here on either.
    network->DeleteDevice(device);
    device = nullptr;
    EXPECT_TRUE(page->ItemList().empty());  // the block left with its device
}

TEST_F(DeviceBlockTest, NamesTheNetworkRefusesAreRefusedWithTheirMessages)
{
    // Takes the name "Foyer", so that the third name tried below is a duplicate.
    ASSERT_NE(network->CreateDevice(kProcessor, CAES24Path("", "Foyer", "")), nullptr);
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    for (const std::string& name : {std::string(), std::string(22, 'x'), std::string("Foyer")})
        EXPECT_FALSE(block->RenameDevice(name)) << name;
    EXPECT_EQ(device->Path.GetText(), "Stage");
    // A refused rename must not leave a record behind, or the user's next Undo would appear to do
    // nothing.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());

    // Through the block's Properties: each refused name gets its message, then OK takes a good one.
    uikit::ScriptedDialogHost host;
    uikit::SetDialogHost(&host);
    mapwin::RegisterControlPropertyPages();
    // The script is only queued here and runs when ShowProperties opens the sheet. A refused OK
    // leaves the sheet open, so all three bad names and the good one are typed into the same
    // sheet.
    host.QueueSheet([&](uikit::PropertySheet& s) {
        for (const std::string& name : {std::string(), std::string(22, 'x'), std::string("Foyer")}) {
            s.Page(0).UserTypes(mapwin::cPRPPropPageDevice::kNameId, name);
            EXPECT_FALSE(s.PressOk()) << name;
        }
        s.Page(0).UserTypes(mapwin::cPRPPropPageDevice::kNameId, "Desk");
        EXPECT_TRUE(s.PressOk());
    });
    EXPECT_TRUE(block->ShowProperties());
    // One box for each refusal, in the order typed: empty, 22 characters, already taken. The
    // accepted name adds none.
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
    // The shipped type's control-port connector: its input and output on one row.
    ASSERT_EQ(block->Ports(), (std::vector<DeviceBlockPort>{{4, 0, "Control In"}, {5, 0, "Control Out"}}));
    const struct {
        int grid;
        int spacing;
    } cases[] = {{3, 12}, {20, 20}};
    for (const auto& c : cases) {
        // The grid is set before SetRect, which lays the ports out again with the new spacing.
        page->gridX = c.grid;
        // Asks for a height of only 20, less than the port row needs. With a spacing of 12 the
        // port sits at 12 and the box must grow to at least 24; with 20 it must grow to at least
        // 40.
        block->SetRect({20, 40, 120, 60});
        const gfx::Rect r = block->ItemRect();
        int lowest = 0;
        for (std::size_t i = 0; i < block->ports.size(); ++i) {
            const DeviceBlockPort& p = block->Ports()[i];
            // Row 0 starts one spacing below the top edge, so no port lies on a corner. The page's
            // port items and the list from Ports() run in the same order, which is why one index
            // serves both.
            EXPECT_EQ(block->ports[i]->yOffset, c.spacing * (p.row + 1));
            // Offsets count from the block's own corner: inputs (1 and 4) on the left edge,
            // outputs (2 and 5) on the right.
            EXPECT_EQ(block->ports[i]->xOffset, p.kind == 1 || p.kind == 4 ? 0 : r.Width());
            lowest = std::max(lowest, block->ports[i]->yOffset);
        }
        EXPECT_GE(r.Height(), c.spacing + lowest);
    }
    gfx::RecordingDeviceContext dc;
    block->Draw(dc, {});
    const auto texts = dc.CallsNamed("DrawText");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("Stage") != std::string::npos; }));

    // What a repaint covers takes in the class and path lines above the box.
    const gfx::Rect r = block->ItemRect();
    // The height of one text line in the block's font. Two such lines stand above the box; the
    // other three sides get a margin of 8.
    const int line = windowHost.MeasureText("Xg", block->font).cy;
    EXPECT_EQ(block->DisplayRect(), (gfx::Rect{r.left - 8, r.top - 2 * line, r.right + 8, r.bottom + 8}));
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
        // 68 is the label width of 60 plus 8. An output's port belongs on this right edge, also
        // after loading.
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
        // Duplicate still returns an item and not null, but one without a port.
        std::unique_ptr<diagram::CDiagramItem> copy(back.Duplicate());
        EXPECT_TRUE(copy->ports.empty());
    }
    std::vector<std::uint8_t> bytes;
    {
        // Kind 3 can be constructed and stored; it is the reading that has to reject it.
        controls::cCVSPortConnector odd(3, "x", {10, 10});
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store);
        odd.Serialize(out);
        // The archive is closed before the bytes are taken, so that everything written has reached
        // the file.
        out.Close();
        bytes = file.Data();
    }
    controls::cCVSPortConnector damaged;
    EXPECT_THROW(ReadAtVersion(damaged, bytes, 46), platform::ArchiveException);  // no such port kind
}

TEST_F(DeviceBlockTest, APageCopyMakesADeviceOfTheSameTypeWithTheSameOptions)
{
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    const OptionDescriptorRecord& rate = *device->GetType()->Options.at(0);
    // A new device starts with 1 for this option, as the case with type 768 shows. Setting 0 makes
    // a copied option differ from a default one.
    device->SetOptionValueFor(rate, 0);
    ASSERT_NE(network->CreateDevice(kProcessor, CAES24Path("", "Spare", "")), nullptr);
    // Creating a device also selects it, so the block's own device is selected again before the
    // copies are made.
    network->SelectDevice(device);
    DesignerForBlocks designer(*network);
    // The same type takes over the source's option (0), another type keeps its own default (1),
    // and Cancel gives neither a copy nor a new device.
    const struct {
        std::uint32_t answer;  // the new-device dialog's choice
        bool copied;
        std::uint16_t rate;
    } cases[] = {{DesignerForBlocks::kOfferedType, true, 0}, {768, true, 1}, {0, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        designer.answer = c.answer;
        const std::size_t devicesBefore = network->GetDevices().size();
        std::unique_ptr<diagram::CDiagramItem> copy(block->Duplicate());
        EXPECT_EQ(designer.offered.back(), kProcessor);  // the dialog starts at the block's type
        ASSERT_EQ(copy != nullptr, c.copied);
        EXPECT_EQ(network->GetDevices().size(), devicesBefore + (c.copied ? 1 : 0));
        if (!copy)
            continue;
        auto* made = dynamic_cast<cCVSDeviceBlock*>(copy.get());
        ASSERT_NE(made->Device(), nullptr);
        EXPECT_NE(made->Device(), device);
        EXPECT_EQ(made->path.GetText(), made->Device()->Path.GetText());
        // The option is looked up through the new device's own type, since the copy may be of a
        // different type from the source.
        EXPECT_EQ(made->Device()->GetOptionValueFor(*made->Device()->GetType()->Options.at(0)), c.rate);
        EXPECT_EQ(made->deletable, 0);
        EXPECT_EQ(made->ItemRect(), block->ItemRect());
    }
    // Copying only reads the source: its option is still what was set before the loop.
    EXPECT_EQ(device->GetOptionValueFor(rate), 0);
}

TEST_F(DeviceBlockTest, APastedClipboardCopyAsksForItsOwnDeviceWhenItLands)
{
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    EXPECT_EQ(block->copyable, 1);
    DesignerForBlocks designer(*network);
    for (const std::uint32_t answer : {DesignerForBlocks::kOfferedType, 0u}) {
        SCOPED_TRACE(answer);
        designer.answer = answer;
        // Clone gives a block with no path and no device, but it still knows its type, which it
        // offers once it is attached to a view. Duplicate, by contrast, asks during the call
        // itself.
        std::unique_ptr<diagram::CDiagramItem> clone(block->Clone());
        auto* pasted = dynamic_cast<cCVSDeviceBlock*>(clone.get());
        EXPECT_TRUE(pasted->path.GetText().empty());
        EXPECT_EQ(pasted->Device(), nullptr);
        const std::size_t offeredBefore = designer.offered.size();
        pasted->AttachView(&view);
        ASSERT_EQ(designer.offered.size(), offeredBefore + 1);
        EXPECT_EQ(designer.offered.back(), kProcessor);
        if (answer == 0) {
            EXPECT_EQ(pasted->Device(), nullptr);
            // A block left without a device can be deleted like any other item, whereas one with a
            // device is kept from the page's Delete.
            EXPECT_EQ(pasted->deletable, 1);
            gfx::RecordingDeviceContext dc;
            pasted->Draw(dc, {});
            EXPECT_TRUE(dc.Calls().empty());  // the user made no device: nothing to show
        } else {
            ASSERT_NE(pasted->Device(), nullptr);
            EXPECT_NE(pasted->Device(), device);
            EXPECT_EQ(pasted->path.GetText(), pasted->Device()->Path.GetText());
        }
        // The view has to let go of the block before the unique_ptr frees it at the end of the
        // pass.
        pasted->DetachView(&view);
    }
}

TEST_F(DeviceBlockTest, MenuAndDoubleClickActOnTheBlocksDevice)
{
    CDEVDeviceInstance* other = network->CreateDevice(kProcessor, CAES24Path("", "Foyer", ""));
    // The other device has to be selected at the start, or the checks below would pass even if the
    // block selected nothing.
    ASSERT_EQ(network->GetSelectedDevice(), other);
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    DesignerForBlocks designer(*network);
    block->ShowContextMenu({5, 5});
    EXPECT_EQ(designer.menus, std::vector<int>{cCVSDeviceBlock::kMenuDeviceBlock});
    EXPECT_EQ(designer.selectedWhenMenuShown, device);

    // Design opens a device with a program in its configuration window; Operate, or a device
    // without a program, in its control panel.
    const struct {
        std::int32_t mode;
        std::uint16_t flags;
        int command;
    } cases[] = {{mapwin::kModeDesign, 0x0D, mapwin::kCmdConfigure},
                 {mapwin::kModeCopy, 0x0D, mapwin::kCmdConfigure},
                 {mapwin::kModeOperate, 0x0D, mapwin::kCmdControlPanel},
                 {mapwin::kModeDesign, 0x0C, mapwin::kCmdControlPanel}};
    // The flags belong to the type record and are changed in place, so they are saved here and put
    // back after the loop.
    const std::uint16_t flags = device->GetType()->DescriptorFlags;
    for (const auto& c : cases) {
        // Selects the other device anew in each pass, so that every double-click has to move the
        // selection itself.
        network->SelectDevice(other);
        page->mode = c.mode;
        device->GetType()->DescriptorFlags = c.flags;
        block->OnOperateDblClk(0, {30, 50}, {});
        EXPECT_EQ(network->GetSelectedDevice(), device);
        EXPECT_EQ(designer.commands.back(), c.command) << c.mode << " " << c.flags;
    }
    device->GetType()->DescriptorFlags = flags;
}

TEST_F(DeviceBlockTest, ConvertingTheDeviceSwitchesItsEditionAndTheBlockShowsIt)
{
    // Both editions have their control-port connector; only the 4760II has an audio
    // connector here: the block's ports follow the edition.
    BoxDescriptorRecord& second = *device->GetType();
    auto audio = std::make_unique<DevicePortDescriptorRecord>();
    audio->PortType = 769;
    audio->InputCount = audio->OutputCount = 1;
    second.DevicePorts.push_back(std::move(audio));
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    const auto kinds = [&] {
        std::vector<int> k;
        for (const DeviceBlockPort& p : block->Ports())
            k.push_back(p.kind);
        return k;
    };
    // The audio connector was appended to the type's list, so its ports 1 and 2 come after the
    // control ports 4 and 5.
    ASSERT_EQ(kinds(), (std::vector<int>{4, 5, 1, 2}));
    // Cleared first, so that the 1 found after the conversion can only come from the conversion.
    device->SetNeedsCompile(false);
    ASSERT_TRUE(network->ConvertDeviceType(device));
    EXPECT_EQ(kinds(), (std::vector<int>{4, 5}));
    EXPECT_EQ(block->ports.size(), 2u);
    EXPECT_EQ(device->TypeId, 768u);
    EXPECT_EQ(device->GetType()->GetName(), "4760");
    EXPECT_EQ(block->DeviceType(), device->GetType());
    EXPECT_EQ(device->NeedsLoad, 1);
    EXPECT_EQ(device->NeedsCompile, 1);
    gfx::RecordingDeviceContext dc;
    block->Draw(dc, {});
    const auto texts = dc.CallsNamed("DrawText");
    // "4760" is also found inside "4760II", so the second condition is what shows that the old
    // edition's name is gone.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("4760") != std::string::npos && t.find("4760II") == std::string::npos; }));
    ASSERT_TRUE(network->ConvertDeviceType(device));
    EXPECT_EQ(device->TypeId, 773u);
    EXPECT_EQ(kinds(), (std::vector<int>{4, 5, 1, 2}));
    // Takes the added connector off again, leaving the type record with the connectors it had
    // before.
    second.DevicePorts.pop_back();

    CDEVDeviceInstance* small = network->CreateDevice(771, CAES24Path("", "Lobby", ""));
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(network->ConvertDeviceType(small));  // only the two editions convert
    EXPECT_EQ(small->TypeId, 771u);
}

TEST_F(DeviceBlockTest, PropertiesSetTheDevicesOptionsAndEventFilterOrPutThemBack)
{
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    // The page lists the classes the event-log viewer gave, here the shipped vocabulary's.
    const std::vector<EventClassEntry> classes = EventClassesFromVocabulary();
    SetEventClassTable(classes);
    ASSERT_FALSE(classes.empty());
    ASSERT_FALSE(classes[0].events.empty());
    const std::uint32_t firstEvent = classes[0].events[0].subtype;
    // Gives the filter room for 4096 events, so that the bit of the first event can be set and
    // read.
    device->EventFilter.Resize(4096, false, true);
    const OptionDescriptorRecord& rate = *device->GetType()->Options.at(0);
    const std::uint16_t rateBefore = device->GetOptionValueFor(rate);
    uikit::ScriptedDialogHost host;
    uikit::SetDialogHost(&host);
    mapwin::RegisterControlPropertyPages();
    // The cancelled case has to come first: once an OK has stored the comment it stays, and the
    // empty description expected after Cancel would no longer hold.
    const struct {
        bool ok, newRate, tick;
    } cases[] = {{false, true, true}, {true, true, false}, {true, false, true}};
    // `ticked` and `rateNow` carry the expected state from pass to pass and change only on OK. The
    // second pass flips the rate and leaves the tick alone; the third does the reverse.
    bool ticked = false;
    std::uint16_t rateNow = rateBefore;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ok << c.newRate << c.tick);
        // Cleared in each pass, so that the flag checked at the end comes from this sheet and not
        // from the one before.
        device->SetNeedsLoad(false);
        host.QueueSheet([&](uikit::PropertySheet& s) {
            s.Page(0).UserTypes(mapwin::cPRPPropPageDevice::kCommentId, "Left of stage");
            ASSERT_TRUE(s.SetActivePage(1));
            // Switches between the two settings 0 and 1, so the choice always differs from the
            // current one.
            if (c.newRate)
                s.Page(1).UserSelects(mapwin::CPRPPropPageOptions::kSettingsId, 1 - rateNow);
            ASSERT_TRUE(s.SetActivePage(2));
            auto& filter = dynamic_cast<mapwin::CPRPPropPageEventFilter&>(s.Page(2));
            // Gives the event list a window of 200 by 100, so that the click at (2, 2) lands in
            // its first row.
            uikit::RecordingWindowHost listHost(filter.Events(), {200, 100});
            if (c.tick)
                filter.Events().OnLButtonDown(0, {2, 2});  // the first event
            if (c.ok)
                EXPECT_TRUE(s.PressOk());
            else
                s.PressCancel();
        });
        EXPECT_EQ(block->ShowProperties(), c.ok);
        if (c.ok && c.newRate)
            rateNow = static_cast<std::uint16_t>(1 - rateNow);
        if (c.ok && c.tick)
            ticked = !ticked;
        EXPECT_EQ(device->GetOptionValueFor(rate), rateNow);
        EXPECT_EQ(device->EventFilter.GetBit(firstEvent), ticked);
        EXPECT_EQ(device->Description, c.ok ? "Left of stage" : "");
        EXPECT_EQ(device->NeedsLoad, c.ok ? 1 : 0);  // what changed must reach the device
    }
}

TEST_F(DeviceBlockTest, PortConnectorForADraggedPortIsSizedToItsLabel)
{
    const mapwin::TextMeasure measure = [](std::string_view text, const gfx::LogFont&) {
        return gfx::Size{7 * static_cast<int>(text.size()), 12};
    };
    std::unique_ptr<controls::cCVSPortConnector> connector(controls::cCVSPortConnector::ForPort(5, "Stage.Remote", measure));
    // "Stage.Remote" has 12 characters of 7 pixels, so the width is 84 + 8 = 92; the height is the
    // text's own 12. Kind 5 is an output, so its port sits at 92, the right edge.
    EXPECT_EQ(connector->ItemRect(), (gfx::Rect{0, 0, 7 * 12 + 8, 12}));
    ASSERT_EQ(connector->ports.size(), 1u);
    EXPECT_EQ(dynamic_cast<mapwin::cCVSPort*>(connector->ports[0].get())->kind, 5);
    EXPECT_EQ(connector->ports[0]->xOffset, 7 * 12 + 8);
}

TEST_F(DeviceBlockTest, AConnectorPlacedBesideAnInputStaysOnThePageAndOffItsBlock)
{
    // Labels of 7 pixels a character: the connector's width is its label's.
    const mapwin::TextMeasure measure = [](std::string_view text, const gfx::LogFont&) {
        return gfx::Size{7 * static_cast<int>(text.size()), 12};
    };
    cCVSDeviceBlock* block = PlaceBlock("Stage");
    page->mode = mapwin::kModeDesign;
    // Snapping is off so that the exact distances checked below are not rounded to the grid.
    page->snapToGrid = 0;
    auto* input = dynamic_cast<mapwin::cCVSPort*>(block->ports[0].get());
    ASSERT_TRUE(input != nullptr && input->kind == 4);
    // The label has 17 characters, so the connector is 17 * 7 + 8 = 127 wide. With the block at
    // 300 it fits from 153 to 280, 20 short of the input. With the block at 20 it would start at
    // -127, so it goes to the page's left edge and below the block, where it cannot overlap it.
    const struct {
        int blockLeft;
        bool roomOnTheLeft;
    } cases[] = {{300, true}, {20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockLeft);
        block->SetRect({c.blockLeft, 40, c.blockLeft + 100, 100});
        const gfx::Rect b = block->ItemRect();
        auto* connector = controls::cCVSPortConnector::ForPort(5, "Foyer/Control Out", measure);
        const int width = connector->ItemRect().Width();
        // Counted in each pass, because the wire made in the first one is still on the page in the
        // second.
        const std::size_t wires = page->WireList().size();
        ASSERT_TRUE(page->PlacePortConnector(connector, *input, {}));
        const gfx::Rect r = connector->ItemRect();
        EXPECT_EQ(r.Width(), width);
        EXPECT_GE(r.left, 0) << "on the page";
        // Two rectangles overlap only if they do so in both directions. Edges that merely touch
        // count as clear.
        EXPECT_FALSE(r.right > b.left && r.left < b.right && r.bottom > b.top && r.top < b.bottom)
            << "clear of the block it stands beside";
        if (c.roomOnTheLeft) {
            EXPECT_EQ(r.right, input->Position().x - 20);
            // The connector's own port lies 10 below its top, so this puts both ports at the same
            // height and the wire runs level.
            EXPECT_EQ(r.top, input->Position().y - 10);
        } else {
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(r.top, b.bottom + 20) << "below the block";
        }
        EXPECT_EQ(page->WireList().size(), wires + 1) << "still wired to the input";
    }
}

}  // namespace
}  // namespace korvalin::test
