// The picture check: every window the three programs open from their menus today, and the
// windows their dialogs' buttons open, drawn offscreen, saved as PNG files in the build folder
// ("pictures/") for a developer to look at, and inspected: controls inside their window and
// apart, every label shown, every text fitting its control; the loader's and Chronik's main
// windows claim no key twice, and the loader's Ctrl+Q ends it. Windows that later land behind a
// menu command or a dialog button join the check by themselves.
#include "app/DesignerApp.h"
#include "chronik/CChronikDoc.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ui/ChronikMainWindow.h"
#include "document/SecurityDialogs.h"
#include "loader/app/CTestApp.h"
#include "loader/ui/LoaderWindow.h"
#include "tests/chronik/ChronikFixture.h"
#include "tests/ui/KeyClaims.h"
#include "tests/ui/PictureCheck.h"
#include "ui/MainFrameBars.h"
#include "ui/MainWindow.h"
#include "host/ui/ProgramUiLayer.h"
#include "ui/DesignerUiLayer.h"
#include "host/ui/QtUiServices.h"
#include "ui/ShellPageWindows.h"

#include <QApplication>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

namespace korvalin {
namespace {

// QApplication keeps a reference to `argc` and uses `argv` for as long as it lives, so both have
// static storage here and can serve the application object of each test in turn.
int argc = 1;
char arg0[] = "picture_check";
char* argv[] = {arg0, nullptr};

// Empties the program's folder before a run, so a picture of a window that no longer opens cannot
// linger beside the new ones. Each program has a subfolder of its own, so one test does not wipe
// another's pictures.
std::filesystem::path PictureFolder(const std::string& program)
{
    auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / program;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// `fewest` guards against a hollow pass: an explorer that reached no windows would have no
// findings either. Both checks are non-fatal, so every finding is listed and the caller still goes
// on to its shutdown steps.
void Report(const testing::WindowExplorer& explorer, std::size_t fewest)
{
    EXPECT_GE(explorer.Pictures().size(), fewest) << "windows looked at";
    for (const std::string& finding : explorer.Findings())
        ADD_FAILURE() << finding;
}

// The application object is a member, so it exists before SetUp and outlives every widget a test
// body makes. GoogleTest builds a new fixture for each test, which keeps to Qt's limit of one
// application object at a time.
class PictureCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart and the counter keeps apart the tests of one
        // process: process 4711 gets kv_pictures_4711_0, then kv_pictures_4711_1.
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("kv_pictures_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    QApplication qt{argc, argv};
    std::filesystem::path folder;
};

TEST_F(PictureCheck, Designer)
{
    // Declared outside the inner block so that the registered pointer stays valid while the
    // application and its windows are torn down; it is unregistered only after that.
    ui::QtUiServices services;
    platform::SetUi(&services);
    {
        ui::DesignerUiLayer layer;
        ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
        std::string profile = (folder / "Korvalin.INI").string();
        // The stream is a temporary, closed at the end of this statement, so the profile is
        // complete on disk before the application is given its path.
        std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n";
        CAPPDesignerApp app(profile);
        app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        DialogLoginPrompt login;
        ui::ShellPageWindows shellWindows;
        app.SetLoginPrompt(&login);
        ui::MainWindow* window = nullptr;
        // The main window needs the frame that InitInstance hands to this callback, so it cannot
        // be made earlier. `window` is null until then.
        ASSERT_TRUE(app.InitInstance({"picture_check"}, [&](CAPPMainFrame& frame) {
            window = new ui::MainWindow(app, frame);
            shellWindows.SetParent(window);
            services.SetMainWindow(window);
            return window;
        }));
        testing::WindowExplorer explorer(PictureFolder("Korvalin"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("splashPicture"))
                w->close();
        explorer.Look(*window, QStringLiteral("Korvalin - main window"));
        // With a design open, every command of the menus has its window to show.
        explorer.Run(QStringLiteral("Korvalin - File - New"), [&] { window->Bars().Frame().RouteCommand(uikit::cmd::kFileNew); });
        explorer.Look(*window, QStringLiteral("Korvalin - main window with a design"));
        // The skip words match anywhere in an item's text, so "Close" also leaves out longer items
        // containing it. The window and its design have to last until the final command.
        explorer.RunMenus(*window, QStringLiteral("Korvalin"), {QStringLiteral("Exit"), QStringLiteral("Close")});
        // The two direct looks give two pictures, so at least eight must come from windows that
        // commands or buttons opened.
        Report(explorer, 10);
        window->CloseForEnd();
        app.ExitInstance();
        services.SetMainWindow(nullptr);
    }
    platform::SetUi(nullptr);
}

TEST_F(PictureCheck, Loader)
{
    ui::QtUiServices services;
    platform::SetUi(&services);
    services.SetProductTitle(kLoaderTitle);
    {
        ui::ProgramUiLayer layer;
        ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
        CTestApp app((folder / "Loader.ini").string(), KORVALIN_COMMS_PATH);
        // Lives on the stack and goes before `services` does, hence the reset of the main window
        // pointer at the end of the block.
        loader_ui::LoaderWindow window(app);
        services.SetMainWindow(&window);
        window.show();
        testing::WindowExplorer explorer(PictureFolder("loader"));
        explorer.Look(window, QStringLiteral("loader - main window"));
        explorer.RunMenus(window, QStringLiteral("loader"), {QStringLiteral("Exit")});
        Report(explorer, 3);
        EXPECT_EQ(testing::KeyClashText(window), "");
        // Qt delivers a window's shortcuts only while that window is active, and the explorer has
        // just opened and closed others.
        QApplication::setActiveWindow(&window);
        // Comes last because it closes the window the earlier checks need. keyClick delivers the
        // key before it returns, so visibility can be tested at once.
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(window.isVisible()) << "Ctrl+Q ends the loader as File > Exit does";
        services.SetMainWindow(nullptr);
    }
    platform::SetUi(nullptr);
}

TEST_F(PictureCheck, Chronik)
{
    platform::RecordingUiServices services;
    platform::SetUi(&services);
    {
        std::string database = (folder / "Chronik.sqlite").string();
        ChronikSchema::CreateDatabase(database);
        testing::Exec(database, testing::kReferenceRows);
        // The delivered database's longest type name, with an event of each type.
        testing::Exec(database, R"(INSERT INTO "Types" VALUES (3, 'Information', 3, 1);
                                   INSERT INTO "Subtypes" VALUES (30, 3, 1, 'Power', 'Power on', 1, 0, 0, 0, '', '', 0);
                                   INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details")
                                   VALUES (10, 0, 'Amp', 45000, 'an event'), (20, 0, 'Desk', 45001, ''),
                                          (30, 0, 'Stage Rack', 45002, ''))");
        MemoryChronikSettings settings;
        testing::FakeClock clock;
        // Settings, clock, document, list and window are declared in order of dependence, so
        // destruction in reverse takes the window first and the document after its view.
        CChronikDoc doc(settings, clock, database);
        doc.OnNewDocument();
        CChronikView list(doc, clock);
        ui::ChronikMainWindow window(doc, list, settings, false);
        window.InitialUpdate();
        window.show();
        testing::WindowExplorer explorer(PictureFolder("Chronik"));
        explorer.Look(window, QStringLiteral("Chronik - main window"));
        explorer.RunMenus(window, QStringLiteral("Chronik"), {QStringLiteral("Exit"), QStringLiteral("Print")});
        Report(explorer, 3);
        EXPECT_EQ(testing::KeyClashText(window), "");
    }
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin
