// A device block on a map window of the running designer, worked with the mouse: its context
// menu offering the device commands and the other edition, a double click opening the
// device's configuration window or control panel, and a port dragged out becoming a port
// connector. A menu that acts on another device, or a double click that opens nothing, leaves
// the engineer wiring the wrong box.
#include "ContextMenus.h"
#include "DesignerOnScreen.h"

#include "../mapwin/view/ui/MapDrag.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PortDescriptorRecord.h"
#include "controls/cCVSDeviceBlock.h"
#include "controls/cCVSPortConnector.h"
#include "doc/KorvalinDoc.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/descriptors/ControlPanels.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/NetworkInfo.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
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
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "deviceblock";
        std::filesystem::create_directories(p);
        return p;
    }();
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

}  // namespace
}  // namespace korvalin
