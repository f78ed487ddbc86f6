// The rotary: where its pointer points for a position, how each drag method turns it, which
// values a turn sends and when, its read-out, and its stored form and macro record.
#include "ControlFixture.h"
#include "RecordSupport.h"

#include "controls/cCVSRotary.h"
#include "mapwin/ControlPages.h"

namespace korvalin::test {
namespace {

using controls::cCVSRotary;

/// The pointer's white line end: the last two lines drawn are the pointer's etch.
std::string PointerEnd(cCVSRotary& rotary)
{
    gfx::RecordingDeviceContext dc;
    rotary.Draw(dc, {});
    const std::vector<std::string> lines = dc.CallsNamed("LineTo");
    return lines.size() >= 2 ? lines[lines.size() - 2] : "no pointer";
}

TEST(RotaryGeometryTest, ThePointerTurnsClockwiseOverTheTopAndStaysOnTheArc)
{
    const struct {
        const char* name;
        double minimum, maximum, current;
        std::string end;
    } cases[] = {
        {"minimum: lower left", 0, 1000, 0, "LineTo(7,23)"},
        {"maximum: lower right", 0, 1000, 1000, "LineTo(23,23)"},
        {"half way: straight up", 0, 1000, 500, "LineTo(15,3)"},
        {"a quarter: upper left", 0, 1000, 250, "LineTo(4,11)"},
        // A device may report a position outside the range: the pointer rests on the near stop.
        {"above the range", 0, 1000, 1200, "LineTo(23,23)"},
        {"below the range", 0, 1000, -50, "LineTo(7,23)"},
        // A range of one position has nowhere to go but the minimum.
        {"empty range", 7, 7, 7, "LineTo(7,23)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cCVSRotary rotary;  // 30 by 30: the pointer is 15 / 1 - 3 = 12 long from (15, 15)
        rotary.showScale = 0;
        rotary.positionMin = c.minimum;
        rotary.positionMax = c.maximum;
        rotary.current = c.current;
        EXPECT_EQ(PointerEnd(rotary), c.end);
    }
}

TEST(RotaryGeometryTest, EachDragMethodTurnsTheKnobItsOwnWay)
{
    using controls::kRotaryAngular;
    using controls::kRotaryHorizontal;
    using controls::kRotaryVertical;
    const struct {
        const char* name;
        int method;
        double from;
        gfx::Point press;
        std::vector<gfx::Point> moves;
        double to;
    } cases[] = {
        {"150 px right: the whole range", kRotaryHorizontal, 0, {15, 15}, {{165, 15}}, 1000},
        {"15 px left", kRotaryHorizontal, 500, {15, 15}, {{0, 15}}, 400},
        {"held at the maximum", kRotaryHorizontal, 900, {15, 15}, {{60, 15}}, 1000},
        {"in steps", kRotaryHorizontal, 500, {15, 15}, {{30, 15}, {45, 40}, {30, 90}}, 600},
        {"200 px up: the whole range", kRotaryVertical, 0, {15, 15}, {{15, -185}}, 1000},
        {"20 px down", kRotaryVertical, 500, {15, 15}, {{15, 35}}, 400},
        {"vertical ignores sideways moves", kRotaryVertical, 500, {15, 15}, {{90, 15}}, 500},
        {"angular: to the left", kRotaryAngular, 500, {15, 0}, {{0, 15}}, 1000.0 / 6},
        {"angular: to the right", kRotaryAngular, 500, {15, 0}, {{30, 15}}, 5000.0 / 6},
        {"angular: past the maximum into the gap", kRotaryAngular, 500, {15, 0}, {{30, 15}, {15, 30}}, 1000},
        // Turned past the minimum the knob stays there until the mouse is back on the near half.
        {"angular: held at the minimum", kRotaryAngular, 500, {15, 0}, {{0, 15}, {15, 30}, {30, 15}}, 0},
        {"angular: let go on the near half", kRotaryAngular, 500, {15, 0}, {{0, 15}, {15, 30}, {0, 15}}, 1000.0 / 6},
        // A device's position below the range is drawn on the minimum stop, and turns from there.
        {"angular: from below the range", kRotaryAngular, -50, {0, 30}, {{0, 15}}, 1000.0 / 6},
        {"unknown method: no change", 3, 500, {15, 15}, {{90, 15}}, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controls::SetRotaryDragMethod(c.method);
        cCVSRotary rotary;
        rotary.positionMin = 0;
        rotary.positionMax = 1000;
        rotary.current = c.from;
        rotary.BeginTracking(c.press);
        for (gfx::Point p : c.moves)
            rotary.TrackMove(p);
        EXPECT_NEAR(rotary.current, c.to, 1e-6);
    }
    controls::SetRotaryDragMethod(kRotaryHorizontal);
}

TEST(RotaryGeometryTest, TheReadOutShowsOneDecimalPlaceAndMinusInfinityBelowMinus100)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{-100, "-100.0"}, {-100.04, "-INF"}, {-99.96, "-100.0"}, {12.34, "12.3"}, {0, "0.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(controls::RotaryReadOut(c.value), c.text) << c.value;
}

class RotaryTest : public ControlFixture {
protected:
    cCVSRotary* PlaceRotary()
    {
        auto* rotary = Place<cCVSRotary>(level, {0, 0, 30, 30});
        Show();
        level->law.SetPosition(500);
        rotary->current = 500;
        return rotary;
    }
};

TEST_F(RotaryTest, ATurnSendsOnTimerTicksOnlyWhenMovedAndAFinalValueOnRelease)
{
    cCVSRotary* rotary = PlaceRotary();
    ASSERT_EQ(rotary->positionMax, 1000);
    page->mode = mapwin::kModeOperate;
    const std::size_t before = host.sent.size();
    page->HandleLButtonDown(uikit::kMkLButton, {15, 15}, {});
    ASSERT_EQ(page->OperateTracker(), rotary);
    EXPECT_TRUE(windowHost.HasCapture());
    EXPECT_EQ(windowHost.TimerPeriod(cCVSRotary::kTimerId), cCVSRotary::kTimerPeriod);

    struct Step {
        const char* what;
        std::optional<gfx::Point> move;  // else a tick of timer 1
        std::size_t sent;
        double device;
    };
    const Step steps[] = {
        {"a move turns the knob but sends nothing", gfx::Point{30, 15}, 0, 500},
        {"and another", gfx::Point{45, 15}, 0, 500},
        {"the tick sends where the knob is", std::nullopt, 1, 700},
        {"an unmoved knob's tick sends nothing", std::nullopt, 1, 700},
        {"back a little", gfx::Point{30, 15}, 1, 700},
        {"sent on the tick", std::nullopt, 2, 600},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.move)
            page->OperateTracker()->OnOperateMouseMove(uikit::kMkLButton, *s.move);
        else
            page->OperateTracker()->OnOperateTimer(cCVSRotary::kTimerId);
        EXPECT_EQ(host.sent.size(), before + s.sent);
        EXPECT_EQ(level->law.GetPosition(), s.device);
    }
    page->OperateTracker()->OnOperateTimer(2);  // another timer's tick is not the rotary's
    page->OperateTracker()->OnOperateMouseMove(uikit::kMkLButton, {45, 15});
    page->OperateTracker()->OnOperateLButtonUp(0, {45, 15});
    EXPECT_EQ(host.sent.size(), before + 3);  // the release sends the final position
    EXPECT_EQ(level->law.GetPosition(), 700);
    EXPECT_EQ(page->OperateTracker(), nullptr);
    EXPECT_FALSE(windowHost.HasCapture());
    EXPECT_FALSE(windowHost.TimerRunning(cCVSRotary::kTimerId));

    page->HandleLButtonDown(uikit::kMkLButton, {15, 15}, {});
    rotary->OnOperateLButtonUp(0, {15, 15});
    EXPECT_EQ(host.sent.size(), before + 4);  // a release always sends, even unmoved
}

TEST_F(RotaryTest, TheReadOutShowsWhileTurningWhenAsked)
{
    cCVSRotary* rotary = PlaceRotary();
    const auto texts = [&] {
        gfx::RecordingDeviceContext dc;
        rotary->Draw(dc, {});
        return dc.CallsNamed("DrawText").size();
    };
    EXPECT_EQ(texts(), 0u);
    rotary->BeginTracking({15, 15});
    EXPECT_EQ(texts(), 1u);
    rotary->showValue = 0;
    EXPECT_EQ(texts(), 0u);
    rotary->EndTracking();
}

TEST_F(RotaryTest, ShiftDoubleClickReturnsToTheDefault)
{
    cCVSRotary* rotary = PlaceRotary();
    rotary->SetValueFromControl(900, true);
    rotary->OnOperateDblClk(uikit::kMkLButton, {15, 15}, {});
    EXPECT_EQ(level->law.GetPosition(), 900);
    rotary->OnOperateDblClk(uikit::kMkLButton | uikit::kMkShift, {15, 15}, {});
    EXPECT_NE(level->law.GetPosition(), 900);
}

TEST_F(RotaryTest, TheStoredFormEndsInTheKnobSettingsAndOldFilesLackTheReadOutFlag)
{
    cCVSRotary rotary;
    rotary.showScale = 0;
    rotary.deadAngle = 120;
    rotary.cCVSRotaryAttributes::transparent = 1;
    rotary.showValue = 0;
    // Scale, angle of inoperation, transparent, show value while turning.
    EXPECT_EQ(StoredTailHex(rotary, 14), "00000000" "7800" "01000000" "00000000");

    const std::vector<std::uint8_t> bytes = mapwin::test::Stored(rotary);
    cCVSRotary read;
    mapwin::test::Load(read, bytes, 16);
    EXPECT_EQ(mapwin::test::Stored(read), bytes);

    cCVSRotary old;
    mapwin::test::Load(old, {bytes.begin(), bytes.end() - 4}, 15);
    EXPECT_EQ(old.deadAngle, 120);
    EXPECT_EQ(old.cCVSRotaryAttributes::transparent, 1);
    EXPECT_EQ(old.showValue, 1);  // left as a new rotary has it
}

TEST_F(RotaryTest, SettingsTravelThroughMacroItemsAndTheRotaryPage)
{
    auto* rotary = Place<cCVSRotary>(level, {20, 30, 50, 60});
    Show();
    // Tag 0, length, binding, x y w h, code 261, the element's style (its type id), the empty value.
    EXPECT_EQ(MacroRecordHex(*rotary), "0000" "0018" "0107" "aabbccdd" "0014" "001e" "001e" "001e" "00000105" "000c" "00000000");

    rotary->deadAngle = 60;
    rotary->showValue = 0;
    mapwin::DialogBoxElement element;
    rotary->FillDescriptor(element);
    cCVSRotary made;
    made.ApplyDescriptor(element);
    EXPECT_EQ(made.deadAngle, 60);
    EXPECT_EQ(made.showValue, 0);

    mapwin::ControlPages pages;
    made.LoadAttributes(pages);
    pages.rotary.transparent.Set(1);
    made.StoreAttributes(pages);
    EXPECT_EQ(made.cCVSRotaryAttributes::transparent, 1);
    EXPECT_EQ(made.deadAngle, 60);
}

}  // namespace
}  // namespace korvalin::test
