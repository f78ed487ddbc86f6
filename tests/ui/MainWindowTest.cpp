// Proves the Qt tool chain: a top-level window opens and closes on the offscreen platform, and
// the Qt UI services run posted work on the GUI thread.
#include "ui/MainWindow.h"
#include "ui/QtUiServices.h"

#include <QApplication>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {
int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};
}  // namespace

TEST(MainWindow, OpensAndClosesOffscreen)
{
    QApplication app(argc, argv);
    korvalin::ui::MainWindow window;
    korvalin::ui::QtUiServices services(&window);
    window.show();
    EXPECT_TRUE(window.isVisible());

    bool ran = false;
    services.PostToUiThread([&] { ran = true; });
    services.SetStatusText("Searching");
    QApplication::processEvents();
    EXPECT_TRUE(ran);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Searching"));

    window.close();
    EXPECT_FALSE(window.isVisible());
}
