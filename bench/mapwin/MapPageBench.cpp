// A map page of 1,000 faders and switches bound to the managed values of 20 devices: hit
// testing a point, drawing the page and storing plus loading it should each fit in one frame
// (16 ms); formatting a million values as text should take under half a second.
#include "BoundNetwork.h"

#include "controls/cCVSContinuousControl.h"
#include "controls/cCVSDiscreteControl.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/ValueText.h"
#include "mapwin/cCVSObjectList.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace korvalin {
namespace {

// GetKind answers the kind under which BigPage registers a factory for this same struct; the two
// must stay paired, as they do for BenchSwitch.
struct BenchFader : controls::cCVSContinuousControl {
    int GetKind() const override { return mapwin::kMapFader; }
    std::int32_t GetDescriptorCode() const override { return 256; }
};
struct BenchSwitch : controls::cCVSDiscreteControl {
    int GetKind() const override { return mapwin::kMapSwitch; }
    std::int32_t GetDescriptorCode() const override { return 0; }
    std::int16_t GetDescriptorCount() const override { return 2; }
};

constexpr int kControls = 1000;
constexpr int kColumns = 50;

struct BigPage {
    // The kinds are registered before the page is filled. 1,000 controls in 50 columns make 20
    // rows, and a 30 by 50 control in a 40 by 60 cell leaves a gap of 10 each way: control 999
    // lands in column 49, row 19, at (1960, 1140).
    BigPage()
    {
        mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new BenchFader; });
        mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new BenchSwitch; });
        page = std::make_unique<mapwin::cCVSObjectList>();
        values.FillPage<BenchFader, BenchSwitch>(*page, kControls, kColumns, {40, 60}, {30, 50});
        page->AttachView(nullptr);
    }
    // Declared before `page` so that it is built first and destroyed last: the controls are bound
    // to values that its destructor deletes with the registry.
    BoundNetwork values;
    std::unique_ptr<mapwin::cCVSObjectList> page;
};

BigPage& Page()
{
    // Built on the first call and then shared. The benchmarks call Page() before their loops, so
    // the setup is not timed.
    static BigPage page;
    return page;
}

void BM_HitTestPage(benchmark::State& state)
{
    mapwin::cCVSObjectList& page = *Page().page;
    // The first control covers (0, 0) to (30, 50) and its neighbour starts at x = 40, so this
    // point lies in just one control.
    const gfx::Point far{5, 5};  // under the first control: the walk goes through the whole list
    for (auto _ : state)
        benchmark::DoNotOptimize(page.HitTestItem(far));
}
BENCHMARK(BM_HitTestPage)->Unit(benchmark::kMillisecond);

void BM_DrawPage(benchmark::State& state)
{
    mapwin::cCVSObjectList& page = *Page().page;
    for (auto _ : state) {
        // A new context for each pass keeps one drawing from adding to the next; making and
        // destroying it is part of the measured time.
        gfx::RecordingDeviceContext dc;
        page.Draw(dc, {});
        benchmark::DoNotOptimize(dc);
    }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

void BM_StoreAndLoadPage(benchmark::State& state)
{
    mapwin::cCVSObjectList& page = *Page().page;
    for (auto _ : state) {
        platform::MemFile file;
        {
            // The inner scope destroys the storing archive before the file is rewound, so whatever
            // it still does at its end comes before the reading.
            platform::Archive out(file, platform::Archive::Mode::Store);
            page.Serialize(out);
        }
        file.SeekToBegin();
        mapwin::cCVSObjectList loaded;
        platform::Archive in(file, platform::Archive::Mode::Load);
        loaded.Serialize(in);
        // Compares the number of controls only, not their contents.
        if (loaded.ItemList().size() != kControls)
            state.SkipWithError("page lost controls");
    }
}
BENCHMARK(BM_StoreAndLoadPage)->Unit(benchmark::kMillisecond);

void BM_FormatMillionValues(benchmark::State& state)
{
    mapwin::ValueTextFormat format;
    const int values = bench::SmokeSize(1'000'000, 1'000);
    for (auto _ : state) {
        std::size_t total = 0;
        for (int i = 0; i < values; ++i) {
            // Runs from -18,625,000 at i = 0 through zero at i = 500,000, so a full run formats
            // both signs; the units cycle through 0 to 6.
            format.value = (i - 500000) * 37.25;
            format.units = i % 7;
            // Summing the lengths gives every formatted text a use, so the work cannot be dropped
            // as dead code.
            total += mapwin::FormatValueWithUnits(format).size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FormatMillionValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
