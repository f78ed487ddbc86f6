// A device block on a map window of the running designer, worked with the mouse: its context
// menu offering the device commands and the other edition, a double click opening the
// device's configuration window or control panel, and a port dragged out becoming a port
// connector. A menu that acts on another device, or a double click that opens nothing, leaves
// the engineer wiring the wrong box.
#include "ContextMenus.h"
#include "DesignerOnScreen.h"
#include "TestPictures.h"

#include "../mapwin/view/ui/MapDrag.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PortDescriptorRecord.h"
#include "controls/cCVSDeviceBlock.h"
#include "controls/cCVSPortConnector.h"
#include "document/KorvalinDoc.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/descriptors/ControlPanels.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/NetworkInfo.h"
#include "platform/Text.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "deviceblock_ui_tests";
char* argv[] = {arg0, nullptr};

const std::filesystem::path& Pictures()
{
    static const std::filesystem::path folder = test::PictureFolder("deviceblock");
    return folder;
}

/// The next context menu once it shows: its items (text and whether enabled) noted and the
/// menu saved as a picture, then the item of that text chosen.
void ChooseInNextMenu(const QString& text, std::vector<std::pair<QString, bool>>& offered)
{
    test::WhenNextMenuShows([text, &offered](QMenu& menu) {
        menu.grab().save(QString::fromStdString((Pictures() / "device-block-menu.png").string()));
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                offered.emplace_back(action->text(), action->isEnabled());
        test::ChooseInMenu(menu, text);
    });
}

bool HasConfigurationWindow()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (dynamic_cast<cfgwin::ui::ConfigWindow*>(widget) && widget->isVisible())
            return true;
    return false;
}

TEST(DeviceBlockWindow, MenuDoubleClickAndPortDragWorkOnTheBlocksDevice)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("devblock");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        mapwin::ui::MapWindow* map = designer.NewDesignWithMapWindow();
        ASSERT_NE(map, nullptr);
        CAPPKorvalinDoc& document = app.Document();
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        mapwin::cCVSObjectList& page = *view.Container();
        page.snapToGrid = 0;

        // Two devices; the other one is the design's selected device to begin with. The stage
        // box's type gets an audio connector so its block has a port to drag out.
        CDEVInfo& network = *document.Network();
        CDEVDeviceInstance* stage = network.CreateDevice(773, CAES24Path("", "Stage", ""));
        ASSERT_NE(stage, nullptr);
        BoxDescriptorRecord& type = *stage->GetType();
        auto audio = std::make_unique<DevicePortDescriptorRecord>();
        audio->PortType = 769;
        audio->NameId = type.NameId;
        audio->InputCount = audio->OutputCount = 1;
        type.DevicePorts.push_back(std::move(audio));
        CDEVDeviceInstance* other = network.CreateDevice(773, CAES24Path("", "Foyer", ""));
        ASSERT_EQ(network.GetSelectedDevice(), other);
        auto* block = dynamic_cast<controls::cCVSDeviceBlock*>(mapwin::MakeDeviceBlock(stage->Path));
        ASSERT_NE(block, nullptr);
        block->SetRect({120, 100, 220, 150});
        page.AddItem(block, {});
        ASSERT_EQ(block->Ports().size(), 4u) << "the shipped control-port connector and the audio one";

        // The first key or click of a session closes the splash and goes no further.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(map, &key);
        QWidget* viewport = &map->HostAt(0).Viewport();
        QApplication::processEvents();
        viewport->grab().save(QString::fromStdString((Pictures() / "device-block.png").string()));

        // Over the block the status line names its device's network handle; over nothing it is cleared.
        QStatusBar* statusBar = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(top))
                statusBar = main->statusBar();
        ASSERT_NE(statusBar, nullptr);
        const auto moveTo = [viewport](QPoint at) {
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        };
        moveTo({170, 130});
        EXPECT_EQ(statusBar->currentMessage().toStdString(),
                  korvalin::Format("Handle = 0x%08X", static_cast<unsigned>(stage->BaseHandle)));
        moveTo({20, 20});
        EXPECT_FALSE(statusBar->currentMessage().startsWith(QStringLiteral("Handle")))
            << statusBar->currentMessage().toStdString();

        // Its menu acts on its device: a 4760II becomes a 4760.
        std::vector<std::pair<QString, bool>> offered;
        ChooseInNextMenu(QStringLiteral("Convert into 4760"), offered);
        const QPoint onBlock(170, 130);
        QMouseEvent right(QEvent::MouseButtonPress, onBlock, viewport->mapToGlobal(onBlock), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &right);
        const std::vector<std::pair<QString, bool>> expected{
            {"Properties...", true},   {"Configure...", true},      {"Control Panel...", true},
            {"Control Ports...", true}, {"Serial...", true},        {"Button Setup...", false},
            {"Rename Device...", true}, {"Send To Back", true},    {"Bring To Front", true},    {"Send Back One", true},
            {"Bring Forward One", true}, {"Convert into 4760", true}};
        EXPECT_EQ(offered, expected);
        EXPECT_EQ(network.GetSelectedDevice(), stage);
        EXPECT_EQ(stage->TypeId, 768u);
        EXPECT_TRUE(document.IsModified());
        ASSERT_TRUE(network.ConvertDeviceType(stage));  // back to the edition with the port

        // A double click in Design opens the device's configuration window.
        network.SelectDevice(other);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, onBlock);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, onBlock);
        QApplication::processEvents();
        EXPECT_EQ(network.GetSelectedDevice(), stage);
        EXPECT_TRUE(HasConfigurationWindow());

        // In Operate it opens the device's control panel (the shipped types have none to show:
        // the opening is watched).
        std::vector<CDEVInstanceBase*> panelsOpened;
        SetControlPanelOpener([&](CAPPKorvalinDoc&, CDEVInstanceBase& owner, std::size_t) -> DesignPage* {
            panelsOpened.push_back(&owner);
            return nullptr;
        });
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kOperate));
        network.SelectDevice(other);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, onBlock);
        QApplication::processEvents();
        SetControlPanelOpener(mapwin::OpenControlPanel);
        EXPECT_EQ(network.GetSelectedDevice(), stage);
        EXPECT_EQ(panelsOpened, std::vector<CDEVInstanceBase*>{stage});
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kDesign));

        // The input port dragged out onto empty space becomes a connector standing for it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(400, 350));  // nothing selected
        const auto audioIn = std::find_if(block->Ports().begin(), block->Ports().end(),
                                          [](const controls::DeviceBlockPort& p) { return p.kind == 1; });
        ASSERT_NE(audioIn, block->Ports().end());
        const diagram::CDiagramPort& input = *block->ports.at(static_cast<std::size_t>(audioIn - block->Ports().begin()));
        const QPoint port(input.x - view.ScrollPosition().x, input.y - view.ScrollPosition().y);
        const QPoint drop(300, 260);
        test::DragSelection(viewport, port, drop);
        auto* connector = dynamic_cast<controls::cCVSPortConnector*>(page.ItemList().back());
        ASSERT_NE(connector, nullptr);
        EXPECT_EQ(connector->GetLabel(), "Stage" + std::string(1, stage->Path.GetSeparator()) + type.GetName());
        EXPECT_EQ(connector->portKind, 1);
        EXPECT_EQ(connector->ports.at(0)->Position(), (diagram::Point{drop.x(), drop.y()}));
        EXPECT_TRUE(page.WireList().empty());  // the connector stands for the port: no wire to it
        QApplication::processEvents();
        viewport->grab().save(QString::fromStdString((Pictures() / "port-connector.png").string()));

        type.DevicePorts.pop_back();
        document.SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
}

