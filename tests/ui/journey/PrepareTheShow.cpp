// The show prepared offline through the designer's real windows, with the mouse and the keys
// only: the menus clicked on the menu bar, the bars' buttons pressed, modal windows typed into
// and their buttons clicked. The model is read only to check what the windows did.
#include "Journey.h"

#include "ContextMenus.h"
#include "ModalUser.h"
#include "tests/cfgedit/ui/LayoutMouse.h"
#include "tests/mapwin/view/ui/MapDrag.h"

#include "app/CAPPToolBar.h"
#include "cfgedit/layout/CCFGLabel.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/ObjectsPane.h"
#include "cfgedit/window/CCFGFrame.h"
#include "cfgedit/window/CCFGDeviceControlView.h"
#include "cfgedit/window/CCFGProcessingObjectsView.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSFader.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CMAPFrame.h"
#include "network/DeviceInstance.h"
#include "network/DevicePage.h"
#include "network/NetworkInfo.h"
#include "panel/designer/PageEditing.h"
#include "panel/designer/PanelItemDialogs.h"
#include "panel/designer/cSorbetView.h"
#include "panel/designer/ui/PageDesignerWindow.h"
#include "panel/ui/PanelSimulatorWindow.h"
#include "ui/MainFrameBars.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"
#include "values/ValueKinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin::testing::journey {

void Journey::Picture(int step, const char* name, QWidget& widget) const
{
    Look(step, name);
    if (!guidePictures)
        return;
    std::filesystem::create_directories(pictures);
    char file[96];
    std::snprintf(file, sizeof file, "journey-%02d-%s.png", step, name);
    // The window the step shows: its sub-window inside the main window, else its own window.
    QWidget* window = widget.window();
    for (QWidget* w = &widget; w != nullptr; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w) != nullptr) {
            window = w;
            break;
        }
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QString::fromStdString((pictures / file).string()))) << file;
}

