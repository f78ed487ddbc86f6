// Start-up of the designer, from the application object's construction to its main window
// shown with the library read whole: over the shipped library, and over a generated library of
// 10 MB. Each start reads its library from a program folder of its own.
#include "app/DesignerApp.h"
#include "bench/classlib/BenchLibrary.h"
#include "ui/MainWindow.h"
#include "ui/DesignerUiLayer.h"
#include "host/ui/QtUiServices.h"
#include "bench/ui/QtBench.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Holds what the starts share: the user-interface services, the settings file and one program
// folder per library. The process id in the folder's name keeps benchmark programs running at the
// same time apart.
struct Environment {
    korvalin::ui::QtUiServices services;
    korvalin::ui::DesignerUiLayer layer;
    fs::path root = fs::temp_directory_path() / ("kv_startup_bench_" + std::to_string(::getpid()));
    Environment()
    {
        korvalin::platform::SetUi(&services);
        layer.Start(KORVALIN_PROGRAM_DIR);
        fs::create_directories(root / "shipped");
        fs::create_directories(root / "large");
        fs::copy_file(fs::path(KORVALIN_PROGRAM_DIR) / "KORVALIN.KDI", root / "shipped" / "KORVALIN.KDI",
                      fs::copy_options::overwrite_existing);
        // Classes of a few kilobytes each, as many as make 10 MB; a smoke run reads a few.
        int classes = 4;
        if (!korvalin::bench::IsSmokeRun()) {
            const std::size_t target = 10'000'000;
            std::size_t twenty = korvalin::bench::GenerateLibrary(20).size();
            // Subtracting the 20-class size from the 40-class size cancels whatever the file holds
            // besides its classes. If 20 classes took 100,000 bytes and 40 took 180,000, each
            // would take 4,000.
            std::size_t perClass = (korvalin::bench::GenerateLibrary(40).size() - twenty) / 20;
            // Continuing those figures, 20 + 9,900,000 / 4,000 + 1 gives 2,496 classes; the extra
            // one makes up for the division rounding down.
            classes = static_cast<int>(20 + (target - twenty) / perClass + 1);
        }
        auto bytes = korvalin::bench::GenerateLibrary(classes);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a start reads it.
        std::ofstream(root / "large" / "KORVALIN.KDI", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(root / "Korvalin.INI") << "[Startup]\nAction=BlankScreen\n[General]\nLast_version_run=1.15\n";
    }
    ~Environment()
    {
        // The platform layer holds a pointer to `services`, so it is cleared before that member is
        // destroyed.
        korvalin::platform::SetUi(nullptr);
        fs::remove_all(root);
    }
};

Environment& Env()
{
    return korvalin::bench::SharedUntilQtEnds<Environment>();
}

void StartUp(benchmark::State& state, const char* folder)
{
    Environment& env = Env();
    const fs::path dir = env.root / folder;
    state.counters["MB"] = static_cast<double>(fs::file_size(dir / "KORVALIN.KDI")) / 1e6;
    for (auto _ : state) {
        auto app = std::make_unique<korvalin::CAPPDesignerApp>((env.root / "Korvalin.INI").string());
        app->SetProgramDirectory(dir.string());
        korvalin::ui::MainWindow* window = nullptr;
        bool started = app->InitInstance({"Korvalin"}, [&](korvalin::CAPPMainFrame& frame) {
            window = new korvalin::ui::MainWindow(*app, frame);
            env.services.SetMainWindow(window);
            return window;
        });
        // Leaves before `window` is used, since it may still be null when the start failed.
        if (!started) {
            state.SkipWithError("start-up failed");
            break;
        }
        // Handles the events the start left pending, so that their cost counts as start-up time.
        QApplication::processEvents();
        state.counters["classes"] = static_cast<double>(app->Library().GetClasses(false).size());
        benchmark::DoNotOptimize(window->isVisible());

        // Closing is not measured. The window was built on `app` and its frame, so it is closed
        // and the services let go of it before `app` is destroyed.
        state.PauseTiming();
        window->close();
        app->ExitInstance();
        env.services.SetMainWindow(nullptr);
        app.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK_CAPTURE(StartUp, ShippedLibrary, "shipped")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(StartUp, Generated10MB, "large")->Unit(benchmark::kMillisecond)->Iterations(3);
