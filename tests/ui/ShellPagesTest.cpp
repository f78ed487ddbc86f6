// The designer's shell commands over its real windows, offscreen: Preferences, the design's
// Properties, the Gallery and the kit list open; the kit list closes with its design.
#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "ui/MainWindow.h"
#include "ui/DesignerUiLayer.h"
#include "host/ui/QtUiServices.h"
#include "ui/ShellPageWindows.h"
#include "uikit/CommandUi.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};

bool Enabled(korvalin::CAPPMainFrame& frame, korvalin::uikit::CommandId id)
{
    korvalin::uikit::CommandUi ui(id);
    frame.RouteUpdate(ui);
    return ui.Enabled();
}
}  // namespace

TEST(ShellPages, TheCommandsOpenTheirWindows)
{
    using namespace korvalin;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    auto profile = std::filesystem::temp_directory_path() / ("kv_ui_shell_" + std::to_string(::getpid()) + ".INI");
    std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n";
    {
        ui::DesignerUiLayer layer;
        ASSERT_TRUE(layer.Start(KORVALIN_PROGRAM_DIR));
        ui::ShellPageWindows shellWindows;
        DesignerApp app(profile.string());
        app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        ui::MainWindow* window = nullptr;
        ASSERT_TRUE(app.InitInstance({"ui_tests"}, [&](CAPPMainFrame& frame) {
            window = new ui::MainWindow(app, frame);
            shellWindows.SetParent(window);
            services.SetMainWindow(window);
            return window;
        }));
        CAPPMainFrame& frame = *app.MainFrame();
        EXPECT_TRUE(Enabled(frame, dcmd::kPreferences));
        EXPECT_FALSE(Enabled(frame, dcmd::kKitList)) << "no design: nothing to list";
        ASSERT_TRUE(app.OnFileNew());

        // Every modal window that opens is noted and cancelled.
        std::vector<QString> shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown.push_back(dialog->windowTitle());
                dialog->reject();
            }
        });
        closer.start(20);
        for (uikit::CommandId id : {dcmd::kPreferences, dcmd::kProperties, dcmd::kFileProperties, dcmd::kImageGallery}) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(Enabled(frame, id));
            const std::size_t before = shown.size();
            EXPECT_TRUE(frame.RouteCommand(id));
            EXPECT_EQ(shown.size(), before + 1) << "the command's window opened";
        }
        closer.stop();
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_EQ(shown[1], QStringLiteral("File Properties"));
        EXPECT_EQ(shown[2], QStringLiteral("File Properties"));
        for (const QString& title : shown)
            std::cout << "shown: " << title.toStdString() << "\n";

        auto windows = [] {
            std::set<QWidget*> open;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    open.insert(w);
            return open;
        };
        const std::set<QWidget*> before = windows();
        EXPECT_TRUE(frame.RouteCommand(dcmd::kKitList));
        QPointer<QWidget> kitList;
        for (QWidget* w : windows())
            if (!before.count(w))
                kitList = w;
        ASSERT_FALSE(kitList.isNull()) << "the kit list window opened";
        EXPECT_TRUE(frame.RouteCommand(dcmd::kKitList));
        EXPECT_EQ(windows().size(), before.size() + 1) << "a second Kit List brings the same window forward";

        // The window's view holds the design's network: it goes before the design does.
        ASSERT_TRUE(app.OnFileClose());
        EXPECT_TRUE(kitList.isNull());

        app.ExitInstance();
        services.SetMainWindow(nullptr);
    }
    platform::SetUi(nullptr);
    std::filesystem::remove(profile);
}
