// Where the designer's windows open and where Tile puts them, in the main window's real client
// area with the example design open: every kind of window (map window, configuration, the
// control panels its boxes open, macro creation, network, presets, control ports, kit list,
// button setup) opens framed, inside the client area and no smaller than its controls, whether
// or not another window is maximised; Tile leaves no window over another's controls, minimising
// those that cannot fit beside the others. The main window is photographed at each step.
#include "ExampleOnScreen.h"
#include "tests/support/ui/WindowsInView.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace korvalin {
namespace {

using namespace korvalin::testing;

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class WindowPlacement : public ExampleOnScreen {
protected:
    WindowPlacement() : ExampleOnScreen("placement") {}

    void Picture(const std::string& name)
    {
        const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "placement";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(main_->grab().save(QString::fromStdString((folder / (name + ".png")).string()))) << name;
    }

    static std::string Name(const QWidget& control)
    {
        return (control.objectName() + " " + control.property("text").toString()).toStdString();
    }

    /// Every button and list the window shows is whole in it, none cut by its window or by a
    /// pane too small for it. Returns them.
    std::vector<QWidget*> ExpectControlsWhole(QMdiSubWindow* sub)
    {
        std::vector<QWidget*> controls;
        for (QWidget* control : sub->widget()->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control))
                continue;
            if (!control->isVisibleTo(sub))
                continue;  // on a page or pane not shown
            const QRect inSub(control->mapTo(sub, QPoint(0, 0)), control->size());
            QRect shown = inSub & sub->rect();
            for (QWidget* p = control->parentWidget(); p != nullptr && p != sub; p = p->parentWidget())
                shown &= QRect(p->mapTo(sub, QPoint(0, 0)), p->size());
            EXPECT_EQ(shown, inSub) << Name(*control) << " whole in its window: " << Text(shown) << " of " << Text(inSub);
            controls.push_back(control);
        }
        return controls;
    }

    /// The main window active (a click gives the focus, and with it the activation, only in the
    /// active main window), the example's map window and the rack's configuration open.
    void ActiveWithTheMapAndTheConfiguration(mapwin::ui::MapWindow*& map, cfgwin::ui::ConfigWindow*& config)
    {
        QApplication::setActiveWindow(main_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
        map = ChildOfKind<mapwin::ui::MapWindow>();
        ASSERT_NE(map, nullptr);
        config = Configuration();
        ASSERT_NE(config, nullptr);
    }

    /// The window opened framed (a title bar above its content, not maximised), wholly inside
    /// the client area, and with room for its controls.
    void ExpectFramedInside(QWidget* window, const std::string& what)
    {
        SCOPED_TRACE(what);
        ASSERT_NE(window, nullptr) << "opens inside the main window";
        auto* sub = qobject_cast<QMdiSubWindow*>(uikit::ui::OuterFrameOf(window));
        ASSERT_NE(sub, nullptr) << "a window of the client area";
        EXPECT_TRUE(sub->isVisible());
        EXPECT_FALSE(sub->isMaximized()) << "framed, to be moved";
        EXPECT_GT(window->y(), 0) << "a title bar above its content";
        EXPECT_TRUE(ClientRect().contains(sub->geometry()))
            << Text(sub->geometry()) << " inside the client area " << Text(ClientRect());
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_GE(window->width(), std::min(least.width(), ClientRect().width())) << "room for its controls";
        EXPECT_GE(window->height(), std::min(least.height(), ClientRect().height() - window->y()))
            << "room for its controls";
        // A control panel shows its whole page.
        if (auto* map = dynamic_cast<mapwin::ui::MapWindow*>(window); map && map->Frame().IsControlPanel()) {
            const QWidget& page = map->HostAt(map->Tabs().currentIndex()).Viewport();
            const auto extent = map->Frame().ViewAt(map->Tabs().currentIndex()).TotalSize();
            EXPECT_GE(page.width(), extent.cx) << "the panel's page whole";
            EXPECT_GE(page.height(), extent.cy) << "the panel's page whole";
        }
    }
};

