// The LED: the lamp must tell the engineer the value's state at a glance, so it lights in
// exactly the states it is set up for, draws nothing for any other, and never takes a click.
#include "ControlFixture.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSLed.h"
#include "mapwin/MapObjectTypes.h"
#include "uikit/MenuTable.h"

#include <algorithm>

namespace korvalin::test {
namespace {

using controls::cCVSLed;

// The colours differ from one another and from their dark shades, so finding one in the recorded
// calls tells which part was drawn.
constexpr gfx::Colour kLitColour = 0x00FF00;
constexpr gfx::Colour kUnlitColour = 0x808080;
constexpr gfx::Colour kBackground = 0x00A0A0;

// Counts the recorded calls whose text contains the given piece. A call counts once, however often
// the piece occurs in it.
std::size_t CallsWith(const gfx::RecordingDeviceContext& dc, const std::string& text)
{
    const auto& calls = dc.Calls();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; }));
}

/// An LED in `state` with lit state `lit` and unlit state `unlit`, drawn.
struct DrawnLed {
    // The lit lamp is described by the fields named off and the unlit lamp by those named on, here
    // and throughout these tests. The caller's setUp runs after the defaults and before the
    // drawing, so it can override any of them.
    DrawnLed(std::int32_t lit, std::int32_t unlit, int state, auto&& setUp)
    {
        led.offState = lit;
        led.onState = unlit;
        led.offColour = kLitColour;
        led.onColour = kUnlitColour;
        led.colour = kBackground;
        led.cCVSDiscreteAttributes::currentState = static_cast<std::int16_t>(state);
        led.SetRect({0, 0, 36, 20});
        setUp(led);
        led.Draw(dc, {});
    }
    bool Shows(gfx::Colour c) const { return CallsWith(dc, gfx::RecordingDeviceContext::DescribeColour(c)) > 0; }
    cCVSLed led;
    gfx::RecordingDeviceContext dc;
};

