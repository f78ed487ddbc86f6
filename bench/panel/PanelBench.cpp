// The panel firmware's tick with a full page redraw, and a flush of the whole frame buffer
// through the controller model: the simulator must keep up with the knob (aim: a tick with a
// full redraw under 100 microseconds).
#include "panel/LcdControllerModel.h"
#include "panel/PanelDisplay.h"

#include "PanelFixture.h"

#include <benchmark/benchmark.h>

namespace {

using namespace korvalin::panel;
using namespace korvalin::panel::test;

struct LcdImage : LcdPixelSink {
    void SetLcdPixel(int x, int y, bool dark) override
    {
        std::uint8_t& b = bytes[static_cast<std::size_t>(y * 16 + x / 8)];
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
        b = dark ? (b & ~mask) : (b | mask);
    }
    std::array<std::uint8_t, 1024> bytes{};
};

PageEntry BusyPage(const World& w, const char* title, bool bitmap)
{
    PageEntry p = w.EmptyPage(title);
    p.keys[0] = World::Key(3, 0, "Gain");
    p.keys[0].parameter = w.P(kGainParam);
    p.keys[1] = World::Key(6, 1, "Mode");
    p.keys[1].parameter = w.P(kList3);
    p.keys[1].optionOffset = w.options[0];
    p.keys[2] = World::Key(3, 2, "Freq");
    p.keys[2].parameter = w.P(kFreq);
    p.keys[3] = World::Key(10, 3, "Level");
    p.keys[3].parameter = w.P(kLevel);
    p.keys[4] = World::Key(8, 4, "Mute");
    p.keys[4].parameter = w.P(kSwitch);
    p.keys[4].optionOffset = w.options[2];
    p.keys[5] = World::Key(1, 5, "Next");
    p.keys[5].parameter = 0;
    if (bitmap) {
        std::array<std::uint8_t, 1024> bits{};
        for (std::size_t i = 0; i < bits.size(); i += 3)
            bits[i] = 0x5A;
        p.bitmap = bits;
    }
    return p;
}

void BM_TickWithFullRedraw(benchmark::State& state)
{
    World w;
    LcdImage image;
    LcdControllerModel controller(image);
    w.data.pages = {PanelDataWriter::PageImage(BusyPage(w, "Main page", false)),
                    PanelDataWriter::PageImage(BusyPage(w, "Second\npage", true))};
    PanelFirmware fw(w.host, controller, w.data);
    std::uint32_t now = 1000;
    fw.FirmwareTick(now, true);
    fw.Encoder().AssignKey(0);
    std::uint32_t page = 0;
    for (auto _ : state) {
        // A page change loads the page, redraws it whole and flushes every changed byte.
        page ^= 1;
        fw.GoToPage(page);
        fw.FirmwareTick(++now, false);
        benchmark::DoNotOptimize(image.bytes.data());
    }
}
BENCHMARK(BM_TickWithFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_TickIdle(benchmark::State& state)
{
    World w;
    LcdImage image;
    LcdControllerModel controller(image);
    w.data.pages = {PanelDataWriter::PageImage(BusyPage(w, "Main page", false))};
    PanelFirmware fw(w.host, controller, w.data);
    std::uint32_t now = 1000;
    fw.FirmwareTick(now, true);
    for (auto _ : state)
        fw.FirmwareTick(++now, false);
}
BENCHMARK(BM_TickIdle)->Unit(benchmark::kMicrosecond);

void BM_FlushWholeFrameBuffer(benchmark::State& state)
{
    LcdImage image;
    LcdControllerModel controller(image);
    PanelDisplay display(controller);
    display.ClearDisplay();
    for (auto _ : state) {
        display.FillRect(0, 0, 127, 63, kInvert);  // every byte differs from what was sent
        display.FlushRegion(0, 0, 127, 63);
        benchmark::DoNotOptimize(image.bytes.data());
    }
}
BENCHMARK(BM_FlushWholeFrameBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
