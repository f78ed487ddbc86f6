// Speed of a large network: 200 devices of the 4760II with 64 processing objects each (and
// every object's managed values), built, stored through the design-file archive and loaded
// into a second design.
#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "model/CStringList.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"
#include "values/ValueClasses.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace korvalin {
namespace {

const int kDevices = bench::SmokeSize(200, 2);
const int kObjects = bench::SmokeSize(64, 4);
constexpr std::uint32_t kType = 773;
constexpr std::uint32_t kClasses[] = {300, 310, 302, 360};

/// A design as the program keeps one: the document owns the network object, which the
/// preset stores hold and let go of as objects come and go.
struct Design {
    explicit Design(const PRSInfo& library)
    {
        SetDesignRegistry(&registry);
        network = new CDEVInfo(registry, &library);
        registry.AddOwned(network, &document);
    }
    ~Design()
    {
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
    }
    ObjectRegistry registry;
    PossessionOwner document{&registry};
    CDEVInfo* network = nullptr;
};

struct Setup {
    Setup()
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
    }
    platform::RecordingUiServices ui;
    PRSInfo library;
};

/// Processor time of this process: on a machine shared with other builds the wall-clock
/// figures wander, this one much less.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Setup& Shared()
{
    static Setup setup;
    return setup;
}

/// Adds one device with its processing objects; the number of objects made.
std::size_t AddDevice(Design& design, int index)
{
    std::size_t objects = 0;
    CDEVDeviceInstance* device =
        design.network->CreateDevice(kType, CAES24Path("Net", "U" + std::to_string(index + 1), ""));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    for (int o = 0; o < kObjects; ++o)
        if (design.network->AddProcessingObject(kClasses[o % 4], config, device))
            ++objects;
    return objects;
}

std::size_t Build(Design& design, int devices = kDevices)
{
    std::size_t objects = 0;
    for (int d = 0; d < devices; ++d)
        objects += AddDevice(design, d);
    return objects;
}

std::vector<std::uint8_t> Store(Design& design)
{
    SetDesignRegistry(&design.registry);
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    design.network->Serialize(out);
    out.Close();
    return file.Data();
}

/// Reads the network from a file that holds the stored bytes (made before the clock starts:
/// a design opened from disk is read through a buffer, never copied whole first).
void Load(Design& design, platform::MemFile& file)
{
    platform::Archive in(file, platform::Archive::Mode::Load);
    design.network->Serialize(in);
    CStringList report;
    design.registry.ValidateAfterLoad(report);
}

void BM_BuildNetwork(benchmark::State& state)
{
    Setup& setup = Shared();
    const auto devices = static_cast<int>(state.range(0));
    std::size_t objects = 0;
    double buildCpu = 0.0, teardownCpu = 0.0;
    for (auto _ : state) {
        // The time counts the design's closing too; the counters tell the two apart.
        double cpu = CpuSeconds();
        {
            Design design(setup.library);
            objects = Build(design, devices);
            benchmark::DoNotOptimize(objects);
            buildCpu = CpuSeconds() - cpu;
            cpu = CpuSeconds();
        }
        teardownCpu = CpuSeconds() - cpu;
    }
    state.counters["build_cpu_s"] = buildCpu;
    state.counters["close_cpu_s"] = teardownCpu;
    state.counters["build_cpu_ms_per_device"] = buildCpu * 1000.0 / devices;
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Three sizes: the cost per device stays flat as the design grows.
BENCHMARK(BM_BuildNetwork)
    ->Arg(bench::SmokeSize(50, 1))
    ->Arg(bench::SmokeSize(100, 2))
    ->Arg(kDevices)
    ->Unit(benchmark::kMillisecond);

/// Times `edit` on a design of range(0) devices, built and closed outside the clock; the
/// processor milliseconds of the last run.
template <class Edit>
double TimeEditOfBuiltDesign(benchmark::State& state, Edit edit)
{
    Setup& setup = Shared();
    const auto devices = static_cast<int>(state.range(0));
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto design = std::make_unique<Design>(setup.library);
        Build(*design, devices);
        state.ResumeTiming();
        const double before = CpuSeconds();
        edit(*design, devices);
        cpu = CpuSeconds() - before;
        state.PauseTiming();
        design.reset();
        state.ResumeTiming();
    }
    return cpu * 1000.0;
}

/// One more device of 64 objects added to a design of range(0) devices: the edit a user makes
/// on a show-size design.
void BM_AddDeviceToDesign(benchmark::State& state)
{
    state.counters["add_cpu_ms"] = TimeEditOfBuiltDesign(
        state, [](Design& design, int devices) { benchmark::DoNotOptimize(AddDevice(design, devices)); });
}
BENCHMARK(BM_AddDeviceToDesign)
    ->Arg(bench::SmokeSize(50, 1))
    ->Arg(bench::SmokeSize(100, 2))
    ->Arg(kDevices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// One device of a design of range(0) devices deleted with its objects, their values and
/// stores: every store of the design loses what it stored of the device.
void BM_DeleteDeviceFromDesign(benchmark::State& state)
{
    state.counters["delete_cpu_ms"] = TimeEditOfBuiltDesign(state, [](Design& design, int devices) {
        CDEVInfo& network = *design.network;
        benchmark::DoNotOptimize(network.DeleteDevice(network.GetDevices()[static_cast<std::size_t>(devices / 2)]));
    });
}
BENCHMARK(BM_DeleteDeviceFromDesign)
    ->Arg(bench::SmokeSize(50, 1))
    ->Arg(bench::SmokeSize(100, 2))
    ->Arg(kDevices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// One processing object of the middle device removed from a design of range(0) devices.
void BM_RemoveObjectFromDesign(benchmark::State& state)
{
    state.counters["remove_cpu_ms"] = TimeEditOfBuiltDesign(state, [](Design& design, int devices) {
        CDEVDeviceInstance* device = design.network->GetDevices()[static_cast<std::size_t>(devices / 2)];
        CDEVProcessingObjectInstance* object = device->GetObjectList().front();
        design.network->RemoveProcessingObject(object, device->Configurations[0].get(), device);
    });
}
BENCHMARK(BM_RemoveObjectFromDesign)
    ->Arg(bench::SmokeSize(50, 1))
    ->Arg(kDevices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_StoreAndLoadNetwork(benchmark::State& state)
{
    Setup& setup = Shared();
    auto source = std::make_unique<Design>(setup.library);
    const std::size_t objects = Build(*source);
    std::size_t registered = 0;
    double loadSeconds = 0.0, storeSeconds = 0.0, loadCpu = 0.0, storeCpu = 0.0;
    for (auto _ : state) {
        auto stored = std::chrono::steady_clock::now();
        double cpu = CpuSeconds();
        std::vector<std::uint8_t> bytes = Store(*source);
        storeCpu = CpuSeconds() - cpu;
        storeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stored).count();
        Design target(setup.library);
        platform::MemFile file(bytes);
        auto start = std::chrono::steady_clock::now();
        cpu = CpuSeconds();
        Load(target, file);
        loadCpu = CpuSeconds() - cpu;
        loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        registered = static_cast<std::size_t>(target.registry.GetRegisteredCount());
        state.counters["bytes"] = static_cast<double>(bytes.size());
        SetDesignRegistry(&source->registry);
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["registered"] = static_cast<double>(registered);
    state.counters["load_s"] = loadSeconds;
    state.counters["store_s"] = storeSeconds;
    state.counters["load_cpu_s"] = loadCpu;
    state.counters["store_cpu_s"] = storeCpu;
    state.counters["registered/s"] =
        benchmark::Counter(static_cast<double>(registered) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreAndLoadNetwork)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
