// Speed of the configuration compiler on the largest configuration that fits a 4760: eight
// lanes from "In1".."In8" to "Out1".."Out8", each a chain of equalisers and gains, grown until
// the allocation no longer fits. A full compile and a resource check as the background worker
// runs it (graph built, copied, allocated).
#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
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
// The lanes take these in turn by round: the first eight objects are 310, the next eight 300, then
// 310 again.
constexpr std::uint32_t kClasses[] = {310, 300};
constexpr int kLanes = 8;
constexpr gfx::Rect kBlock{0, 0, 40, 20};
constexpr gfx::Rect kBox{0, 0, 40, 40};

// A complete network with one device and its configuration, holding the given number of processing
// objects. It installs itself as the global design registry and clears that on destruction, so two
// of these must not be alive at once.
struct Design {
    Design(const PRSInfo& library, int objects)
    {
        // Set before anything is created, so that code asking for the global registry during
        // construction finds this one.
        SetDesignRegistry(&registry);
        network = new CDEVInfo(registry, &library);
        // Owned by the design as the document owns it: the preset stores let go of it.
        registry.AddOwned(network, &document);
        device = network->CreateDevice(kType, CAES24Path("Net", "U1", ""));
        config = device->Configurations[0].get();
        // A cast to a reference throws std::bad_cast if the configuration has another kind of
        // layout, rather than going on with a null pointer.
        auto& layout = dynamic_cast<CCFGLayoutModel&>(*config->Layout);
        auto in = [&](const std::string& name) { return layout.AddInputBlock(name, {name}, kBlock)->ports.front().get(); };
        auto out = [&](const std::string& name) { return layout.AddOutputBlock(name, {name}, kBlock)->ports.front().get(); };
        auto pin = [](CCFGObjectBox* box, int kind, const char* name) { return FindPin(*box, kind, name); };
        // The end of each lane's chain so far; null means that the lane has no box yet and must
        // start from its input block.
        std::vector<CCFGObjectBox*> last(kLanes, nullptr);
        std::vector<diagram::CDiagramPort*> inputs;
        for (int k = 0; k < kLanes; ++k)
            inputs.push_back(in("In" + std::to_string(k + 1)));
        for (int o = 0; o < objects; ++o) {
            // Objects are dealt out lane by lane. Object 17 goes to lane 1 in round 2, gets class
            // 310 and is fed by object 9, so lane lengths differ by at most one.
            const int lane = o % kLanes;
            CCFGObjectBox* box =
                layout.AddObjectBox(*network->AddProcessingObject(kClasses[(o / kLanes) % 2], config, device), kBox);
            auto* from = last[lane] ? pin(last[lane], CCFGPin::kOutput, "Output")
                                    : static_cast<CCFGPin*>(inputs[static_cast<std::size_t>(lane)]);
            layout.Connect(*from, *pin(box, CCFGPin::kInput, "Input"));
            last[lane] = box;
        }
        // Only lanes that hold a box get an output block. With at least eight objects that is all
        // of them.
        for (int k = 0; k < kLanes; ++k)
            if (last[k])
                layout.Connect(*pin(last[k], CCFGPin::kOutput, "Output"),
                               *static_cast<CCFGPin*>(out("Out" + std::to_string(k + 1))));
    }
    ~Design()
    {
        // The objects are deleted here, while the registry and the document are still alive, since
        // members go only after this body. The global pointer is cleared last so that it does not
        // outlive the registry.
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
    }
    // The registry must stay declared before the document, which is constructed with its address.
    // The raw pointers below do not own what they point to.
    ObjectRegistry registry;
    PossessionOwner document{&registry};
    CDEVInfo* network = nullptr;
    CDEVDeviceInstance* device = nullptr;
    CDEVConfigurationInstance* config = nullptr;
};

// What both benchmarks share: the registered classes, the loaded library and the size of the
// largest design that fits.
struct Setup {
    Setup()
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        RegisterConfigurationEditorClasses();
        LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
        // The largest size that still fits, in steps of one object (a smoke run takes the
        // smallest).
        const int most = bench::SmokeSize(1 << 20, kLanes);
        // Each size is tried on a new design, and the search ends at the first one that fails: if
        // 41 objects were refused, the result would be 40. If even eight do not compile, largest
        // stays 0.
        for (int n = kLanes; n <= most; ++n) {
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
    // Built on the first call and kept for the rest of the run. The search creates and destroys
    // designs, resetting the global registry each time, so this must be called before a benchmark
    // makes its own Design.
    static Setup setup;
    return setup;
}

void BM_CompileLargest4760(benchmark::State& state)
{
    Setup& setup = Shared();
    // The design is built once outside the timed loop; only the compiler is new in each pass.
    Design design(setup.library, setup.largest);
    std::size_t primitives = 0;
    std::int32_t usage = 0;
    for (auto _ : state) {
        ConfigurationCompiler compiler;
        if (!compiler.Compile(design.device, design.config, nullptr, NoQuestions))
            state.SkipWithError("the configuration did not compile");
        // Copied out because the compiler is gone at the end of the pass, while the counters are
        // set after the loop.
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
        // Building the graph, handing it over and checking it are all timed. The check works from
        // the adopted graph, so the order of these calls matters.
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

