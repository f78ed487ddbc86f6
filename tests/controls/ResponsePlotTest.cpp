// The equaliser plot's axes and curve: a handle or curve drawn at the wrong pixel, or a deep
// notch whose pixel overflows the drawing calls, shows the engineer a response that is not there.
#include "controls/ResponsePlot.h"

#include "gfx/RecordingDeviceContext.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvalin::test {
namespace {

using controls::FilterSection;
using controls::ResponsePlot;

// 20 Hz to 20 kHz over 200 pixels (200/3 pixels a decade); +12 dB at y 0 to -12 dB at y 100.
ResponsePlot StandardPlot()
{
    ResponsePlot plot;
    // Gain falls as y grows: 24 dB over 100 pixels is 0.24 dB a pixel, so 6 dB lies at (12 - 6) /
    // 0.24 = 25.
    EXPECT_TRUE(plot.SetGainRange(12.0, -12.0, 0, 100));
    EXPECT_TRUE(plot.SetFrequencyRange(20.0, 20000.0, 0, 200));
    return plot;
}

TEST(ResponsePlotTest, PixelsOfGainsAndFrequenciesBothWays)
{
    const ResponsePlot plot = StandardPlot();
    // Gains round to the nearest pixel: -76 dB is 88 / 0.24 = 366.7, so 367. Gains far off the
    // plot are held at 32000 either way, and NaN lands on the 0 dB line.
    const std::pair<double, int> gains[] = {{12.0, 0},      {6.0, 25},         {0.0, 50},
                                            {-12.0, 100},   {-76.0, 367},      {-1e9, 32000},
                                            {1e9, -32000},  {std::nan(""), 50}};
    for (const auto& [db, y] : gains)
        EXPECT_EQ(plot.PixelOfGain(db), y) << db;
    // Frequencies drop the fraction instead: 200 Hz is one decade up, 66.7 pixels, so 66. 0 Hz has
    // no finite logarithm and is held at -32000.
    const std::pair<double, int> frequencies[] = {{200.0, 66}, {2000.0, 133}, {20000.0, 200},
                                                  {20.0 * std::sqrt(1000.0), 99}, {0.0, -32000}};
    // The middle frequency is 1.5 decades up, pixel 100 on paper, where a tiny floating-point
    // error decides between 99 and 100, so that case alone gets a tolerance.
    for (const auto& [hz, x] : frequencies)
        EXPECT_NEAR(plot.PixelOfFrequency(hz), x, x == 99 ? 1 : 0) << hz;
    EXPECT_NEAR(plot.FrequencyOfPixel(100), 20.0 * std::sqrt(1000.0), 1e-6);
    EXPECT_NEAR(plot.FrequencyOfPixel(0), 20.0, 1e-9);
    EXPECT_NEAR(plot.GainOfPixel(25), 6.0, 1e-9);
}

TEST(ResponsePlotTest, RangesThatGiveNoAxisAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double maxDb, minDb, lowHz, highHz;
        int left, right, top, bottom;
    };
    // Each row spoils one axis and leaves the other usable. Where both bounds are below 1 Hz the
    // frequencies themselves become usable, so the refusal comes from the left edge 200 lying
    // beyond the right edge 0.
    const Case cases[] = {
        {"gain range upside down", -12, 12, 20, 20000, 0, 200, 0, 100},
        {"empty gain range", 6, 6, 20, 20000, 0, 200, 0, 100},
        {"NaN gain bound", nan, -12, 20, 20000, 0, 200, 0, 100},
        {"plot without height", 12, -12, 20, 20000, 0, 200, 100, 100},
        {"frequency range upside down", 12, -12, 20000, 20, 0, 200, 0, 100},
        {"both bounds below 1 Hz become 1 and 2 Hz", 12, -12, 0, -5, 200, 0, 0, 100},
        {"NaN frequency bound", 12, -12, nan, 20000, 0, 200, 0, 100},
        {"plot without width", 12, -12, 20, 20000, 50, 50, 0, 100},
    };
    for (const auto& c : cases) {
        ResponsePlot plot;
        // The results are ignored because one of the two calls may succeed; a valid plot needs
        // both axes.
        plot.SetGainRange(c.maxDb, c.minDb, c.top, c.bottom);
        plot.SetFrequencyRange(c.lowHz, c.highHz, c.left, c.right);
        EXPECT_FALSE(plot.IsValid()) << c.name;
        gfx::RecordingDeviceContext dc;
        controls::DrawResponseCurve(dc, plot, c.left, c.right, {}, 0xFFFFFF);
        EXPECT_TRUE(dc.Calls().empty()) << c.name;
    }
    ResponsePlot lowBounds;
    EXPECT_TRUE(lowBounds.SetFrequencyRange(0.0, -5.0, 0, 100)) << "1 Hz to 2 Hz";
    EXPECT_NEAR(lowBounds.FrequencyOfPixel(100), 2.0, 1e-9);
}

