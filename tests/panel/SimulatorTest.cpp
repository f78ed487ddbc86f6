// The simulator's host side: knob bearings to encoder counts, keys and the end button, LCD
// colours, and the firmware thread handing whole frames over without a window.
#include "panel/PanelSimulator.h"

#include "PanelFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace korvalin::panel {
namespace {

using namespace test;

void Load(PanelSimulator& sim, const World& w, const std::vector<PageEntry>& pages)
{
    sim.Start();
    for (const PageEntry& p : pages)
        sim.AddImage(PanelDataWriter::PageImage(p));
    sim.SetParameterBlock(w.data.parameterBlock);
    sim.SetTypeBlock(w.data.typeBlock);
    sim.SetOptionBlock(w.data.optionBlock);
}

/// Waits for `done` with a generous bound that only a hang reaches.
template <class F>
bool Eventually(F done)
{
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST(Simulator, KnobTurnGivesAtMostFifteenCountsPerRadian)
{
    auto turn = [](int moves) {
        PanelSimulator sim;
        const int r = 30;
        sim.MouseDown(PanelFace::kKnobCentreX, PanelFace::kKnobCentreY - r);
        int total = 0;
        for (int i = 1; i <= moves; ++i) {
            const double b = 2 * std::numbers::pi * i / moves;
            sim.MouseMove(PanelFace::kKnobCentreX + static_cast<int>(std::lround(r * std::sin(b))),
                          PanelFace::kKnobCentreY - static_cast<int>(std::lround(r * std::cos(b))));
            total += sim.TakeEncoderDelta();
        }
        sim.MouseUp(PanelFace::kKnobCentreX, PanelFace::kKnobCentreY - r);
        return total;
    };
    const int few = turn(8), many = turn(400);
    EXPECT_LE(few, 94);
    EXPECT_GE(few, 85);
    EXPECT_LT(many, few);  // each time counts are made the fraction left over is dropped
    EXPECT_GT(many, 0);
}

TEST(Simulator, KeysArrowsAndTheEndButton)
{
    PanelSimulator sim;
    int ends = 0;
    sim.onEnd = [&] { ++ends; };
    sim.KeyDown(SimulatorKey::Digit3);
    EXPECT_EQ(sim.KeyState(2), 1);
    EXPECT_EQ(sim.CapturedRegion(), 2);
    sim.KeyUp(SimulatorKey::Digit3);
    EXPECT_EQ(sim.KeyState(2), 0);
    EXPECT_EQ(sim.CapturedRegion(), -1);

    // A tap let go before the firmware's next read is still read as pressed, once.
    sim.KeyDown(SimulatorKey::Digit1);
    sim.KeyUp(SimulatorKey::Digit1);
    EXPECT_EQ(sim.KeyState(0), 1);
    EXPECT_EQ(sim.KeyState(0), 0);

    sim.KeyDown(SimulatorKey::Up);
    sim.KeyDown(SimulatorKey::Up);
    EXPECT_EQ(sim.TakeEncoderDelta(), 1);  // counts replace, they do not add up
    sim.KeyDown(SimulatorKey::Down);
    EXPECT_EQ(sim.TakeEncoderDelta(), -1);
    EXPECT_EQ(sim.TakeEncoderDelta(), 0);
    EXPECT_NEAR(sim.KnobAngle(), 0.1, 1e-9);

    const FaceRect end = PanelFace::kRegions[PanelFace::kEndRegion];
    sim.MouseDown(end.left + 5, end.top + 5);
    sim.MouseUp(end.left - 20, end.top + 5);
    EXPECT_EQ(ends, 0);
    sim.MouseDown(end.left + 5, end.top + 5);
    sim.MouseUp(end.left + 6, end.top + 6);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(sim.KnobOutline().size(), 31u);
    EXPECT_EQ(sim.KnobOutline().front(), sim.KnobOutline().back());
}

TEST(Simulator, LcdColoursFromBacklightAndContrast)
{
    EXPECT_EQ(PanelSimulator::ColoursFor(255, 128), (LcdColours{255, 0}));
    EXPECT_EQ(PanelSimulator::ColoursFor(255, 64), (LcdColours{127, 0}));
    EXPECT_EQ(PanelSimulator::ColoursFor(0, 192), (LcdColours{155, 77}));

    // From the panel's own parameters: level 5 as backlight, 200 as contrast (-> 164).
    World w;
    PanelSimulator sim([] { return 0u; });
    Load(sim, w, {w.EmptyPage("C")});
    sim.SetBacklightParameter(w.P(kLevel));
    sim.SetContrastParameter(w.P(kGainParam));
    sim.RunPass();
    EXPECT_EQ(sim.Colours(), PanelSimulator::ColoursFor(5, 0 / 2 + 64));
}

TEST(Simulator, RepaintsArePacedOnTheInjectedClock)
{
    World w;
    std::uint32_t now = 0;
    PanelSimulator sim([&now] { return now; });
    PageEntry page = w.EmptyPage("Paced");
    page.keys[0] = World::Key(3, 0, "Lvl");
    page.keys[0].parameter = w.P(kLevel);
    Load(sim, w, {page});
    int frames = 0;
    sim.onFrame = [&] { ++frames; };
    sim.RunPass();
    sim.KeyDown(SimulatorKey::Digit1);
    for (int i = 0; i < 100; ++i) {  // 500 ms, the value changing at every pass
        now += 5;
        sim.KeyDown(i % 2 ? SimulatorKey::Up : SimulatorKey::Down);
        sim.RunPass();
    }
    EXPECT_GE(frames, 8);
    EXPECT_LE(frames, 11);
}

TEST(Simulator, FirmwareThreadHandsOverWholeFrames)
{
    World w;
    PanelSimulator sim;
    PageEntry page = w.EmptyPage("Thread");
    page.keys[0] = World::Key(3, 0, "Lvl");
    page.keys[0].parameter = w.P(kLevel);
    Load(sim, w, {page});
    std::atomic<int> frames{0};
    sim.onFrame = [&] { ++frames; };
    sim.StartThread();
    ASSERT_TRUE(Eventually([&] { return frames > 0; }));
    sim.KeyDown(SimulatorKey::Digit1);
    ASSERT_TRUE(Eventually([&] { return sim.WithFirmware([](PanelFirmware* f) { return f && f->Key(0).lit; }); }));
    sim.KeyUp(SimulatorKey::Digit1);
    sim.KeyDown(SimulatorKey::Up);
    ASSERT_TRUE(Eventually([&] { return sim.WithFirmware([&](PanelFirmware* f) { return f->Tables().Value(w.P(kLevel)) == 6; }); }));
    sim.Stop();
    EXPECT_FALSE(sim.Running());
    // After the thread ended, the LCD image is the frame buffer as the firmware last flushed it.
    PanelSimulator again;
    Load(again, w, {page});
    again.RunPass();
    again.RunPass();
    const PreviewBitmap lcd = again.LcdImage();
    const int mismatches = again.WithFirmware([&](PanelFirmware* f) {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                n += PreviewRenderer::Bit(lcd, x, y) == f->Display().Pixel(x, y);
        return n;
    });
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace korvalin::panel