/// The port of `block` of that kind, in its viewport's coordinates.
QPoint PortOf(controls::cCVSDeviceBlock& block, int kind, const mapwin::CCVSView& view,
              mapwin::cCVSPort** port = nullptr)
{
    for (const auto& p : block.ports)
        if (auto* found = dynamic_cast<mapwin::cCVSPort*>(p.get()); found && found->kind == kind) {
            if (port != nullptr)
                *port = found;
            return {found->x - view.ScrollPosition().x, found->y - view.ScrollPosition().y};
        }
    ADD_FAILURE() << "no port of kind " << kind;
    return {};
}

/// The wire of `page` from `item`'s `port` to a port connector; the connector in `connector`.
bool WiredToConnector(mapwin::cCVSObjectList& page, diagram::CDiagramItem* item, diagram::CDiagramPort* port,
                      controls::cCVSPortConnector** connector)
{
    for (diagram::CDiagramWire* wire : page.WireList()) {
        diagram::VertexList ends;
        wire->CollectVerticesOfKind(ends, diagram::kVertexPortEnd);
        if (ends.size() != 2)
            continue;
        auto* a = static_cast<diagram::CDiagramPortVertex*>(ends[0]);
        auto* b = static_cast<diagram::CDiagramPortVertex*>(ends[1]);
        if (b->item == item)
            std::swap(a, b);
        if (a->item == item && a->port == port && (*connector = dynamic_cast<controls::cCVSPortConnector*>(b->item)))
            return b->port == (*connector)->ports.at(0).get();
    }
    return false;
}

