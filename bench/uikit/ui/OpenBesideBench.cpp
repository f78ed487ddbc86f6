// A window opened from the active one among the windows of a show: the place beside its opener
// is chosen over every window's title bar, then the activation restacks the area. Opening a
// control panel with a double click is a step the user waits on: it should stay well under
// 50 ms even with forty windows open.
#include "uikit/CommandTarget.h"
#include "uikit/Frame.h"
#include "uikit/ui/QtMdiArea.h"
#include "bench/ui/QtBench.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>

namespace korvalin {
namespace {

void BM_OpenWindowBesideOthers(benchmark::State& state)
{
    uikit::CommandTarget application;
    uikit::MdiMainFrame frame{&application};
    QMainWindow main;
    auto* area = new uikit::ui::QtMdiArea(frame);
    main.setCentralWidget(area);
    main.resize(1600, 1000);
    main.show();
    QApplication::processEvents();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto* content = new QWidget;
        auto* sub = qobject_cast<QMdiSubWindow*>(uikit::ui::AddChildWindow(area, content));
        sub->setWindowTitle(QStringLiteral("Window %1").arg(i));
        uikit::ui::ShowChildWindow(sub, QSize(260 + 7 * (i % 5), 180 + 11 * (i % 3)));
        QApplication::processEvents();
    }
    QMdiSubWindow* opener = area->subWindowList().front();
    QPoint at;
    for (auto _ : state) {
        state.PauseTiming();
        area->setActiveSubWindow(opener);
        QApplication::processEvents();
        auto* content = new QWidget;
        auto* panel = qobject_cast<QMdiSubWindow*>(uikit::ui::AddChildWindow(area, content));
        panel->setWindowTitle(QStringLiteral("Gain Controls"));
        state.ResumeTiming();
        uikit::ui::ShowChildWindow(panel, QSize(300, 380));
        area->setActiveSubWindow(panel);
        QApplication::processEvents();
        state.PauseTiming();
        at = panel->pos();
        delete panel;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // Where the panel went: what it covers is what the area repaints.
    state.counters["x"] = at.x();
    state.counters["y"] = at.y();
}

BENCHMARK(BM_OpenWindowBesideOthers)->Arg(7)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