TEST_F(WindowPlacement, PanelsOpenFramedInsideTheClientAreaOverAFullOrMaximisedConfiguration)
{
    cfgwin::ui::ConfigWindow* config = Configuration();
    ASSERT_NE(config, nullptr);
    ExpectFramedInside(config, "the configuration window");
    QWidget* configFrame = uikit::ui::OuterFrameOf(config);
    for (const char* state : {"full size", "maximised"}) {
        SCOPED_TRACE(state);
        if (std::string(state) == "full size")
            ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Make Full Size")));
        else
            configFrame->showMaximized();  // a double click on its title
        QApplication::processEvents();
        for (const char* className : {"Gain", "Parametric EQ"}) {
            QWidget* panel = PanelOf(*config, className);
            ExpectFramedInside(panel, className);
            Picture(std::string(className == std::string("Gain") ? "gain" : "eq") + "-panel-over-" +
                    (std::string(state) == "full size" ? "full-size" : "maximised") + "-configuration");
            if (panel)
                uikit::ui::OuterFrameOf(panel)->close();
            QApplication::processEvents();
        }
        EXPECT_EQ(configFrame->isMaximized(), std::string(state) == "maximised") << "the window behind stays as it was";
        configFrame->showNormal();
    }
}

TEST_F(WindowPlacement, APanelOpenedOverAMaximisedConfigurationLeavesTheOthersOverIt)
{
    cfgwin::ui::ConfigWindow* config = Configuration();
    ASSERT_NE(config, nullptr);
    QWidget* configFrame = uikit::ui::OuterFrameOf(config);
    configFrame->showMaximized();
    QApplication::processEvents();
    // Each panel opened by a double click in the maximised window, which that click brings
    // forward; then a click in the maximised window alone.
    QWidget* gain = PanelOf(*config, "Gain");
    ASSERT_NE(gain, nullptr);
    QWidget* eq = PanelOf(*config, "Parametric EQ");
    ASSERT_NE(eq, nullptr);
    for (const char* step : {"the second panel opened", "a click in the maximised window"}) {
        SCOPED_TRACE(step);
        if (std::string(step) != "the second panel opened") {
            QTest::mouseClick(&config->LayoutHost().Viewport(), Qt::LeftButton, {}, QPoint(2, 2));
            QApplication::processEvents();
        }
        EXPECT_TRUE(configFrame->isMaximized());
        const QList<QMdiSubWindow*> order = Client().subWindowList(QMdiArea::StackingOrder);
        for (QWidget* panel : {gain, eq}) {
            QWidget* frame = uikit::ui::OuterFrameOf(panel);
            EXPECT_TRUE(frame->isVisible()) << panel->windowTitle().toStdString();
            EXPECT_GT(order.indexOf(frame), order.indexOf(configFrame))
                << panel->windowTitle().toStdString() << " over the maximised window";
        }
    }
    Picture("two-panels-over-a-maximised-configuration");
}

TEST_F(WindowPlacement, EveryKindOfWindowOpensFramedInsideTheClientAreaWithOrWithoutAMaximisedWindow)
{
    auto* map = ChildOfKind<mapwin::ui::MapWindow>();
    ASSERT_NE(map, nullptr);
    QWidget* mapFrame = uikit::ui::OuterFrameOf(map);
    const std::vector<WindowOpener> kinds = WindowOpeners();
    ASSERT_FALSE(kinds.empty());
    for (const char* state : {"normal", "maximised"}) {
        SCOPED_TRACE(state);
        const bool maximised = std::string(state) == "maximised";
        for (const WindowOpener& kind : kinds) {
            SCOPED_TRACE(kind.name);
            // The map window behind, maximised or not; the configuration stays for its panel.
            if (maximised)
                mapFrame->showMaximized();
            else
                mapFrame->showNormal();
            QApplication::processEvents();
            QWidget* window = kind.open();
            QApplication::processEvents();
            ExpectFramedInside(window, kind.name);
            Picture(std::string(kind.name) + (maximised ? "-over-a-maximised-window" : ""));
            EXPECT_EQ(mapFrame->isMaximized(), maximised) << "the window behind stays as it was";
            if (window && window != map && std::string(kind.name) != "configuration window") {
                uikit::ui::OuterFrameOf(window)->close();
                QApplication::processEvents();
            }
        }
        if (auto* config = ChildOfKind<cfgwin::ui::ConfigWindow>())
            uikit::ui::OuterFrameOf(config)->close();
        QApplication::processEvents();
    }
}