namespace {

// ------------------------------------------------------------------------------ the user's hands

/// Waits for `done` the way the program waits for input: the event loop blocks between events,
/// so the designer's idle pass runs as it does for the user (a loop that only polls never lets
/// it run).
bool Until(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

/// Chooses `item` of the main window's menu `title` with the mouse: the title clicked on the
/// menu bar, then the item in the menu that drops. False when the item is not offered enabled.
bool ChooseMenu(const QString& title, const QString& item)
{
    ui::MainWindow* main = MainWindowShown();
    if (main == nullptr)
        return false;
    QMenuBar* bar = main->menuBar();
    QAction* top = nullptr;
    for (QAction* action : bar->actions())
        if (Label(action->text()) == title && action->menu())
            top = action;
    if (top == nullptr)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    if (!Until([menu] { return menu->isVisible(); }, 5000))
        return false;
    for (QAction* action : menu->actions())
        if (Label(action->text()) == item && action->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    ADD_FAILURE() << "the " << title.toStdString() << " menu offers no " << item.toStdString();
    menu->close();
    return false;
}

/// Presses the button of a main-frame bar with the mouse, once the bar shows it enabled.
bool PressBarButton(BarId barId, uikit::CommandId id)
{
    ui::MainWindow* main = MainWindowShown();
    CAPPToolBar* bar = main ? main->Bars().Frame().ToolBar(barId) : nullptr;
    QToolBar* dock = main ? main->Bars().Dock(barId) : nullptr;
    auto* host = dock ? dock->findChild<uikit::ui::QtWindowHost*>() : nullptr;
    if (!bar || !host)
        return false;
    const auto& items = bar->Items();
    const auto it = std::find_if(items.begin(), items.end(), [id](const auto& item) { return item.button && item.id == id; });
    if (it == items.end())
        return false;
    const auto index = static_cast<std::size_t>(it - items.begin());
    if (!Until([&] { return bar->Items()[index].enabled; }, 5000))
        return false;
    const gfx::Rect r = bar->ItemRect(index);
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    return true;
}

/// The control `id` of a dialog, typed into as the user types: everything selected, the text typed.
void TypeInto(QWidget& dialog, int id, const QString& text)
{
    auto* edit = Control<QLineEdit>(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void ClickButton(QWidget& dialog, int id)
{
    auto* button = Control<QPushButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

/// The new-device dialog worked by hand: the type clicked in the list, the name typed, OK.
ModalUser::Step CreateDevice(QString type, QString name)
{
    return [type, name](QWidget& w) {
        auto* types = Control<QListWidget>(w, 1004);
        if (!types)
            return false;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Create a new device of type..."));
        test::ExpectTextsWhole(w);
        const auto found = types->findItems(type, Qt::MatchExactly);
        EXPECT_FALSE(found.isEmpty()) << type.toStdString();
        if (!found.isEmpty()) {
            types->scrollToItem(found.front());
            QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(found.front()).center());
        }
        TypeInto(w, 1011, name);
        ClickButton(w, 1);
        return true;
    };
}

/// The shared name dialog answered with `name`.
ModalUser::Step GiveName(QString name)
{
    return [name](QWidget& w) {
        if (!Control<QLineEdit>(w, 1011))
            return false;
        test::ExpectTextsWhole(w);
        TypeInto(w, 1011, name);
        ClickButton(w, 1);
        return true;
    };
}

/// The "Compiling" dialog, closed with "Ok" once the run compiled everything.
bool CompiledOk(QWidget& w)
{
    if (w.windowTitle() == QStringLiteral("Compilation Error")) {
        QStringList texts;
        for (QListWidget* list : w.findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        for (QLabel* label : w.findChildren<QLabel*>())
            texts << label->text();
        ADD_FAILURE() << "the compile failed: " << texts.join(QStringLiteral(" | ")).toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(&w))
            dialog->reject();
        return false;
    }
    if (w.windowTitle() != QStringLiteral("Compiling"))
        return false;
    auto* ok = Control<QPushButton>(w, 206);
    if (!ok || !ok->isEnabled())
        return false;
    test::ExpectTextsWhole(w);
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

QPoint Centre(const gfx::Rect& r, gfx::Point scroll = {})
{
    return {(r.left + r.right) / 2 - scroll.x, (r.top + r.bottom) / 2 - scroll.y};
}

/// The client area's size, where the user arranges the design's windows.
QSize ClientSize()
{
    return MainWindowShown()->ClientArea()->viewport()->size();
}

/// Puts the window's frame where the user drags it, `place` in the client area, as much of it
/// as the client area holds: the user cannot drag a window larger than the area or out of it,
/// nor smaller than the frame lets it be.
void Arrange(QWidget& window, QRect place)
{
    QWidget& frame = *uikit::ui::OuterFrameOf(&window);
    const QSize client = ClientSize();
    place.setSize(place.size().expandedTo(frame.minimumSizeHint()).boundedTo(client));
    place.moveTo(std::clamp(place.x(), 0, client.width() - place.width()),
                 std::clamp(place.y(), 0, client.height() - place.height()));
    frame.setGeometry(place);
    QApplication::processEvents();
}

/// Where the engineer keeps the configuration window while working in it.
QRect ConfigurationPlace()
{
    const QSize client = ClientSize();
    return {client.width() - 1000, client.height() - 600, 1000, 600};
}

// ------------------------------------------------------------------------------ what is shown

template <class W> W* Shown()
{
    // The design's windows stand inside the main window; dialogs are windows of their own.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* w = dynamic_cast<W*>(widget); w && widget->isVisible())
            return w;
    return nullptr;
}

/// The design's map windows that show a page of the design (not a control panel).
std::vector<mapwin::ui::MapWindow*> MapWindowsShown()
{
    std::vector<mapwin::ui::MapWindow*> found;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* w = dynamic_cast<mapwin::ui::MapWindow*>(widget); w && widget->isVisible())
            found.push_back(w);
    return found;
}

/// The box of that class placed last: the 4760's own layout has a meter of its own already.
CCFGObjectBox* BoxOfClass(CCFGLayoutModel& model, std::uint32_t classId)
{
    CCFGObjectBox* found = nullptr;
    for (diagram::CDiagramItem* item : model.ItemList())
        if (auto* box = dynamic_cast<CCFGObjectBox*>(item); box && box->GetObject() && box->GetObject()->ClassId == classId)
            found = box;
    return found;
}

template <class Block> Block* PortBlockNamed(CCFGLayoutModel& model, const std::string& pin)
{
    for (diagram::CDiagramItem* item : model.ItemList())
        if (auto* block = dynamic_cast<Block*>(item); block && block->HasPinNamed(pin))
            return block;
    return nullptr;
}

mapwin::cCVSControl* DeviceBlockOf(mapwin::CCVSView& view, const std::string& path)
{
    for (diagram::CDiagramItem* item : view.Container()->ItemList())
        if (auto* block = dynamic_cast<mapwin::MapDeviceBlock*>(item); block && block->DevicePath() &&
                                                                       block->DevicePath()->GetText() == path)
            return dynamic_cast<mapwin::cCVSControl*>(item);
    return nullptr;
}

/// Chooses the item of a context menu read as `label` (without its '&' and key) with the keyboard.
void ChooseLabelled(QMenu& menu, const QString& label)
{
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && Label(action->text()) == label) {
            test::ChooseInMenu(menu, action->text());
            return;
        }
    ADD_FAILURE() << "the menu offers no " << label.toStdString();
    menu.close();
}

/// A right click at `at` of `widget`, `label` chosen in the menu it opens.
void ContextCommand(QWidget* widget, QPoint at, const QString& label)
{
    test::WhenNextMenuShows([label](QMenu& menu) { ChooseLabelled(menu, label); });
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
}

CCOMManagedContinuous* LevelOf(DesignerApp& app, CCFGObjectBox& box)
{
    for (CCOMManagedAES24Link* v : app.Network().GetValues())
        if (auto* value = dynamic_cast<CCOMManagedContinuous*>(v);
            value && v->GetProcessingObject() == box.GetObject() && value->GetMethodName() == "Level")
            return value;
    return nullptr;
}

mapwin::cCVSControl* ItemOfKind(mapwin::CCVSView& view, int kind)
{
    for (diagram::CDiagramItem* item : view.Container()->ItemList())
        if (auto* control = dynamic_cast<mapwin::cCVSControl*>(item); control && control->GetKind() == kind)
            return control;
    return nullptr;
}

/// Makes the device of the block named `name` the design's selected device as the user does:
/// a right click on its block (the block's menu, left with Escape).
void SelectByBlock(mapwin::ui::MapWindow& map, const QString& name)
{
    mapwin::CCVSView& view = map.Frame().ViewAt(0);
    mapwin::cCVSControl* block = DeviceBlockOf(view, name.toStdString());
    ASSERT_NE(block, nullptr) << name.toStdString();
    test::WhenNextMenuShows([](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Escape); });
    QTest::mouseClick(&map.HostAt(0).Viewport(), Qt::RightButton, {}, Centre(block->ItemRect(), view.ScrollPosition()));
    Until([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
}

constexpr std::uint32_t kEqClass = 310;
constexpr std::uint32_t kGainClass = 300;
constexpr std::uint32_t kMeterClass = 340;
constexpr uikit::CommandId kNewDeviceButton = 32774;
/// The page designer's face: the first key's field in the LCD, the fifth key below the LCD, the
/// Page and Simulate tools, and the simulator's End.
constexpr QPoint kFirstKey{60, 150};
constexpr QPoint kFifthKey{176, 281};
constexpr QPoint kPageTool{410, 90};
constexpr QPoint kSimulateButton{410, 300};
constexpr QPoint kEndButton{400, 240};
const QString kPanelPageName = QStringLiteral("Stage");
/// Where the windows the engineer keeps along the bottom of the client area begin.
constexpr int kBelowTheTop = 490;

// ------------------------------------------------------------------------------ the steps

/// 1. A new design with a map window; the rack and the panel added with the Object bar's New
/// Device button and placed on the page with a click each.
void NewDesignWithTwoDevices(Journey& journey, ModalUser& user)
{
    DesignerApp& app = journey.designer.App();
    // The first key of a session closes the splash and goes no further.
    QTest::keyClick(MainWindowShown(), Qt::Key_Shift);
    ASSERT_TRUE(ChooseMenu("File", "New"));
    ASSERT_TRUE(app.Network().GetDevices().empty());
    ASSERT_TRUE(ChooseMenu("Design", "New Window"));
    ASSERT_TRUE(Until([] { return MapWindowsShown().size() == 1; }));
    mapwin::ui::MapWindow& map = *MapWindowsShown().front();
    journey.Look(1, "map-window");
    QWidget* page = &map.HostAt(0).Viewport();
    for (auto [type, name, at] : {std::tuple{QStringLiteral("4760"), kRackName, QPoint(60, 60)},
                                  std::tuple{QStringLiteral("4730"), kPanelName, QPoint(60, 260)}}) {
        user.Then(CreateDevice(type, name));
        ASSERT_TRUE(PressBarButton(BarId::ObjectBar, kNewDeviceButton));
        ASSERT_TRUE(user.Done());
        QTest::mouseMove(page, at);
        QTest::mouseClick(page, Qt::LeftButton, {}, at);
    }
    ASSERT_EQ(app.Network().GetDevices().size(), 2u);
    const CDEVDeviceInstance* rack = DeviceNamed(app, kRackName);
    const CDEVDeviceInstance* panel = DeviceNamed(app, kPanelName);
    ASSERT_TRUE(rack && panel);
    EXPECT_EQ(rack->TypeId, 768u);
    EXPECT_EQ(panel->TypeId, 772u);
    mapwin::CCVSView& view = map.Frame().ViewAt(0);
    EXPECT_NE(DeviceBlockOf(view, kRackName.toStdString()), nullptr);
    EXPECT_NE(DeviceBlockOf(view, kPanelName.toStdString()), nullptr);
    journey.Picture(1, "devices", map);
}

/// 2. The rack's configuration: EQ, gain and meter dragged from the class tree, wired pin to
/// pin from its channel blocks' In1 to their Out1, the gauge watched, compiled.
void ConfigureTheRack(Journey& journey, ModalUser& user)
{
    DesignerApp& app = journey.designer.App();
    mapwin::ui::MapWindow& map = *MapWindowsShown().front();
    SelectByBlock(map, kRackName);
    ASSERT_EQ(app.Network().GetSelectedDevice(), DeviceNamed(app, kRackName));
    ASSERT_TRUE(ChooseMenu("Design", "Configure..."));
    ASSERT_TRUE(Until([] { return Shown<cfgwin::ui::ConfigWindow>() != nullptr; }));
    cfgwin::ui::ConfigWindow& config = *Shown<cfgwin::ui::ConfigWindow>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&config));
    journey.Look(2, "configuration-window");
    // It opens as large as the client area; 1000 by 600 in the bottom right corner shows the
    // chain as large as the user sees it and leaves the map's title bar in view.
    Arrange(config, ConfigurationPlace());
    cfgwin::CCFGDeviceLayoutView& layout = config.Frame().LayoutView();
    CCFGLayoutModel& model = *layout.Model();
    QWidget* canvas = &config.LayoutHost().Viewport();
    const CPercentGauge& gauge = config.Frame().ObjectsPane().Gauge();

    // The rack's channel blocks are there from the start, In1 and Out1 among their pins. The
    // elements go near the top, in view when the window is low on a small screen.
    for (auto [classId, at] : {std::pair{kEqClass, QPoint(160, 40)}, std::pair{kGainClass, QPoint(300, 40)},
                               std::pair{kMeterClass, QPoint(300, 110)}})
        test::DragClass(config.Frame().ObjectsPane().Tree(), &config.Objects().TreeHost().Viewport(), canvas, classId, at);
    auto* input = PortBlockNamed<CCFGInputBlock>(model, "In1");
    auto* output = PortBlockNamed<CCFGOutputBlock>(model, "Out1");
    CCFGObjectBox* eq = BoxOfClass(model, kEqClass);
    CCFGObjectBox* gain = BoxOfClass(model, kGainClass);
    CCFGObjectBox* meter = BoxOfClass(model, kMeterClass);
    ASSERT_TRUE(input && output && eq && gain && meter) << "every element placed";

    const std::size_t wires = model.WireList().size();
    using test::FirstPin;
    for (auto [from, to] : {std::pair<diagram::CDiagramItem*, diagram::CDiagramItem*>{input, eq}, {eq, gain},
                            {gain, output}})
        test::Wire(canvas, layout, FirstPin(from, CCFGPin::kOutput), FirstPin(to, CCFGPin::kInput));
    // The gain's output has its wire already: the meter's is drawn from the meter to it.
    test::Wire(canvas, layout, FirstPin(meter, CCFGPin::kInput), FirstPin(gain, CCFGPin::kOutput));
    EXPECT_EQ(model.WireList().size(), wires + 4);
    EXPECT_EQ(gauge.Text(), "Updating...");
    ASSERT_TRUE(Until([&] { return gauge.Text().find('%') != std::string::npos; })) << gauge.Text();
    journey.Picture(2, "configuration", config);

    CDEVConfigurationInstance* configuration = config.Frame().ControlPane().Configuration();
    ASSERT_NE(configuration, nullptr);
    user.Then(CompiledOk);
    QTest::mouseClick(&config.Objects().CompileButton(), Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return user.Done(); }));
    EXPECT_FALSE(configuration->CompiledImage.empty()) << "compiled";
}

/// The control panel that a double click on `box` of the configuration window opens, placed
/// beside the map window and switched to Design so its controls can be picked up.
mapwin::ui::MapWindow* OpenPanelOf(cfgwin::ui::ConfigWindow& config, CCFGObjectBox& box)
{
    const std::vector<mapwin::ui::MapWindow*> before = MapWindowsShown();
    const gfx::Point scroll = config.Frame().LayoutView().ScrollPosition();
    const gfx::Rect r = box.ItemRect();
    QTest::mouseDClick(&config.LayoutHost().Viewport(), Qt::LeftButton, {}, QPoint(r.left + 6 - scroll.x, r.top + 6 - scroll.y));
    mapwin::ui::MapWindow* panel = nullptr;
    Until([&] {
        for (mapwin::ui::MapWindow* w : MapWindowsShown())
            if (std::find(before.begin(), before.end(), w) == before.end())
                panel = w;
        return panel != nullptr;
    });
    if (panel == nullptr)
        return nullptr;
    Arrange(*panel, QRect(ClientSize().width() - 480, 0, 480, 440));
    mapwin::CCVSView& view = panel->Frame().ViewAt(panel->Tabs().currentIndex());
    if (view.Container()->mode != mapwin::kModeDesign)
        ContextCommand(&panel->HostAt(panel->Tabs().currentIndex()).Viewport(), QPoint(460, 400), "Design");
    EXPECT_EQ(view.Container()->mode, mapwin::kModeCopy) << "a control panel's Design mode copies";
    return panel;
}

/// The panel's control of `kind` picked up and dropped on the map page at `drop`.
void DragControl(mapwin::ui::MapWindow& panel, int kind, mapwin::ui::MapWindow& map, QPoint drop)
{
    const int tab = panel.Tabs().currentIndex();
    mapwin::CCVSView& view = panel.Frame().ViewAt(tab);
    mapwin::cCVSControl* control = ItemOfKind(view, kind);
    ASSERT_NE(control, nullptr) << "the panel has no control of kind " << kind;
    QWidget* source = &panel.HostAt(tab).Viewport();
    const QPoint at = Centre(control->ItemRect(), view.ScrollPosition());
    QTest::mouseClick(source, Qt::LeftButton, {}, at);
    test::DragSelection(source, at, source->mapFromGlobal(map.HostAt(0).Viewport().mapToGlobal(drop)));
}

/// 3. The map page: a fader on the gain's level, a meter on the meter's, the equaliser's graph,
/// each dragged from the object's control panel; a parameter-preset bar from the Object bar;
/// the fader's look set on the Fader page of its "Object Properties".
void BuildTheMapPage(Journey& journey)
{
    // The first control dropped from a panel of another grid brings the offer to fit the map's
    // grid to it: taken.
    ModalUser user;
    user.Then(Box("The object(s) you are placing come from a map with a different grid size", QMessageBox::Yes));
    DesignerApp& app = journey.designer.App();
    cfgwin::ui::ConfigWindow& config = *Shown<cfgwin::ui::ConfigWindow>();
    mapwin::ui::MapWindow& map = *MapWindowsShown().front();
    mapwin::CCVSView& view = map.Frame().ViewAt(0);
    QWidget* page = &map.HostAt(0).Viewport();
    // The windows side by side inside the main window, as the engineer arranges them to drag
    // from one to the other: the map page at the top left, the configuration along the bottom
    // (below the map and the Button Setup window of the next step), the panels at the top right.
    Arrange(map, QRect(QPoint(0, 0), uikit::ui::OuterFrameOf(&map)->size()));
    Arrange(config, QRect(0, kBelowTheTop, ClientSize().width(), ClientSize().height() - kBelowTheTop));
    journey.Look(3, "arranged");
    CCFGLayoutModel& model = *config.Frame().LayoutView().Model();
    CCFGObjectBox* gain = BoxOfClass(model, kGainClass);
    CCFGObjectBox* eq = BoxOfClass(model, kEqClass);
    ASSERT_TRUE(gain && eq);
    CCFGObjectBox* meter = BoxOfClass(model, kMeterClass);  // the one the gain feeds
    ASSERT_NE(meter, nullptr);

    struct Placed {
        CCFGObjectBox* box;
        int kind;
        QPoint drop;
    };
    for (const Placed& p : {Placed{gain, mapwin::kMapFader, {300, 60}}, Placed{meter, mapwin::kMapMeter, {380, 60}},
                            Placed{eq, mapwin::kMapParametricEqGraph, {300, 260}}}) {
        mapwin::ui::MapWindow* panel = OpenPanelOf(config, *p.box);
        ASSERT_NE(panel, nullptr) << "no control panel for kind " << p.kind;
        DragControl(*panel, p.kind, map, p.drop);
        ASSERT_NE(ItemOfKind(view, p.kind), nullptr) << "kind " << p.kind << " did not land on the page";
        journey.Picture(3, p.kind == mapwin::kMapFader ? "gain-panel" : p.kind == mapwin::kMapMeter ? "meter-panel" : "eq-panel", *panel);
        uikit::ui::OuterFrameOf(panel)->close();
        QApplication::processEvents();
    }
    auto* fader = dynamic_cast<controls::cCVSFader*>(ItemOfKind(view, mapwin::kMapFader));
    auto* bar = ItemOfKind(view, mapwin::kMapMeter);
    ASSERT_TRUE(fader && bar);
    CCOMManagedContinuous* level = LevelOf(app, *gain);
    CCOMManagedContinuous* reading = LevelOf(app, *meter);
    ASSERT_TRUE(level && reading);
    EXPECT_TRUE(dynamic_cast<mapwin::ManagedValueRef&>(*fader).IsEqual(*level)) << "the fader works the gain";
    EXPECT_TRUE(dynamic_cast<mapwin::ManagedValueRef&>(*bar).IsEqual(*reading)) << "the meter shows the meter";

    // The fader's look: its sheet from its own menu, the Fader page's "Slot" ticked, OK.
    ASSERT_EQ(fader->slot, 0);
    user.Then([](QWidget& w) {
        if (w.windowTitle() != QStringLiteral("Object Properties"))
            return false;
        auto* tabs = w.findChild<QTabWidget*>();
        EXPECT_NE(tabs, nullptr);
        if (!tabs)
            return false;
        for (int i = 0; i < tabs->count(); ++i)
            if (Label(tabs->tabText(i)) == QStringLiteral("Fader"))
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        auto* box = Control<QCheckBox>(w, 1092);
        EXPECT_TRUE(box && box->isVisible()) << "the Fader page shows its Slot box";
        test::ExpectTextsWhole(w);
        if (box && box->isVisible())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        if (auto* buttons = w.findChild<QDialogButtonBox*>())
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return true;
    });
    ContextCommand(page, Centre(fader->ItemRect(), view.ScrollPosition()), "Properties...");
    ASSERT_TRUE(Until([&] { return user.Done(); }));
    EXPECT_EQ(fader->slot, 1) << "the Fader page ticked its slot";

    // A parameter-preset bar: the Object bar's button, a click where it goes: on the empty page
    // below the rack's block, where the window as it opens shows the whole bar.
    uikit::ui::BringToFront(&map);
    map.window()->activateWindow();
    ASSERT_TRUE(PressBarButton(BarId::ObjectBar, 32883));
    const QPoint empty(40, 180);
    ASSERT_TRUE(page->rect().contains(empty)) << "a click the user can make";
    QTest::mouseMove(page, empty);
    QTest::mouseClick(page, Qt::LeftButton, {}, empty);
    mapwin::cCVSControl* presetBar = ItemOfKind(view, mapwin::kMapParamPresetBar);
    ASSERT_NE(presetBar, nullptr);
    const gfx::Rect placed = presetBar->ItemRect();
    const gfx::Point scroll = view.ScrollPosition();
    EXPECT_TRUE(page->rect().contains(QRect(placed.left - scroll.x, placed.top - scroll.y, placed.Width(), placed.Height())))
        << "the bar is in view where it was placed";

    journey.Picture(3, "map-page", map);
}

/// 4. The panel's pages: Design > Button Setup... on the panel, a page added with New, the
/// fader dragged from the map page onto its fifth key; then Simulate, that key and Up pressed
/// on the simulated panel and its LCD seen to change; then End.
void DesignThePanelPages(Journey& journey, ModalUser& user)
{
    DesignerApp& app = journey.designer.App();
    mapwin::ui::MapWindow& map = *MapWindowsShown().front();
    mapwin::CCVSView& view = map.Frame().ViewAt(0);
    QWidget* page = &map.HostAt(0).Viewport();
    CDEVDeviceInstance* panel = DeviceNamed(app, kPanelName);
    ASSERT_NE(panel, nullptr);
    SelectByBlock(map, kPanelName);
    ASSERT_EQ(app.Network().GetSelectedDevice(), panel);
    ASSERT_TRUE(ChooseMenu("Design", "Button Setup..."));
    ASSERT_TRUE(Until([] { return Shown<paneldesigner::ui::PageDesignerWindow>() != nullptr; }));
    paneldesigner::ui::PageDesignerWindow& designer = *Shown<paneldesigner::ui::PageDesignerWindow>();
    // The page designer beside the map page, both on the screen: a drop lands only where the
    // screen shows a window.
    journey.Look(4, "button-setup-window");
    const QRect mapPlace = uikit::ui::OuterFrameOf(&map)->geometry();
    Arrange(map, QRect(0, 0, 400, 480));
    Arrange(designer, QRect(400, 0, 560, 440));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));

    QPushButton* newPage = nullptr;
    for (QPushButton* button : designer.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("New"))
            newPage = button;
    ASSERT_NE(newPage, nullptr);
    const std::size_t pages = panel->Pages.size();
    user.Then(GiveName(kPanelPageName));
    QTest::mouseClick(newPage, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return user.Done(); }));
    ASSERT_EQ(panel->Pages.size(), pages + 1);
    EXPECT_EQ(designer.PageCombo().currentText(), kPanelPageName);
    const CDEVPage* shown = designer.View().CurrentPage();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(QString::fromStdString(shown->Name), kPanelPageName);

    // The fader picked up on the map page and dropped on the fifth key itself.
    auto* fader = dynamic_cast<mapwin::ManagedValueRef*>(ItemOfKind(view, mapwin::kMapFader));
    ASSERT_NE(fader, nullptr);
    const QPoint at = Centre(dynamic_cast<mapwin::cCVSControl&>(*fader).ItemRect(), view.ScrollPosition());
    QWidget* face = &designer.ViewWidget();
    QTest::mouseClick(page, Qt::LeftButton, {}, at);
    test::DragSelection(page, at, page->mapFromGlobal(face->mapToGlobal(kFifthKey)));
    ASSERT_EQ(shown->Keys[4].Kind, kKeyEncoderValue) << "the key works the fader's value";
    EXPECT_EQ(shown->Keys[4].TargetLink.GetName(), fader->BoundValue()->GetIdentity().GetName());
    journey.Picture(4, "panel-page", designer);

    // The simulated panel starts on its first page: the first key of "Main Menu" is made to
    // change to the new page, with the Page tool and its "Page Properties" dialog.
    QComboBox& pageCombo = designer.PageCombo();
    pageCombo.setFocus();
    QTest::keyClick(&pageCombo, Qt::Key_Home);
    ASSERT_EQ(pageCombo.currentText(), QStringLiteral("Main Menu"));
    const CDEVPage* mainMenu = designer.View().CurrentPage();
    ASSERT_EQ(mainMenu, panel->Pages.front().get());
    QTest::mouseClick(face, Qt::LeftButton, {}, kFirstKey);
    user.Then([](QWidget& w) {
        auto* target = Control<QComboBox>(w, CPanelTargetDialog::kCombo);
        if (!target)
            return false;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Page Properties"));
        test::ExpectTextsWhole(w);
        target->setFocus();
        QTest::keyClicks(target, kPanelPageName);
        EXPECT_EQ(target->currentText(), kPanelPageName);
        ClickButton(w, 1);
        return true;
    });
    QTest::mouseClick(face, Qt::LeftButton, {}, kPageTool);
    ASSERT_TRUE(Until([&] { return user.Done(); }));
    ASSERT_EQ(mainMenu->Keys[0].Kind, kKeyPage);
    EXPECT_EQ(QString::fromStdString(mainMenu->Keys[0].TargetPage), kPanelPageName);

    // Simulate; on the panel the first key to the new page, its fifth key and Up: the LCD
    // shows the page and then the value change.
    QTest::mouseClick(face, Qt::LeftButton, {}, kSimulateButton);
    ASSERT_TRUE(designer.View().Simulating());
    panel::ui::PanelSimulatorWindow* simulator = designer.SimulatorWindow();
    ASSERT_NE(simulator, nullptr);
    const auto lcd = [&] { return designer.View().Simulator().LcdImage(); };
    ASSERT_TRUE(Until([&] {
        const panel::PreviewBitmap image = lcd();
        return std::any_of(image.begin(), image.end(), [](std::uint8_t b) { return b != 0xFF && b != 0; });
    })) << "the panel's firmware draws on the LCD";
    const panel::PreviewBitmap onMainMenu = lcd();
    QTest::keyClick(simulator, Qt::Key_1);
    ASSERT_TRUE(Until([&] { return lcd() != onMainMenu; }, 5000)) << "the first key shows the new page";
    const panel::PreviewBitmap onPage = lcd();
    QTest::keyClick(simulator, Qt::Key_5);
    ASSERT_TRUE(Until([&] { return lcd() != onPage; }, 5000)) << "the fifth key puts the level on the knob";
    const panel::PreviewBitmap onKey = lcd();
    QTest::keyClick(simulator, Qt::Key_Up);
    EXPECT_TRUE(Until([&] { return lcd() != onKey; }, 5000)) << "Up changes the value the LCD shows";
    journey.Picture(4, "simulator", *simulator);
    QTest::mouseClick(simulator, Qt::LeftButton, {}, kEndButton);
    EXPECT_FALSE(designer.View().Simulating());
    // Closed as the user closes it, on its title bar.
    uikit::ui::OuterFrameOf(&designer)->close();
    Arrange(map, mapPlace);
}

