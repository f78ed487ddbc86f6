// Guards the Qt hosts of the window layer: a dialog's widgets follow its logic and hand the
// user's typing and clicks back by control id; a property sheet's tab cannot leave a page that
// refuses; a hosted window gets its mouse events, capture and timers; menus built from tables
// route their commands and take their states from the update handlers.
#include "uikit/DataExchange.h"
#include "uikit/Dialog.h"
#include "uikit/PropertySheet.h"
#include "uikit/ui/QtCommandBinding.h"
#include "uikit/View.h"
#include "uikit/ui/QtCommonDialogs.h"
#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"
#include "uikit/ui/TextFit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace korvalin;
using namespace korvalin::uikit;

namespace {
int argc = 1;
char arg0[] = "uikit_ui_tests";
char* argv[] = {arg0, nullptr};

// One application per test, ended before the process exits (Qt's input devices must not
// outlive it).
class QtHosts : public ::testing::Test {
protected:
    QApplication app{argc, argv};
};

class NameDialog : public Dialog {
public:
    std::string name = "first";
    bool loud = false;
    NameDialog()
        : Dialog({200, "Name", 120, 60,
                  {{10, ControlKind::Edit, "", 5, 5, 100, 12},
                   {11, ControlKind::CheckBox, "Loud", 5, 20, 60, 10},
                   {kIdOk, ControlKind::DefPushButton, "OK", 5, 40, 40, 14},
                   {kIdCancel, ControlKind::PushButton, "Cancel", 50, 40, 40, 14}}})
    {
    }

protected:
    void DoDataExchange(DataExchange& dx) override
    {
        dx.Text(10, name);
        dx.Check(11, loud);
    }
};

// Waits for a condition while the event loop runs; generous, so a loaded machine does not fail it.
template <class F>
bool WaitFor(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
}  // namespace

TEST_F(QtHosts, DialogWidgetsFollowTheLogicByControlId)
{
    ui::QtDialogHost host;
    SetDialogHost(&host);
    NameDialog dialog;
    dialog.Create();
    auto windows = QApplication::topLevelWidgets();
    QDialog* window = nullptr;
    for (QWidget* w : windows)
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            window = d;
    ASSERT_NE(window, nullptr);
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("10"));
    auto* check = window->findChild<QCheckBox*>(QStringLiteral("11"));
    auto* ok = window->findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_TRUE(edit && check && ok);
    EXPECT_EQ(edit->text(), QStringLiteral("first"));

    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("second"));
    EXPECT_EQ(dialog.ItemText(10), "second");
    check->click();
    EXPECT_EQ(dialog.Check(11), 1);
    EXPECT_TRUE(check->isChecked());
    dialog.EnableItem(11, false);
    EXPECT_FALSE(check->isEnabled());
    ok->click();
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(dialog.Result(), kIdOk);
    EXPECT_EQ(dialog.name, "second");
    EXPECT_TRUE(dialog.loud);
    dialog.DestroyWindow();
    SetDialogHost(nullptr);
}

namespace {
/// A number with its spin, and a list whose OK waits for a selection, as the pick lists have it.
class SpinAndListDialog : public Dialog {
public:
    SpinAndListDialog()
        : Dialog({201, "Pick", 160, 120,
                  {{10, ControlKind::Edit, "", 5, 5, 40, 12},
                   {11, ControlKind::Spin, "", 45, 5, 10, 12},
                   {12, ControlKind::ListBox, "", 5, 22, 100, 60},
                   {kIdOk, ControlKind::DefPushButton, "OK", 5, 90, 40, 14},
                   {kIdCancel, ControlKind::PushButton, "Cancel", 50, 90, 40, 14}}})
    {
    }

protected:
    bool OnInitDialog() override
    {
        SetItemText(10, "8");
        SetRange(11, 1, 10);
        AddString(12, "Exact Copy");
        AddString(12, "Inverse");
        EnableItem(kIdOk, false);
        return true;
    }
    void OnControlChanged(int id) override
    {
        if (id == 12)
            EnableItem(kIdOk, CurSel(12) >= 0);
    }
};

/// The modeless dialog the test shows, or null.
QDialog* ShownDialog()
{
    QDialog* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            window = d;
    return window;
}
}  // namespace

