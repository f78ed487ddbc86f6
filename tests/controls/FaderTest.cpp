// The fader: where its thumb sits for a position and which position a drag point means, what a
// press, a drag and a held press send and when, and its stored form.
#include "ControlFixture.h"

#include "controls/ControlClock.h"
#include "controls/cCVSFader.h"
#include "mapwin/ControlPages.h"
#include "platform/Archive.h"
#include "platform/File.h"

namespace korvalin::test {
namespace {

using controls::cCVSFader;
using controls::FaderGeometry;
using controls::FaderLayout;
using controls::LayoutFader;

TEST(FaderLayoutTest, ThumbAndGrooveFollowThePositionWithTruncatingDivisions)
{
    const gfx::Rect tall{0, 0, 30, 160};
    const gfx::Rect wide{0, 0, 160, 30};
    const struct {
        const char* name;
        gfx::Rect r;
        FaderGeometry g;
        gfx::Rect thumb;
        gfx::Rect groove;
    } cases[] = {
        {"vertical at minimum", tall, {.current = 0}, {5, 143, 25, 158}, {13, 10, 17, 150}},
        {"vertical at maximum", tall, {.current = 100}, {5, 3, 25, 18}, {13, 10, 17, 150}},
        {"vertical half way", tall, {.current = 50}, {5, 73, 25, 88}, {13, 10, 17, 150}},
        {"vertical, empty range at the top end", tall, {.minimum = 7, .maximum = 7, .current = 7}, {5, 3, 25, 18}, {13, 10, 17, 150}},
        {"narrow: thumb 4 px narrower than the control", {0, 0, 20, 160}, {.current = 0}, {2, 143, 18, 158}, {8, 10, 12, 150}},
        {"small thumb", tall, {.smallThumb = true, .current = 0}, {7, 144, 22, 156}, {12, 10, 16, 150}},
        {"marks on the left only: thumb at the right", tall, {.scaleBottomRight = false, .current = 0}, {9, 143, 29, 158}, {17, 10, 21, 150}},
        {"marks on the right only: thumb at the left", tall, {.scaleTopLeft = false, .current = 0}, {2, 143, 22, 158}, {10, 10, 14, 150}},
        {"horizontal at minimum", wide, {.vertical = false, .current = 0}, {3, 5, 18, 25}, {10, 13, 150, 17}},
        {"horizontal at maximum", wide, {.vertical = false, .current = 100}, {143, 5, 158, 25}, {10, 13, 150, 17}},
        {"horizontal, empty range at the left end", wide, {.vertical = false, .minimum = 3, .maximum = 3, .current = 3}, {3, 5, 18, 25}, {10, 13, 150, 17}},
        // A device may report a position outside the range: drawn at the nearer end.
        {"above the range", tall, {.current = 150}, {5, 3, 25, 18}, {13, 10, 17, 150}},
        {"below the range", wide, {.vertical = false, .current = -20}, {3, 5, 18, 25}, {10, 13, 150, 17}},
        // One mark lays out as two: the thumb travels the whole length instead of dividing by zero.
        {"one mark", tall, {.marks = 1, .current = 0}, {5, 143, 25, 158}, {13, 9, 17, 150}},
        {"no marks", tall, {.marks = 0, .current = 100}, {5, 2, 25, 17}, {13, 9, 17, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FaderLayout l = LayoutFader(c.r, c.g);
        EXPECT_EQ(l.thumb, c.thumb);
        EXPECT_EQ(l.groove, c.groove);
    }
}

TEST(FaderLayoutTest, MarkLengthsAndSpacing)
{
    const struct {
        gfx::Rect r;
        FaderGeometry g;
        int major, minor, spacing;
    } cases[] = {
        {{0, 0, 30, 160}, {}, 0, 0, 14},                           // 3 px on each side is below 4: no marks
        {{0, 0, 60, 160}, {}, 18, 13, 14},                          // (60 - 24) / 2
        {{0, 0, 60, 160}, {.scaleBottomRight = false}, 36, 27, 14}, // one side gets it all
        {{0, 0, 160, 50}, {.vertical = false, .marks = 5}, 13, 9, 35},
    };
    for (const auto& c : cases) {
        const FaderLayout l = LayoutFader(c.r, c.g);
        EXPECT_EQ(l.majorLength, c.major);
        EXPECT_EQ(l.minorLength, c.minor);
        EXPECT_EQ(l.spacing, c.spacing);
    }
}

TEST(FaderLayoutTest, APointMeansAPositionClampedToTheRange)
{
    const FaderLayout v = LayoutFader({0, 0, 30, 160}, {});
    const FaderLayout h = LayoutFader({0, 0, 160, 30}, {.vertical = false});
    const struct {
        bool vertical;
        gfx::Point p;
        double position;
    } cases[] = {
        {true, {15, 150}, 0}, {true, {15, 10}, 100}, {true, {15, 80}, 50}, {true, {15, 200}, 0}, {true, {15, -5}, 100},
        {false, {10, 15}, 0}, {false, {150, 15}, 100}, {false, {45, 15}, 25}, {false, {400, 15}, 100},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(controls::FaderPositionAt(c.vertical ? v : h, c.vertical, 0, 100, c.p), c.position);
    FaderLayout empty = v;
    empty.groove.bottom = empty.groove.top;
    EXPECT_EQ(controls::FaderPositionAt(empty, true, -10, 10, {15, 50}), -10);
}

class FaderTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        controls::SetControlClock([this] { return now; });
    }
    void TearDown() override
    {
        controls::SetControlClock({});
        ControlFixture::TearDown();
    }

    cCVSFader* PlaceFader(bool vertical = true)
    {
        auto* fader = Place<cCVSFader>(level, vertical ? gfx::Rect{0, 0, 30, 160} : gfx::Rect{0, 0, 160, 30});
        fader->borderSetting = vertical ? 1 : 0;
        Show();
        // The level's positions run 0 to 1000: 100 per 14 pixels of the default fader's groove.
        level->law.SetPosition(500);
        fader->current = 500;
        return fader;
    }

    std::int64_t now = 1000;
};

TEST_F(FaderTest, ADragSendsAtMostEveryHundredMillisecondsAndAFinalValueOnRelease)
{
    cCVSFader* fader = PlaceFader();
    ASSERT_EQ(fader->positionMin, 0);
    ASSERT_EQ(fader->positionMax, 1000);
    const std::size_t before = host.sent.size();
    fader->OnOperateLButtonDown(uikit::kMkLButton, {15, 80}, {});  // on the thumb: a drag
    EXPECT_TRUE(fader->IsTracking());
    EXPECT_EQ(host.sent.size(), before);  // a press on the thumb sends nothing yet

    now += 40;
    fader->TrackMove({15, 66}, uikit::kMkLButton, now);  // 40 ms after the press: moves, does not send
    EXPECT_EQ(fader->current, 600);
    EXPECT_EQ(host.sent.size(), before);
    now += 60;
    fader->TrackMove({15, 52}, uikit::kMkLButton, now);  // 100 ms: sends
    EXPECT_EQ(host.sent.size(), before + 1);
    EXPECT_EQ(level->law.GetPosition(), 700);
    now += 50;
    fader->TrackTick(cCVSFader::kTimerId, now);  // resting: the tick sends the same position again? unchanged sends nothing
    EXPECT_EQ(host.sent.size(), before + 1);
    now += 10;
    fader->TrackMove({15, 38}, uikit::kMkLButton, now);  // 10 ms after the tick: held back
    EXPECT_EQ(host.sent.size(), before + 1);
    fader->EndTracking();
    EXPECT_FALSE(fader->IsTracking());
    EXPECT_EQ(host.sent.size(), before + 2);  // the held-back position goes out as the final one
    EXPECT_EQ(level->law.GetPosition(), 800);

    fader->OnOperateLButtonDown(uikit::kMkLButton, {15, 38}, {});
    fader->EndTracking();
    EXPECT_EQ(host.sent.size(), before + 3);  // release always sends, even without a move
}

TEST_F(FaderTest, AHeldPressPagesOneUnitAtOnceThenAcceleratesTowardThePoint)
{
    const struct {
        bool vertical;
        gfx::Point press;
        int direction;
    } cases[] = {
        {true, {15, 150}, -1},  // below the thumb
        {true, {15, 5}, +1},    // above
        {false, {150, 15}, +1}, // right of a horizontal thumb
        {false, {10, 15}, -1},  // left of it
        {false, {80, 2}, 0},    // above a horizontal thumb: beside it on the wrong axis, no paging
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.x << "," << c.press.y);
        cCVSFader* fader = PlaceFader(c.vertical);
        fader->OnOperateLButtonDown(uikit::kMkLButton, c.press, {});
        EXPECT_EQ(fader->current, 500 + c.direction);
        std::vector<double> positions;
        for (int tick = 1; tick <= 45; ++tick) {
            now += cCVSFader::kTimerPeriod;
            fader->TrackTick(cCVSFader::kTimerId, now);
            positions.push_back(fader->current - 500);
        }
        const int d = c.direction;
        // Still for the first second, then 1, 2 and 3 units per tick.
        EXPECT_EQ(positions[18], d);
        EXPECT_EQ(positions[19], 2 * d);
        EXPECT_EQ(positions[28], 11 * d);
        EXPECT_EQ(positions[29], 13 * d);
        EXPECT_EQ(positions[38], 31 * d);
        EXPECT_EQ(positions[39], 34 * d);
        fader->EndTracking();
        page->RemoveItem(fader, {});
    }
}

TEST_F(FaderTest, InOperateModeThePageHandsTheHeldMouseAndTheTimerToTheFader)
{
    cCVSFader* fader = PlaceFader();
    page->mode = mapwin::kModeOperate;
    const std::size_t before = host.sent.size();
    page->HandleLButtonDown(uikit::kMkLButton, {15, 80}, {});
    ASSERT_EQ(page->OperateTracker(), fader);
    EXPECT_TRUE(windowHost.HasCapture());
    EXPECT_EQ(windowHost.TimerPeriod(cCVSFader::kTimerId), cCVSFader::kTimerPeriod);

    now += 100;
    page->OperateTracker()->OnOperateMouseMove(uikit::kMkLButton, {15, 66});
    EXPECT_EQ(level->law.GetPosition(), 600);
    now += 50;
    page->OperateTracker()->OnOperateTimer(cCVSFader::kTimerId);
    page->OperateTracker()->OnOperateLButtonUp(0, {15, 66});
    EXPECT_EQ(host.sent.size(), before + 2);  // the move and the final value
    EXPECT_EQ(page->OperateTracker(), nullptr);
    EXPECT_FALSE(windowHost.HasCapture());
    EXPECT_FALSE(windowHost.TimerRunning(cCVSFader::kTimerId));
}

TEST_F(FaderTest, AHeldFaderWhoseDeviceIsDeletedIsForgottenByThePage)
{
    PlaceFader();
    page->mode = mapwin::kModeOperate;
    page->HandleLButtonDown(uikit::kMkLButton, {15, 80}, {});
    ASSERT_NE(page->OperateTracker(), nullptr);
    network->DeleteDevice(device);  // its value goes, and the fader leaves the page
    ASSERT_TRUE(page->ItemList().empty());
    EXPECT_EQ(page->OperateTracker(), nullptr);
}

TEST_F(FaderTest, ShiftDoubleClickReturnsToTheDefault)
{
    cCVSFader* fader = PlaceFader();
    fader->SetValueFromControl(900, true);
    fader->OnOperateDblClk(uikit::kMkLButton, {15, 80}, {});
    EXPECT_EQ(level->law.GetPosition(), 900);
    fader->OnOperateDblClk(uikit::kMkLButton | uikit::kMkShift, {15, 80}, {});
    EXPECT_NE(level->law.GetPosition(), 900);
}

std::vector<std::uint8_t> Stored(cCVSFader& fader)
{
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        fader.Serialize(out);
        out.Close();
    }
    return file.Data();
}

TEST_F(FaderTest, TheStoredFormEndsInTheFaderSettingsAndReadsBack)
{
    cCVSFader fader;
    fader.SetRect({4, 5, 34, 165});
    fader.slot = 1;
    fader.trolley = 0;
    fader.scaleTopLeft = 1;
    fader.scaleBottomRight = 0;
    fader.forceSmall = 1;
    fader.shape = 4;
    fader.borderSetting = 0;
    fader.marks = 7;
    const std::vector<std::uint8_t> bytes = Stored(fader);
    const std::vector<std::uint8_t> tail{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4, 0};
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 22, bytes.end()), tail);

    cCVSFader read;
    platform::MemFile in(bytes);
    platform::Archive ar(in, platform::Archive::Mode::Load);
    read.Serialize(ar);
    EXPECT_EQ(Stored(read), bytes);
    EXPECT_EQ(read.shape, 4);
    EXPECT_EQ(read.GetDescriptorCode(), 258);
    EXPECT_EQ(read.marks, 7);
}

TEST_F(FaderTest, DrawingShowsTheGrooveAndAThumbGreyWhileTracking)
{
    cCVSFader* fader = PlaceFader();
    const auto draw = [&](const std::string& name) {
        gfx::RecordingDeviceContext dc;
        fader->Draw(dc, {});
        return dc.CallsNamed(name);
    };
    using Calls = std::vector<std::string>;
    EXPECT_EQ(draw("FillRect"), (Calls{"FillRect(0,0,30,160,solid,0xC0C0C0)", "FillRect(8,76,23,86,solid,0xC0C0C0)"}));
    EXPECT_EQ(draw("DrawEdge"), (Calls{"DrawEdge(0,0,30,160,0x5,0xF)", "DrawEdge(13,10,17,150,0xA,0xF)", "DrawEdge(8,76,23,86,0x5,0xF)"}));

    fader->OnOperateLButtonDown(uikit::kMkLButton, {15, 80}, {});
    EXPECT_EQ(draw("FillRect").back(), "FillRect(8,76,23,86,solid,0x808080)");
    fader->EndTracking();

    fader->shape = 5;  // arrow up: a triangle with its apex at the top
    EXPECT_EQ(draw("Polygon"), (Calls{"Polygon(15,75,7,87,24,87)"}));
    fader->shape = 7;  // not a shape: no thumb
    EXPECT_EQ(draw("FillRect").size(), 1u);
    EXPECT_TRUE(draw("Polygon").empty());
}

