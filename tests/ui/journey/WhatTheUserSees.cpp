// What the user sees at each step of the journey, on whichever screen it runs: the windows of
// the client area findable, their titles and the dialogs' texts whole, the main window's title
// true to the design's state; the whole main window saved to be looked at.
#include "Journey.h"

#include "tests/support/ui/WindowsInView.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace korvalin::testing::journey {

void Journey::Look(int step, const char* name) const
{
    SCOPED_TRACE(std::string("at ") + name);
    ui::MainWindow* main = MainWindowShown();
    ASSERT_NE(main, nullptr) << "the main window shows";
    QApplication::processEvents();
    QMdiArea& area = *main->ClientArea();
    // A window that fills the client area (maximised, or the configuration, which opens full
    // size) is found wherever the others leave it in view, and the windows under it from the
    // Window menu, as under any maximised window; every window over it shows its title bar.
    const QList<QMdiSubWindow*> order = area.subWindowList(QMdiArea::StackingOrder);
    qsizetype filling = -1;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order[i]->isVisible() && !order[i]->isMinimized() &&
            (order[i]->isMaximized() || order[i]->geometry() == area.viewport()->rect()))
            filling = i;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i <= filling) {
            EXPECT_TRUE(order[i]->isVisible()) << order[i]->windowTitle().toStdString() << " hidden";
            continue;
        }
        EXPECT_EQ(test::WhyTitleCut(*order[i]), "");
        const std::string lost = test::WhyNotFindable(area, *order[i]);
        if (lost.empty())
            continue;
        // A window the program opened since the last look must leave the others' title bars in
        // view; one that was there already covers them because the user brought it forward.
        QMdiSubWindow* over = nullptr;
        for (QWidget* w = area.viewport()->childAt(order[i]->geometry().topLeft() + QPoint(order[i]->width() / 2, 4));
             w != nullptr && over == nullptr; w = w->parentWidget())
            over = qobject_cast<QMdiSubWindow*>(w);
        const bool raisedByUser = over != nullptr && std::find(looked.begin(), looked.end(), over) != looked.end();
        EXPECT_TRUE(raisedByUser) << lost;
    }
    looked.assign(order.begin(), order.end());
    // A maximised sub-window's title is added to the main window's in brackets.
    const QString title = main->windowTitle().remove(QRegularExpression(QStringLiteral(" - \\[.*\\]$")));
    EXPECT_EQ(title.endsWith(QLatin1Char('*')), designer.App().Document().IsModified())
        << "the title " << title.toStdString();

    std::filesystem::create_directories(pictures);
    char file[96];
    std::snprintf(file, sizeof file, "journey-screen-%d-%02d-%s.png", QGuiApplication::primaryScreen()->size().width(),
                  step, name);
    EXPECT_TRUE(main->grab().save(QString::fromStdString((pictures / file).string()))) << file;
}

}  // namespace korvalin::testing::journey