TEST_F(WindowPlacement, TheConfigurationAndMacroWindowsAtTheirLeastSizeShowEveryControl)
{
    ASSERT_NE(Configuration(), nullptr);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Macro Creation View")));
    for (QWidget* window : std::initializer_list<QWidget*>{ChildOfKind<cfgwin::ui::ConfigWindow>(), ChildOfKind<cfgwin::ui::MacroWindow>()}) {
        ASSERT_NE(window, nullptr);
        auto* sub = qobject_cast<QMdiSubWindow*>(uikit::ui::OuterFrameOf(window));
        ASSERT_NE(sub, nullptr);
        SCOPED_TRACE(sub->windowTitle().toStdString());
        // As small as the user can drag it, as Tile makes it when room is short.
        sub->resize(sub->minimumSizeHint().expandedTo(sub->minimumSize()));
        QApplication::processEvents();
        EXPECT_GE(ExpectControlsWhole(sub).size(), 3u) << "its buttons and lists seen";
        // The processing objects' label stays clear of the Compile button under the tree.
        for (QLabel* label : sub->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Processing Objects") && label->isVisibleTo(sub))
                for (QPushButton* button : sub->findChildren<QPushButton*>())
                    if (button->isVisibleTo(sub))
                        EXPECT_FALSE(QRect(label->mapTo(sub, QPoint()), label->size())
                                         .intersects(QRect(button->mapTo(sub, QPoint()), button->size())))
                            << "\"Processing Objects\" under the button " << button->text().toStdString();
        Picture(std::string(dynamic_cast<cfgwin::ui::MacroWindow*>(window) ? "macro" : "configuration") +
                "-window-at-its-least");
    }
}

TEST_F(WindowPlacement, TileLeavesNoWindowOverAnothersControls)
{
    // Seven windows, as a user had them after the guide: the map window, the configuration
    // (full size) with two panels (a third opened and closed), the network, presets and macro
    // creation windows, and the map maximised for the drag of a control.
    cfgwin::ui::ConfigWindow* config = Configuration();
    ASSERT_NE(config, nullptr);
    ASSERT_NE(PanelOf(*config, "Gain"), nullptr);
    QWidget* meter = PanelOf(*config, "Meter");
    ASSERT_NE(meter, nullptr);
    ASSERT_NE(PanelOf(*config, "Parametric EQ"), nullptr);
    uikit::ui::OuterFrameOf(meter)->close();
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Network View")));
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Preset View")));
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Macro Creation View")));
    ASSERT_TRUE(WaitFor([&] { return Client().subWindowList().size() == 7; }));
    QWidget* mapFrame = uikit::ui::OuterFrameOf(ChildOfKind<mapwin::ui::MapWindow>());
    // The user sees a window's title bar: the middle of its top edge shows the window itself.
    auto expectTitleInView = [this](QMdiSubWindow* sub, const std::string& when) {
        EXPECT_EQ(test::WhyNotFindable(Client(), *sub), "") << when;
    };

    for (const char* size : {"1024 x 768", "1600 x 1000"}) {
        SCOPED_TRACE(size);
        main_->resize(std::string(size) == "1024 x 768" ? QSize(1024, 768) : QSize(1600, 1000));
        // Tile twice, the map maximised again in between: the second finds the minimised row
        // standing as the first left it.
        for (int round = 0; round < 2; ++round) {
            mapFrame->showMaximized();
            QApplication::processEvents();
            ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("Tile")));
            QApplication::processEvents();
        }
        Picture(std::string("tile-seven-windows-") + (size[0] == '1' && size[1] == '0' ? "1024" : "1600"));

        // Every window is either tiled, framed and inside the client area, or minimised with its
        // title bar in the row along the bottom; none lies over another.
        const QList<QMdiSubWindow*> windows = Client().subWindowList(QMdiArea::StackingOrder);
        std::vector<QMdiSubWindow*> tiled, minimised;
        for (QMdiSubWindow* sub : windows) {
            SCOPED_TRACE(sub->windowTitle().toStdString());
            EXPECT_TRUE(ClientRect().contains(sub->geometry())) << Text(sub->geometry());
            expectTitleInView(sub, "after Tile");
            if (sub->isMinimized()) {
                EXPECT_GT(sub->geometry().bottom(), ClientRect().bottom() - 2 * sub->height()) << "along the bottom";
                minimised.push_back(sub);
                continue;
            }
            ExpectFramedInside(sub->widget(), sub->windowTitle().toStdString());
            EXPECT_EQ(test::WhyTitleCut(*sub), "");
            tiled.push_back(sub);
        }
        for (int i = 0; i < windows.size(); ++i)
            for (int j = i + 1; j < windows.size(); ++j)
                EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry()))
                    << windows[i]->windowTitle().toStdString() << " under " << windows[j]->windowTitle().toStdString();
        // At 1600 x 1000 the seven windows' least sizes fit side by side; at 1024 x 768 they
        // add up to more than the client area: two wait minimised (each tiled window as wide as
        // its whole title, the map and the narrow panels too).
        if (std::string(size) == "1600 x 1000")
            EXPECT_TRUE(minimised.empty()) << "all seven side by side";
        else
            EXPECT_LE(minimised.size(), 2u) << "all but two side by side";
        // Every button and list of every tiled window in view: whole in its window and none cut
        // by a pane too small for it.
        for (QMdiSubWindow* sub : tiled) {
            SCOPED_TRACE(sub->windowTitle().toStdString());
            ExpectControlsWhole(sub);
        }
        // The user works on in a tiled window, then maximises the map and restores it: the
        // minimised title bars stay in view.
        ASSERT_FALSE(tiled.empty());
        Client().setActiveSubWindow(tiled.front());
        QApplication::processEvents();
        for (QMdiSubWindow* sub : minimised)
            expectTitleInView(sub, "after another window was activated");
        mapFrame->showMaximized();
        QApplication::processEvents();
        mapFrame->showNormal();
        QApplication::processEvents();
        for (QMdiSubWindow* sub : minimised)
            expectTitleInView(sub, "after the map was maximised and restored");
        // A minimised window comes back from the Window menu's list at its place from before,
        // over the others, for the user to work in until the next Tile.
        for (QMdiSubWindow* sub : minimised) {
            const int number = static_cast<int>(Client().subWindowList().indexOf(sub)) + 1;
            ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("%1 %2").arg(number).arg(sub->windowTitle())));
            EXPECT_FALSE(sub->isMinimized());
            EXPECT_EQ(Client().activeSubWindow(), sub);
            ExpectFramedInside(sub->widget(), sub->windowTitle().toStdString());
            QApplication::processEvents();
            for (QMdiSubWindow* other : Client().subWindowList())
                if (other->isMinimized())
                    expectTitleInView(other, "after " + sub->windowTitle().toStdString() + " came back");
        }
    }
}

}  // namespace
}  // namespace korvalin
namespace korvalin {
namespace {

TEST_F(WindowPlacement, DialogsOfTheFrameOpenOverTheClientArea)
{
    // The main window away from the screen's corner, where a dialog placed by nobody lands.
    main_->move(160, 120);
    uikit::ui::OuterFrameOf(ChildOfKind<mapwin::ui::MapWindow>())->showMaximized();
    const struct {
        const char* menu;
        const char* item;
    } dialogs[] = {{"Design", "Go To..."}, {"Preferences...", "Application..."}, {"File", "System Design File..."}};
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.item);
        // Opened from the main window, the active one (as it is again when a dialog closes).
        QApplication::setActiveWindow(main_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
        QRect shown;
        ModalUser user;
        user.Then([&shown](QWidget& w) {
            auto* window = qobject_cast<QDialog*>(&w);
            if (!window)
                return false;
            shown = window->frameGeometry();
            window->reject();
            return true;
        });
        ASSERT_TRUE(Choose(*main_, QString::fromLatin1(dialog.menu), QString::fromLatin1(dialog.item)));
        ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
        const QRect client(Client().viewport()->mapToGlobal(QPoint(0, 0)), ClientRect().size());
        if (shown.width() <= client.width() && shown.height() <= client.height())
            EXPECT_TRUE(client.contains(shown)) << Text(shown) << " over the client area " << Text(client);
        else
            EXPECT_TRUE(client.contains(shown.center())) << Text(shown) << " over the client area " << Text(client);
    }
}

}  // namespace
}  // namespace korvalin