TEST_F(FaderTest, MarksAreEtchedAlongTheGrooveWithMajorsEveryMinorsPerMajor)
{
    cCVSFader* fader = PlaceFader();
    fader->SetRect({0, 0, 60, 160});
    fader->scaleBottomRight = 0;
    fader->marks = 3;
    fader->firstMajor = 1;
    const auto lefts = [&] {
        gfx::RecordingDeviceContext dc;
        fader->Draw(dc, {});
        return dc.CallsNamed("LineTo");
    };
    using Calls = std::vector<std::string>;
    // Major length 36, minor 27, spacing (160 - 15 - 4) / 2 = 70; the groove runs 10 to 150; the
    // last line is the thumb's etch.
    fader->minorsPerMajor = 2;
    EXPECT_EQ(lefts(), (Calls{"LineTo(28,150)", "LineTo(29,151)", "LineTo(37,80)", "LineTo(38,81)", "LineTo(28,10)",
                              "LineTo(29,11)", "LineTo(57,81)", "LineTo(58,82)"}));
    // No minors per major: every mark is a major one rather than a division by zero.
    fader->minorsPerMajor = 0;
    EXPECT_EQ(lefts(), (Calls{"LineTo(37,150)", "LineTo(38,151)", "LineTo(37,80)", "LineTo(38,81)", "LineTo(37,10)",
                              "LineTo(38,11)", "LineTo(57,81)", "LineTo(58,82)"}));
}

TEST_F(FaderTest, TheFaderPageShowsDifferingFadersMixedAndTakesBackOnlyWhatTheUserChanged)
{
    cCVSFader a, b;
    b.borderSetting = 0;
    b.shape = 3;
    mapwin::ControlPages pages;
    a.LoadAttributes(pages);
    b.LoadAttributes(pages);
    EXPECT_TRUE(pages.fader.orientation.Mixed());
    EXPECT_TRUE(pages.fader.buttonShape.Mixed());
    EXPECT_FALSE(pages.fader.trolley.Mixed());

    pages.fader.slot.Set(1);
    a.StoreAttributes(pages);
    b.StoreAttributes(pages);
    EXPECT_EQ(a.slot, 1);
    EXPECT_EQ(b.slot, 1);
    EXPECT_EQ(a.borderSetting, 1);  // mixed and untouched: each keeps its own
    EXPECT_EQ(b.borderSetting, 0);
    EXPECT_EQ(b.shape, 3);
}

}  // namespace
}  // namespace korvalin::test
