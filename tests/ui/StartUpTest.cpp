// The designer's start-up offscreen as the program runs it: the splash shown over the frame
// while the library loads and gone afterwards, the frame with its bars, status bar and menus,
// a design created, saved, closed and opened again, and the frame's state kept in the profile.
#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "app/SplashWindow.h"
#include "ui/MainFrameBars.h"
#include "ui/MainWindow.h"
#include "ui/DesignerUiLayer.h"
#include "host/ui/QtUiServices.h"
#include "uikit/CommandIds.h"
#include "uikit/CommonDialogs.h"
#include "uikit/ui/QtCommandBinding.h"
#include "DesignerOnScreen.h"
#include "journey/ProgramParts.h"
#include "platform/Profile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace korvalin;

namespace {
// Each test builds its own QApplication from these arguments, installs a QtUiServices with
// platform::SetUi, writes a Korvalin.INI into a folder of its own and starts the designer on that
// profile. The profile decides what the start does, and what one start leaves in it is what the
// next one reads. QApplication keeps references to argc and argv, so both live at namespace scope
// and outlast every application made from them. At the end the tests withdraw the services with
// SetUi(nullptr) while the services object still exists.
int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};

// Looks only at the direct items of the bar's menus, not into submenus, and returns the first
// whose text starts with `text`. The text is the raw one with its ampersand, so "&Save" finds an
// item and "Save" would not find the same one. As only the start is compared, menu order decides
// between two items that begin alike.
QAction* FindAction(QMenuBar* bar, const QString& text)
{
    for (QAction* menu : bar->actions())
        if (menu->menu())
            for (QAction* action : menu->menu()->actions())
                if (action->text().startsWith(text))
                    return action;
    // Null means that no item matched, so callers assert on the result before using it.
    return nullptr;
}
}  // namespace