/// 5. Saved with File > Save, the new design's name given in the "Save As" dialog; closed with
/// File > Close; opened again with File > Open: the devices, the rack's configuration and the
/// map page with its bound controls are all back.
void SaveCloseAndOpen(Journey& journey, ModalUser& user)
{
    DesignerApp& app = journey.designer.App();
    // What the rack's layout holds as the engineer saves it, to find again.
    const std::size_t wiresSaved = Shown<cfgwin::ui::ConfigWindow>()->Frame().LayoutView().Model()->WireList().size();
    user.Then(ChooseFile(journey.designFile));
    ASSERT_TRUE(ChooseMenu("File", "Save"));
    ASSERT_TRUE(Until([&] { return user.Done(); }));
    ASSERT_TRUE(std::filesystem::exists(journey.designFile));
    EXPECT_FALSE(app.Document().IsModified());
    ASSERT_TRUE(ChooseMenu("File", "Close"));
    ASSERT_TRUE(Until([] { return MapWindowsShown().empty() && !Shown<cfgwin::ui::ConfigWindow>(); }));
    EXPECT_TRUE(app.Network().GetDevices().empty());

    user.Then(ChooseFile(journey.designFile));
    ASSERT_TRUE(ChooseMenu("File", "Open..."));
    ASSERT_TRUE(Until([&] { return user.Done() && !MapWindowsShown().empty(); }));
    ASSERT_EQ(app.Network().GetDevices().size(), 2u);
    CDEVDeviceInstance* rack = DeviceNamed(app, kRackName);
    ASSERT_NE(rack, nullptr);
    ASSERT_NE(DeviceNamed(app, kPanelName), nullptr);
    mapwin::ui::MapWindow& map = *MapWindowsShown().front();
    mapwin::CCVSView& view = map.Frame().ViewAt(0);
    EXPECT_NE(DeviceBlockOf(view, kRackName.toStdString()), nullptr);
    EXPECT_NE(DeviceBlockOf(view, kPanelName.toStdString()), nullptr);
    // The page's controls are back; their bindings are checked against the configuration below.
    for (int kind : {mapwin::kMapFader, mapwin::kMapMeter, mapwin::kMapParametricEqGraph, mapwin::kMapParamPresetBar})
        EXPECT_NE(ItemOfKind(view, kind), nullptr) << "kind " << kind;
    if (auto* fader = dynamic_cast<controls::cCVSFader*>(ItemOfKind(view, mapwin::kMapFader))) {
        EXPECT_EQ(fader->slot, 1) << "as the Fader page left it";
    }

    // The panel's page with the fader's key, and the key of "Main Menu" that leads to it.
    const CDEVDeviceInstance* panel = DeviceNamed(app, kPanelName);
    const auto stage = std::find_if(panel->Pages.begin(), panel->Pages.end(),
                                    [](const auto& p) { return QString::fromStdString(p->Name) == kPanelPageName; });
    ASSERT_NE(stage, panel->Pages.end()) << "the panel's page is back";
    EXPECT_EQ((*stage)->Keys[4].Kind, kKeyEncoderValue);
    EXPECT_EQ(QString::fromStdString(panel->Pages.front()->Keys[0].TargetPage), kPanelPageName) << "reached from Main Menu";

    // The configuration with its elements and wires, seen in its window again.
    SelectByBlock(map, kRackName);
    ASSERT_TRUE(ChooseMenu("Design", "Configure..."));
    ASSERT_TRUE(Until([] { return Shown<cfgwin::ui::ConfigWindow>() != nullptr; }));
    cfgwin::ui::ConfigWindow& config = *Shown<cfgwin::ui::ConfigWindow>();
    Arrange(config, ConfigurationPlace());
    CCFGLayoutModel& model = *config.Frame().LayoutView().Model();
    EXPECT_NE(PortBlockNamed<CCFGInputBlock>(model, "In1"), nullptr);
    EXPECT_NE(PortBlockNamed<CCFGOutputBlock>(model, "Out1"), nullptr);
    for (std::uint32_t classId : {kEqClass, kGainClass, kMeterClass})
        EXPECT_NE(BoxOfClass(model, classId), nullptr) << classId;
    EXPECT_EQ(model.WireList().size(), wiresSaved);
    // The fader and the meter are bound again to the levels of the gain and the meter opened.
    CCFGObjectBox* gain = BoxOfClass(model, kGainClass);
    CCFGObjectBox* meter = BoxOfClass(model, kMeterClass);
    ASSERT_TRUE(gain && meter);
    for (auto [kind, box] : {std::pair{mapwin::kMapFader, gain}, std::pair{mapwin::kMapMeter, meter}}) {
        auto* ref = dynamic_cast<mapwin::ManagedValueRef*>(ItemOfKind(view, kind));
        ASSERT_NE(ref, nullptr) << "kind " << kind;
        EXPECT_EQ(ref->BoundValue(), LevelOf(app, *box)) << "kind " << kind;
        EXPECT_NE(ref->BoundValue(), nullptr) << "kind " << kind;
    }
    journey.Picture(5, "reopened", config);
}

}  // namespace

void PrepareTheShow(Journey& journey)
{
    ModalUser user;
    NewDesignWithTwoDevices(journey, user);
    if (::testing::Test::HasFatalFailure())
        return;
    ConfigureTheRack(journey, user);
    if (::testing::Test::HasFatalFailure())
        return;
    BuildTheMapPage(journey);
    if (::testing::Test::HasFatalFailure())
        return;
    DesignThePanelPages(journey, user);
    if (::testing::Test::HasFatalFailure())
        return;
    SaveCloseAndOpen(journey, user);
}

}  // namespace korvalin::testing::journey