namespace korvalin {
namespace {

/// The windows of the client area from the bottom of the stack to its top.
int StackIndex(QMdiArea& area, QWidget* window)
{
    return static_cast<int>(area.subWindowList(QMdiArea::StackingOrder).indexOf(uikit::ui::OuterFrameOf(window)));
}

// The window clicked comes to the front, and the windows opened from it stay over it: the
// panels a full-size configuration opens stay in view after the next double click (whether its
// first click activated the configuration or it was active already) and after a click on an
// empty spot, and so does the network window opened from it; a click in a maximised map brings
// the map up, with the Button Setup window opened from it over it, placed where it leaves the
// page's controls in view.
TEST_F(WindowPlacement, TheWindowClickedComesToTheFrontWithTheWindowsOpenedFromIt)
{
    mapwin::ui::MapWindow* map = nullptr;
    cfgwin::ui::ConfigWindow* config = nullptr;
    ASSERT_NO_FATAL_FAILURE(ActiveWithTheMapAndTheConfiguration(map, config));
    ASSERT_EQ(uikit::ui::OuterFrameOf(config)->geometry(), ClientRect()) << "the configuration opens full size";
    QWidget& layout = config->LayoutHost().Viewport();
    std::vector<QWidget*> opened;
    auto expectOverTheConfiguration = [&](const std::string& step) {
        for (QWidget* window : opened) {
            EXPECT_TRUE(uikit::ui::OuterFrameOf(window)->isVisible()) << step;
            EXPECT_GT(StackIndex(Client(), window), StackIndex(Client(), config))
                << window->windowTitle().toStdString() << " in view " << step;
            EXPECT_EQ(test::WhyNotFindable(Client(), *qobject_cast<QMdiSubWindow*>(uikit::ui::OuterFrameOf(window))), "")
                << step;
        }
    };
    for (const char* className : {"Gain", "Meter", "Parametric EQ"}) {
        QWidget* panel = PanelOf(*config, className);
        ASSERT_NE(panel, nullptr) << className;
        opened.push_back(panel);
        expectOverTheConfiguration(std::string("after a double click on the ") + className + " box");
    }
    // A click on an empty spot, then the network window opened while the configuration is active.
    QTest::mouseClick(&layout, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == uikit::ui::OuterFrameOf(config); }));
    QApplication::processEvents();
    expectOverTheConfiguration("after a click on an empty spot");
    // A double click on the box of a panel already open, the configuration active: that panel
    // comes to the front, and the others stay in view.
    ASSERT_EQ(PanelOf(*config, "Gain"), opened.front());
    expectOverTheConfiguration("after a double click on the box of a panel already open");
    QTest::mouseClick(&layout, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == uikit::ui::OuterFrameOf(config); }));
    QApplication::processEvents();
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Network View")));
    auto* network = ChildOfKind<CNETFrame>();
    ASSERT_NE(network, nullptr);
    opened.push_back(network);
    QTest::mouseClick(&layout, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == uikit::ui::OuterFrameOf(config); }));
    QApplication::processEvents();
    expectOverTheConfiguration("after a click on an empty spot with the network window open");
    Picture("click-in-a-full-size-configuration");

    // A click in the maximised map brings it up: it is not sent under the framed windows.
    QWidget* mapFrame = uikit::ui::OuterFrameOf(map);
    mapFrame->showMaximized();
    QWidget& page = map->HostAt(map->Tabs().currentIndex()).Viewport();
    QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(page.width() - 4, page.height() - 4));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == mapFrame; }));
    QApplication::processEvents();
    EXPECT_EQ(StackIndex(Client(), map), Client().subWindowList().size() - 1) << "the map clicked is on top";
    // Button Setup... for a remote panel, opened from the map: beside the page's controls.
    CDEVDeviceInstance* panelDevice = App().Document().Network()->CreateDevice(772, CAES24Path("Net", "Lobby", ""));
    ASSERT_NE(panelDevice, nullptr);
    App().Document().Network()->SelectDevice(panelDevice);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Button Setup...")));
    auto* buttons = ChildOfKind<paneldesigner::ui::PageDesignerWindow>();
    ASSERT_NE(buttons, nullptr);
    ExpectFramedInside(buttons, "button setup");
    const mapwin::CCVSView& view = map->Frame().ViewAt(map->Tabs().currentIndex());
    const gfx::Point scroll = view.ScrollPosition();
    QRect controls;
    for (diagram::CDiagramItem* item : view.DataSet()->Container().ItemList()) {
        const gfx::Rect r = item->ItemRect();
        controls |= QRect(page.mapTo(Client().viewport(), QPoint(r.left - scroll.x, r.top - scroll.y)),
                          QSize(r.right - r.left, r.bottom - r.top));
    }
    ASSERT_FALSE(controls.isEmpty());
    EXPECT_FALSE(uikit::ui::OuterFrameOf(buttons)->geometry().intersects(controls))
        << Text(uikit::ui::OuterFrameOf(buttons)->geometry()) << " over the page's controls " << Text(controls);
    QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(page.width() - 4, 4));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == mapFrame; }));
    QApplication::processEvents();
    EXPECT_GT(StackIndex(Client(), buttons), StackIndex(Client(), map)) << "opened from the map, in view over it";
    Picture("button-setup-over-a-maximised-map");
}

