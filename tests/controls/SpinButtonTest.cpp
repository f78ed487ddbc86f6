// The spin button: one step at the press, a second's pause, then repeats growing to three
// increments; moving off pauses; the release snaps; the step maths by law and mode; its
// stored form and macro record.
#include "ControlFixture.h"
#include "RecordSupport.h"

#include "controls/cCVSSpinButton.h"
#include "mapwin/MapWindowServices.h"
#include "model/ValueLaw.h"

#include <limits>

namespace korvalin::test {
namespace {

using controls::cCVSSpinButton;

class SpinButtonTest : public ControlFixture {
protected:
    cCVSSpinButton* PlaceSpin(CCOMManagedContinuous* value, double increment, bool positions)
    {
        page->mode = mapwin::kModeDesign;  // a page takes new controls in Design mode only
        auto* spin = Place<cCVSSpinButton>(value, {0, 0, 20, 20});
        spin->increment = increment;
        spin->stepInPositions = positions ? 1 : 0;
        Show();
        page->mode = mapwin::kModeOperate;
        return spin;
    }
};

TEST_F(SpinButtonTest, AHeldPressStepsOncePausesASecondThenRepeatsFasterEachSecond)
{
    PlaceSpin(level, 10, true);
    level->law.SetPosition(100);
    page->HandleLButtonDown(uikit::kMkLButton, {10, 10}, {});
    ASSERT_NE(page->OperateTracker(), nullptr);
    EXPECT_EQ(level->law.GetPosition(), 110);  // the press steps at once
    EXPECT_EQ(windowHost.TimerPeriod(1), 50);

    // Position after each tick: twenty 50 ms ticks of nothing, then 100 ms ticks of 1, 2, 3.
    std::vector<double> positions;
    for (int tick = 1; tick <= 44; ++tick) {
        page->OperateTracker()->OnOperateTimer(1);
        positions.push_back(level->law.GetPosition());
        if (tick == 20) {
            EXPECT_EQ(windowHost.TimerPeriod(1), 100);
        }
    }
    EXPECT_EQ(positions[18], 110);  // tick 19, 950 ms
    EXPECT_EQ(positions[19], 120);  // tick 20, one second
    EXPECT_EQ(positions[28], 210);
    EXPECT_EQ(positions[29], 230);  // two increments from the next second on
    EXPECT_EQ(positions[38], 410);
    EXPECT_EQ(positions[39], 440);  // three from the one after
    EXPECT_EQ(positions[43], 560);  // and no more than three

    // Off the button the repeat pauses; back on it resumes.
    page->OperateTracker()->OnOperateMouseMove(uikit::kMkLButton, {40, 10});
    page->OperateTracker()->OnOperateTimer(1);
    EXPECT_EQ(level->law.GetPosition(), 560);
    page->OperateTracker()->OnOperateMouseMove(uikit::kMkLButton, {10, 10});
    page->OperateTracker()->OnOperateTimer(1);
    EXPECT_EQ(level->law.GetPosition(), 590);

    const std::size_t before = host.sent.size();
    page->OperateTracker()->OnOperateLButtonUp(0, {10, 10});
    EXPECT_EQ(host.sent.size(), before + 1);  // the release tells the value once more
    EXPECT_EQ(page->OperateTracker(), nullptr);
    EXPECT_FALSE(windowHost.TimerRunning(1));
    EXPECT_FALSE(windowHost.HasCapture());
}

TEST_F(SpinButtonTest, AStepMovesThePositionOrTheValueByTheIncrementTimesTheMultiplier)
{
    const struct {
        const char* what;
        bool frequencyLaw;
        bool positions;
        double increment;
        int multiplier;
        double position, value;  // the start: a position when stepping positions, else a value
        double after;
    } cases[] = {
        {"positions", false, true, 10, 1, 500, 0, 510},
        {"positions, multiplier 3", false, true, 10, 3, 500, 0, 530},
        {"a decrement button", false, true, -10, 2, 500, 0, 480},
        {"values", false, false, 1.5, 2, 0, -8, -5},
        {"frequency law: exactly the increment", true, true, 10, 3, 100, 0, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCOMManagedContinuous* value = level;
        if (c.frequencyLaw)
            value->law.SetLawType(kLawFreq);  // the last case: the level becomes a frequency
        cCVSSpinButton* spin = PlaceSpin(value, c.increment, c.positions);
        if (c.positions)
            value->law.SetPosition(c.position);
        else
            value->law.SetValue(c.value);
        spin->multiplier = c.multiplier;
        spin->Step();
        EXPECT_DOUBLE_EQ(c.positions ? value->law.GetPosition() : value->law.GetValue(), c.after);
        page->RemoveItem(spin, {});
    }
    cCVSSpinButton unbound;
    unbound.Step();  // without a value nothing happens
}

TEST_F(SpinButtonTest, AFastSecondClickIsASecondPress)
{
    PlaceSpin(level, 10, true);
    level->law.SetPosition(100);
    page->HandleLButtonDown(uikit::kMkLButton, {10, 10}, {});
    page->OperateTracker()->OnOperateLButtonUp(0, {10, 10});
    page->OnLButtonDblClk(uikit::kMkLButton, 10, 10, {});
    EXPECT_EQ(level->law.GetPosition(), 120);
    ASSERT_NE(page->OperateTracker(), nullptr) << "the second press holds the mouse until its release";
    page->OperateTracker()->OnOperateLButtonUp(0, {10, 10});
    EXPECT_FALSE(windowHost.TimerRunning(1));
}

TEST_F(SpinButtonTest, ARightClickWhileHeldOpensNoMenuThatCouldSwallowTheRelease)
{
    struct Menus : mapwin::MapWindowServices {
        bool RunPropertySheet(const std::string&, std::uint32_t, mapwin::ControlPages&) override { return false; }
        void TrackPopupMenu(int, int, gfx::Point, const std::function<void(uikit::MenuItem&)>&) override { ++shown; }
        void SetPositionPanes(const std::string&, const std::string&) override {}
        void SetDocumentModified() override {}
        int shown = 0;
    } menus;
    mapwin::SetMapWindowServices(&menus);
    PlaceSpin(level, 10, true);
    page->HandleLButtonDown(uikit::kMkLButton, {10, 10}, {});
    page->HandleRButtonDown(uikit::kMkRButton | uikit::kMkLButton, {10, 10}, {});
    EXPECT_EQ(menus.shown, 0);
    page->OperateTracker()->OnOperateLButtonUp(0, {10, 10});
    page->HandleRButtonDown(uikit::kMkRButton, {10, 10}, {});
    EXPECT_EQ(menus.shown, 1) << "released, the Operate menu opens as ever";
    mapwin::SetMapWindowServices(nullptr);
}

TEST_F(SpinButtonTest, StoredFormMacroRecordAndMacroItems)
{
    auto* spin = Place<cCVSSpinButton>(level, {20, 30, 40, 50});
    Show();
    spin->spare = 5;
    // Whole increment, increment, step in positions, spare setting.
    EXPECT_EQ(StoredTailHex(*spin, 20), "0a000000" "0000000000002440" "01000000" "05000000");
    const std::vector<std::uint8_t> bytes = mapwin::test::Stored(*spin);
    cCVSSpinButton read;
    mapwin::test::Load(read, bytes, 46);
    EXPECT_EQ(mapwin::test::Stored(read), bytes);
    EXPECT_EQ(read.spare, 5);
    EXPECT_EQ(cCVSSpinButton(*spin).spare, -1);  // a copy starts its spare setting afresh

    // Tag 0, length, binding, x y w h, code 262, the element's style (type id 20), the empty value.
    EXPECT_EQ(MacroRecordHex(*spin), "0000" "0018" "0107" "aabbccdd" "0014" "001e" "0014" "0014" "00000106" "0014" "00000000");

    mapwin::DialogBoxElement element;
    element.spinStep = -2.5;
    element.spinStepsPositions = 0;
    cCVSSpinButton made;
    made.ApplyDescriptor(element);
    EXPECT_EQ(made.increment, -2.5);
    EXPECT_EQ(made.wholeIncrement, -2);
    EXPECT_EQ(made.stepInPositions, 0);
    mapwin::DialogBoxElement back;
    made.FillDescriptor(back);
    EXPECT_EQ(back.spinStep, -2.5);
    EXPECT_EQ(back.spinStepsPositions, 0);
}

TEST_F(SpinButtonTest, AStepThatIsNoWholeNumberOfTheRangeIsHeldToIt)
{
    // The step comes from a class library file; a NaN used to reach the whole-number conversion.
    const struct {
        double step;
        std::int32_t whole;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::min()},
        {1e12, std::numeric_limits<std::int32_t>::max()},
        {-7.9, -7},
    };
    for (const auto& c : cases) {
        mapwin::DialogBoxElement element;
        element.spinStep = c.step;
        cCVSSpinButton made;
        made.ApplyDescriptor(element);
        EXPECT_EQ(made.wholeIncrement, c.whole) << c.step;
    }
}

}  // namespace
}  // namespace korvalin::test
