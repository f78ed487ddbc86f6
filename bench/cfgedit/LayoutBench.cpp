// A configuration layout of 300 mixer boxes and 600 wires (each box's output feeds two inputs
// further on). Drawing the whole layout and one drag step of 50 boxes with their wires
// following should each fit in one frame (16 ms); feeding the compiler is timed beside them.
#include "bench/network/OfflineDesign.h"
#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "config/CompileGraph.h"
#include "config/ConfigurationInstance.h"
#include "gfx/RecordingDeviceContext.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "uikit/ScrollView.h"
#include "tests/support/RecordingWindowHost.h"

#include <benchmark/benchmark.h>

namespace korvalin {
namespace {

constexpr std::uint32_t kDevice = 768;  // 4760
constexpr std::uint32_t kMixer = 302;     // "In1".."In4", "Output"
// The smoke size must stay at 50 or more: the drag benchmark indexes the first 50 boxes without a
// check.
const int kBoxes = bench::SmokeSize(300, 60);  // the drag takes 50 of them

struct View : uikit::ScrollView {};

// One device whose layout holds the boxes in rows of 20, spaced 100 across and 80 down: box 21
// starts at (120, 100).
struct BigLayout : bench::OfflineDesign {
    BigLayout() : OfflineDesign(RegisterConfigurationEditorClasses)
    {
        device = network->CreateDevice(kDevice, CAES24Path("Net", "U1", ""));
        config = device->Configurations[0].get();
        layout = &dynamic_cast<CCFGLayoutModel&>(*config->Layout);
        std::vector<CCFGObjectBox*> boxes;
        for (int i = 0; i < kBoxes; ++i) {
            const int x = 20 + (i % 20) * 100, y = 20 + (i / 20) * 80;
            CDEVProcessingObjectInstance* object = network->AddProcessingObject(kMixer, config, device);
            if (!object)
                break;
            boxes.push_back(layout->AddObjectBox(*object, {x, y, x + 60, y + 60}));
        }
        // The indexes wrap round, so each box gets one wire on \"In1\" and one on \"In2\". With
        // 300 boxes, the last feeds box 0 and box 6. Using the real count keeps this right when
        // the loop above stopped early.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            CCFGPin* out = FindPin(*boxes[i], CCFGPin::kOutput, "Output");
            layout->Connect(*out, *FindPin(*boxes[(i + 1) % boxes.size()], CCFGPin::kInput, "In1"));
            layout->Connect(*out, *FindPin(*boxes[(i + 7) % boxes.size()], CCFGPin::kInput, "In2"));
        }
        layout->BindView(&view);
        // Drops any undo steps the building left, so the measurements start with an empty history.
        UndoHistory::Instance().Clear();
    }
    // `view` is destroyed before the base class with its network, so the layout must let go of it
    // first.
    ~BigLayout() { layout->BindView(nullptr); }

    CDEVDeviceInstance* device = nullptr;
    CDEVConfigurationInstance* config = nullptr;
    CCFGLayoutModel* layout = nullptr;
    View view;
    // Declared after `view` because it is constructed from it; members are initialised in this
    // order.
    uikit::RecordingWindowHost host{view, {2200, 1400}};
};

BigLayout& Layout()
{
    // Built at the first call and shared by the three benchmarks, so each must leave the layout as
    // the next expects it.
    static BigLayout layout;
    return layout;
}

void BM_DrawWholeLayout(benchmark::State& state)
{
    CCFGLayoutModel& m = *Layout().layout;
    gfx::RecordingDeviceContext dc({2200, 2000});
    for (auto _ : state) {
        m.Draw(dc);
        // Empties the recorder, which would otherwise gather the output of every iteration.
        dc.Clear();
    }
    state.counters["boxes"] = static_cast<double>(m.Boxes().size());
    state.counters["wires"] = static_cast<double>(m.WireList().size());
}
BENCHMARK(BM_DrawWholeLayout)->Unit(benchmark::kMillisecond);

void BM_Drag50BoxesOneStep(benchmark::State& state)
{
    CCFGLayoutModel& m = *Layout().layout;
    const std::vector<CCFGObjectBox*> boxes = m.Boxes();
    for (int i = 0; i < 50; ++i)
        m.SelectItem(boxes[static_cast<std::size_t>(i)], 1, {});
    // Taken once, yet it stays inside the first box: a step moves the box by 10 at most, and the
    // box is 60 high.
    const gfx::Point at = boxes[0]->ItemRect().Centre();
    int step = 10;
    for (auto _ : state) {
        m.OnLButtonDown(0, at, {});
        m.OnMouseMove(0, {at.x, at.y + step / 2}, {});
        m.OnMouseMove(0, {at.x, at.y + step}, {});
        m.OnLButtonUp(0, {at.x, at.y + step}, {});
        state.PauseTiming();
        // Each drag is an edit, so the history is emptied outside the measured time to keep it
        // from growing with the iterations.
        UndoHistory::Instance().Clear();
        state.ResumeTiming();
        // Reversing the step brings the boxes back every second iteration, so they don't wander
        // off however long the run.
        step = -step;
    }
    m.DeselectAllExcept({}, nullptr);
}
BENCHMARK(BM_Drag50BoxesOneStep)->Unit(benchmark::kMillisecond);

void BM_FeedTheCompiler(benchmark::State& state)
{
    BigLayout& big = Layout();
    for (auto _ : state) {
        // A fresh graph each time, so no iteration adds to the connections of the one before.
        CompileGraph graph;
        graph.Library = &big.library;
        graph.Device = big.device;
        graph.Configuration = big.config;
        graph.Flags = NoQuestions;
        benchmark::DoNotOptimize(big.layout->EmitConnections(graph));
    }
}
BENCHMARK(BM_FeedTheCompiler)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
