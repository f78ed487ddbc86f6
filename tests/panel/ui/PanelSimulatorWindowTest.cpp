// The simulator window offscreen: its LCD must show the firmware's frame buffer, and its keys
// and wheel must reach the firmware; a window that paints a stale or shifted LCD fails here.
#include "panel/ui/PanelPreviewPainter.h"
#include "panel/ui/PanelSimulatorWindow.h"

#include "PanelFixture.h"

#include "classlib/LoadClassLibrary.h"
#include "classlib/MethodDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "platform/RecordingUiServices.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace korvalin::panel {
namespace {

using namespace test;

// QApplication keeps a reference to argc and uses argv for its whole life, so both are at
// namespace scope, where they outlive each fixture. The name is a writable array because argv
// holds plain char pointers.
int argc = 1;
char name[] = "panel_ui_tests";
char* argv[] = {name, nullptr};

// The tests that use sim drive it by hand: time moves and the firmware runs only when Pass is
// called, so an input takes effect at a known point. The constructor loads a page with a level key
// and a list key before a test builds its window.
struct Window : ::testing::Test {
    Window()
    {
        PageEntry page = w.EmptyPage("Simulator");
        page.keys[0] = World::Key(3, 0, "Level");
        page.keys[0].parameter = w.P(kLevel);
        page.keys[1] = World::Key(6, 1, "Mode");
        page.keys[1].parameter = w.P(kList3);
        page.keys[1].optionOffset = w.options[0];
        sim.Start();
        sim.AddImage(PanelDataWriter::PageImage(page));
        sim.SetParameterBlock(w.data.parameterBlock);
        sim.SetTypeBlock(w.data.typeBlock);
        sim.SetOptionBlock(w.data.optionBlock);
    }
    void Pass(int n = 2)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the pass, so each pass sees a later time; the default two
            // passes advance it by 20.
            now += 10;
            sim.RunPass();
        }
    }
    /// Counts LCD pixels whose screenshot colour disagrees with the firmware's frame buffer.
    int Mismatches(const QImage& shot)
    {
        const LcdColours c = sim.Colours();
        return sim.WithFirmware([&](PanelFirmware* f) {
            int bad = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 128; ++x) {
                    // Each LCD pixel covers two by two window pixels, and the lower right one is
                    // sampled: LCD pixel (3, 0) is read at left + 7, top + 1.
                    const QColor got = shot.pixelColor(PanelFace::kLcd.left + 2 * x + 1, PanelFace::kLcd.top + 2 * y + 1);
                    const int want = f->Display().Pixel(x, y) ? c.dark : c.light;
                    // A pixel matches when its green equals the expected shade and its red is
                    // zero; blue is not compared.
                    bad += got.green() != want || got.red() != 0;
                }
            return bad;
        });
    }

    // As the first member, the application is built before the other members and destroyed after
    // them.
    QApplication app{argc, argv};
    World w;
    // Declared ahead of sim, whose clock function reads it.
    std::uint32_t now = 0;
    PanelSimulator sim{[this] { return now; }};
};

TEST_F(Window, ScreenshotShowsTheFrameBuffer)
{
    ui::PanelSimulatorWindow window(sim);
    window.show();
    Pass();
    const QImage shot = window.grab().toImage();
    // Mismatches reads the shot at unscaled face coordinates, so a shot of another width ends the
    // test here.
    ASSERT_EQ(shot.width(), PanelFace::kWidth);
    EXPECT_EQ(Mismatches(shot), 0);
    // Something is on the LCD: the title's dark box.
    EXPECT_TRUE(sim.WithFirmware([](PanelFirmware* f) { return f->Display().Pixel(1, 1); }));
}

TEST_F(Window, KeyboardAndWheelReachTheFirmware)
{
    ui::PanelSimulatorWindow window(sim);
    window.show();
    Pass();
    // sendEvent delivers before it returns, so the pass that follows already runs with the key
    // down. Press and release have passes between them, which lets the firmware see the two as
    // separate states.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
    QApplication::sendEvent(&window, &press);
    Pass();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1");
    QApplication::sendEvent(&window, &release);
    Pass();
    // An angle delta of 240 is two steps of an ordinary wheel, at 120 a step. The pixel delta is
    // empty, so the turn can be known only from the angle.
    QWheelEvent wheel(QPointF(400, 160), QPointF(400, 160), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &wheel);
    Pass();
    EXPECT_EQ(sim.WithFirmware([&](PanelFirmware* f) { return f->Tables().Value(w.P(kLevel)); }), 6);
    QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, "2");
    QApplication::sendEvent(&window, &two);
    Pass();
    // Checked while key 2 is still held, before its release is sent.
    EXPECT_EQ(sim.CapturedRegion(), 1);
    QKeyEvent twoUp(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, "2");
    QApplication::sendEvent(&window, &twoUp);
    Pass();
    EXPECT_EQ(sim.WithFirmware([&](PanelFirmware* f) { return f->Tables().Value(w.P(kList3)); }), 1);
    // The grab comes after both values have changed, so a window still showing its first picture
    // would fail.
    EXPECT_EQ(Mismatches(window.grab().toImage()), 0);
}

TEST_F(Window, RunsOnTheFirmwareThread)
{
    // This simulator gets no test clock and runs its own thread, so the test has to wait for
    // results instead of calling Pass.
    PanelSimulator threaded;
    threaded.Start();
    PageEntry page = w.EmptyPage("Threaded");
    threaded.AddImage(PanelDataWriter::PageImage(page));
    threaded.SetParameterBlock(w.data.parameterBlock);
    threaded.SetTypeBlock(w.data.typeBlock);
    threaded.SetOptionBlock(w.data.optionBlock);
    // Declared outside the block because the connected lambda writes to it for as long as the
    // window lives.
    bool ended = false;
    {
        ui::PanelSimulatorWindow window(threaded);
        QObject::connect(&window, &ui::PanelSimulatorWindow::endRequested, [&] { ended = true; });
        window.show();
        threaded.StartThread();
        // At 128 pixels a row and eight to a byte, index 16 is the first byte of row 1, where the
        // title box lies. The wait ends when that byte changes from 0xFF, or after 2000 rounds of
        // at least 2 ms, about four seconds.
        for (int i = 0; i < 2000 && threaded.LcdImage()[16 * 1] == 0xFF; ++i) {
            QApplication::processEvents();
            QThread::msleep(2);
        }
        EXPECT_NE(threaded.LcdImage()[16 * 1], 0xFF);  // the title box reached the LCD image
        const FaceRect end = PanelFace::kRegions[PanelFace::kEndRegion];
        threaded.MouseDown(end.left + 3, end.top + 3);
        threaded.MouseUp(end.left + 3, end.top + 3);
        // No events are processed after the click, so the signal must have arrived by the time
        // MouseUp returns.
        EXPECT_TRUE(ended);
    }  // the window stops the thread before it goes
    EXPECT_FALSE(threaded.Running());
}

// Pages for the shipped library's 4730: one list key per discrete value of the panel device.
TEST_F(Window, RunsPagesForTheShippedPanelDevice)
{
    platform::RecordingUiServices services;
    platform::SetUi(&services);
    PRSInfo library;
    ASSERT_TRUE(LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}}));
    library.CompleteLoad();
    platform::SetUi(nullptr);
    const BoxDescriptorRecord* box = library.FindBox(772);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetName(), "4730");

    // The three lists run in parallel: index i is the same method in each.
    std::vector<ParameterGroup> groups;
    std::vector<std::vector<std::pair<std::int32_t, std::string>>> lists;
    std::vector<std::string> names;
    for (const MethodDescriptorRecord* m : box->GetMethods()) {
        const auto* discrete = dynamic_cast<const DiscreteMethodDescriptorRecord*>(m);
        // A method with no states would get a range ending at -1, so it is passed over.
        if (!discrete || discrete->Count == 0)
            continue;
        // The range is 0 to Count - 1, so four states give 0 to 3.
        groups.push_back({1, 0, static_cast<std::uint32_t>(m->MethodCode), discrete->DefaultState, 0,
                          discrete->Count - 1, 1, kDiscrete});
        lists.emplace_back();
        // Labels count from one while values count from zero: state 0 is shown as "1".
        for (int state = 0; state < discrete->Count; ++state)
            lists.back().push_back({state, std::to_string(state + 1)});
        names.push_back(library.GetString(m->NameId));
    }
    ASSERT_GE(groups.size(), 2u);
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint16_t> offsets;
    PageEntry page = w.EmptyPage(box->GetName());
    for (std::size_t i = 0; i < 2; ++i) {
        page.keys[i] = World::Key(6, static_cast<int>(i), names[i].substr(0, 8));
        page.keys[i].wrap = true;
    }
    // The block builders also hand back each parameter's number and each list's offset. The keys
    // need these, so the page image can be made only after the loop below.
    const Bytes parameters = PanelDataWriter::ParameterBlock(groups, &numbers);
    const Bytes options = PanelDataWriter::OptionBlock(lists, &offsets);
    for (std::size_t i = 0; i < 2; ++i) {
        page.keys[i].parameter = numbers[i];
        page.keys[i].optionOffset = offsets[i];
    }
    // The constructor has already started sim with the fixture's page. The library's page,
    // parameters and options are loaded after this second start, with the fixture's type block
    // kept.
    sim.Start();
    sim.AddImage(PanelDataWriter::PageImage(page));
    sim.SetParameterBlock(parameters);
    sim.SetTypeBlock(w.data.typeBlock);
    sim.SetOptionBlock(options);

    ui::PanelSimulatorWindow window(sim);
    window.show();
    Pass();
    const std::int32_t before = sim.WithFirmware([&](PanelFirmware* f) { return f->Tables().Value(numbers[0]); });
    // The key goes straight to the simulator here, not through a window event.
    sim.KeyDown(SimulatorKey::Digit1);
    Pass();
    sim.KeyUp(SimulatorKey::Digit1);
    Pass();
    const std::int32_t after = sim.WithFirmware([&](PanelFirmware* f) { return f->Tables().Value(numbers[0]); });
    // With a range end of 3, a start at 3 must give 0 and a start at 1 must give 2.
    EXPECT_EQ(after, before == groups[0].rangeEnd ? 0 : before + 1);  // the key wraps
    EXPECT_EQ(Mismatches(window.grab().toImage()), 0);
}

TEST_F(Window, PreviewDarkensOnlyTheTextPixels)
{
    QImage page(300, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner scope ends the painter before the page's pixels are read.
        QPainter painter(&page);
        ui::PaintPreview(painter, sim.TextPreview({10, 10, 290, 90}, "Hi", false));
    }
    EXPECT_EQ(page.pixelColor(10, 10), QColor(Qt::black));  // 'H' top-left, doubled
    EXPECT_EQ(page.pixelColor(11, 11), QColor(Qt::black));
    // Column 12 starts the next font pixel, which is blank in the top row of the 'H', so the white
    // page must show through.
    EXPECT_EQ(page.pixelColor(12, 10), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(5, 5), QColor(Qt::white));
}

}  // namespace
}  // namespace korvalin::panel