TEST(StartUp, ShowsTheSplashThenTheFrameAndKeepsADesignThroughSaveCloseAndOpen)
{
    // Declared first so that it is destroyed last: Qt needs the application object to exist for as
    // long as there are widgets.
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folders.
    const fs::path folder = fs::temp_directory_path() / ("kv_ui_start_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path profile = folder / "Korvalin.INI";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the application opens the profile. Position is left, top, right, bottom: here a
    // window 800 wide (-2200 + 3000) and 600 high (-2400 + 3000), far off to the upper left.
    std::ofstream(profile) << "[Startup]\nAction=NewFile\n[MainWnd]\nPosition=-3000,-3000,-2200,-2400\n";
    uikit::ScriptedCommonDialogs files;
    {
        // The inner block ends the application and then the layer, in reverse order of
        // declaration, before the services are withdrawn and the folder is removed.
        ui::DesignerUiLayer layer;
        ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
        uikit::SetCommonDialogs(&files);
        CAPPDesignerApp app(profile.string());
        app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        ui::MainWindow* window = nullptr;
        // InitInstance calls the lambda to get its window, so `window` is set during the call and
        // may be used only once the call has succeeded.
        ASSERT_TRUE(app.InitInstance({"Korvalin"}, [&](CAPPMainFrame& frame) {
            window = new ui::MainWindow(app, frame);
            services.SetMainWindow(window);
            return window;
        }));
        // Checked before the test runs pending events itself, so the splash has to be gone by the
        // time InitInstance returns.
        EXPECT_EQ(window->SplashWidget(), nullptr) << "the splash goes once the library is read";
        EXPECT_EQ(CAPPSplashWindow::Current(), nullptr);
        EXPECT_TRUE(window->isVisible());
        QApplication::processEvents();

        // Put on a screen, though the profile placed it off every one.
        QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // An overlap of any size is enough here; the next test asks for the whole frame, title bar
        // included, to be on the screen.
        EXPECT_TRUE(screen.intersects(window->geometry())) << window->geometry().x() << "," << window->geometry().y();

        // The bars, the status bar with its five buttons and the offline pane.
        for (const char* name : {"ToolBar", "ObjectBar", "MapBar", "PresetBar", "NetStatusBar"})
            EXPECT_NE(window->findChild<QToolBar*>(QString::fromLatin1(name)), nullptr) << name;
        // The profile says nothing about bars, so this pair is the state of a first start: the
        // tool bar shown, the map bar made but hidden.
        EXPECT_TRUE(window->findChild<QToolBar*>(QStringLiteral("ToolBar"))->isVisible());
        EXPECT_FALSE(window->findChild<QToolBar*>(QStringLiteral("MapBar"))->isVisible());
        for (int i = 0; i < 5; ++i)
            EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("statusButton%1").arg(i)), nullptr) << i;
        auto* offline = window->findChild<QLabel*>(QStringLiteral("pane6"));
        ASSERT_NE(offline, nullptr);
        EXPECT_EQ(offline->text(), QStringLiteral("OFFLINE"));

        // Menus: the application's commands are enabled, those of windows still to come are not.
        QMenuBar* menus = window->menuBar();
        // Qt emits aboutToShow when a menu is about to open. Emitting it by hand lets the program
        // do what it does at that moment, so the enabled states read below are those a user would
        // see, without a popup on screen.
        for (QAction* menu : menus->actions())
            if (menu->menu())
                emit menu->menu()->aboutToShow();
        QAction* preferences = FindAction(menus, QStringLiteral("Application..."));
        ASSERT_NE(preferences, nullptr);
        EXPECT_FALSE(preferences->isEnabled());
        QAction* save = FindAction(menus, QStringLiteral("&Save"));
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(save->isEnabled());

        // A new design, saved, closed and opened again.
        ASSERT_TRUE(app.HasDesign());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvalin Designer - New file"));
        const std::string path = (folder / "first.kdf").string();
        // The scripted dialogs answer with this path, so it has to be queued before the save,
        // which asks for a name because the design has none yet. It is queued again below for the
        // Open dialog.
        files.files.push_back(path);
        save->trigger();
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvalin Designer - first.kdf"));
        ASSERT_TRUE(app.MainFrame()->RouteCommand(uikit::cmd::kFileClose));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvalin Designer"));
        files.files.push_back(path);
        ASSERT_TRUE(app.MainFrame()->RouteCommand(uikit::cmd::kFileOpen));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvalin Designer - first.kdf"));

        // The preset bar: its combo box in the gap at its left, then its four buttons.
        window->Bars().Frame().RouteCommand(dcmd::kPresetBar);
        auto* presetBar = window->findChild<QToolBar*>(QStringLiteral("PresetBar"));
        ASSERT_TRUE(presetBar->isVisible());
        auto* presetCombo = presetBar->findChild<QComboBox*>(QStringLiteral("presetCombo"));
        ASSERT_NE(presetCombo, nullptr);
        EXPECT_EQ(presetCombo->geometry().left(), 10);
        CAPPToolBar* presetButtons = window->Bars().Frame().ToolBar(BarId::PresetBar);
        ASSERT_NE(presetButtons, nullptr);
        std::vector<uikit::CommandId> ids;
        // Entries that are not buttons are skipped. The comparison is by position, so the order of
        // the buttons counts as well as their ids; 32873 is not among them, so the ids are not one
        // unbroken run.
        for (const CAPPToolBar::Item& item : presetButtons->Items())
            if (item.button)
                ids.push_back(item.id);
        EXPECT_EQ(ids, (std::vector<uikit::CommandId>{32871, 32872, 32874, 32875}));
        // The picture is there to be looked at; no check reads it. It goes to the program
        // directory and so outlives the temporary folder.
        presetBar->grab().save(QString::fromStdString((fs::path(KORVALIN_PROGRAM_DIR) / "preset-bar.png").string()));

        // The map bar shown and the frame closed: both are in the profile for the next start.
        window->Bars().Frame().RouteCommand(dcmd::kMapBar);
        EXPECT_TRUE(window->findChild<QToolBar*>(QStringLiteral("MapBar"))->isVisible());
        window->close();
        app.ExitInstance();
        // The default of 0 makes a missing key fail the check. The map bar was hidden at the
        // start, so its 1 can only come from showing it above.
        EXPECT_EQ(app.Profile().GetInt("MapBar", "Showing", 0), 1);
        EXPECT_EQ(app.Profile().GetInt("ToolBar", "Showing", 0), 1);
        EXPECT_FALSE(app.Profile().GetString("MainWnd", "Position").empty());
        // The services and the dialogs are held by pointer elsewhere, so both are detached before
        // the objects behind them go.
        services.SetMainWindow(nullptr);
        uikit::SetCommonDialogs(nullptr);
    }
    platform::SetUi(nullptr);
    fs::remove_all(folder);
}

