// Saving and opening a design file of 200 devices of the 4760II with 64 processing objects
// each, beside a plain read and a plain write of the same bytes; the memory the opened design
// takes and what that is per managed value.
#include "classlib/LoadClassLibrary.h"
#include "document/DocClasses.h"
#include "document/KorvalinDoc.h"
#include "model/ModelClasses.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "values/LawTable.h"
#include "values/PresetStores.h"
#include "values/ValueClasses.h"
#include "values/ValueKinds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace korvalin {
namespace {

namespace fs = std::filesystem;

const int kDevices = bench::SmokeSize(200, 2);
const int kObjects = bench::SmokeSize(64, 4);
constexpr std::uint32_t kType = 773;
constexpr std::uint32_t kClasses[] = {300, 310, 302, 360};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// Processor time of this process: on a shared machine it wanders much less than the clock.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// The program's resident memory in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

/// The bytes the allocator has handed out and not taken back. Unlike the resident memory, this
/// does not hide what an opening takes inside pages an earlier save freed and kept.
double HeapBytesInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

/// The best of three plain writes of `bytes` to `path`, each put on the disk as a save puts
/// its file: one write swings with the disk's load far more than the save it is beside.
double PlainWrite(const fs::path& path, const std::vector<char>& bytes)
{
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return 0;
        for (std::size_t done = 0; done < bytes.size();) {
            const ::ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
        const double took = Seconds(start);
        best = run == 0 ? took : std::min(best, took);
    }
    return best;
}

/// Counts what the registry lists.
struct Counter {
    std::size_t count = 0;
    void AddTail(Possession*) { ++count; }
};

/// The stored values the parameter-preset stores of a design keep, over all their states.
struct StoredValues {
    std::size_t count = 0;
    void AddTail(Possession* p)
    {
        if (auto* store = dynamic_cast<cLocalPresetStore*>(p))
            for (cLocalPreset* state : store->GetStates())
                count += state->GetStores().size();
    }
};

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

    const fs::path dir = fs::temp_directory_path() / ("korvalin_bench_doc_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "big.kdf", copy = dir / "copy.kdf";
    CAPPKorvalinDoc doc(&library);
    SetDesignRegistry(&doc.Registry());
    doc.OnNewDocument();
    for (int d = 0; d < kDevices; ++d) {
        CDEVDeviceInstance* device = doc.Network()->CreateDevice(kType, CAES24Path("Net", "U" + std::to_string(d + 1), ""));
        for (int o = 0; o < kObjects; ++o)
            doc.Network()->AddProcessingObject(kClasses[o % 4], device->Configurations[0].get(), device);
    }
    std::size_t objects = 0;
    for (CDEVDeviceInstance* device : doc.Network()->GetDevices())
        objects += device->GetProcessingObjects().size();
    double save = 0, open = 0, plainRead = 0, plainWrite = 0, resident = 0, heap = 0, saveCpu = 0, openCpu = 0;
    std::size_t devices = 0, values = 0, lawShapes = 0, stored = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpu = CpuSeconds();
        if (!doc.OnSaveDocument(path.string()))
            state.SkipWithError("save failed");
        save = Seconds(start);
        saveCpu = CpuSeconds() - cpu;
        start = std::chrono::steady_clock::now();
        std::vector<char> bytes(fs::file_size(path));
        {
            std::ifstream in(path, std::ios::binary);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        plainRead = Seconds(start);
        plainWrite = PlainWrite(copy, bytes);
        bytes = {};
        const double before = ResidentBytes();
        const double heapBefore = HeapBytesInUse();
        start = std::chrono::steady_clock::now();
        cpu = CpuSeconds();
        {
            CAPPKorvalinDoc opened(&library);
            if (!opened.OnOpenDocument(path.string(), nullptr))
                state.SkipWithError("open failed");
            open = Seconds(start);
            openCpu = CpuSeconds() - cpu;
            // Memory freed by an earlier opening stays resident and is reused by the next: the
            // first opening's growth is the design's.
            resident = std::max(resident, ResidentBytes() - before);
            heap = HeapBytesInUse() - heapBefore;
            devices = opened.Network() ? opened.Network()->GetDevices().size() : 0;
            Counter counter;
            opened.Registry().CollectByKind(kClassIdManagedValue, counter);
            values = counter.count;
            StoredValues inStores;
            opened.Registry().CollectByClassId(kClassIdLocalPresetStore, inStores);
            stored = inStores.count;
            // The distinct law shapes the two designs' values share.
            lawShapes = LawShapeRef::KeptCount();
        }
        SetDesignRegistry(&doc.Registry());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["devices"] = static_cast<double>(devices);
    state.counters["save_s"] = save;
    state.counters["open_s"] = open;
    state.counters["save_cpu_s"] = saveCpu;
    state.counters["open_cpu_s"] = openCpu;
    state.counters["read_s"] = plainRead;
    state.counters["write_s"] = plainWrite;
    state.counters["open_per_read"] = plainRead > 0 ? open / plainRead : 0;
    state.counters["save_per_write"] = plainWrite > 0 ? save / plainWrite : 0;
    // The resident memory the opened design takes, and that per managed value.
    state.counters["design_MB"] = resident / 1e6;
    state.counters["values"] = static_cast<double>(values);
    state.counters["bytes_per_value"] = values ? resident / static_cast<double>(values) : 0;
    state.counters["heap_bytes_per_value"] = values ? heap / static_cast<double>(values) : 0;
    state.counters["law_shapes"] = static_cast<double>(lawShapes);
    // Each value a preset state keeps is an object of its own (with the value's identity).
    state.counters["preset_stored_values"] = static_cast<double>(stored);
    state.counters["preset_stored_value_bytes"] = sizeof(CCOMContinuousStore);
    state.counters["continuous_value_bytes"] = sizeof(CCOMManagedContinuous);
    state.counters["discrete_value_bytes"] = sizeof(CCOMManagedDiscrete);
    fs::remove_all(dir);
    platform::SetUi(nullptr);
}
BENCHMARK(BM_SaveAndOpenDesign)->Unit(benchmark::kMillisecond)->Iterations(3);

/// What a managed value is made of, layer by layer: where its bytes go.
void BM_ManagedValueLayout(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeof(CCOMManagedContinuous));
    struct Part {
        const char* name;
        std::size_t bytes;
    };
    const Part parts[] = {
        {"identity", sizeof(Identity)},
        {"possession", sizeof(Possession) - sizeof(Identity)},
        {"managed_value", sizeof(CCOMManagedValue) - sizeof(Possession)},
        {"network_link", sizeof(CCOMManagedAES24Link) - sizeof(CCOMManagedValue)},
        {"  of_which_path", sizeof(PackedAES24Path)},
        {"continuous", sizeof(CCOMManagedContinuous) - sizeof(CCOMManagedAES24Link)},
        {"  of_which_law", sizeof(ValueLaw)},
        {"discrete", sizeof(CCOMManagedDiscrete) - sizeof(CCOMManagedAES24Link)},
    };
    std::printf("Managed value layout (bytes):");
    for (const Part& part : parts)
        std::printf(" %s %zu;", part.name, part.bytes);
    std::printf(" continuous value %zu, discrete value %zu\n", sizeof(CCOMManagedContinuous),
                sizeof(CCOMManagedDiscrete));
    state.counters["continuous_value_bytes"] = sizeof(CCOMManagedContinuous);
    state.counters["discrete_value_bytes"] = sizeof(CCOMManagedDiscrete);
}
BENCHMARK(BM_ManagedValueLayout)->Iterations(1);

}  // namespace
}  // namespace korvalin
