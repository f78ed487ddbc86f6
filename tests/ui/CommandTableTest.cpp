// Every command of the designer's menus, bars, keys and context menus, walked with the example
// design open and each kind of design window active inside the main window: each reaches a
// handler on the route (the active window, its view, the design, the application) and is enabled
// there, or it is one that window leaves disabled; the commands that belong to a window reach that
// window's own route, and the menus a window carries itself offer only what it takes. The commands a user needs most, placing every control on a page and the layout
// commands of a configuration, are run through their menus; Make Full Size and the map bar's
// list act on the windows inside the main window.
#include "ExampleOnScreen.h"
#include "MainMenus.h"
#include "app/DesignerCommands.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/ports/ui/ControlPortWindow.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/MacroWindow.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "cfgedit/window/CCFGFrame.h"
#include "diagram/CDiagramModel.h"
#include "document/KorvalinDoc.h"
#include "document/SecurityDialogs.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/linking/MapLinking.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapMenus.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "netwin/NetworkView.h"
#include "netwin/ui/NetworkWindow.h"
#include "panel/designer/ui/PageDesignerWindow.h"
#include "network/NetworkInfo.h"
#include "presets/ui/PresetWindow.h"
#include "shell/KitList.h"
#include "ui/MainFrameBars.h"
#include "uikit/CommandIds.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace korvalin {
namespace {

using namespace korvalin::testing;
using uikit::CommandId;

void Commands(const uikit::MenuItem& item, std::set<CommandId>& into)
{
    if (!item.separator && !item.IsPopup() && item.id != 0)
        into.insert(item.id);
    for (const uikit::MenuItem& sub : item.items)
        Commands(sub, into);
}

/// Every command of the main menu, the five bars and the main window's keys.
std::set<CommandId> FrameCommands(CAPPMainFrame& frame)
{
    std::set<CommandId> ids;
    for (const uikit::MenuItem& popup : MainMenu())
        Commands(popup, ids);
    for (int bar = 0; bar < kBarCount; ++bar)
        if (CAPPToolBar* buttons = frame.ToolBar(static_cast<BarId>(bar)))
            for (const CAPPToolBar::Item& item : buttons->Items())
                if (item.button)
                    ids.insert(item.id);
    const uikit::AcceleratorTable keys = MainAccelerators();
    for (const uikit::Accelerator& key : keys.Entries())
        ids.insert(key.id);
    return ids;
}

/// Commands of `ids` that no handler on `route` takes.
std::set<CommandId> Unreached(uikit::CommandTarget& route, const std::set<CommandId>& ids)
{
    std::set<CommandId> unreached;
    for (CommandId id : ids) {
        uikit::CommandUi ui(id);
        route.RouteUpdate(ui);
        if (!ui.Handled())
            unreached.insert(id);
    }
    return unreached;
}

std::string Text(const std::set<CommandId>& ids)
{
    std::ostringstream text;
    for (CommandId id : ids)
        text << id << ' ';
    return text.str();
}

void Click(QWidget* widget, QPoint at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

/// A kind of design window, how the user opens it, and what its route must show.
struct WindowKind {
    const char* name;
    /// The menu and item that open it (empty: it opens with the design).
    QString menu;
    QString item;
    /// Finds the window among the client area's.
    std::function<QWidget*(QMdiArea&)> find;
    /// Commands that belong to the window: its own route (its frame, view, document) takes them.
    std::set<CommandId> own;
    /// Commands of the menus, bars and keys that nothing takes while it is active: disabled.
    std::set<CommandId> disabled;
    /// What the design needs before the window can open (none: nothing).
    std::function<void(DesignerApp&)> prepare;
    /// Commands that reach a handler here and stay disabled while the window is active: the
    /// map-window commands of the design over any other window. Every other command reached is
    /// enabled.
    std::set<CommandId> greyed = {};
    /// Commands reached here whose state follows what the window holds (its selection, the
    /// clipboard), not which window is active.
    std::set<CommandId> varies = {};
};

/// Commands whose state follows the design or the program, whatever window is active: the
/// network-status button (the link), Undo (the history), the recent files after the first (the
/// list), Button Setup... (whether the selected device is a remote panel).
const std::set<CommandId> kFollowTheDesign = {dcmd::kNetworkStatus, uikit::cmd::kFileMruFirst + 1, uikit::cmd::kFileMruFirst + 2,
                                              uikit::cmd::kFileMruFirst + 3, uikit::cmd::kEditUndo, dcmd::kButtonSetup};

/// Rename... and Delete act on the active map window's page: over any other window, disabled.
const std::set<CommandId> kMapWindowEdit = {dcmd::kRenameMap, dcmd::kDeleteMap};

/// A layout's Properties..., Cut, Copy and Paste follow its selection and the clipboard.
const std::set<CommandId> kLayoutSelection = {dcmd::kProperties, uikit::cmd::kEditCut, uikit::cmd::kEditCopy,
                                              uikit::cmd::kEditPaste};

constexpr CommandId kCut = uikit::cmd::kEditCut, kCopy = uikit::cmd::kEditCopy, kPaste = uikit::cmd::kEditPaste;
constexpr CommandId kPrint = uikit::cmd::kFilePrint, kPreview = uikit::cmd::kFilePrintPreview;

/// The map view's placing commands on the menus and bars (32809 places nothing and is on none).
std::set<CommandId> MapPlacingCommands()
{
    std::set<CommandId> ids{32773, 32774};
    for (const mapwin::view_cmd::ObjectCommand& entry : mapwin::view_cmd::kObjectCommands)
        ids.insert(entry.command);
    ids.erase(32809);
    return ids;
}

/// F6 and Shift+F6 step between the panes of a window that has several.
constexpr CommandId kNextPane = uikit::cmd::kNextPane, kPrevPane = uikit::cmd::kPrevPane;

/// The map window's own commands on the main menu and the bars.
std::set<CommandId> MapOwn()
{
    std::set<CommandId> ids = MapPlacingCommands();
    ids.insert({kCut, kCopy, kPaste, kPrint, kPreview, 32814, 32815, 32816, dcmd::kDesignMenu, dcmd::kOperateMenu,
                dcmd::kMapPreferences, dcmd::kExportHandleFile, dcmd::kExportMap});
    return ids;
}

/// The layout commands of the configuration and macro creation windows.
std::set<CommandId> LayoutOwn()
{
    return {kCut,  kCopy, kPaste, kPrint, kPreview, 32777, 32773, 32812, 32813, 32814,
            32815, 32816, 32787, 32800, 32801,  32802,    32803};
}

/// What no window handles: the commands of a page (the map window's) or of a layout while
/// neither is active, and the clipboard and printing while the active window has nothing of
/// the kind. The framework greys them, as the Parts' windows have no handler for them.
std::set<CommandId> PageCommandsElsewhere()
{
    std::set<CommandId> ids = MapPlacingCommands();
    ids.insert({kCut, kCopy, kPaste, kPrint, kPreview, 32814, 32815, 32816, 32812, 32813, 32787, 32800, 32801, 32802,
                32803, dcmd::kDesignMenu, dcmd::kOperateMenu, dcmd::kMapPreferences, dcmd::kExportHandleFile, dcmd::kExportMap,
                kNextPane, kPrevPane, dcmd::kProperties});
    return ids;
}

/// A child window whose hosted window is a `V`.
template <class V> QWidget* HostingWindow(QMdiArea& area)
{
    for (QMdiSubWindow* sub : area.subWindowList())
        for (auto* host : sub->widget()->findChildren<uikit::ui::QtWindowHost*>())
            if (dynamic_cast<V*>(&host->Hosted()))
                return sub->widget();
    return nullptr;
}

/// The map window of a control panel.
QWidget* ControlPanelWindow(QMdiArea& area)
{
    for (QMdiSubWindow* sub : area.subWindowList())
        if (auto* map = dynamic_cast<mapwin::ui::MapWindow*>(sub->widget()); map && map->Frame().IsControlPanel())
            return map;
    return nullptr;
}

/// Every action of the menus a child window carries itself.
std::vector<QAction*> OwnMenuActions(QWidget& window)
{
    std::vector<QAction*> actions;
    std::function<void(QMenu&)> walk = [&](QMenu& menu) {
        emit menu.aboutToShow();
        for (QAction* action : menu.actions())
            if (action->menu())
                walk(*action->menu());
            else if (!action->isSeparator())
                actions.push_back(action);
    };
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu())
                walk(*top->menu());
    return actions;
}

std::vector<WindowKind> Kinds()
{
    std::set<CommandId> notOnLayout = MapPlacingCommands();
    notOnLayout.insert({dcmd::kDesignMenu, dcmd::kOperateMenu, dcmd::kMapPreferences, dcmd::kExportHandleFile, dcmd::kExportMap});
    // New Text and New Image are the layout's too.
    for (CommandId id : {32777u, 32773u})
        notOnLayout.erase(id);
    std::set<CommandId> notOnPorts = PageCommandsElsewhere();
    notOnPorts.erase(kPaste);  // its own menu's Paste
    std::set<CommandId> notOnKitList = PageCommandsElsewhere();
    for (CommandId id : {kCopy, kPrint, kPreview})  // the report's
        notOnKitList.erase(id);
    const std::set<CommandId> notOnMap{32812, 32813, 32787, kNextPane, kPrevPane};
    return {
        {"map window", {}, {},
         [](QMdiArea& area) -> QWidget* { return ChildWindow<mapwin::ui::MapWindow>(area); }, MapOwn(), notOnMap, {}},
        {"configuration window", QStringLiteral("Design"), QStringLiteral("Configure..."),
         [](QMdiArea& area) -> QWidget* { return ChildWindow<cfgwin::ui::ConfigWindow>(area); }, LayoutOwn(),
         notOnLayout, {}, kMapWindowEdit, kLayoutSelection},
        {"macro creation window", QStringLiteral("View"), QStringLiteral("Macro Creation View"),
         [](QMdiArea& area) -> QWidget* { return ChildWindow<cfgwin::ui::MacroWindow>(area); }, LayoutOwn(),
         notOnLayout, {}, kMapWindowEdit, kLayoutSelection},
        {"network window", QStringLiteral("View"), QStringLiteral("Network View"),
         [](QMdiArea& area) -> QWidget* { return ChildWindow<CNETFrame>(area); }, {CNTWView::kLoadSoftware},
         PageCommandsElsewhere(), {}, kMapWindowEdit},
        {"presets window", QStringLiteral("View"), QStringLiteral("Preset View"),
         [](QMdiArea& area) -> QWidget* { return ChildWindow<CCOMPresetFrame>(area); }, {}, PageCommandsElsewhere(),
         {}, kMapWindowEdit},
        {"control-port window", QStringLiteral("Design"), QStringLiteral("Control Ports..."),
         [](QMdiArea& area) -> QWidget* { return ChildWindow<ports::ui::ControlPortWindow>(area); }, {kPaste},
         notOnPorts, {}, kMapWindowEdit},
        {"kit list", QStringLiteral("View"), QStringLiteral("Kit List"), HostingWindow<cKITListView>,
         {kCopy, kPrint, kPreview}, notOnKitList, {}, kMapWindowEdit},
        // A processing object's control panel: a map window of its own pages, in Operate.
        {"control panel", {}, {}, ControlPanelWindow, MapOwn(), notOnMap,
         [](DesignerApp& app) {
             CDEVDeviceInstance& rack = *app.Document().Network()->GetDevices().front();
             CDEVProcessingObjectInstance* crossover =
                 app.Document().Network()->AddProcessingObject(320, rack.Configurations[0].get(), &rack);
             ASSERT_NE(crossover, nullptr);
             ASSERT_NE(app.Document().OpenControlPanel(*crossover, 0), nullptr);
         }},
        // Last: its remote panel, added to the design and selected, is no other window's.
        {"button setup window", QStringLiteral("Design"), QStringLiteral("Button Setup..."),
         [](QMdiArea& area) -> QWidget* { return ChildWindow<paneldesigner::ui::PageDesignerWindow>(area); }, {},
         PageCommandsElsewhere(),
         [](DesignerApp& app) {
             CDEVInfo& network = *app.Document().Network();
             CDEVDeviceInstance* panel = network.CreateDevice(772, CAES24Path("Net", "Lobby", ""));
             ASSERT_NE(panel, nullptr);
             ASSERT_TRUE(network.SelectDevice(panel));
         },
         kMapWindowEdit},
    };
}

class CommandTable : public ExampleOnScreen {
protected:
    CommandTable() : ExampleOnScreen("commandtable", QSize(1100, 800)) {}
    mapwin::ui::MapWindow& Map()
    {
        auto* map = ChildOfKind<mapwin::ui::MapWindow>();
        EXPECT_NE(map, nullptr) << "the design's map window opens inside the main window";
        return *map;
    }
};

TEST_F(CommandTable, EveryCommandReachesTheActiveWindowOrIsDisabledThere)
{
    CAPPMainFrame& frame = *App().MainFrame();
    const std::set<CommandId> commands = FrameCommands(frame);
    App().Document().Network()->SelectDevice(&Rack());
    for (const WindowKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        if (kind.prepare) {
            ASSERT_NO_FATAL_FAILURE(kind.prepare(App()));
        }
        if (!kind.menu.isEmpty()) {
            ASSERT_TRUE(Choose(*main_, kind.menu, kind.item));
        }
        QWidget* window = kind.find(Client());
        ASSERT_NE(window, nullptr) << "opens as a child window of the main window";
        uikit::ui::BringToFront(window);
        QApplication::processEvents();
        ASSERT_EQ(Client().currentSubWindow(), uikit::ui::OuterFrameOf(window)) << "the active child window";

        // Through the main frame, as the menus, bars and keys route: reached, or disabled here.
        const std::set<CommandId> unreached = Unreached(frame, commands);
        EXPECT_EQ(Text(unreached), Text(kind.disabled));
        for (CommandId id : kind.disabled) {
            uikit::CommandUi ui(id);
            frame.RouteUpdate(ui);
            EXPECT_FALSE(ui.Enabled()) << id << " is disabled";
        }
        // Reached: enabled, unless the window's kind leaves it disabled while it is active.
        for (CommandId id : commands) {
            if (unreached.count(id) || kFollowTheDesign.count(id) || kind.varies.count(id))
                continue;
            uikit::CommandUi ui(id);
            frame.RouteUpdate(ui);
            const bool greyed = kind.greyed.count(id) != 0;
            EXPECT_EQ(ui.Enabled(), !greyed) << id << (greyed ? " is disabled here" : " is enabled here");
        }
        // The menus the window carries itself offer what it takes; the software loader only online.
        for (QAction* action : OwnMenuActions(*window)) {
            const bool online = QString(action->text()).remove(QLatin1Char('&')) == QStringLiteral("Load Software...");
            EXPECT_EQ(action->isEnabled(), !online) << action->text().toStdString();
        }
        // The window's own commands reach its own route, not a window behind it.
        uikit::CommandTarget* own = main_->ActiveChildTarget();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(Text(Unreached(*own, kind.own)), "") << "the window's own commands";
    }
}

TEST_F(CommandTable, EveryContextMenuCommandReachesItsView)
{
    // The map page's menus go to the map view, then to the main frame (the device commands).
    mapwin::ui::MapWindow& map = Map();
    uikit::ui::BringToFront(&map);
    QApplication::processEvents();
    mapwin::CCVSView& view = map.Frame().ViewAt(map.Frame().CurrentTab());
    struct MenuRoute final : uikit::CommandTarget {
        MenuRoute(uikit::CommandTarget& v, uikit::CommandTarget& f) : view(v), frame(f) {}
        std::vector<uikit::CommandTarget*> RouteBefore() override { return {&view}; }
        std::vector<uikit::CommandTarget*> RouteAfter() override { return {&frame}; }
        uikit::CommandTarget& view;
        uikit::CommandTarget& frame;
    } route(view, *App().MainFrame());
    std::set<CommandId> ids;
    for (int popup = 0; popup <= 5; ++popup)
        Commands(mapwin::MapPopupMenu(mapwin::kMenuPage, popup), ids);
    for (int menu : {mapwin::kMenuZOrder, mapwin::kMenuControl, mapwin::view_cmd::kMenuPresetButton,
                     mapwin::view_cmd::kMenuParamPresetBar, mapwin::kMenuDeviceBlock})
        Commands(mapwin::MapPopupMenu(menu, 0), ids);
    EXPECT_EQ(Text(Unreached(route, ids)), "") << "the map's context menus";
    // What each control of the page adds to its menu as it opens, with the page's link item.
    std::set<CommandId> added;
    for (diagram::CDiagramItem* item : view.DataSet()->Container().ItemList())
        if (auto* control = dynamic_cast<mapwin::cCVSControl*>(item)) {
            uikit::MenuItem menu = mapwin::MapPopupMenu(control->GetContextMenuId(), 0);
            control->PrepareContextMenu(menu);
            mapwin::AddLinkMenuItem(view.DataSet()->Container(), menu.items);
            Commands(menu, added);
        }
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(Text(Unreached(route, added)), "") << "the items the controls add";

    // The layout's context menu goes to the layout view of the active configuration window.
    App().Document().Network()->SelectDevice(&Rack());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Configure...")));
    auto* configuration = ChildWindow<cfgwin::ui::ConfigWindow>(Client());
    ASSERT_NE(configuration, nullptr);
    std::set<CommandId> layout;
    Commands(cfgwin::CCFGDeviceLayoutView::ContextMenuTable(), layout);
    EXPECT_EQ(Text(Unreached(configuration->Frame().LayoutView(), layout)), "") << "the layout's context menu";
}

TEST_F(CommandTable, EveryControlIsPlacedFromTheObjectMenu)
{
    mapwin::ui::MapWindow& map = Map();
    uikit::ui::BringToFront(&map);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Make Full Size")));
    mapwin::CCVSView& view = map.Frame().ViewAt(map.Frame().CurrentTab());
    App().MainFrame()->RouteCommand(dcmd::kDesignMenu);
    mapwin::cCVSObjectList& objects = view.DataSet()->Container();
    QWidget* page = &map.HostAt(map.Frame().CurrentTab()).Viewport();
    const struct {
        const char* item;
        int type;
    } controls[] = {{"Fader", mapwin::kMapFader},
                    {"Rotary", mapwin::kMapRotary},
                    {"Spin Button", mapwin::kMapSpinButton},
                    {"Edit Control", mapwin::kMapEditControl},
                    {"Switch", mapwin::kMapSwitch},
                    {"LED", mapwin::kMapLed},
                    {"Combo Box", mapwin::kMapComboBox},
                    {"Meter", mapwin::kMapMeter},
                    {"Text Meter", mapwin::kMapTextMeter},
                    {"Parametric Equaliser", mapwin::kMapParametricEqGraph},
                    {"Crossover", mapwin::kMapCrossoverGraph},
                    {"Text Object", mapwin::kMapTextObject},
                    {"Scale", mapwin::kMapScale},
                    {"Linking Button", mapwin::kMapWindowLinkButton},
                    {"Preset Button", mapwin::kMapPresetButton},
                    {"Preset Combo", mapwin::kMapPresetCombo},
                    {"Parameter Preset Bar", mapwin::kMapParamPresetBar}};
    int n = 0;
    for (const auto& control : controls) {
        SCOPED_TRACE(control.item);
        const std::size_t before = objects.ItemList().size();
        ASSERT_TRUE(Choose(*main_, QStringLiteral("Object"), QString::fromLatin1(control.item)));
        // Placed where the user clicks, on free ground below the example's controls.
        Click(page, QPoint(30 + (n % 4) * 190, 330 + (n / 4) * 60));
        ++n;
        ASSERT_EQ(objects.ItemList().size(), before + 1) << "placed on the page";
        EXPECT_EQ(objects.ItemList().back()->GetKind(), control.type);
    }
    // The wiring tools tick as chosen.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Object"), QStringLiteral("Add Wires")));
    EXPECT_EQ(diagram::DiagramToolMode(), diagram::kToolAddWires);
    EXPECT_TRUE(MenuAction(*main_, QStringLiteral("Object"), QStringLiteral("Add Wires"))->isChecked());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Object"), QStringLiteral("Edit Wires")));
    EXPECT_EQ(diagram::DiagramToolMode(), diagram::kToolEditWires);
}

TEST_F(CommandTable, TheLayoutCommandsRunFromTheLayoutMenuAndTheKeys)
{
    EXPECT_FALSE(MenuShown(*main_, QStringLiteral("Layout"))) << "no layout menu over a map window";
    EXPECT_TRUE(MenuShown(*main_, QStringLiteral("Object")));
    App().Document().Network()->SelectDevice(&Rack());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Configure...")));
    auto* configuration = ChildWindow<cfgwin::ui::ConfigWindow>(Client());
    ASSERT_NE(configuration, nullptr);
    CCFGLayoutModel* model = configuration->Frame().LayoutView().Model();
    ASSERT_NE(model, nullptr);
    ASSERT_GE(model->Boxes().size(), 2u);
    EXPECT_TRUE(MenuShown(*main_, QStringLiteral("Layout")));
    EXPECT_FALSE(MenuShown(*main_, QStringLiteral("Object"))) << "no object menu over a configuration";

    const int design = model->designMode, snap = model->snapToGrid, diagonal = model->noDiagonalLines;
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("Lock The Objects")));
    EXPECT_NE(model->designMode, design);
    EXPECT_TRUE(MenuAction(*main_, QStringLiteral("Layout"), QStringLiteral("Lock The Objects"))->isChecked());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("Lock The Objects")));
    EXPECT_EQ(model->designMode, design);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("Grid On/Off")));
    EXPECT_NE(model->snapToGrid, snap);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("No Diagonal Lines")));
    EXPECT_NE(model->noDiagonalLines, diagonal);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("Add Wires")));
    EXPECT_EQ(diagram::DiagramToolMode(), diagram::kToolAddWires);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("Edit Wires")));
    EXPECT_EQ(diagram::DiagramToolMode(), diagram::kToolEditWires);

    // One box selected: one place back, one place forward.
    auto& items = model->ItemList();
    diagram::CDiagramItem* box = model->Boxes().back();
    model->DeselectAllExcept({0, 0}, nullptr);
    model->SelectItem(box, 1, {0, 0});
    const auto at = [&] { return std::find(items.begin(), items.end(), box) - items.begin(); };
    const auto place = at();
    ASSERT_GT(place, 0);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("Send Back One")));
    EXPECT_EQ(at(), place - 1);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("Bring Forward One")));
    EXPECT_EQ(at(), place);

    // The grid preferences open as a dialog of the layout.
    ModalUser user;
    QString title;
    user.Then([&title](QWidget& w) {
        auto* dialog = qobject_cast<QDialog*>(&w);
        if (!dialog)
            return false;
        title = dialog->windowTitle();
        dialog->reject();
        return true;
    });
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Layout"), QStringLiteral("Preferences...")));
    ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
    EXPECT_FALSE(title.isEmpty());

    // Ctrl+C in the layout copies the selected box through the main window's keys.
    diagram::CDiagramClipboard::Instance().Clear();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    QWidget* layout = &configuration->LayoutHost().Viewport();
    layout->setFocus();
    QTest::keyClick(layout, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(diagram::CDiagramClipboard::Instance().items.empty()) << "Ctrl+C copied the box";
}

