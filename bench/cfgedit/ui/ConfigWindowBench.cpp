// Speed of a configuration window on a layout of 300 mixers and 600 wires (each mixer feeds the
// next two): a full repaint of the layout, one step of dragging a box, and the background check
// after an edit (the user-interface thread's part, and the whole check until the gauge shows
// it). Aim: repaint and drag step under 16 ms; the check's UI-thread part far below that.
#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/window/CCFGFrame.h"
#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/RecordingUiServices.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"
#include "values/ValueClasses.h"
#include "bench/ui/QtBench.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace korvalin {
namespace {

constexpr std::uint32_t kType = 768;    // 4760
constexpr std::uint32_t kMixer = 302;   // "In1".."In4", "Output"
const int kBoxes = bench::SmokeSize(300, 20);
constexpr int kColumns = 20;

/// The program, a design with one device whose layout holds the mixers, and its window.
struct Window {
    Window()
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        RegisterConfigurationEditorClasses();
        LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
        DeviceNameCounter().Reset();
        ProcessingObjectNameCounter().Reset();
        SetDesignRegistry(&registry);
        network = new CDEVInfo(registry, &library);
        registry.AddOwned(network, &document);
        device = network->CreateDevice(kType, CAES24Path("Net", "U1", ""));
        CDEVConfigurationInstance* config = device->Configurations[0].get();
        auto& layout = dynamic_cast<CCFGLayoutModel&>(*config->Layout);
        std::vector<CCFGObjectBox*> boxes;
        for (int i = 0; i < kBoxes; ++i) {
            const gfx::Rect at = gfx::Rect::FromSize({20 + 110 * (i % kColumns), 20 + 90 * (i / kColumns)}, {60, 60});
            // The device's handles may run out before the last box: the layout holds what fits.
            CDEVProcessingObjectInstance* mixer = network->AddProcessingObject(kMixer, config, device);
            if (!mixer)
                break;
            boxes.push_back(layout.AddObjectBox(*mixer, at));
        }
        placed = static_cast<int>(boxes.size());
        for (int i = 0; i + 1 < placed; ++i)
            for (int step : {1, 2})
                if (i + step < placed)
                    layout.Connect(*FindPin(*boxes[i], CCFGPin::kOutput, "Output"),
                                   *FindPin(*boxes[i + step], CCFGPin::kInput, step == 1 ? "In1" : "In2"));
        UndoHistory::Instance().Clear();
        checks = std::make_unique<CDEVBackgroundCompile>(
            *network, [](CDEVConfigurationInstance& c, const ResourceCheckResult& r) { cfgwin::RedrawView(c, r); });
        window = std::make_unique<cfgwin::ui::ConfigWindow>(registry);
        window->resize(1280, 900);
        window->show();
        QApplication::processEvents();
        Settle();
    }
    ~Window()
    {
        window.reset();
        checks.reset();
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
        platform::SetUi(nullptr);
    }
    /// Every check queued so far has shown its result.
    void Settle()
    {
        checks->WaitForChecks();
        ui.RunPosted();
        while (checks->CompleteBackgroundCompile()) {
        }
    }
    cfgwin::CCFGDeviceLayoutView& View() { return window->Frame().LayoutView(); }

    platform::RecordingUiServices ui;
    PRSInfo library;
    ObjectRegistry registry;
    PossessionOwner document{&registry};
    CDEVInfo* network = nullptr;
    CDEVDeviceInstance* device = nullptr;
    int placed = 0;
    std::unique_ptr<CDEVBackgroundCompile> checks;
    std::unique_ptr<cfgwin::ui::ConfigWindow> window;
};

Window& Shared()
{
    return bench::SharedUntilQtEnds<Window>();
}

void Send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

void BM_Repaint(benchmark::State& state)
{
    Window& w = Shared();
    QWidget& viewport = w.window->LayoutHost().Viewport();
    for (auto _ : state)
        viewport.repaint();
    state.counters["boxes"] = w.placed;
    state.counters["wires"] = static_cast<double>(w.View().Model()->WireList().size());
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state)
{
    Window& w = Shared();
    QWidget& viewport = w.window->LayoutHost().Viewport();
    const QPoint press(20 + 110 * 3 + 30, 20 + 90 * 2 + 8);  // the title of a box in the third row
    Send(&viewport, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    int dx = 0;
    for (auto _ : state) {
        dx = dx == 12 ? 0 : dx + 1;
        Send(&viewport, QEvent::MouseMove, press + QPoint(dx, dx), Qt::LeftButton);
        viewport.repaint();
    }
    Send(&viewport, QEvent::MouseButtonRelease, press, Qt::NoButton, Qt::LeftButton);
    w.Settle();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

/// The user-interface thread's part of the check after an edit: the graph built and queued.
void BM_CheckQueued(benchmark::State& state)
{
    Window& w = Shared();
    for (auto _ : state) {
        w.View().RestartResourceCheck();
        w.View().OnTimer(cfgwin::kResourceCheckTimer);
        state.PauseTiming();
        w.Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckQueued)->Unit(benchmark::kMillisecond);

/// The whole check after an edit, until the gauge shows its result.
void BM_CheckToGauge(benchmark::State& state)
{
    Window& w = Shared();
    for (auto _ : state) {
        w.View().RestartResourceCheck();
        w.View().OnTimer(cfgwin::kResourceCheckTimer);
        w.Settle();
    }
    state.counters["usage%"] = w.window->Frame().ObjectsPane().Gauge().value;
}
BENCHMARK(BM_CheckToGauge)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