// The main window's title bar is on the screen at start, whether the profile names no place, the
// screen's corner or the whole screen, and a place kept at the end is the place of the next start.
TEST(StartUp, TheMainWindowStartsWithItsTitleBarOnTheScreenAndKeepsItsPlace)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    const fs::path folder = fs::temp_directory_path() / ("kv_ui_place_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's right() and bottom() name the last pixel inside, while the profile stores the edge
    // after it, hence the + 1. A screen 1000 wide at left 0 has right() 999 and is written as
    // 1000.
    const std::string whole = std::to_string(screen.left()) + "," + std::to_string(screen.top()) + "," +
                              std::to_string(screen.right() + 1) + "," + std::to_string(screen.bottom() + 1);
    // Framed as it is shown (offscreen), or by a window manager once shown: the frame is known
    // only then, and the manager puts it where the window asked, the content moving inside it.
    // Started maximised, the window keeps the place it restores to.
    struct Start {
        // The lines to put under [MainWnd]; when empty, the section is left out altogether.
        std::string mainWnd;
        bool framedLater;
    };
    const std::string corner = "0,0,800,600";
    // The three places are each tried with both kinds of framing, then one maximised start: seven
    // cases.
    const std::vector<Start> starts = {{"", false}, {"Position=" + corner, false}, {"Position=" + whole, false},
                                       {"", true},  {"Position=" + corner, true},  {"Position=" + whole, true},
                                       {"Maximized=1\nRestorePosition=" + corner, false}};
    for (const auto& [mainWnd, framedLater] : starts) {
        SCOPED_TRACE(mainWnd + (framedLater ? ", framed once shown" : ""));
        // The maximised case is recognised by how its text begins, so Maximized has to stay the
        // first key in such an entry.
        const bool maximised = mainWnd.starts_with("Maximized");
        const fs::path profile = folder / "Korvalin.INI";
        // Opening the stream empties the file, so no case inherits a place from the one before. It
        // is written once per case, outside the loop of starts, because the second and third start
        // must read what the previous one left.
        std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n" << (mainWnd.empty() ? "" : "[MainWnd]\n" + mainWnd + "\n");
        QRect first;
        // Three starts show a place that creeps. If the place were kept from the content but
        // applied to the frame, with a title bar 20 high, the window would come up 20 lower at the
        // second start and 40 lower at the third.
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            ui::DesignerUiLayer layer;
            ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
            CAPPDesignerApp app(profile.string());
            app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
            ui::MainWindow* window = nullptr;
            ASSERT_TRUE(app.InitInstance({"Korvalin"}, [&](CAPPMainFrame& frame) {
                window = new ui::MainWindow(app, frame);
                // Set before the window is first shown, so it comes up without a frame and the
                // part below can add one afterwards.
                if (framedLater)
                    window->setWindowFlag(Qt::FramelessWindowHint);
                services.SetMainWindow(window);
                return window;
            }));
            QApplication::processEvents();
            if (framedLater) {
                QWindow* handle = window->windowHandle();
                ASSERT_NE(handle, nullptr);
                // Read while the window is still frameless, when frame and content have the same
                // corner; this is the point the window asked for. Once the frame is there,
                // setFramePosition puts the frame's corner on it and the content moves down by the
                // height of the title bar.
                const QPoint asked = window->frameGeometry().topLeft();
                // Changed on the QWindow and not on the widget, because QWidget::setWindowFlag
                // hides a window whose flags it changes.
                handle->setFlags(handle->flags() & ~Qt::FramelessWindowHint);
                handle->setFramePosition(asked);
                QApplication::processEvents();
            }
            if (maximised) {
                EXPECT_TRUE(window->isMaximized());
                // Restored at the last start: where the profile said.
                if (start == 3) {
                    // Done only in the last start: a window restored earlier would be closed
                    // unmaximised, and the following start is expected to come up maximised.
                    window->showNormal();
                    QApplication::processEvents();
                    // QRect takes x, y, width and height, the profile takes edges; with the corner
                    // at 0,0 both read 0, 0, 800, 600. The size is that of the frame, title bar
                    // included.
                    EXPECT_EQ(window->frameGeometry(), QRect(0, 0, 800, 600)) << "restored where the profile said";
                    EXPECT_EQ(app.Profile().GetString("MainWnd", "RestorePosition"), corner);
                }
                // A maximised window has no place of its own to compare, so this case shuts down
                // here and skips the frame checks.
                window->close();
                app.ExitInstance();
                services.SetMainWindow(nullptr);
                continue;
            }
            const QRect frame = window->frameGeometry();
            // geometry() leaves the frame out and frameGeometry() includes it. Without a frame the
            // two would be equal, and the check below would say nothing about a title bar.
            ASSERT_LT(frame.top(), window->geometry().top()) << "the window is framed, a title bar above its content";
            EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                                << frame.height();
            if (start == 1)
                first = frame;
            else
                EXPECT_EQ(frame, first) << "the place kept is the place taken";
            window->close();
            app.ExitInstance();
            services.SetMainWindow(nullptr);
        }
    }
    platform::SetUi(nullptr);
    fs::remove_all(folder);
}

