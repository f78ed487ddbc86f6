// The rotary knob: an angle off by a sign or a wrap puts the value on the wrong side of the
// knob, a drag that picks the wrong end when the pointer crosses the gap throws a level from
// one extreme to the other, and a stored form out of step shifts every later field.
#include "StoredForm.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/cCVSRotaryAttributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace korvalin::mapwin {
namespace {

constexpr double kEps = 1e-9;
constexpr double g = 3.926990816987;  // 225 degrees: the minimum at dead angle 90
constexpr double f = 5.497787143782;  // 315 degrees: the maximum

TEST(RotaryAttributesTest, AngleOfValueAndValueOfAngle)
{
    cCVSRotaryAttributes knob;  // dead angle 90
    EXPECT_NEAR(knob.StartAngle(), g, kEps);
    EXPECT_NEAR(knob.EndAngle(), f, kEps);
    EXPECT_NEAR(knob.Span(), 4.712388980385, kEps);

    struct Case {
        double v, a, b, angle;
    };
    for (const Case& c :
         {Case{0, 0, 100, g}, Case{100, 0, 100, f}, Case{50, 0, 100, kRotaryPi / 2}, Case{101, 0, 100, -1.0},
          Case{-1, 0, 100, -1.0}, Case{100, 100, 0, g}, Case{0, 100, 0, f}, Case{7, 7, 7, g}}) {
        SCOPED_TRACE(testing::Message() << c.v << " in " << c.a << ".." << c.b);
        EXPECT_NEAR(knob.AngleOfValue(c.v, c.a, c.b), c.angle, 1e-6);
    }

    struct Back {
        double angle, value;
    };
    for (const Back& c :
         {Back{g, 0}, Back{kRotaryPi / 2, 50}, Back{f, 100}, Back{kRotaryThreeHalfPi, 100},
          Back{kRotaryThreeHalfPi - 0.01, 0}, Back{g + 0.01, 0}, Back{0.0, 100.0 * g / 4.712388980385}}) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(knob.ValueOfAngle(c.angle, 0, 100), c.value, 1e-6);
    }
}

TEST(RotaryAttributesTest, AngleOfPointTurnsScreenCoordinatesUp)
{
    const gfx::Point centre{10, 10};
    struct Case {
        gfx::Point p;
        double angle;
    };
    for (const Case& c : {Case{{10, 0}, kRotaryPi / 2}, Case{{10, 20}, kRotaryThreeHalfPi}, Case{{20, 10}, 0.0},
                          Case{{0, 10}, kRotaryPi}, Case{{20, 20}, 7 * kRotaryPi / 4}}) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_NEAR(cCVSRotaryAttributes::AngleOfPoint(c.p, centre), c.angle, 1e-6);
    }
}

TEST(RotaryAttributesTest, DragSticksAtTheEndItLeftTheArcBy)
{
    cCVSRotaryAttributes knob;
    double out = 0;
    knob.BeginDrag(kRotaryPi / 2, kRotaryPi / 2);
    ASSERT_TRUE(knob.TrackDrag(f + 0.1, out));  // near the maximum, still on the arc
    EXPECT_NEAR(out, f + 0.1, kEps);

    ASSERT_TRUE(knob.TrackDrag(kRotaryThreeHalfPi + 0.2, out));  // into the gap
    EXPECT_NEAR(out, f, kEps);
    EXPECT_EQ(knob.DragState(), kRotaryAtMaximum);

    EXPECT_FALSE(knob.TrackDrag(g - 0.5, out));  // the minimum's half: still held
    EXPECT_EQ(knob.DragState(), kRotaryAtMaximum);
    ASSERT_TRUE(knob.TrackDrag(1.0, out));  // the maximum's half lets go
    EXPECT_NEAR(out, 1.0, kEps);
    EXPECT_EQ(knob.DragState(), kRotaryFree);

    knob.BeginDrag(knob.StartAngle(), knob.StartAngle());  // begun at the minimum: held there
    EXPECT_EQ(knob.DragState(), kRotaryAtMinimum);
    EXPECT_FALSE(knob.TrackDrag(1.0, out));
    EXPECT_TRUE(knob.TrackDrag(g - 0.5, out));
}

TEST(RotaryAttributesTest, AKnobLastFreeNearerItsMaximumStaysThereInTheGap)
{
    // Arc position 3.0 lies past the middle of the 270-degree arc (2.36), below pi: the knob
    // was nearer its maximum and must not jump to the minimum when the pointer enters the gap.
    cCVSRotaryAttributes knob;
    knob.BeginDrag(g - 3.0, g - 3.0);
    double out = 0;
    ASSERT_TRUE(knob.TrackDrag(kRotaryThreeHalfPi - 0.3, out));
    EXPECT_EQ(knob.DragState(), kRotaryAtMaximum);
    EXPECT_NEAR(out, f, kEps);
}

