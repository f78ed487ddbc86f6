// The response graphs as the map window draws them on every device change while a band is
// dragged: the whole control (background, 0 dB line, curve, handles, markers) through the
// device context. The aim is under 2 ms a graph.
#include "controls/cCVSGraphicEqGraph.h"
#include "controls/cCVSParametricEqGraph.h"
#include "gfx/RecordingDeviceContext.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace korvalin;

// 1,000 columns of curve inside the 10-pixel inset.
constexpr gfx::Rect kRect{0, 0, 1020, 300};

void ParametricEqGraphDraw(benchmark::State& state)
{
    controls::cCVSParametricEqGraph graph;
    graph.SetRect(kRect);
    for (int i = 0; i < 8; ++i) {
        const int band = graph.AddLocalBand(40.0 * std::pow(2.0, i * 1.2), (i % 2 == 0 ? 1.0 : -1.0) * (3.0 + i));
        if (i == 0)
            graph.ApplyBandCommand(band, controls::EqBandCommand::kLowShelf);
        if (i == 7)
            graph.ApplyBandCommand(band, controls::EqBandCommand::kHighShelf);
    }
    gfx::RecordingDeviceContext dc({kRect.right, kRect.bottom});
    for (auto _ : state) {
        dc.Clear();
        graph.Draw(dc, {});
        benchmark::DoNotOptimize(dc.Calls().size());
    }
}
BENCHMARK(ParametricEqGraphDraw)->Unit(benchmark::kMicrosecond);

void GraphicEqGraphThirtyBandsDraw(benchmark::State& state)
{
    controls::cCVSGraphicEqGraph graph;
    graph.SetRect(kRect);
    controls::GraphicEqResponse& response = graph.Response();
    response = controls::GraphicEqResponse(30);
    response.SetSharpnessValue(1.0);
    for (int band = 0; band < 30; ++band)
        response.SetGain(band, (band % 5) * 3.0 - 6.0);
    gfx::RecordingDeviceContext dc({kRect.right, kRect.bottom});
    for (auto _ : state) {
        dc.Clear();
        graph.Draw(dc, {});
        benchmark::DoNotOptimize(dc.Calls().size());
    }
}
BENCHMARK(GraphicEqGraphThirtyBandsDraw)->Unit(benchmark::kMicrosecond);

} // namespace
