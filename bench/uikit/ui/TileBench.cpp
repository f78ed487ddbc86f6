// Window > Tile over the designer's seven windows of a show (the least sizes the map window,
// the configuration with two control panels, the network, presets and macro creation windows
// have), in a 1024 x 768 main window where one must wait minimised and in a 1600 x 1000 one
// where all fit, and over twelve windows, past the count whose every order is tried. Tile is a
// click the user waits on: it should take well under 100 ms.
#include "uikit/CommandTarget.h"
#include "uikit/Frame.h"
#include "uikit/ui/QtMdiArea.h"
#include "bench/ui/QtBench.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>

#include <vector>

namespace korvalin {
namespace {

/// The seven windows' least sizes, content only, as the designer's windows state them.
const std::vector<QSize> kShow = {{58, 18}, {388, 145}, {89, 192}, {324, 372}, {429, 279}, {598, 231}, {654, 189}};

struct TiledArea {
    uikit::CommandTarget application;
    uikit::MdiMainFrame frame{&application};
    QMainWindow main;
    uikit::ui::QtMdiArea* area = new uikit::ui::QtMdiArea(frame);

    TiledArea(QSize size, const std::vector<QSize>& least)
    {
        main.setCentralWidget(area);
        main.resize(size);
        main.show();
        QApplication::processEvents();
        for (const QSize& s : least) {
            auto* content = new QWidget;
            content->setMinimumSize(s);
            uikit::ui::ShowChildWindow(uikit::ui::AddChildWindow(area, content), s + QSize(40, 40));
        }
        QApplication::processEvents();
    }

    /// Every window back framed, as the user had them before Tile.
    void Restore()
    {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->isMinimized())
                sub->showNormal();
    }
};

void Tile(benchmark::State& state, QSize size, const std::vector<QSize>& least)
{
    TiledArea tiled(size, least);
    int minimised = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tiled.Restore();
        state.ResumeTiming();
        tiled.area->TileWindows();
        state.PauseTiming();
        minimised = 0;
        for (QMdiSubWindow* sub : tiled.area->subWindowList())
            minimised += sub->isMinimized() ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["minimised"] = minimised;
}

void BM_TileSevenWindowsAt1024(benchmark::State& state) { Tile(state, {1024, 768}, kShow); }
void BM_TileSevenWindowsAt1600(benchmark::State& state) { Tile(state, {1600, 1000}, kShow); }
void BM_TileTwelveWindowsAt1600(benchmark::State& state)
{
    std::vector<QSize> twelve = kShow;
    twelve.insert(twelve.end(), {{200, 120}, {150, 150}, {240, 100}, {120, 200}, {300, 90}});
    Tile(state, {1600, 1000}, twelve);
}

BENCHMARK(BM_TileSevenWindowsAt1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileSevenWindowsAt1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileTwelveWindowsAt1600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