TEST_F(QtHosts, SpinArrowsStepTheirBuddyAndAListsRowThatLooksPickedIsPicked)
{
    ui::QtDialogHost host;
    SetDialogHost(&host);
    SpinAndListDialog dialog;
    dialog.Create();
    QDialog* window = ShownDialog();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("10"));
    auto* up = window->findChild<QAbstractButton*>(QStringLiteral("11 up"));
    auto* down = window->findChild<QAbstractButton*>(QStringLiteral("11 down"));
    auto* list = window->findChild<QListWidget*>(QStringLiteral("12"));
    auto* ok = window->findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_TRUE(edit && up && down && list && ok);
    EXPECT_GT(up->width(), 0);
    EXPECT_GE(up->mapTo(window, QPoint(0, 0)).x(), edit->geometry().right()) << "the arrows beside the number";

    // The arrows step the number and stop at the end of the range; so do the keys in the number.
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("9"));
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("9"));
    EXPECT_EQ(dialog.ItemText(10), "9");
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(dialog.ItemText(10), "8");

    // The list takes the focus with its first row drawn as picked: that row is the dialog's
    // selection, and OK can be pressed.
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
    const bool looksPicked = list->currentRow() >= 0;
    EXPECT_EQ(looksPicked, list->currentItem() != nullptr && list->currentItem()->isSelected())
        << "the current row is drawn as picked only when selected";
    if (looksPicked) {
        EXPECT_EQ(dialog.CurSel(12), list->currentRow());
        EXPECT_TRUE(ok->isEnabled());
    }
    dialog.DestroyWindow();
    SetDialogHost(nullptr);
}

// The row a dialog's list shows picked as it takes the focus is selected for the user, but the
// user has entered nothing by it (a going then closes the dialog without telling them of
// changes); a row the user clicks is their entry.
TEST_F(QtHosts, AListsRowPickedAsItTakesTheFocusIsNotTheUsersEntryARowClickedIs)
{
    ui::QtDialogHost host;
    SetDialogHost(&host);
    SpinAndListDialog dialog;
    dialog.Create();
    QDialog* window = ShownDialog();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* list = window->findChild<QListWidget*>(QStringLiteral("12"));
    ASSERT_NE(list, nullptr);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
    if (list->currentRow() >= 0)
        EXPECT_EQ(dialog.CurSel(12), list->currentRow()) << "the row drawn as picked is the selection";
    EXPECT_FALSE(dialog.UserEntered()) << "the focus chose it, not the user";

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(dialog.CurSel(12), 1);
    EXPECT_TRUE(dialog.UserEntered());
    dialog.DestroyWindow();

    // With nothing current yet, a click on a row is the user's too.
    SpinAndListDialog clicked;
    clicked.Create();
    QDialog* second = ShownDialog();
    ASSERT_NE(second, nullptr);
    auto* rows = second->findChild<QListWidget*>(QStringLiteral("12"));
    ASSERT_NE(rows, nullptr);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    EXPECT_EQ(clicked.CurSel(12), 0);
    EXPECT_TRUE(clicked.UserEntered());
    clicked.DestroyWindow();
    SetDialogHost(nullptr);
}

namespace {
class VetoPage : public PropertyPage {
public:
    bool allow = false;
    int applies = 0;
    explicit VetoPage(const char* caption) : PropertyPage({0, caption, 100, 50, {}}) {}
    bool OnKillActive() override { return allow; }
    void OnApply() override { ++applies; }
};
}  // namespace

TEST_F(QtHosts, SheetTabsStayOnAPageThatRefusesToBeLeft)
{
    ui::QtDialogHost host;
    SetDialogHost(&host);
    VetoPage first("Device");
    VetoPage second("Options");
    PropertySheet sheet("Object Properties");
    sheet.AddPage(first);
    sheet.AddPage(second);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QDialog* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        auto* tabs = window->findChild<QTabWidget*>();
        tabs->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 0);
        first.allow = true;
        tabs->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 1);
        second.allow = true;
        window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        checked = true;
    });
    EXPECT_EQ(sheet.DoModal(), kIdOk);
    EXPECT_TRUE(checked);
    EXPECT_EQ(first.applies, 1);
    EXPECT_EQ(second.applies, 1);
    SetDialogHost(nullptr);
}

