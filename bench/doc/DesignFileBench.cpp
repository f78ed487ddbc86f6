// Saving and opening a design file of 200 devices of the 4760II with 64 processing objects
// each, beside a plain copy of the same file.
#include "classlib/LoadClassLibrary.h"
#include "doc/DocClasses.h"
#include "doc/KorvalinDoc.h"
#include "model/ModelClasses.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// Builds a design in memory once, then in each iteration saves it, copies the saved file and opens
// it as a second document. The class registrations, the law table and the class library are set up
// before any document exists, and both documents use the same library. The benchmark's own time
// covers all three steps together, so each is also timed by itself and reported as a counter.
constexpr int kDevices = 200;
constexpr int kObjects = 64;
constexpr std::uint32_t kType = 773;
constexpr std::uint32_t kClasses[] = {300, 310, 302, 360};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_SaveAndOpenDesign(benchmark::State& state)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    RegisterModelClasses();
    RegisterValueClasses();
    RegisterNetworkClasses();
    RegisterDocClasses();
    LawTable laws;
    laws.BuildLawTable();
    PRSInfo library;
    LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
    library.CompleteLoad();

    // The process id keeps runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("korvalin_bench_doc_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "big.kdf", copy = dir / "copy.kdf";
    CAPPKorvalinDoc doc(&library);
    SetDesignRegistry(&doc.Registry());
    doc.OnNewDocument();
    for (int d = 0; d < kDevices; ++d) {
        CDEVDeviceInstance* device = doc.Network()->CreateDevice(kType, CAES24Path("Net", "U" + std::to_string(d + 1), ""));
        // The four classes take turns, so 64 objects make 16 of each class on a device.
        for (int o = 0; o < kObjects; ++o)
            doc.Network()->AddProcessingObject(kClasses[o % 4], device->Configurations[0].get(), device);
    }
    // Counted from the devices themselves, not taken as 200 * 64 = 12,800.
    std::size_t objects = 0;
    for (CDEVDeviceInstance* device : doc.Network()->GetDevices())
        objects += device->GetProcessingObjects().size();
    double save = 0, open = 0, plainCopy = 0;
    std::size_t devices = 0;
    // The times are overwritten on each pass, so the counters show the last iteration.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!doc.OnSaveDocument(path.string()))
            state.SkipWithError("save failed");
        save = Seconds(start);
        start = std::chrono::steady_clock::now();
        // From the second iteration on the copy already exists, and without this option copy_file
        // would fail.
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        plainCopy = Seconds(start);
        start = std::chrono::steady_clock::now();
        {
            CAPPKorvalinDoc opened(&library);
            if (!opened.OnOpenDocument(path.string(), nullptr))
                state.SkipWithError("open failed");
            // Read before the block ends, so the time to destroy the opened document is left out.
            open = Seconds(start);
            devices = opened.Network() ? opened.Network()->GetDevices().size() : 0;
        }
        // The opened document is gone by now; the next save runs with this design's registry in
        // place, whatever the opening did to it.
        SetDesignRegistry(&doc.Registry());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["devices"] = static_cast<double>(devices);
    state.counters["save_s"] = save;
    state.counters["open_s"] = open;
    state.counters["copy_s"] = plainCopy;
    fs::remove_all(dir);
    platform::SetUi(nullptr);
}
BENCHMARK(BM_SaveAndOpenDesign)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace korvalin