TEST(LedTest, LampLightsOnlyInTheStatesItIsSetUpFor)
{
    struct Case {
        const char* name;
        std::int32_t lit, unlit;
        int state;
        void (*setUp)(cCVSLed&);
        bool background, litLamp, unlitLamp;
    };
    // Captures nothing, so it converts to the plain function pointer that the table holds.
    auto none = [](cCVSLed&) {};
    // A lit state of 0xFFFF matches any state, but the unlit state wins over it: with 0xFFFF and
    // 1, state 5 lights and state 1 does not. A state that matches neither, or whose lamp is
    // hidden, loses the background as well, while an arrow or an invisible lamp keeps it.
    const Case cases[] = {
        {"lit state", 0, 1, 0, none, true, true, false},
        {"unlit state", 0, 1, 1, none, true, false, true},
        {"a third state draws nothing", 0, 1, 2, none, false, false, false},
        {"any state lights", 0xFFFF, 1, 5, none, true, true, false},
        {"any state but the unlit one", 0xFFFF, 1, 1, none, true, false, true},
        {"one-state is always lit", 0, 1, 1, [](cCVSLed& l) { l.forcedOff = 1; }, true, true, false},
        {"hidden when lit", 0, 1, 0, [](cCVSLed& l) { l.visibleWhenOff = 0; }, false, false, false},
        {"hidden when unlit", 0, 1, 1, [](cCVSLed& l) { l.visibleWhenOn = 0; }, false, false, false},
        {"an arrow draws no lamp", 0, 1, 0, [](cCVSLed& l) { l.shape = mapwin::kShapeUpArrow; }, true, false, false},
        {"invisible draws no lamp", 0, 1, 0, [](cCVSLed& l) { l.invisible = 1; }, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawnLed drawn(c.lit, c.unlit, c.state, c.setUp);
        EXPECT_EQ(drawn.Shows(kBackground), c.background);
        // The edge goes with the background: both are drawn or neither is.
        EXPECT_EQ(CallsWith(drawn.dc, "DrawEdge") > 0, c.background);
        EXPECT_EQ(drawn.Shows(kLitColour), c.litLamp);
        EXPECT_EQ(drawn.Shows(controls::DarkShade(kLitColour)), c.litLamp);
        EXPECT_EQ(drawn.Shows(kUnlitColour), c.unlitLamp);
    }
}

TEST(LedTest, LampShapesInsideTheEdge)
{
    // Returns a lambda with captures, which DrawnLed accepts because its setUp parameter is
    // generic. Unless told otherwise, all four sides are on.
    auto shaped = [](std::int16_t shape, std::int32_t sides = 0xF) {
        return [shape, sides](cCVSLed& l) {
            l.shape = shape;
            l.sides = sides;
        };
    };
    {
        // Rectangle: the shade on the 2-pixel inset, the colour inside it less w/16 and h/16.
        const DrawnLed led(0, 1, 0, shaped(mapwin::kShapeRectangle));
        // In the 36 by 20 rectangle the 2-pixel inset leaves 2,2 to 34,18, which is 32 by 16.
        // Taking 32/16 = 2 and 16/16 = 1 off each side gives 4,3 to 32,17 for the colour.
        EXPECT_EQ(CallsWith(led.dc, "FillRect(2,2,34,18,solid,0x007F00)"), 1u);
        EXPECT_EQ(CallsWith(led.dc, "FillRect(4,3,32,17,solid,0x00FF00)"), 1u);
    }
    {
        const DrawnLed led(0, 1, 0, shaped(mapwin::kShapeDiamond));
        EXPECT_EQ(CallsWith(led.dc, "Polygon("), 2u);
    }
    {
        const DrawnLed led(0, 1, 0, shaped(mapwin::kShapeCircle));
        // The circle uses the same two rectangles as the rectangular lamp and adds one arc.
        EXPECT_EQ(CallsWith(led.dc, "Ellipse(2,2,34,18)"), 1u);
        EXPECT_EQ(CallsWith(led.dc, "Ellipse(4,3,32,17)"), 1u);
        EXPECT_EQ(CallsWith(led.dc, "Arc("), 1u);
    }
    struct LineCase {
        std::int32_t sides;
        std::size_t diagonals, bars;
    };
    // Bit 0x10 switches from bars to diagonals: 0x19 gives one, 0x1F with all four sides gives
    // two, and 0x10 alone draws nothing. Without that bit each set bit gives one bar, so 0x0F
    // gives four and 0x60 and 0x22 give two each.
    for (const LineCase& c : {LineCase{0x19, 1, 0}, LineCase{0x1F, 2, 0}, LineCase{0x10, 0, 0}, LineCase{0x0F, 0, 4},
                              LineCase{0x60, 0, 2}, LineCase{0x22, 0, 2}}) {
        SCOPED_TRACE(c.sides);
        const DrawnLed led(0, 1, 0, shaped(mapwin::kShapeLine, c.sides));
        EXPECT_EQ(CallsWith(led.dc, "LineTo("), c.diagonals);
        // Matches only solid fills in the full lit colour, so dark shades and the background are
        // not counted as bars.
        EXPECT_EQ(CallsWith(led.dc, "solid,0x00FF00)"), c.bars);
    }
}

TEST(LedTest, DarkShadeHalvesEachChannelAndDiamondsStaySymmetric)
{
    // Each channel is halved on its own and rounded down: FF becomes 7F, 80 becomes 40 and 01
    // becomes 0, with nothing carried into the next channel.
    EXPECT_EQ(controls::DarkShade(0x00FF80), 0x007F40u);
    EXPECT_EQ(controls::DarkShade(0xFFFFFF), 0x7F7F7Fu);
    EXPECT_EQ(controls::DarkShade(0x010101), 0u);

    using P = gfx::Point;
    const auto even = mapwin::DiamondPoints({0, 0, 11, 7});
    EXPECT_EQ(even, (std::array<P, 8>{{{6, 0}, {0, 4}, {0, 5}, {6, 7}, {7, 7}, {11, 5}, {11, 4}, {7, 0}}}));
    // Two points stand for each corner, listed from the top by way of left, bottom and right back
    // to the top. In this 10 by 10 square the middle is 2 + 5 = 7 both ways, so the points of each
    // pair coincide.
    const auto odd = mapwin::DiamondPoints({2, 2, 12, 12});
    EXPECT_EQ(odd, (std::array<P, 8>{{{7, 2}, {2, 7}, {2, 7}, {7, 12}, {7, 12}, {12, 7}, {12, 7}, {7, 2}}}));
}

TEST(LedTest, MorphIsOfferedOnlyOnStatesZeroAndOne)
{
    // The order matters as well as the values: lit on 1 and unlit on 0 gets no morph command.
    for (auto [lit, unlit, morph] : {std::tuple{0, 1, true}, std::tuple{2, 5, false}, std::tuple{1, 0, false}}) {
        cCVSLed led;
        led.offState = lit;
        led.onState = unlit;
        uikit::MenuItem menu = uikit::MenuItem::Popup("Control", {});
        led.PrepareContextMenu(menu);
        // The popup starts empty, so it is checked before its last item is read; the command is
        // expected at the end.
        EXPECT_EQ(!menu.items.empty() && menu.items.back().id == mapwin::kCmdMorph, morph) << lit << "/" << unlit;
    }
}

using LedOnValueTest = ControlFixture;

TEST_F(LedOnValueTest, ClickSendsNothingAndStoredLedReadsBack)
{
    // MakeMapObject can build an LED only after its class is registered.
    RegisterControlClasses();
    std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeMapObject(mapwin::kMapLed));
    ASSERT_NE(dynamic_cast<cCVSLed*>(made.get()), nullptr);
    EXPECT_EQ(made->ItemRect().Width(), 20);
    EXPECT_EQ(made->ItemRect().Height(), 10);
    EXPECT_EQ(made->GetPropertyPageMask(), 0x9u);

    auto* led = Place<cCVSLed>(mute, {10, 10, 30, 20});
    Show();
    // Counted after Show, so that only what the clicks send could change it.
    const std::size_t before = host.sent.size();
    const int state = mute->intValue;
    // The handlers are called directly with a point inside the lamp, so this shows that they do
    // nothing themselves, whatever the page would let through.
    led->OnOperateLButtonDown(0, {15, 15}, {});
    led->OnOperateDblClk(0, {15, 15}, {});
    EXPECT_EQ(host.sent.size(), before);
    EXPECT_EQ(mute->intValue, state);

    led->shape = mapwin::kShapeLine;
    led->offState = 3;
    // Must come back as 65535 and not as -1, so the sign may not be lost or gained on the way
    // through the file.
    led->onState = 0xFFFF;
    led->visibleWhenOn = 0;
    led->offColour = 0x123456;
    cCVSLed back;
    StoreAndReadBack(*led, back);
    EXPECT_EQ(back.ItemRect(), led->ItemRect());
    EXPECT_EQ(back.GetNumber(), mute->GetIdentity().GetNumber());
    EXPECT_EQ(back.shape, mapwin::kShapeLine);
    // LitState reads what was set as offState, and UnlitState what was set as onState.
    EXPECT_EQ(back.LitState(), 3);
    EXPECT_EQ(back.UnlitState(), 0xFFFF);
    EXPECT_EQ(back.visibleWhenOn, 0);
    EXPECT_EQ(back.offColour, 0x123456u);
}

}  // namespace
}  // namespace korvalin::test