namespace {
struct Clicker : Window {
    std::vector<std::string> log;
    int ticks = 0;
    void OnLButtonDown(unsigned, gfx::Point p) override
    {
        log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y));
        SetCapture();
        SetTimer(7, 5);
    }
    void OnLButtonUp(unsigned, gfx::Point) override
    {
        log.push_back(HasCapture() ? "up captured" : "up");
        ReleaseCapture();
    }
    void OnTimer(int id) override
    {
        if (id == 7 && ++ticks == 2)
            KillTimer(7);
    }
    void OnPaint(gfx::DeviceContext& dc) override { dc.FillSolidRect(ClientRect(), gfx::Rgb(10, 20, 30)); }
    std::optional<gfx::Size> PreferredSize() const override { return gfx::Size{40, 30}; }
};
}  // namespace

TEST_F(QtHosts, WindowHostPassesMouseCaptureTimersAndPaint)
{
    Clicker logic;
    ui::QtWindowHost host(logic);
    EXPECT_EQ(host.sizeHint(), QSize(40, 30));
    host.resize(40, 30);
    host.show();
    QTest::mousePress(&host, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    QTest::mouseRelease(&host, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    EXPECT_EQ(logic.log, (std::vector<std::string>{"down 5,6", "up captured"}));
    EXPECT_FALSE(host.HasCapture());
    EXPECT_TRUE(WaitFor([&] { return logic.ticks >= 2; }));
    QImage picture = host.grab().toImage();
    EXPECT_EQ(picture.pixelColor(20, 15), QColor(10, 20, 30));
    EXPECT_EQ(host.MeasureText("", gfx::DefaultGuiFont()).cx, 0);
}

TEST_F(QtHosts, MenusRouteCommandsAndTakeTheirStates)
{
    QMainWindow window;
    CommandTarget target;
    int news = 0;
    bool canSave = false;
    target.OnCommand(cmd::kFileNew, [&news] { ++news; });
    target.OnCommand(cmd::kFileSave, [] {});
    target.OnCommandUpdate(cmd::kFileSave, [&canSave](CommandUi& ui) {
        ui.Enable(canSave);
        ui.SetText(canSave ? "&Save now\tCtrl+S" : "&Save");
    });
    ui::QtCommandBinding binding(target);
    binding.BuildMenuBar(*window.menuBar(),
                         {MenuItem::Popup("&File", {MenuItem::Command(cmd::kFileNew, "&New\tCtrl+N"),
                                                    MenuItem::Command(cmd::kFileSave, "&Save"),
                                                    MenuItem::Command(cmd::kFilePrint, "&Print...")})});
    binding.ApplyAccelerators(AcceleratorTable({{'S', kModCtrl, cmd::kFileSave}}), window);
    binding.UpdateAll();
    QAction* newAction = binding.ActionFor(cmd::kFileNew);
    ASSERT_NE(newAction, nullptr);
    EXPECT_EQ(newAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_TRUE(newAction->isEnabled());
    EXPECT_FALSE(binding.ActionFor(cmd::kFileSave)->isEnabled());
    EXPECT_FALSE(binding.ActionFor(cmd::kFilePrint)->isEnabled());  // no handler
    EXPECT_EQ(binding.ActionFor(cmd::kFileSave)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    canSave = true;
    binding.UpdateAll();
    EXPECT_TRUE(binding.ActionFor(cmd::kFileSave)->isEnabled());
    EXPECT_EQ(binding.ActionFor(cmd::kFileSave)->text(), QStringLiteral("&Save now"));
    newAction->trigger();
    EXPECT_EQ(news, 1);
    // An item taken out of its menu stays out whatever the update passes say.
    binding.Hide(cmd::kFilePrint);
    binding.UpdateAll();
    EXPECT_FALSE(binding.ActionFor(cmd::kFilePrint)->isVisible());
    EXPECT_TRUE(binding.ActionFor(cmd::kFileNew)->isVisible());

    // A command's prompt shows in the main window's status bar while its item is under the mouse.
    SetCommandPrompt(cmd::kFilePrint, "Prints the page");
    QMenu menu;
    std::map<QAction*, CommandId> ids;
    ui::FillMenu(menu, {MenuItem::Command(cmd::kFilePrint, "&Print..."), MenuItem::Command(cmd::kFileNew, "&New")},
                 nullptr, ids);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->statusTip(), QStringLiteral("Prints the page"));
    EXPECT_TRUE(menu.actions()[1]->statusTip().isEmpty());
}

TEST_F(QtHosts, MdiChildFramesAndSplitterPanesSteerTheRoute)
{
    CommandTarget application;
    MdiMainFrame mainFrame(&application);
    ui::QtMdiArea area(mainFrame);
    area.resize(600, 400);
    area.show();

    struct Pane : View {
        std::string name;
        explicit Pane(std::string n) : name(std::move(n)) {}
    };
    Pane network("network"), kit("kit"), map("map");
    std::vector<std::string> log;
    for (Pane* p : {&network, &kit, &map})
        p->OnCommand(5, [p, &log] { log.push_back(p->name); });
    Frame split;
    split.AddPane(network);
    split.AddPane(kit);
    Frame single;
    single.AddPane(map);

    ui::QtWindowHost networkHost(network), kitHost(kit), mapHost(map);
    QMdiSubWindow* first = area.AddFrame(split, {&networkHost, &kitHost}, Qt::Vertical);
    QMdiSubWindow* second = area.AddFrame(single, {&mapHost});
    EXPECT_EQ(area.FrameOf(first), &split);
    area.setActiveSubWindow(second);
    EXPECT_EQ(mainFrame.ActiveChild(), &single);
    area.setActiveSubWindow(first);
    EXPECT_EQ(mainFrame.ActiveChild(), &split);
    mainFrame.RouteCommand(5);

    // Focusing the lower pane makes its view the frame's active view.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&kitHost, &focus);
    mainFrame.RouteCommand(5);
    EXPECT_EQ(log, (std::vector<std::string>{"network", "kit"}));

    // The panes' widgets belong to the sub-windows now; closing one removes its frame.
    networkHost.setParent(nullptr);
    kitHost.setParent(nullptr);
    mapHost.setParent(nullptr);
    delete first;
    EXPECT_EQ(mainFrame.Children().size(), 1u);
    delete second;
    EXPECT_TRUE(mainFrame.Children().empty());
}

// A long session opens and closes windows all evening: what the area knows of each (the window
// it opened from, its frame, its panes) goes with it, however it is closed. The area itself is
// cut off from a sub-window that is closed (QMdiArea drops its connections to it at the close),
// so what it remembers must not hang on its own connections.
TEST_F(QtHosts, AClosedWindowLeavesNothingOfItselfInTheArea)
{
    CommandTarget application;
    MdiMainFrame mainFrame(&application);
    QMainWindow main;
    auto* area = new ui::QtMdiArea(mainFrame);
    main.setCentralWidget(area);
    main.resize(800, 500);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // One window stays open throughout: the others open from it.
    QWidget* staying = ui::AddChildWindow(area, new QWidget);
    ui::ShowChildWindow(staying, QSize(200, 150));
    auto settle = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    };
    settle();
    const std::size_t known = area->WindowsRemembered();

    struct Pane : View {};
    for (int round = 0; round < 20; ++round) {
        // A window of the user's, closed by its close box (or File > Close, Ctrl+F4).
        QWidget* outer = ui::AddChildWindow(area, new QWidget);
        ui::ShowChildWindow(outer, QSize(200, 150));
        settle();
        EXPECT_EQ(area->OpenerOf(qobject_cast<QMdiSubWindow*>(outer)), staying);
        outer->close();
        settle();
        // A frame of panes, closed the same way: it leaves the main frame's route too.
        Pane pane;
        Frame frame;
        frame.AddPane(pane);
        QMdiSubWindow* framed = area->AddFrame(frame, {new ui::QtWindowHost(pane)});
        settle();
        framed->close();
        settle();
        ASSERT_TRUE(mainFrame.Children().empty()) << "round " << round;
    }
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->WindowsRemembered(), known);
}

TEST_F(QtHosts, ChildWindowsOpenTileAndCascadeInsideTheClientArea)
{
    CommandTarget application;
    MdiMainFrame mainFrame(&application);
    QMainWindow main;
    auto* area = new ui::QtMdiArea(mainFrame);
    main.setCentralWidget(area);
    main.resize(800, 500);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QSize mainSize = main.size();
    const QRect client = area->viewport()->rect();
    auto inside = [&](const QMdiSubWindow* sub) { return client.contains(sub->geometry()); };

    // A control panel: fixed at its pages' size. Two windows whose controls need 220 x 160.
    auto* panel = new QWidget;
    panel->setFixedSize(520, 330);
    QWidget* panelFrame = ui::AddChildWindow(area, panel);
    ui::ShowChildWindow(panelFrame, panel->size());
    auto* panelSub = qobject_cast<QMdiSubWindow*>(panelFrame);
    ASSERT_NE(panelSub, nullptr);
    EXPECT_EQ(panel->size(), QSize(520, 330)) << "the frame comes round the content";
    EXPECT_TRUE(inside(panelSub));
    std::vector<QMdiSubWindow*> resizable;
    for (int i = 0; i < 2; ++i) {
        auto* content = new QWidget;
        content->setMinimumSize(220, 160);
        QWidget* outer = ui::AddChildWindow(area, content);
        // Asked for more than the client area, from a place near its far corner.
        outer->move(client.width() - 50, client.height() - 50);
        ui::ShowChildWindow(outer, QSize(2000, 2000));
        resizable.push_back(qobject_cast<QMdiSubWindow*>(outer));
        EXPECT_TRUE(inside(resizable.back())) << i;
    }
    auto* full = new QWidget;
    QWidget* fullFrame = ui::AddChildWindow(area, full);
    ui::ShowChildWindow(fullFrame, QSize(100, 100), true);
    EXPECT_EQ(fullFrame->geometry(), client) << "full size: the whole client area";

    for (const char* arrangement : {"tile", "cascade"}) {
        SCOPED_TRACE(arrangement);
        if (std::string(arrangement) == "tile")
            area->TileWindows();
        else
            area->CascadeWindows();
        QApplication::processEvents();
        EXPECT_EQ(main.size(), mainSize) << "the main window keeps its size";
        EXPECT_EQ(panel->size(), QSize(520, 330));
        EXPECT_TRUE(inside(panelSub));
        for (QMdiSubWindow* sub : resizable) {
            EXPECT_TRUE(inside(sub));
            EXPECT_GE(sub->widget()->width(), 220);
            EXPECT_GE(sub->widget()->height(), 160);
        }
    }
}

TEST_F(QtHosts, ScrollBarsFollowAndMoveTheScrollView)
{
    struct Long : ScrollView {};
    Long view;
    ui::QtScrollViewHost host(view);
    host.resize(200, 150);
    host.show();
    QApplication::processEvents();
    view.SetScrollSizes({200, 1000}, {0, 100}, {0, 16});
    auto bars = host.findChildren<QScrollBar*>();
    QScrollBar* vertical = nullptr;
    for (QScrollBar* b : bars)
        if (b->orientation() == Qt::Vertical)
            vertical = b;
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(vertical->isVisibleTo(&host));
    EXPECT_EQ(vertical->maximum(), view.MaxPosition().y);
    EXPECT_EQ(vertical->pageStep(), 100);
    vertical->setValue(64);
    EXPECT_EQ(view.ScrollPosition().y, 64);
    view.ScrollByLines(0, 2);
    EXPECT_EQ(vertical->value(), 96);
}

namespace {
// A page laid out as the designer's templates are: labels sharing the id 0, a group box, a
// drop-down whose template height is its open list's, texts drawn for a narrow font.
class CrowdedPage : public PropertyPage {
public:
    CrowdedPage()
        : PropertyPage({300, "Comms", 200, 120,
                        {{0, ControlKind::GroupBox, "Serial Port Settings", 5, 5, 190, 80},
                         {0, ControlKind::Static, "Bit Rate", 12, 20, 40, 8},
                         {40, ControlKind::ComboDropList, "", 60, 18, 60, 80},
                         {0, ControlKind::Static, "Comm Port", 12, 36, 40, 8},
                         {41, ControlKind::Edit, "", 60, 34, 60, 12},
                         {42, ControlKind::CheckBox, "Check for new devices before download", 12, 52, 130, 10},
                         {0, ControlKind::Static, "Software version number", 12, 68, 82, 8},
                         {43, ControlKind::Static, "unknown", 100, 68, 28, 8}}})
    {
    }
};

QWidget* ControlOf(QWidget& window, int id, int nth = 0)
{
    for (QWidget* w : window.findChildren<QWidget*>(QString::number(id)))
        if (nth-- == 0)
            return w;
    return nullptr;
}
/// A 900 x 600 main window shown with an MDI client area as its central widget.
struct MainWindowWithClientArea {
    CommandTarget application;
    MdiMainFrame mainFrame{&application};
    QMainWindow main;
    ui::QtMdiArea* area = new ui::QtMdiArea(mainFrame);
    MainWindowWithClientArea()
    {
        main.setCentralWidget(area);
        main.resize(900, 600);
        main.show();
    }
};
}  // namespace


// A page built when first shown shows every label and frame of its template (several share
// an id); a closed drop-down is one line high and leaves the control below it free; each text
// fits its control by the metrics of the font the dialog is drawn in.
// Tile fits windows by both their least width and their least height: four windows share an
// even grid only when each fits its cell both ways; one too tall (or too wide) for its cell has
// them laid out otherwise, side by side, none over another and none smaller than it needs; one
// that leaves the others no room beside it is minimised, along the bottom, under none of them.
TEST_F(QtHosts, TileFitsEachWindowByItsLeastWidthAndHeight)
{
    MainWindowWithClientArea shell;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.main));
    ui::QtMdiArea* area = shell.area;
    const QSize client = area->viewport()->size();
    const struct {
        const char* what;
        QSize big;
        int minimised;
    } cases[] = {{"all fit their cells", {120, 100}, 0},
                 {"one too tall for its cell", {120, client.height() * 2 / 3}, 0},
                 {"one too wide for its cell", {client.width() * 2 / 3, 100}, 0},
                 {"one with no room beside it", client - QSize(60, 60), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (QMdiSubWindow* sub : area->subWindowList())
            delete sub;
        std::vector<QWidget*> contents;
        for (int i = 0; i < 4; ++i) {
            auto* content = new QWidget;
            content->setMinimumSize(i == 0 ? c.big : QSize(120, 100));
            ui::ShowChildWindow(ui::AddChildWindow(area, content), QSize(150, 120));
            contents.push_back(content);
        }
        area->TileWindows();
        QApplication::processEvents();
        const QList<QMdiSubWindow*> windows = area->subWindowList();
        int minimised = 0;
        for (int i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(QRect(QPoint(0, 0), client).contains(windows[i]->geometry()));
            for (int j = i + 1; j < windows.size(); ++j)
                EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry())) << "over window " << j;
            if (windows[i]->isMinimized()) {
                ++minimised;
                EXPECT_EQ(windows[i]->geometry().bottom(), client.height() - 1) << "along the bottom";
                EXPECT_EQ(contents[static_cast<std::size_t>(i)]->minimumSize(), c.big) << "the one with no room";
                continue;
            }
            // The content no smaller than it needs, and whole inside its frame.
            QWidget* content = windows[i]->widget();
            EXPECT_GE(content->width(), content->minimumWidth());
            EXPECT_GE(content->height(), content->minimumHeight());
            EXPECT_TRUE(windows[i]->rect().contains(content->geometry()));
        }
        EXPECT_EQ(minimised, c.minimised);
    }
}