TEST(ResponsePlotTest, AFlatResponseIsALineOfPixelsOnTheZeroLine)
{
    gfx::RecordingDeviceContext dc;
    // No sections means 0 dB throughout, y 50. The right edge is exclusive: columns 0 to 3 are
    // drawn, 4 is not.
    controls::DrawResponseCurve(dc, StandardPlot(), 0, 4, {}, 0x00FF00);
    const std::vector<std::string> expected = {"MoveTo(0,50)", "SetPixel(1,50,0x00FF00)",
                                               "SetPixel(2,50,0x00FF00)", "SetPixel(3,50,0x00FF00)"};
    EXPECT_EQ(dc.Calls(), expected);
}

TEST(ResponsePlotTest, TheCurvePeaksAtTheBandAndADeepNotchStaysWithinTheDrawingLimits)
{
    const ResponsePlot plot = StandardPlot();
    std::vector<FilterSection> sections(2);
    sections[0].SetBell(1000, 12, 4);
    sections[1].SetBell(100, -6, 1);
    EXPECT_NEAR(controls::CombinedResponseDb(sections, 1000), 12.0 + 20 * std::log10(sections[1].Magnitude(1000)),
                1e-5);

    gfx::RecordingDeviceContext dc;
    controls::DrawResponseCurve(dc, plot, 0, 200, sections, 0xFFFFFF);
    // y grows downwards, so the highest point of the curve has the smallest y.
    int highest = 1000, lowest = -1000;
    for (const auto& call : dc.CallsNamed("MoveTo")) {
        const int y = std::stoi(call.substr(call.find(',') + 1));
        highest = std::min(highest, y);
        lowest = std::max(lowest, y);
    }
    // The curve is sampled once a column, so its peak is not taken at 1000 Hz itself: that falls
    // in column 113, whose frequency is 20 * 10^(113 * 3 / 200), about 991 Hz.
    EXPECT_EQ(highest, plot.PixelOfGain(controls::CombinedResponseDb(sections, plot.FrequencyOfPixel(
                                                                                  plot.PixelOfFrequency(1000)))));
    EXPECT_LE(highest, 1) << "about +12 dB";
    EXPECT_GE(lowest, 70) << "about -5 dB near 100 Hz";

    FilterSection notch(FilterSection::kBellAsymmetricCut);
    notch.SetBellQLimits(0.1, 1000);
    notch.SetBell(1000, -76, 500);
    ResponsePlot tight;
    // At 0.00002 dB a pixel, -76 dB would lie near y 3800050 if it were not held to 32000.
    tight.SetGainRange(0.001, -0.001, 0, 100);
    tight.SetFrequencyRange(20, 20000, 0, 200);
    for (int x = 0; x < 200; ++x) {
        const int y = tight.PixelOfGain(controls::CombinedResponseDb({&notch, 1}, tight.FrequencyOfPixel(x)));
        EXPECT_LE(std::abs(y), 32000) << x;
    }
}

} // namespace
} // namespace korvalin::test
