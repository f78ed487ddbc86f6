// Proves the Qt tool chain and the designer's frame: the main window opens offscreen over the
// shipped library with its client area as the background of the design's windows, and the Qt
// UI services run posted work on the GUI thread.
#include "app/DesignerApp.h"
#include "app/CAPPToolBar.h"
#include "app/FrameBackgrounds.h"
#include "gfx/ui/QtGfx.h"
#include "host/ui/IdlePump.h"
#include "ui/MainFrameBars.h"
#include "ui/MainWindow.h"
#include "ui/DesignerUiLayer.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/ui/QtWindowHost.h"
#include "host/ui/QtUiServices.h"

#include <QApplication>
#include <QMdiArea>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};

// The designer over the shipped library with its main window shown, as the program starts it
// (on a profile that asks for no design at start).
struct ShownDesigner {
    ShownDesigner(const std::filesystem::path& profile, korvalin::ui::QtUiServices& services)
        : app((std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n", profile.string()))
    {
        app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        loaded = app.InitInstance({"ui_tests"}, [&](korvalin::CAPPMainFrame& frame) {
            window = new korvalin::ui::MainWindow(app, frame);
            services.SetMainWindow(window);
            return window;
        });
        loaded = loaded && !app.Library().GetBoxes().empty();
        // The splash's last picture would take the first click.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("splashPicture"))
                w->close();
    }
    korvalin::DesignerApp app;
    bool loaded = false;
    korvalin::ui::MainWindow* window = nullptr;  // owned by the application
};
}  // namespace

TEST(MainWindow, OpensOverTheShippedLibrary)
{
    QApplication qtApp(argc, argv);
    korvalin::ui::QtUiServices services;
    korvalin::platform::SetUi(&services);
    auto profile = std::filesystem::temp_directory_path() / ("kv_ui_" + std::to_string(::getpid()) + ".INI");
    {
        ShownDesigner designer(profile, services);
        ASSERT_TRUE(designer.loaded);
        auto& window = *designer.window;
        EXPECT_TRUE(window.isVisible());

        // The client area is the MDI client over the frame's own background, no interim pane of
        // other windows.
        auto* area = qobject_cast<QMdiArea*>(window.centralWidget());
        ASSERT_NE(area, nullptr);
        auto* client = area->viewport()->findChild<korvalin::uikit::ui::QtWindowHost*>();
        ASSERT_NE(client, nullptr);
        EXPECT_NE(dynamic_cast<korvalin::CAPPMDIClientWnd*>(&client->Hosted()), nullptr);
        EXPECT_TRUE(window.findChildren<QTreeView*>().isEmpty()) << "no list or tree in the frame itself";

        bool ran = false;
        services.PostToUiThread([&] { ran = true; });
        services.SetStatusText("Searching");
        QApplication::processEvents();
        EXPECT_TRUE(ran);
        EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Searching"));
        // A message cleared, by the program or by a menu's status tip that ends, leaves "Ready".
        services.SetStatusText("");
        EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Ready"));
        services.SetStatusText("Searching");
        QStatusTipEvent tipLeft{QString()};
        QApplication::sendEvent(&window, &tipLeft);
        EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Ready"));

        window.close();
        EXPECT_FALSE(window.isVisible());
        services.SetMainWindow(nullptr);
    }
    korvalin::platform::SetUi(nullptr);
    std::filesystem::remove(profile);
}

// The splash's last picture, left up a moment after a quick start, goes with the designer even
// when the program ends before that moment (or before the event loop deletes what was closed):
// nothing of it is left once the main window has gone.
TEST(MainWindow, TheSplashsLastPictureGoesWithTheDesigner)
{
    QApplication qtApp(argc, argv);
    korvalin::ui::QtUiServices services;
    korvalin::platform::SetUi(&services);
    auto profile = std::filesystem::temp_directory_path() / ("kv_ui_splash_" + std::to_string(::getpid()) + ".INI");
    QPointer<QWidget> picture;
    {
        ShownDesigner designer(profile, services);  // closes the picture, as a click would
        ASSERT_TRUE(designer.loaded);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("splashPicture"))
                picture = w;
        services.SetMainWindow(nullptr);
        if (!picture)
            GTEST_SKIP() << "the library took longer to read than the splash stays up: no last picture";
    }
    EXPECT_TRUE(picture.isNull());
    korvalin::platform::SetUi(nullptr);
    std::filesystem::remove(profile);
}

