// Equaliser curves are recomputed on every device change while a band is dragged; the aim is
// under 2 ms a curve.
#include "controls/FilterSection.h"
#include "controls/GraphicEqResponse.h"
#include "controls/ResponsePlot.h"
#include "gfx/RecordingDeviceContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace korvalin;

// Times the computing and drawing of equaliser curves 1,000 columns wide. Two benchmarks use the
// eight sections from EightBands: one turns each column into a frequency, a combined gain and a
// pixel, the other draws the curve into a recording device context. The third asks a 30-band
// graphic equaliser for its response directly, with no plot between. Setup stays outside the timed
// loops, so one iteration is one whole curve.
constexpr int kColumns = 1000;

std::vector<controls::FilterSection> EightBands()
{
    std::vector<controls::FilterSection> sections;
    for (int i = 0; i < 8; ++i) {
        const auto type = i == 0 ? controls::FilterSection::kLowShelf
                          : i == 7 ? controls::FilterSection::kHighShelf
                                   : controls::FilterSection::kBell;
        controls::FilterSection& section = sections.emplace_back(type);
        // Centres lie 1.2 octaves apart, from 40 Hz at i = 0 to 40 * 2^8.4, about 13.5 kHz, at i =
        // 7, so they all fall inside the plotted 20 Hz to 20 kHz.
        const double hz = 40.0 * std::pow(2.0, i * 1.2);
        const double gain = (i % 2 == 0 ? 1.0 : -1.0) * (3.0 + i);
        section.IsBell() ? section.SetBell(hz, gain, 1.0 + i * 0.5) : section.SetShelf(hz, gain, 0.8);
    }
    return sections;
}

void ParametricCurveCompute(benchmark::State& state)
{
    const auto sections = EightBands();
    controls::ResponsePlot plot;
    plot.SetGainRange(12.0, -12.0, 0, 300);
    plot.SetFrequencyRange(20.0, 20000.0, 0, kColumns);
    for (auto _ : state) {
        int sum = 0;
        for (int x = 0; x < kColumns; ++x)
            sum += plot.PixelOfGain(controls::CombinedResponseDb(sections, plot.FrequencyOfPixel(x)));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ParametricCurveCompute)->Unit(benchmark::kMicrosecond);

void ParametricCurveDraw(benchmark::State& state)
{
    const auto sections = EightBands();
    controls::ResponsePlot plot;
    plot.SetGainRange(12.0, -12.0, 0, 300);
    plot.SetFrequencyRange(20.0, 20000.0, 0, kColumns);
    gfx::RecordingDeviceContext dc({kColumns, 300});
    for (auto _ : state) {
        // The context keeps the calls made on it, so without this the list would grow with each
        // curve.
        dc.Clear();
        controls::DrawResponseCurve(dc, plot, 0, kColumns, sections, 0xFFFFFF);
        benchmark::DoNotOptimize(dc.Calls().size());
    }
}
BENCHMARK(ParametricCurveDraw)->Unit(benchmark::kMicrosecond);

void GraphicEqThirtyBands(benchmark::State& state)
{
    controls::GraphicEqResponse eq(30);
    eq.SetSharpnessValue(1.0);
    for (int band = 0; band < 30; ++band)
        eq.SetGain(band, (band % 5) * 3.0 - 6.0);
    const double low = std::log10(eq.LowestFrequency());
    // Equal steps in the logarithm: column 0 is the lowest frequency, column 999 one step short of
    // the highest.
    const double step = (std::log10(controls::GraphicEqResponse::kHighestFrequency) - low) / kColumns;
    for (auto _ : state) {
        double sum = 0.0;
        for (int x = 0; x < kColumns; ++x)
            sum += eq.ResponseDb(std::pow(10.0, low + x * step)).value_or(0.0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(GraphicEqThirtyBands)->Unit(benchmark::kMicrosecond);

} // namespace