// InitInstance returns with the splash already gone, so this test takes the steps by hand and
// stops while the splash is still up.
TEST(StartUp, AKeyDuringStartUpClosesTheSplash)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    const fs::path folder = fs::temp_directory_path() / ("kv_ui_splash_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "Korvalin.INI") << "[Startup]\nAction=BlankScreen\n";
    {
        ui::DesignerUiLayer layer;
        ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
        CAPPDesignerApp app((folder / "Korvalin.INI").string());
        app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        ui::MainWindow* window = nullptr;
        // The splash has to be enabled before frame.Create, after which the window is expected to
        // have it.
        CAPPSplashWindow::Enable(true);
        CAPPMainFrame frame(app);
        window = new ui::MainWindow(app, frame);
        ASSERT_TRUE(frame.Create(window));
        ASSERT_NE(window->SplashWidget(), nullptr);
        EXPECT_TRUE(window->SplashWidget()->isVisible());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the checks can follow at once and the
        // event may live on the stack.
        QApplication::sendEvent(window, &key);
        EXPECT_EQ(window->SplashWidget(), nullptr);
        EXPECT_EQ(CAPPSplashWindow::Current(), nullptr);
        // The window was given references to the application and the frame, so it is deleted while
        // both still exist.
        delete window;
    }
    platform::SetUi(nullptr);
    fs::remove_all(folder);
}

namespace {

/// What the File menu shows, item by item, as it shows when opened: its text and its key.
QStringList FileMenuAsShown(QMenuBar& bar)
{
    // An entry reads "&New|Ctrl+N"; an item without a key ends in the bar sign. Without a File
    // menu the list is empty.
    QStringList shown;
    for (QAction* top : bar.actions()) {
        if (!top->menu() || top->text() != QStringLiteral("&File"))
            continue;
        // Emitted before the items are listed, since what the program does on opening may change
        // which items there are.
        emit top->menu()->aboutToShow();
        for (QAction* item : top->menu()->actions())
            if (!item->isSeparator() && item->isVisible())
                shown << item->text() + QLatin1Char('|') + item->shortcut().toString();
    }
    return shown;
}

}  // namespace

TEST(StartUp, TheFileMenuShowsItsKeysAgainWhenTheDesignerStartsOnTheProfileItLeft)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    const fs::path folder = fs::temp_directory_path() / ("kv_ui_restart_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path profile = folder / "Korvalin.INI";
    std::ofstream(profile) << "[Startup]\nAction=NewFile\n";
    const std::string design = (folder / "show.kdf").string();
    ui::DesignerUiLayer layer;
    ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
    uikit::ScriptedCommonDialogs files;
    uikit::SetCommonDialogs(&files);

    // Each start as the program makes it; the first saves a design, so the recent files are kept.
    std::vector<QStringList> menus;
    for (const char* action : {"NewFile", "OpenLastFile"}) {
        SCOPED_TRACE(action);
        CAPPDesignerApp app(profile.string());
        // Written through the application's profile and not by making the file anew, so that the
        // second start keeps everything the first one left. It has to come before InitInstance,
        // which acts on it.
        app.Profile().WriteString("Startup", "Action", action);
        app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        ui::MainWindow* window = nullptr;
        ASSERT_TRUE(app.InitInstance({"Korvalin"}, [&](CAPPMainFrame& frame) {
            window = new ui::MainWindow(app, frame);
            services.SetMainWindow(window);
            app.SetChangeListener([window] { window->RefreshState(); });
            return window;
        }));
        QApplication::processEvents();
        // True only in the first start. The second one opens the design saved here, so both menus
        // are read with the same file open.
        if (menus.empty()) {
            files.files.push_back(design);
            ASSERT_TRUE(app.MainFrame()->RouteCommand(uikit::cmd::kFileSave));
        }
        menus.push_back(FileMenuAsShown(*window->menuBar()));
        window->close();
        app.ExitInstance();
        // The listener holds the raw window pointer while the application lives on to the end of
        // this pass, so it is cleared once the window is closed.
        app.SetChangeListener({});
        services.SetMainWindow(nullptr);
    }
    ASSERT_EQ(menus.size(), 2u);
    // Named one by one because comparing the two menus alone would also succeed if both starts had
    // lost their keys.
    for (const QString& key : {QStringLiteral("&New|Ctrl+N"), QStringLiteral("&Open...|Ctrl+O"),
                               QStringLiteral("&Save|Ctrl+S"), QStringLiteral("&Print...|Ctrl+P")})
        EXPECT_TRUE(menus[1].contains(key)) << key.toStdString() << " in " << menus[1].join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(menus[1], menus[0]);
    uikit::SetCommonDialogs(nullptr);
    platform::SetUi(nullptr);
    fs::remove_all(folder);
}