// A window brought back from the minimised row returns to its place from before, but not over the
// title bars of the windows still minimised there, which stay on top of every window.
TEST_F(QtHosts, AWindowBroughtBackFromTheMinimisedRowLeavesTheOtherTitleBarsInView)
{
    MainWindowWithClientArea shell;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.main));
    ui::QtMdiArea* area = shell.area;
    const QSize client = area->viewport()->size();
    std::vector<QMdiSubWindow*> windows;
    for (int i = 0; i < 3; ++i) {
        auto* content = new QWidget;
        content->setMinimumSize(120, 100);
        windows.push_back(qobject_cast<QMdiSubWindow*>(ui::AddChildWindow(area, content)));
        ui::ShowChildWindow(windows.back(), QSize(150, 120));
    }
    // The first along the bottom of the area and wider than a title bar's slot.
    windows[0]->setGeometry(0, client.height() - 250, 600, 250);
    windows[0]->showMinimized();
    windows[1]->showMinimized();
    area->TileWindows();
    QApplication::processEvents();
    ASSERT_TRUE(windows[1]->isMinimized());
    ui::BringToFront(windows[0]->widget());
    QApplication::processEvents();
    EXPECT_FALSE(windows[0]->isMinimized());
    EXPECT_EQ(windows[0]->size(), QSize(600, 250)) << "its size from before";
    EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry())) << "the other title bar in view";
}