// Made full size, a configuration that lay over its panels (as a cascade can leave it) does not
// hide them: they come up over it, as when it is clicked.
TEST_F(WindowPlacement, MakeFullSizeLeavesTheWindowsOpenedFromItInView)
{
    mapwin::ui::MapWindow* map = nullptr;
    cfgwin::ui::ConfigWindow* config = nullptr;
    ASSERT_NO_FATAL_FAILURE(ActiveWithTheMapAndTheConfiguration(map, config));
    QWidget* configFrame = uikit::ui::OuterFrameOf(config);
    configFrame->setGeometry(QRect(QPoint(0, 0), ClientRect().size() * 3 / 4));
    std::vector<QWidget*> panels;
    for (const char* className : {"Gain", "Meter"}) {
        panels.push_back(PanelOf(*config, className));
        ASSERT_NE(panels.back(), nullptr) << className;
    }
    QTest::mouseClick(&config->LayoutHost().Viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == configFrame; }));
    QApplication::processEvents();
    configFrame->raise();
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Make Full Size")));
    QApplication::processEvents();
    ASSERT_EQ(configFrame->geometry(), ClientRect());
    for (QWidget* panel : panels)
        EXPECT_EQ(test::WhyNotFindable(Client(), *qobject_cast<QMdiSubWindow*>(uikit::ui::OuterFrameOf(panel))), "");
}