/// "M" for a major tick, "m" for a minor one, from the white lines of the ticks.
std::string TickPattern(const gfx::RecordingDeviceContext& dc)
{
    const auto moves = dc.CallsNamed("MoveTo");
    const auto lines = dc.CallsNamed("LineTo");
    std::string pattern;
    for (std::size_t i = 0; i < moves.size(); i += 2) {  // each tick: white line, then black
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::sscanf(moves[i].c_str(), "MoveTo(%d,%d)", &x1, &y1);
        std::sscanf(lines[i].c_str(), "LineTo(%d,%d)", &x2, &y2);
        pattern += std::hypot(x2 - x1, y2 - y1) > 7.5 ? 'M' : 'm';
    }
    return pattern;
}

TEST(RotaryAttributesTest, KnobDrawsItsTicksAndBody)
{
    cCVSRotaryAttributes knob;
    gfx::RecordingDeviceContext dc;
    gfx::Rect r{0, 0, 80, 80};  // margin 10: minor ticks 5 long, major 10
    knob.DrawKnob(dc, r, 11, 0, 5, 0x00FF00);
    EXPECT_EQ(TickPattern(dc), "MmmmmMmmmmM");
    EXPECT_EQ(r, (gfx::Rect{10, 10, 70, 70}));
    const auto pies = dc.CallsNamed("Pie");
    ASSERT_EQ(pies.size(), 4u);
    EXPECT_EQ(pies[0], "Pie(10,10,70,70,70,10,10,70)");
    EXPECT_EQ(pies[1], "Pie(10,10,70,70,55,10,10,55)");
    EXPECT_EQ(dc.CallsNamed("Ellipse"), std::vector<std::string>{"Ellipse(15,15,65,65)"});

    knob.showScale = 0;  // the body fills the whole rectangle
    gfx::RecordingDeviceContext bare;
    gfx::Rect whole{0, 0, 80, 80};
    knob.DrawKnob(bare, whole, 11, 0, 5, 0x00FF00);
    EXPECT_TRUE(bare.CallsNamed("MoveTo").empty());
    EXPECT_EQ(bare.CallsNamed("Pie").front(), "Pie(0,0,80,80,80,0,0,80)");

    knob.showScale = 1;  // transparent: the ticks alone
    knob.transparent = 1;
    gfx::RecordingDeviceContext ticks;
    gfx::Rect t{0, 0, 80, 80};
    knob.DrawKnob(ticks, t, 3, 1, 2, 0);
    EXPECT_EQ(TickPattern(ticks), "mMm");
    EXPECT_TRUE(ticks.CallsNamed("Pie").empty());
    EXPECT_TRUE(ticks.CallsNamed("Ellipse").empty());

    gfx::RecordingDeviceContext one;  // a scale of one mark draws it at the minimum
    gfx::Rect o{0, 0, 80, 80};
    knob.DrawKnob(one, o, 1, 0, 5, 0);
    EXPECT_EQ(TickPattern(one), "M");
}

TEST(RotaryAttributesTest, StoredFormAndPages)
{
    cCVSRotaryAttributes knob;
    const std::vector<std::uint8_t> golden{1, 0, 0, 0, 90, 0, 0, 0, 0, 0};
    EXPECT_EQ(test::Stored(knob), golden);
    for (int version : {1, 46}) {
        cCVSRotaryAttributes read;
        read.showScale = 0;
        test::Load(read, {0, 0, 0, 0, 0x2C, 0x01, 1, 0, 0, 0}, version);
        EXPECT_EQ(read.showScale, 0);
        EXPECT_EQ(read.deadAngle, 300);
        cCVSRotaryAttributes copy;
        copy = read;
        EXPECT_EQ(test::Stored(copy), test::Stored(read)) << "a copy keeps the settings";
        EXPECT_EQ(read.transparent, 1);
    }

    ControlPages pages;
    knob.LoadIntoPage(pages);
    cCVSRotaryAttributes other;
    other.deadAngle = 60;
    other.LoadIntoPage(pages);
    EXPECT_TRUE(pages.rotary.deadAngle.Mixed());
    EXPECT_EQ(pages.rotary.showScale.count, 1);
    pages.rotary.transparent.Set(1);
    other.StoreFromPage(pages);
    EXPECT_EQ(other.deadAngle, 60);  // mixed and untouched: each keeps its own
    EXPECT_EQ(other.transparent, 1);
}

}  // namespace
}  // namespace korvalin::mapwin