TEST_F(QtHosts, TemplateControlsAllShowAndFitWhereTheyArePlaced)
{
    ui::QtDialogHost host;
    SetDialogHost(&host);
    VetoPage first("General");
    first.allow = true;
    CrowdedPage second;
    PropertySheet sheet("Preferences");
    sheet.AddPage(first);
    sheet.AddPage(second);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QDialog* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->findChild<QTabWidget*>()->setCurrentIndex(1);
        for (int nth = 0; nth < 4; ++nth) {
            QWidget* shared = ControlOf(*window, 0, nth);
            ASSERT_NE(shared, nullptr) << nth;
            EXPECT_TRUE(shared->isVisible()) << nth;
        }
        QWidget* combo = ControlOf(*window, 40);
        QWidget* edit = ControlOf(*window, 41);
        ASSERT_TRUE(combo && edit);
        EXPECT_FALSE(combo->geometry().intersects(edit->geometry()));
        EXPECT_LE(combo->height(), combo->sizeHint().height());
        for (QWidget* w : window->findChildren<QWidget*>()) {
            bool control = false;
            w->objectName().toInt(&control);
            EXPECT_TRUE(!control || ui::TextFits(*w))
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
        window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        checked = true;
    });
    host.RunSheet(sheet);
    EXPECT_TRUE(checked);
    SetDialogHost(nullptr);
}