TEST(DeviceBlockWindow, AWireLetGoOnABlocksPortInAnotherWindowLeavesAConnectorOnEachPage)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("devblock_wire");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        mapwin::ui::MapWindow* left = designer.NewDesignWithMapWindow();
        ASSERT_NE(left, nullptr);
        ASSERT_TRUE(app.MainFrame()->RouteCommand(dcmd::kNewWindow));
        mapwin::ui::MapWindow* right = mapwin::ui::FindMapWindowOf(*app.Document().nextViewPage);
        ASSERT_TRUE(right != nullptr && right != left);
        CAPPKorvalinDoc& document = app.Document();
        CDEVInfo& network = *document.Network();
        CDEVDeviceInstance* stage = network.CreateDevice(773, CAES24Path("", "Stage", ""));
        CDEVDeviceInstance* foyer = network.CreateDevice(773, CAES24Path("", "Foyer", ""));
        ASSERT_TRUE(stage && foyer);

        // Side by side in the main window, a device block on each page.
        QWidget* leftFrame = uikit::ui::OuterFrameOf(left);
        QWidget* rightFrame = uikit::ui::OuterFrameOf(right);
        leftFrame->setGeometry(0, 0, 380, 300);
        rightFrame->setGeometry(400, 0, 380, 300);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(left, &key);
        struct Side {
            mapwin::ui::MapWindow* window;
            CDEVDeviceInstance* device;
            controls::cCVSDeviceBlock* block = nullptr;
        } sides[] = {{left, stage}, {right, foyer}};
        for (Side& side : sides) {
            mapwin::cCVSObjectList& page = *side.window->Frame().ViewAt(0).Container();
            page.snapToGrid = 0;  // the grid off: nothing but the placing puts the ports in place
            side.block = dynamic_cast<controls::cCVSDeviceBlock*>(mapwin::MakeDeviceBlock(side.device->Path));
            ASSERT_NE(side.block, nullptr);
            side.block->SetRect({120, 80, 220, 130});
            page.AddItem(side.block, {});
        }
        QApplication::processEvents();
        const mapwin::CCVSView& fromView = left->Frame().ViewAt(0);
        const mapwin::CCVSView& toView = right->Frame().ViewAt(0);
        mapwin::cCVSObjectList& fromPage = *fromView.Container();
        mapwin::cCVSObjectList& toPage = *toView.Container();
        QWidget* fromViewport = &left->HostAt(0).Viewport();
        QWidget* toViewport = &right->HostAt(0).Viewport();
        leftFrame->window()->grab().save(QString::fromStdString((Pictures() / "wire-two-windows.png").string()));

        // From the stage's control output, let go over the foyer's control input.
        mapwin::cCVSPort* output = nullptr;
        mapwin::cCVSPort* input = nullptr;
        const QPoint press = PortOf(*sides[0].block, 5, fromView, &output);
        const QPoint target = PortOf(*sides[1].block, 4, toView, &input);
        const QPoint drop = fromViewport->mapFromGlobal(toViewport->mapToGlobal(target));
        ASSERT_EQ(QApplication::widgetAt(fromViewport->mapToGlobal(drop)), toViewport) << "the drop is over the other page";
        // Nothing selected: a press on a selected block's port would drag the block.
        QTest::mouseClick(fromViewport, Qt::LeftButton, {}, QPoint(30, 250));
        document.SetModifiedFlag(false);
        QTest::mousePress(fromViewport, Qt::LeftButton, {}, press);
        ASSERT_EQ(fromPage.mouseMode, diagram::kModeDrawWire) << "the press on the port begins a wire";
        for (const QPoint at : {press + QPoint(10, 0), drop}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), fromViewport->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(fromViewport, &move);
        }
        QTest::mouseRelease(fromViewport, Qt::LeftButton, {}, drop);
        QApplication::processEvents();

        // This page: the wire ends on a connector for the foyer's input; that page: a connector
        // for the stage's output stands wired beside the foyer's input.
        controls::cCVSPortConnector* here = nullptr;
        ASSERT_TRUE(WiredToConnector(fromPage, sides[0].block, output, &here)) << "the wire ends on a connector";
        EXPECT_EQ(here->GetLabel(), foyer->Path.GetText() + "/" + input->name);
        EXPECT_EQ(here->portKind, input->kind);
        controls::cCVSPortConnector* there = nullptr;
        ASSERT_TRUE(WiredToConnector(toPage, sides[1].block, input, &there)) << "the other page's connector is wired";
        EXPECT_EQ(there->GetLabel(), stage->Path.GetText() + "/" + output->name);
        EXPECT_EQ(there->portKind, output->kind);
        // Left of the input it stands beside when its label leaves room there, else below the
        // block: never over it, and on the page, where the user can reach it.
        const gfx::Rect placed = there->ItemRect(), block = sides[1].block->ItemRect();
        EXPECT_GE(placed.left, 0);
        EXPECT_FALSE(placed.right > block.left && placed.left < block.right && placed.bottom > block.top &&
                     placed.top < block.bottom)
            << "clear of the block";
        if (input->Position().x - 20 - placed.Width() >= 0)
            EXPECT_LT(placed.right, block.left) << "left of the input";
        else
            EXPECT_GT(placed.top, block.bottom) << "below the block";
        EXPECT_EQ(fromPage.WireList().size(), 1u);
        EXPECT_EQ(toPage.WireList().size(), 1u);
        EXPECT_TRUE(document.IsModified());

        // The design holds one cable from the stage's output to the foyer's input.
        const std::vector<DesignCable> cables = document.CollectCables();
        ASSERT_EQ(cables.size(), 1u);
        EXPECT_NE(cables[0].from.find("Stage"), std::string::npos) << cables[0].from;
        EXPECT_NE(cables[0].to.find("Foyer"), std::string::npos) << cables[0].to;
        leftFrame->window()->grab().save(QString::fromStdString((Pictures() / "wire-across-windows.png").string()));

        document.SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin

