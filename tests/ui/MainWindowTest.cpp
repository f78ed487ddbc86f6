// Proves the Qt tool chain and the designer's frame: the main window opens offscreen over the
// shipped library, lists its device types, and the Qt UI services run posted work on the GUI
// thread.
#include "app/DesignerApp.h"
#include "ui/MainWindow.h"
#include "ui/QtUiServices.h"

#include <QApplication>
#include <QStatusBar>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};
}  // namespace

TEST(MainWindow, OpensOverTheShippedLibrary)
{
    QApplication qtApp(argc, argv);
    korvalin::ui::QtUiServices services;
    korvalin::platform::SetUi(&services);
    auto profile = std::filesystem::temp_directory_path() / ("kv_ui_" + std::to_string(::getpid()) + ".INI");
    {
        korvalin::DesignerApp app(profile.string());
        app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        ASSERT_TRUE(app.LoadClassLibrary());
        korvalin::ui::MainWindow window(app);
        services.SetMainWindow(&window);
        window.show();
        app.CompleteClassLibrary();
        window.RefreshLibrary();
        EXPECT_TRUE(window.isVisible());

        auto* library = window.findChild<QTreeWidget*>(QStringLiteral("library"));
        ASSERT_NE(library, nullptr);
        ASSERT_GE(library->topLevelItemCount(), 1);
        EXPECT_GE(library->topLevelItem(0)->childCount(), 3) << "the family's device types";

        bool ran = false;
        services.PostToUiThread([&] { ran = true; });
        services.SetStatusText("Searching");
        QApplication::processEvents();
        EXPECT_TRUE(ran);
        EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Searching"));

        window.close();
        EXPECT_FALSE(window.isVisible());
        services.SetMainWindow(nullptr);
    }
    korvalin::platform::SetUi(nullptr);
    std::filesystem::remove(profile);
}