namespace {
// A narrow pick list whose title, set as it opens, is an instruction longer than its width.
class InstructionDialog : public Dialog {
public:
    explicit InstructionDialog(std::string title)
        : Dialog({149, "", 160, 130,
                  {{1004, ControlKind::ListBox, "", 7, 7, 146, 94},
                   {kIdOk, ControlKind::DefPushButton, "OK", 24, 108, 50, 14},
                   {kIdCancel, ControlKind::PushButton, "Cancel", 86, 108, 50, 14}}}),
          title_(std::move(title))
    {
    }

protected:
    bool OnInitDialog() override
    {
        SetCaption(title_);
        return true;
    }

private:
    std::string title_;
};
}  // namespace

TEST_F(QtHosts, ADialogsTitleShowsWholeAndItsControlsWidenInStep)
{
    ui::QtDialogHost host;
    SetDialogHost(&host);
    for (const char* title : {"Pick", "Select a law to bind these controls"}) {
        SCOPED_TRACE(title);
        InstructionDialog dialog(title);
        bool checked = false;
        QTimer::singleShot(0, [&] {
            QDialog* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle().toStdString(), title);
            EXPECT_GE(window->width(), ui::CaptionWidthNeeded(*window)) << "the title whole";
            QWidget* list = ControlOf(*window, 1004);
            QWidget* cancel = ControlOf(*window, kIdCancel);
            ASSERT_TRUE(list && cancel);
            // Widened, the list still spans the dialog and the buttons stay under it.
            EXPECT_GE(list->width(), window->width() * 8 / 10);
            EXPECT_LE(cancel->geometry().right(), list->geometry().right());
            const std::string name = std::string("dialog-title-") + (title[0] == 'P' ? "short" : "long") + ".png";
            window->grab().save(QString::fromStdString(name));
            window->reject();
            checked = true;
        });
        host.RunModal(dialog);
        EXPECT_TRUE(checked);
    }
    SetDialogHost(nullptr);
}