// The main frame over the window layer: the resource folder the build draws loads, the main
// and object bars show their strips and take a click from the mouse, and the client area shows
// the background bitmap tiled from its top-left corner over the whole area.
TEST(MainWindow, ShowsTheButtonBarsAndTheTiledClientArea)
{
    QApplication qtApp(argc, argv);
    korvalin::ui::QtUiServices services;
    korvalin::platform::SetUi(&services);
    auto profile = std::filesystem::temp_directory_path() / ("kv_ui_bars_" + std::to_string(::getpid()) + ".INI");
    {
        korvalin::ui::DesignerUiLayer layer;
        ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
        ShownDesigner designer(profile, services);
        ASSERT_TRUE(designer.loaded);
        auto& window = *designer.window;

        auto* mainBar = window.findChild<QToolBar*>(QStringLiteral("ToolBar"));
        auto* objectBar = window.findChild<QToolBar*>(QStringLiteral("ObjectBar"));
        auto* mapBar = window.findChild<QToolBar*>(QStringLiteral("MapBar"));
        ASSERT_TRUE(mainBar && objectBar && mapBar);
        EXPECT_TRUE(mainBar->isVisible());
        EXPECT_TRUE(objectBar->isVisible());
        EXPECT_FALSE(mapBar->isVisible());

        auto* host = mainBar->findChild<korvalin::uikit::ui::QtWindowHost*>();
        ASSERT_NE(host, nullptr);
        auto& bar = static_cast<korvalin::CAPPToolBar&>(host->Hosted());
        EXPECT_EQ(host->size(), QSize(bar.BarWidth(), bar.BarHeight()));
        // The strip is drawn: the first button's cell is not the plain background.
        QImage picture = host->grab().toImage();
        QRect cell(7, 7, 20, 18);
        QColor background = picture.pixelColor(2, 2);
        bool drawn = false;
        for (int y = cell.top(); y <= cell.bottom() && !drawn; ++y)
            for (int x = cell.left(); x <= cell.right() && !drawn; ++x)
                drawn = picture.pixelColor(x, y) != background && picture.pixelColor(x, y) != QColor(0, 0, 255);
        EXPECT_TRUE(drawn);

        // A click on a button reaches the frame's route once a handler enables it.
        int abouts = 0;
        window.Bars().Frame().OnCommand(57664, [&abouts] { ++abouts; });
        window.Bars().UpdateBars();
        std::size_t about = bar.Items().size() - 1;
        ASSERT_TRUE(bar.Items()[about].enabled);
        EXPECT_TRUE(bar.Items()[0].enabled);  // New: the application's
        for (const auto& item : bar.Items()) {
            if (item.id == 57635) {
                EXPECT_FALSE(item.enabled);  // Cut: nothing on the route handles it yet
            }
        }
        QPoint at = korvalin::gfx::ToQRect(bar.ItemRect(about)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, host->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(host, &event);
        }
        EXPECT_EQ(abouts, 1);

        // The logo stands at the right end of the top dock area, above the client area, and no
        // bar covers it: the window shows every pixel of it that the area's height leaves.
        auto logo = korvalin::uikit::LoadResourceBitmap(korvalin::CAPPLogoDockBar::kLogoId);
        ASSERT_TRUE(logo.has_value()) << "the build's resources carry the logo";
        QWidget* dock = window.Bars().LogoDock();
        ASSERT_NE(dock, nullptr);
        const QRect area = dock->geometry();
        ASSERT_GE(area.width(), logo->Width());
        const QImage frame = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        frame.save(QString::fromStdString((std::filesystem::path(KORVALIN_PROGRAM_DIR) / "main-window-logo.png").string()));
        int logoMismatches = 0;
        ASSERT_GE(area.height(), 20);
        for (int y = 0; y < std::min(logo->Height(), area.height()); ++y)
            for (int x = 0; x < logo->Width(); ++x)
                if (korvalin::gfx::FromQColor(frame.pixelColor(area.right() + 1 - logo->Width() + x, area.top() + y)) !=
                    logo->GetPixel(x, y))
                    ++logoMismatches;
        EXPECT_EQ(logoMismatches, 0);

        auto* client = window.findChild<QWidget*>(QStringLiteral("clientArea"));
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(window.centralWidget(), client);
        auto tile = korvalin::uikit::LoadResourceBitmap(korvalin::CAPPMDIClientWnd::kBackgroundId);
        ASSERT_TRUE(tile.has_value()) << "the build's resources carry the tile";
        const int w = tile->Width(), h = tile->Height();
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        // Wide and high enough for several tiles each way, so a stretched or single picture shows.
        ASSERT_GE(client->width(), 2 * w + 1);
        ASSERT_GE(client->height(), 2 * h + 1);
        // The picture has a pattern, so a plain fill or a stretched picture cannot pass.
        std::set<korvalin::gfx::Colour> colours;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                colours.insert(tile->GetPixel(x, y));
        ASSERT_GE(colours.size(), 2u);
        // Every pixel of the area is the tile's pixel at its place modulo the tile's size.
        QImage shown = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), client->size());
        int mismatches = 0;
        for (int y = 0; y < shown.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                if (korvalin::gfx::FromQColor(QColor(line[x])) != tile->GetPixel(x % w, y % h))
                    ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);

        window.close();
        services.SetMainWindow(nullptr);
    }
    korvalin::platform::SetUi(nullptr);
    std::filesystem::remove(profile);
}