TEST_F(WindowPlacement, TheWindowTheUserLeavesIsNotRaisedOverTheWindowsOpenedFromIt)
{
    mapwin::ui::MapWindow* map = nullptr;
    cfgwin::ui::ConfigWindow* config = nullptr;
    ASSERT_NO_FATAL_FAILURE(ActiveWithTheMapAndTheConfiguration(map, config));
    std::vector<QWidget*> panels;
    for (const char* className : {"Gain", "Meter", "Parametric EQ"}) {
        panels.push_back(PanelOf(*config, className));
        ASSERT_NE(panels.back(), nullptr) << className;
    }
    QTest::mouseClick(&config->LayoutHost().Viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == uikit::ui::OuterFrameOf(config); }));
    QApplication::processEvents();
    auto expectPanelsOverTheConfiguration = [&](const std::string& step) {
        for (QWidget* panel : panels)
            EXPECT_GT(StackIndex(Client(), panel), StackIndex(Client(), config))
                << panel->windowTitle().toStdString() << " in view " << step;
    };
    // The configuration left for a panel, by a click on the panel's title bar.
    QWidget* gainFrame = uikit::ui::OuterFrameOf(panels.front());
    QTest::mouseClick(gainFrame, Qt::LeftButton, {}, QPoint(gainFrame->width() / 2, 6));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == gainFrame; }));
    QApplication::processEvents();
    EXPECT_EQ(StackIndex(Client(), panels.front()), Client().subWindowList().size() - 1) << "the panel clicked is on top";
    expectPanelsOverTheConfiguration("after a click on the Gain panel's title bar");

    // The configuration chosen from the Window menu, then left for the map chosen there: the map
    // comes up beside the panels, which stay over the configuration.
    QWidget* configFrame = uikit::ui::OuterFrameOf(config);
    const int configNumber = static_cast<int>(Client().subWindowList().indexOf(configFrame)) + 1;
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("%1 %2").arg(configNumber).arg(configFrame->windowTitle())));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == configFrame; }));
    QApplication::processEvents();
    QWidget* mapFrame = uikit::ui::OuterFrameOf(map);
    const int mapNumber = static_cast<int>(Client().subWindowList().indexOf(mapFrame)) + 1;
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("%1 %2").arg(mapNumber).arg(mapFrame->windowTitle())));
    ASSERT_TRUE(WaitFor([&] { return Client().currentSubWindow() == mapFrame; }));
    QApplication::processEvents();
    EXPECT_EQ(StackIndex(Client(), map), Client().subWindowList().size() - 1) << "the map chosen is on top";
    expectPanelsOverTheConfiguration("after the map was chosen from the Window menu");
    Picture("the-map-chosen-over-a-full-size-configuration");
}

// After Window > Cascade each window lies over most of the one before: a click in the map brings
// it to the front, though the configuration was opened from it and the network window from the
// configuration; brought up over it again, they would hide it.
TEST_F(WindowPlacement, TheMapClickedAfterACascadeIsNotHiddenByTheWindowsOpenedFromIt)
{
    QApplication::setActiveWindow(main_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    auto* map = ChildOfKind<mapwin::ui::MapWindow>();
    ASSERT_NE(map, nullptr);
    QWidget* mapFrame = uikit::ui::OuterFrameOf(map);
    QWidget& page = map->HostAt(map->Tabs().currentIndex()).Viewport();
    auto clickInTheMap = [&] {
        QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(page.width() - 4, page.height() - 4));
        return WaitFor([&] { return Client().currentSubWindow() == mapFrame; });
    };
    ASSERT_TRUE(clickInTheMap());
    ASSERT_NE(Configuration(), nullptr);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Network View")));
    ASSERT_NE(ChildOfKind<CNETFrame>(), nullptr);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("Cascade")));
    QApplication::processEvents();
    ASSERT_TRUE(clickInTheMap());
    QApplication::processEvents();
    EXPECT_EQ(StackIndex(Client(), map), Client().subWindowList().size() - 1) << "the map clicked is on top";
    Picture("map-clicked-after-a-cascade");
}

// A control panel goes beside the configuration it is opened from where the client area has
// room, as every window opened from another does: the configuration and the box double-clicked
// stay in view.
TEST_F(WindowPlacement, APanelOpensBesideAConfigurationThatLeavesRoom)
{
    QApplication::setActiveWindow(main_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    cfgwin::ui::ConfigWindow* config = Configuration();
    ASSERT_NE(config, nullptr);
    auto* map = ChildOfKind<mapwin::ui::MapWindow>();
    ASSERT_NE(map, nullptr);
    // The configuration on the left half of the client area, the map on the right.
    const QRect client = ClientRect();
    QWidget* configFrame = uikit::ui::OuterFrameOf(config);
    configFrame->setGeometry(0, 0, client.width() / 2, client.height());
    uikit::ui::OuterFrameOf(map)->setGeometry(client.width() / 2, 0, client.width() - client.width() / 2, client.height());
    QApplication::processEvents();
    QWidget* panel = PanelOf(*config, "Gain");
    ASSERT_NE(panel, nullptr);
    const QRect placed = uikit::ui::OuterFrameOf(panel)->geometry();
    EXPECT_FALSE(placed.intersects(configFrame->geometry()))
        << Text(placed) << " over its configuration " << Text(configFrame->geometry());
    Picture("panel-beside-a-half-width-configuration");
}

}  // namespace
}  // namespace korvalin