// A view is drawn over its cleared background, as a window's background is erased before it
// paints: where the view draws nothing, the window shows the palette's base colour.
TEST_F(QtHosts, ScrollViewPaintsOverItsClearedBackground)
{
    struct Blank : ScrollView {};
    Blank view;
    ui::QtScrollViewHost host(view);
    host.resize(300, 200);
    host.show();
    QApplication::processEvents();
    auto* viewport = host.findChild<ui::QtWindowHost*>();
    ASSERT_NE(viewport, nullptr);
    QImage picture = viewport->grab().toImage();
    const QRgb base = viewport->palette().color(QPalette::Base).rgb();
    int other = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            other += (picture.pixel(x, y) | 0xFF000000) != (base | 0xFF000000) ? 1 : 0;
    EXPECT_EQ(other, 0);
}

// The file dialog names each filter once, whether or not its description shows the patterns,
// and opens where it is asked to.
TEST_F(QtHosts, FileDialogShowsEachFilterOnceAndStartsInTheFolderAsked)
{
    ui::QtCommonDialogs dialogs;
    FileDialogRequest request;
    request.open = false;
    request.filter = "Korvalin System File (*.kdf)|*.kdf|Text|*.txt;*.log||";
    request.initialPath = QDir::tempPath().toStdString() + "/design.kdf";
    QStringList filters;
    QString folder;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.AskFile(request));
    EXPECT_EQ(filters, QStringList({QStringLiteral("Korvalin System File (*.kdf)"), QStringLiteral("Text (*.txt *.log)")}));
    EXPECT_EQ(folder, QDir(QDir::tempPath()).absolutePath());
}