// The designer left alone does not spin: its idle pass runs after what the user (or a timer)
// does, not after its own aftermath, so a second of quiet runs it a handful of times at most;
// a key press brings one more.
TEST(MainWindow, IdlePassRunsABoundedNumberOfTimesWhileIdle)
{
    QApplication qtApp(argc, argv);
    korvalin::ui::QtUiServices services;
    korvalin::platform::SetUi(&services);
    auto profile = std::filesystem::temp_directory_path() / ("kv_ui_idle_" + std::to_string(::getpid()) + ".INI");
    {
        korvalin::ui::DesignerUiLayer layer;
        ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
        ShownDesigner designer(profile, services);
        ASSERT_TRUE(designer.loaded);
        int passes = 0;
        korvalin::ui::IdlePump idle([&] {
            ++passes;
            designer.app.OnIdle();
        });
        QTimer::singleShot(1000, &qtApp, &QCoreApplication::quit);
        QApplication::exec();
        EXPECT_GE(passes, 1);
        // The frame's half-second tick may bring a pass or two; a spinning pump brings thousands.
        EXPECT_LE(passes, 20);

        int before = passes;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::postEvent(designer.window, press.clone());
        QTimer::singleShot(100, &qtApp, &QCoreApplication::quit);
        QApplication::exec();
        EXPECT_GT(passes, before);

        designer.window->close();
        services.SetMainWindow(nullptr);
    }
    korvalin::platform::SetUi(nullptr);
    std::filesystem::remove(profile);
}

// A message box asked for without an icon shows the one its buttons suggest.
TEST(MainWindow, MessageBoxesWithoutAnIconGetOneByTheirButtons)
{
    QApplication qtApp(argc, argv);
    korvalin::ui::QtUiServices services;
    struct Case {
        unsigned style;
        QMessageBox::Icon icon;
    };
    for (Case c : {Case{korvalin::platform::kMbOk, QMessageBox::Warning},
                   Case{korvalin::platform::kMbOkCancel, QMessageBox::Warning},
                   Case{korvalin::platform::kMbYesNo, QMessageBox::Question},
                   Case{korvalin::platform::kMbYesNoCancel, QMessageBox::Question},
                   Case{korvalin::platform::kMbOk | korvalin::platform::kMbIconInformation, QMessageBox::Information}}) {
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            box->reject();
        });
        services.MessageBox("Could not open the file.", c.style);
        EXPECT_EQ(shown, c.icon) << c.style;
    }
}