TEST_F(CommandTable, MakeFullSizeAndTheMapBarBringTheWindowsForward)
{
    mapwin::ui::MapWindow& map = Map();
    QWidget* mapFrame = uikit::ui::OuterFrameOf(&map);
    App().Document().Network()->SelectDevice(&Rack());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Configure...")));
    auto* configuration = ChildWindow<cfgwin::ui::ConfigWindow>(Client());
    ASSERT_NE(configuration, nullptr);
    QWidget* configurationFrame = uikit::ui::OuterFrameOf(configuration);
    ASSERT_EQ(Client().currentSubWindow(), configurationFrame);

    // Make Full Size: the whole client area, not maximised.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Make Full Size")));
    EXPECT_EQ(configurationFrame->geometry(), Client().viewport()->rect());
    EXPECT_FALSE(configurationFrame->isMaximized());

    // The map bar's list brings the map window forward.
    QComboBox* maps = main_->Bars().Combo(CAPPMainFrame::kMapCombo);
    ASSERT_NE(maps, nullptr);
    ASSERT_GE(maps->count(), 1);
    emit maps->activated(0);
    QApplication::processEvents();
    EXPECT_EQ(Client().currentSubWindow(), mapFrame);

    // The network window joins them; the main window with its three windows, to look at.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Network View")));
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("Tile")));
    const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "example";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(main_->grab().save(QString::fromStdString((folder / "main-window-with-its-windows.png").string())));

    // The Window menu lists them and brings one forward.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("Cascade")));
    QAction* entry = nullptr;
    for (QAction* top : main_->menuBar()->actions())
        if (top->menu() && QString(top->text()).remove(QLatin1Char('&')) == QStringLiteral("Window")) {
            emit top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions())
                if (a->text().contains(configuration->windowTitle()))
                    entry = a;
        }
    ASSERT_NE(entry, nullptr) << "the Window menu names the configuration window";
    entry->trigger();
    EXPECT_EQ(Client().currentSubWindow(), configurationFrame);
}

}  // namespace
}  // namespace korvalin
namespace korvalin {
namespace {

TEST_F(CommandTable, TheMapBarListAndGoToFollowTheMapWindows)
{
    QComboBox* maps = main_->Bars().Combo(CAPPMainFrame::kMapCombo);
    ASSERT_NE(maps, nullptr);
    auto listed = [maps] {
        QStringList titles;
        for (int i = 0; i < maps->count(); ++i)
            titles << maps->itemText(i);
        return titles;
    };
    const QStringList before = listed();
    ASSERT_FALSE(before.isEmpty());

    // A new window is offered at once, and choosing it from the list brings it forward.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("New Window")));
    auto* added = dynamic_cast<mapwin::ui::MapWindow*>(Client().currentSubWindow()->widget());
    ASSERT_NE(added, nullptr);
    const QString title = added->windowTitle();
    ASSERT_EQ(listed(), QStringList(before) << title);
    // The map bar over the new window, to look at: its list and Delete Map.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Map Toolbar")));
    maps->setCurrentIndex(static_cast<int>(before.size()));
    const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "example";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(main_->grab().save(QString::fromStdString((folder / "map-bar-with-a-new-window.png").string())));
    emit maps->activated(0);
    QApplication::processEvents();
    ASSERT_NE(Client().currentSubWindow()->widget(), added);
    emit maps->activated(static_cast<int>(before.size()));
    QApplication::processEvents();
    EXPECT_EQ(Client().currentSubWindow()->widget(), added);

    // Over another window Delete is not offered and deletes nothing behind it.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Network View")));
    EXPECT_FALSE(MenuAction(*main_, QStringLiteral("Design"), QStringLiteral("Delete"))->isEnabled());
    EXPECT_FALSE(MenuAction(*main_, QStringLiteral("Design"), QStringLiteral("Rename..."))->isEnabled());
    auto mapWindows = [this] {
        const QList<QMdiSubWindow*> windows = Client().subWindowList();
        return std::count_if(windows.begin(), windows.end(),
                             [](QMdiSubWindow* sub) { return dynamic_cast<mapwin::ui::MapWindow*>(sub->widget()); });
    };
    ASSERT_EQ(mapWindows(), 2);
    {
        ModalUser nobody;  // a question would be a fault: closed and reported
        App().MainFrame()->RouteCommand(dcmd::kDeleteMap);
        QApplication::processEvents();
    }
    EXPECT_EQ(mapWindows(), 2) << "the map window behind stays";

    // Deleted, the window leaves the list and Go To.
    uikit::ui::BringToFront(added);
    QApplication::processEvents();
    {
        ModalUser user;
        user.Then(Box(QStringLiteral("You are about to delete a map window - this cannot be undone")));
        ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Delete")));
        ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
    }
    QApplication::processEvents();
    EXPECT_EQ(ChildWindow<mapwin::ui::MapWindow>(Client()), &Map());
    EXPECT_EQ(listed(), before);
    QStringList offered;
    {
        ModalUser user;
        user.Then([&offered](QWidget& w) {
            if (!Control<QListWidget>(w, PickListDialog::kListId))
                return false;
            offered = ListTexts(w, PickListDialog::kListId);
            qobject_cast<QDialog*>(&w)->reject();
            return true;
        });
        ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Go To...")));
        ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
    }
    EXPECT_EQ(offered, before);
}

}  // namespace
}  // namespace korvalin
namespace korvalin {
namespace {

TEST_F(CommandTable, TheNextDesignerInTheProcessStartsAsTheFirstDid)
{
    // What a session leaves in the program-wide state: the wiring tool chosen, an event-log
    // request not yet taken, an edit in the undo history.
    Map();
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Object"), QStringLiteral("Edit Wires")));
    ASSERT_EQ(diagram::DiagramToolMode(), diagram::kToolEditWires);
    EventViewerRequested() = true;
    UndoHistory::Instance().Commit();
    TearDown();
    main_ = nullptr;

    // The next designer of this process sees none of it.
    platform::SetUi(&services_);
    designer_.emplace(services_);
    ASSERT_TRUE(designer_->Start(profile_.Path()));
    EXPECT_EQ(diagram::DiagramToolMode(), diagram::kToolAddWires);
    EXPECT_FALSE(EventViewerRequested());
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
    EXPECT_EQ(mapwin::ui::ActiveMapFrame(), nullptr);
    EXPECT_EQ(cfgwin::ui::ActiveConfigFrame(), nullptr);
    EXPECT_TRUE(diagram::CDiagramClipboard::Instance().items.empty());
}

}  // namespace
}  // namespace korvalin
namespace korvalin {
namespace {

TEST_F(CommandTable, AControlPanelOpenedAgainShowsItsPagesOnce)
{
    // The equaliser's two panels make one window of two pages.
    CDEVProcessingObjectInstance* eq =
        App().Document().Network()->AddProcessingObject(310, Rack().Configurations[0].get(), &Rack());
    ASSERT_NE(eq, nullptr);
    CAPPKorvalinDoc& document = App().Document();
    auto panelWindows = [this] {
        std::vector<mapwin::ui::MapWindow*> found;
        for (QMdiSubWindow* sub : Client().subWindowList())
            if (auto* map = dynamic_cast<mapwin::ui::MapWindow*>(sub->widget()); map && map->Frame().IsControlPanel())
                found.push_back(map);
        return found;
    };
    DesignPage* first = document.OpenControlPanel(*eq, 0);
    ASSERT_NE(first, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(panelWindows().size(), 1u);
    const int tabs = panelWindows().front()->Tabs().count();
    ASSERT_EQ(tabs, 2);
    const std::size_t pages = document.pages.size();

    for (const char* how : {"while it is open", "after it was closed"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "after it was closed") {
            uikit::ui::OuterFrameOf(panelWindows().front())->close();
            QApplication::processEvents();
            ASSERT_TRUE(panelWindows().empty());
        }
        ASSERT_NE(document.OpenControlPanel(*eq, 1), nullptr);
        QApplication::processEvents();
        ASSERT_EQ(panelWindows().size(), 1u);
        EXPECT_EQ(panelWindows().front()->Tabs().count(), tabs);
        EXPECT_EQ(panelWindows().front()->Tabs().currentIndex(), 1);
        EXPECT_EQ(document.pages.size(), pages);
    }
    // The panel opened again, to look at.
    const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "example";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(panelWindows().front()->grab().save(QString::fromStdString((folder / "panel-opened-again.png").string())));
}

}  // namespace
}  // namespace korvalin
namespace korvalin {
namespace {

TEST_F(CommandTable, OverTheNetworkWindowDeviceAndButtonSetupAreGreyedAndSerialOpensItsTab)
{
    App().Document().Network()->SelectDevice(&Rack());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Network View")));
    const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "example";
    std::filesystem::create_directories(folder);
    // The menus as the user opens them over the network window, to look at.
    for (const char* menu : {"Object", "Design"})
        for (QAction* top : main_->menuBar()->actions())
            if (top->menu() && QString(top->text()).remove(QLatin1Char('&')) == QLatin1String(menu)) {
                emit top->menu()->aboutToShow();
                top->menu()->adjustSize();
                EXPECT_TRUE(top->menu()->grab().save(QString::fromStdString(
                    (folder / (std::string("menu-") + menu + "-over-network-window.png")).string())));
            }
    QAction* device = MenuAction(*main_, QStringLiteral("Object"), QStringLiteral("Device..."));
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->isEnabled()) << "a device is placed on a map page";

    // Serial... over a device that is no remote panel: its control-port window, on the Serial
    // Input/Output tab (Button Setup... is greyed there: it has no buttons to set up).
    QAction* setup = MenuAction(*main_, QStringLiteral("Design"), QStringLiteral("Button Setup..."));
    ASSERT_NE(setup, nullptr);
    EXPECT_FALSE(setup->isEnabled());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Serial...")));
    auto* ports = ChildWindow<ports::ui::ControlPortWindow>(Client());
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->Tabs().currentIndex(), 1);
    EXPECT_EQ(ports->Tabs().tabText(1), QStringLiteral("Serial Input/Output"));
}

}  // namespace
}  // namespace korvalin
