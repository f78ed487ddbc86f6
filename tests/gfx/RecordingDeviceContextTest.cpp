// Drawing code is tested by comparing the calls it makes; these tests guard the recorder's own
// forms and the state it keeps (saves, mapping, clipping), which every later drawing test uses.
#include "gfx/RecordingDeviceContext.h"

#include <gtest/gtest.h>

using namespace korvalin::gfx;

TEST(RecordingDeviceContext, RecordsADrawingOfKnownCalls)
{
    RecordingDeviceContext dc;
    int saved = dc.SaveState();
    dc.SelectPen(Pen::Styled(PenStyle::Dot, kBlack));
    dc.SetRasterOp(RasterOp::XorPen);
    dc.MoveTo({10, 10});
    dc.LineTo({50, 10});
    const Point poly[] = {{0, 0}, {5, 0}, {5, 5}};
    dc.Polygon(poly);
    dc.FillRect({1, 2, 3, 4}, Brush::Solid(Rgb(255, 0, 0)));
    Rect edge{0, 0, 20, 10};
    dc.DrawEdge(edge, kEdgeSunken, kBfRect | kBfAdjust);
    dc.RestoreState(saved);

    std::vector<std::string> expected{
        "SaveState()",
        "SelectPen(dot,1,0x000000)",
        "SetRasterOp(7)",
        "MoveTo(10,10)",
        "LineTo(50,10)",
        "Polygon(0,0,5,0,5,5)",
        "FillRect(1,2,3,4,solid,0x0000FF)",
        "DrawEdge(0,0,20,10,0xA,0x200F)",
        "RestoreState(1)",
    };
    EXPECT_EQ(dc.Calls(), expected);
    EXPECT_EQ(edge, (Rect{2, 2, 18, 8}));  // two one-pixel borders taken off each side
    EXPECT_EQ(dc.State().rasterOp, RasterOp::CopyPen);
    EXPECT_EQ(dc.State().pen, Pen{});
    EXPECT_EQ(dc.State().position, (Point{0, 0}));  // the position is part of the saved state
}

TEST(RecordingDeviceContext, RestoreByNegativeLevelAndUnknownLevel)
{
    RecordingDeviceContext dc;
    dc.SaveState();
    dc.SetTextColour(0x123456);
    dc.SaveState();
    dc.SetTextColour(0x654321);
    EXPECT_FALSE(dc.RestoreState(5));
    EXPECT_EQ(dc.State().textColour, 0x654321u);
    EXPECT_TRUE(dc.RestoreState(-2));  // back past both saves
    EXPECT_EQ(dc.State().textColour, kBlack);
    EXPECT_FALSE(dc.RestoreState(-1));  // nothing left
}

TEST(RecordingDeviceContext, ScrollOffsetMapsLogicalToDeviceAndClipBoxFollows)
{
    RecordingDeviceContext dc({200, 100});
    dc.SetViewportOrigin({-30, -40});  // scrolled 30 right, 40 down
    EXPECT_EQ(dc.LogicalToDevice({30, 40}), (Point{0, 0}));
    EXPECT_EQ(dc.GetClipBox(), (Rect{30, 40, 230, 140}));
    dc.IntersectClipRect({50, 50, 60, 60});
    EXPECT_EQ(dc.State().clip->Bounds(), (Rect{20, 10, 30, 20}));
    EXPECT_EQ(dc.GetClipBox(), (Rect{50, 50, 60, 60}));
    EXPECT_TRUE(dc.RectVisible({55, 55, 100, 100}));
    EXPECT_FALSE(dc.RectVisible({0, 0, 50, 50}));
    dc.ExcludeClipRect({50, 50, 60, 55});
    EXPECT_EQ(dc.GetClipBox(), (Rect{50, 55, 60, 60}));
}

TEST(RecordingDeviceContext, PrintingScaleWithExtents)
{
    RecordingDeviceContext dc({2000, 2000});
    Mapping m;
    m.windowExtent = {100, 100};
    m.viewportExtent = {600, 600};  // a 96-dpi picture on a 576-dpi printer
    dc.SetMapping(m);
    EXPECT_EQ(dc.LogicalToDevice({10, 5}), (Point{60, 30}));
    EXPECT_EQ(dc.DeviceToLogical({60, 30}), (Point{10, 5}));
    EXPECT_EQ(dc.GetMapping().LengthToDevice(1), 6);
}

TEST(RecordingDeviceContext, DrawTextIsOneCallAndMeasuresWithTheFixedPitch)
{
    RecordingDeviceContext dc;
    Rect r{0, 0, 100, 40};
    int height = dc.DrawText("Hello", r, kDtCenter | kDtVCenter | kDtSingleLine);
    EXPECT_EQ(height, 11);  // the default 8-point font is 11 pixels high
    EXPECT_EQ(dc.Calls(), std::vector<std::string>{"DrawText(\"Hello\",0,0,100,40,0x25)"});
    Rect calc{10, 10, 10, 10};
    dc.DrawText("abc", calc, kDtCalcRect | kDtSingleLine);
    EXPECT_EQ(calc, (Rect{10, 10, 25, 21}));
    EXPECT_EQ(dc.GetTextExtent("abcd"), (Size{20, 11}));
}