// The session bus knows the viewer's service but the viewer fails to start (its program ends at
// once): the design named on the command line still opens, and the failure is said once, over
// the open design, not over the splash while the library loads.
TEST(StartUp, ADesignNamedOnTheCommandLineOpensBeforeAViewerThatFailsToStartIsTold)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    {
        korvalin::testing::journey::ShowFolder machine("kv_ui_viewer_fails");
        // /bin/false ends at once with a failure code, so the bus can start the service's program
        // but the service does not appear.
        ASSERT_TRUE(ui::RegisterViewerForDesigner("/bin/false", QDBusConnection::sessionBus()));
        const fs::path design = machine.Path() / "StageRack.kdf";
        fs::copy_file(fs::path(KORVALIN_PROGRAM_DIR) / "examples" / "StageRack.kdf", design);
        const fs::path profile = machine.Path() / "Korvalin.INI";
        std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n";

        const platform::Profile settings(profile.string());
        // The client's message goes through platform::Ui() to the services installed above, and so
        // shows as a message box that the scripted user can read.
        CLogViewerClient client(ui::ChronikDBusClient::Factory(), settings,
                                [](const std::string& text) { platform::Ui().MessageBox(text); });
        ViewerEventLog eventLog(client);
        korvalin::testing::DesignerOnScreen screen(services);
        // Set only after Start has returned; the handler below captures it by reference and so can
        // tell whether the message came too early.
        bool started = false;
        korvalin::testing::ModalUser user;
        user.Then([&](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (!box)
                return false;
            // Why: the bus's answer about the viewer that did not start; and what to do.
            const std::string text = box->text().toStdString();
            // rfind with position 0 can match only at the very beginning, which makes this a test
            // for a prefix: the fixed sentence, then an empty line, then the reason.
            EXPECT_EQ(text.rfind(std::string(CLogViewerClient::kCannotStart) + "\n\n", 0), 0u) << text;
            EXPECT_NE(text.find("exited"), std::string::npos) << "the viewer's end, as the bus tells it: " << text;
            EXPECT_NE(text.find(CLogViewerClient::kWithoutEventLog), std::string::npos) << text;
            EXPECT_TRUE(started) << "said while the designer was still starting";
            EXPECT_EQ(CAPPSplashWindow::Current(), nullptr) << "said over the splash";
            EXPECT_TRUE(screen.App().HasDesign()) << "said before the design was open";
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        // The event log is attached by the function handed to Start. The profile asks for a blank
        // screen, so the open design can only come from the second command-line argument.
        ASSERT_TRUE(screen.Start(profile.string(), [&](DesignerApp& app) { app.SetEventLog(&eventLog); },
                                 {"Korvalin", design.string()}));
        started = true;
        EXPECT_TRUE(screen.App().HasDesign());
        EXPECT_TRUE(korvalin::testing::WaitFor([&] { return user.Done(); }));
        // A second message would get the chance to open here; no modal window and a single one
        // seen then show that it was said once.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "said once";
        EXPECT_EQ(user.seen.size(), 1u);
        // Detached while the log and its client still exist.
        screen.App().SetEventLog(nullptr);
    }
    platform::SetUi(nullptr);
}
