// A long online session in small: the designer on its real windows (offscreen) with the example
// design open and the link to `comms` running, the windows a user opens and closes all evening
// opened and closed round after round: a map page made and deleted, the configuration window,
// the network window, the presets window, the kit list, the macro window and the control ports.
// The heap must hold still: reports what each round, and each minute of rounds, leaves in use
// after the first quarter of the rounds.
#include "tests/ui/DesignerOnScreen.h"

#include "app/DesignerCommands.h"
#include "document/KorvalinDoc.h"
#include "mapwin/ui/MapWindow.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "ui/MainWindow.h"
#include "bench/ui/QtBench.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korvalin {
namespace {

/// The bytes the allocator holds in use, everything counted: Qt's pixmap cache too, which the
/// designer keeps empty (Qt 6.4's cache keeps the name of every pixmap it ever held, even once
/// it has dropped the pixmap or been cleared).
std::size_t HeapInUse()
{
    ::malloc_trim(0);
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// Keeps the event loop going until `done` or `ms` passed; whether it was done.
bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// Everything deleted later is deleted now, so that the heap shows what is really kept.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// The user's answer to every question a round asks (Delete the map page? Yes): the default.
class Answerer {
public:
    Answerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QAbstractButton* answer = yes ? yes : ok ? ok : static_cast<QAbstractButton*>(box->defaultButton());
            if (answer != nullptr)
                answer->click();
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
};

/// The designer started with the example design open and the link to `comms` (serving the
/// example's devices) running.
struct Session {
    fs::path folder = fs::temp_directory_path() / ("kv_soak_bench_" + std::to_string(::getpid()));
    ui::QtUiServices services;
    std::optional<testing::DesignerOnScreen> designer;
    ui::MainWindow* main = nullptr;
    std::string error;

    Session()
    {
        fs::create_directories(folder);
        std::ofstream(folder / "Korvalin.INI") << "[Startup]\nAction=BlankScreen\n[Preferences]\nDoParamSync=0\n";
        platform::SetUi(&services);
        designer.emplace(services);
        if (!designer->Start((folder / "Korvalin.INI").string())) {
            error = "the designer did not start";
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<ui::MainWindow*>(w))
                main = window;
        if (main == nullptr) {
            error = "no main window";
            return;
        }
        main->resize(1100, 800);
        main->show();
        const fs::path example = fs::path(KORVALIN_PROGRAM_DIR) / "examples" / "StageRack.kdf";
        if (!App().OpenDocumentFile(example.string())) {
            error = "the example did not open";
            return;
        }
        // comms serves the open design's devices, as the designer describes them.
        ::unsetenv("KORVALIN_COMMS_NETWORK");
        if (!App().StartComms() || !WaitFor([this] { return App().IsOnline(); }))
            error = "the link to comms did not start";
        Settle();
    }
    ~Session()
    {
        if (designer && App().HasDesign()) {
            if (App().IsOnline())
                App().StopCommsNow();
            App().Document().SetModifiedFlag(false);
        }
        if (main)
            main->close();
        designer.reset();
        platform::SetUi(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    DesignerApp& App() { return designer->App(); }
    QMdiArea& Client() { return *main->ClientArea(); }
    bool Run(uikit::CommandId id) { return App().MainFrame()->RouteCommand(id); }
    /// The child window in front, closed as the user closes it.
    void CloseFront()
    {
        if (QMdiSubWindow* sub = Client().currentSubWindow())
            sub->close();
        Settle();
    }

    /// One round of the evening's windows; false when one did not open.
    bool Round()
    {
        // A map page made, shown, and deleted.
        const qsizetype windows = Client().subWindowList().size();
        if (!Run(dcmd::kNewWindow) || Client().subWindowList().size() != windows + 1)
            return false;
        Settle();
        if (!Run(dcmd::kDeleteMap))
            return false;
        Settle();
        // The windows of the first device and of the design.
        App().Document().Network()->SelectDevice(App().Document().Network()->GetDevices().front());
        for (uikit::CommandId id : {dcmd::kConfigure, dcmd::kNetworkView, dcmd::kPresetView, dcmd::kKitList,
                                    dcmd::kMacroCreationView, dcmd::kControlPorts}) {
            const qsizetype before = Client().subWindowList().size();
            if (!Run(id))
                return false;
            Settle();
            if (Client().subWindowList().size() != before + 1)
                return false;
            CloseFront();
        }
        return Client().subWindowList().size() == windows;
    }
};

/// Rounds of the windows opened and closed online; the heap the rounds after the first quarter
/// left in use, per round and per minute of rounds. The first quarter warms up: the first
/// windows, the glyphs drawn and the tables sized fill the heap to where it then holds.
void BM_SoakWindowsOnline(benchmark::State& state)
{
    const int rounds = static_cast<int>(bench::SmokeArg(state.range(0), 2));
    const int warmUp = std::max(1, rounds / 4);
    for (auto _ : state) {
        Session session;
        if (!session.error.empty()) {
            state.SkipWithError(session.error.c_str());
            return;
        }
        Answerer answerer;
        for (int round = 0; round < warmUp; ++round)
            if (!session.Round()) {
                state.SkipWithError("a window of the first rounds did not open or close");
                return;
            }
        const std::size_t heapAfterWarmUp = HeapInUse();
        const auto start = std::chrono::steady_clock::now();
        for (int round = warmUp; round < rounds; ++round)
            if (!session.Round()) {
                state.SkipWithError("a window did not open or close");
                return;
            }
        const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
        const double growth = static_cast<double>(HeapInUse()) - static_cast<double>(heapAfterWarmUp);
        const int measured = rounds - warmUp;
        state.counters["rounds"] = rounds;
        state.counters["online"] = session.App().IsOnline() ? 1 : 0;
        if (measured > 0) {
            state.counters["heap_growth_bytes_per_round"] = growth / measured;
            state.counters["heap_growth_bytes_per_minute"] = minutes > 0 ? growth / minutes : 0;
            state.counters["seconds_per_round"] = 60.0 * minutes / measured;
        }
    }
}
BENCHMARK(BM_SoakWindowsOnline)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace korvalin
