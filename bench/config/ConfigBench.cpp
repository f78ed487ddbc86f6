// Speed of the configuration compiler on the largest configuration that fits a 4760: eight
// lanes from "In1".."In8" to "Out1".."Out8", each a chain of equalisers and gains, grown until
// the allocation no longer fits. A full compile and a resource check as the background worker
// runs it (graph built, copied, allocated).
#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceInstance.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "values/ValueClasses.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace korvalin {
namespace {

constexpr std::uint32_t kType = 768;  // 4760
constexpr std::uint32_t kClasses[] = {310, 300};
constexpr int kLanes = 8;

struct Design {
    Design(const PRSInfo& library, int objects)
    {
        SetDesignRegistry(&registry);
        network = new CDEVInfo(registry, &library);
        registry.AddOwned(network, nullptr);
        device = network->CreateDevice(kType, CAES24Path("Net", "U1", ""));
        config = device->Configurations[0].get();
        CCFGLayoutModel& layout = config->Layout;
        std::vector<CCFGObjectBox*> last(kLanes, nullptr);
        std::vector<CCFGPin*> inputs;
        for (int k = 0; k < kLanes; ++k)
            inputs.push_back(layout.AddPin(CCFGPin::kInputBlock, "In" + std::to_string(k + 1)));
        for (int o = 0; o < objects; ++o) {
            const int lane = o % kLanes;
            CCFGObjectBox* box = layout.AddBox(network->AddProcessingObject(kClasses[(o / kLanes) % 2], config, device));
            if (last[lane])
                layout.Wire(last[lane], "Output", box, "Input");
            else
                layout.Wire(inputs[static_cast<std::size_t>(lane)], box, "Input");
            last[lane] = box;
        }
        for (int k = 0; k < kLanes; ++k)
            if (last[k])
                layout.Wire(last[k], "Output", layout.AddPin(CCFGPin::kOutputBlock, "Out" + std::to_string(k + 1)));
    }
    ~Design()
    {
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
    }
    ObjectRegistry registry;
    CDEVInfo* network = nullptr;
    CDEVDeviceInstance* device = nullptr;
    CDEVConfigurationInstance* config = nullptr;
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
        // The largest size that still fits, in steps of one object.
        for (int n = kLanes;; ++n) {
            Design design(library, n);
            ConfigurationCompiler compiler;
            if (!compiler.Compile(design.device, design.config, nullptr, NoQuestions | StopAfterAllocation))
                break;
            largest = n;
        }
    }
    platform::RecordingUiServices ui;
    PRSInfo library;
    int largest = 0;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void BM_CompileLargest4760(benchmark::State& state)
{
    Setup& setup = Shared();
    Design design(setup.library, setup.largest);
    std::size_t primitives = 0;
    std::int32_t usage = 0;
    for (auto _ : state) {
        ConfigurationCompiler compiler;
        if (!compiler.Compile(design.device, design.config, nullptr, NoQuestions))
            state.SkipWithError("the configuration did not compile");
        primitives = compiler.Primitives.size();
        usage = compiler.UsagePercent;
    }
    state.counters["objects"] = setup.largest;
    state.counters["primitives"] = static_cast<double>(primitives);
    state.counters["usage_%"] = usage;
}
BENCHMARK(BM_CompileLargest4760)->Unit(benchmark::kMillisecond);

void BM_ResourceCheckLargest4760(benchmark::State& state)
{
    Setup& setup = Shared();
    Design design(setup.library, setup.largest);
    std::int32_t usage = 0;
    for (auto _ : state) {
        CompileGraph graph;
        graph.Build(design.device, design.config, nullptr, NoQuestions | StopAfterAllocation);
        ConfigurationCompiler compiler;
        compiler.AdoptGraph(graph);
        compiler.CheckResourcesLocked(NoQuestions | StopAfterAllocation);
        usage = compiler.UsagePercent;
    }
    state.counters["objects"] = setup.largest;
    state.counters["usage_%"] = usage;
}
BENCHMARK(BM_ResourceCheckLargest4760)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin

