// The push button: its press value goes out on every release, wherever the mouse is, and its
// face sinks while held; its stored form and macro record.
#include "ControlFixture.h"
#include "RecordSupport.h"

#include "controls/cCVSPushButton.h"

namespace korvalin::test {
namespace {

using controls::cCVSPushButton;

class PushButtonTest : public ControlFixture {};

TEST_F(PushButtonTest, EveryReleaseSendsThePressValueAsTheLawTakesIt)
{
    auto* button = Place<cCVSPushButton>(level, {10, 10, 30, 30});
    Show();
    page->mode = mapwin::kModeOperate;
    const struct {
        const char* what;
        double pressValue;
        gfx::Point release;
        double sent;
    } cases[] = {
        {"released on the button", -6, {20, 20}, -6},
        {"released far off it: sent all the same", -3, {300, 200}, -3},
        {"the same value again still goes out", -3, {20, 20}, -3},
        {"far below the level's -10 to 10: its gain law's -INF", -100, {20, 20}, -100},
        {"above it: clamped", 25, {20, 20}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        button->pressValue = c.pressValue;
        const std::size_t before = host.sent.size();
        page->HandleLButtonDown(uikit::kMkLButton, {20, 20}, {});
        ASSERT_EQ(page->OperateTracker(), button);
        EXPECT_EQ(button->pressed, 1);
        EXPECT_TRUE(windowHost.HasCapture());
        page->OperateTracker()->OnOperateMouseMove(uikit::kMkLButton, c.release);
        EXPECT_EQ(host.sent.size(), before) << "nothing goes out before the release";
        page->OperateTracker()->OnOperateLButtonUp(0, c.release);
        EXPECT_EQ(host.sent.size(), before + 1);
        EXPECT_EQ(level->law.GetValue(), c.sent);
        EXPECT_EQ(button->pressed, 0);
        EXPECT_EQ(page->OperateTracker(), nullptr);
        EXPECT_FALSE(windowHost.HasCapture());
    }
}

TEST_F(PushButtonTest, TheFaceSinksWhileHeldAndAlwaysShowsStateZero)
{
    auto* button = Place<cCVSPushButton>(level, {0, 0, 20, 20});
    Show();
    const auto edges = [&] {
        gfx::RecordingDeviceContext dc;
        button->Draw(dc, {});
        return dc.CallsNamed("DrawEdge");
    };
    using Calls = std::vector<std::string>;
    button->currentState = 1;
    EXPECT_EQ(edges(), (Calls{"DrawEdge(0,0,20,20,0x5,0xF)", "DrawEdge(0,0,20,20,0x5,0xF)"}));
    EXPECT_EQ(button->currentState, 0);
    button->OnOperateLButtonDown(uikit::kMkLButton, {5, 5}, {});
    EXPECT_EQ(edges().back(), "DrawEdge(0,0,20,20,0xA,0xF)");
    button->OnOperateLButtonUp(0, {5, 5});
    EXPECT_EQ(edges().back(), "DrawEdge(0,0,20,20,0x5,0xF)");
}

TEST_F(PushButtonTest, StoredFormMacroRecordAndMacroItems)
{
    auto* button = Place<cCVSPushButton>(level, {20, 30, 40, 50});
    Show();
    button->pressValue = -100;
    // The press value closes the stored form as a double.
    EXPECT_EQ(StoredTailHex(*button, 8), "00000000000059c0");
    const std::vector<std::uint8_t> bytes = mapwin::test::Stored(*button);
    cCVSPushButton read;
    mapwin::test::Load(read, bytes, 46);
    EXPECT_EQ(mapwin::test::Stored(read), bytes);
    EXPECT_EQ(read.pressValue, -100);
    EXPECT_EQ(read.positionMode, 0);  // a push button works in values

    // Tag 0, length, binding, x y w h, code 0, the element's style (type id 31), the empty value.
    EXPECT_EQ(MacroRecordHex(*button), "0000" "0018" "0107" "aabbccdd" "0014" "001e" "0014" "0014" "00000000" "001f" "00000000");

    mapwin::DialogBoxElement element;
    button->shape = mapwin::kShapeCircle;
    button->FillDescriptor(element);
    EXPECT_EQ(element.pushValue, -100);
    cCVSPushButton made;
    made.ApplyDescriptor(element);
    EXPECT_EQ(made.pressValue, -100);
    EXPECT_EQ(made.shape, mapwin::kShapeCircle);
    EXPECT_EQ(made.forcedOff, 1);  // a macro item's push button is one-state
}

}  // namespace
}  // namespace korvalin::test
