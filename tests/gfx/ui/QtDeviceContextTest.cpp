// The Qt device context must put the same pixels where the drawing code expects them: XOR
// feedback that does not cancel itself leaves trails on every view, tiles that drift show
// seams, and a transparent colour that paints over the background hides what is below.
#include "gfx/ui/QtDeviceContext.h"
#include "gfx/ui/QtGfx.h"
#include "gfx/DibImage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

using namespace korvalin::gfx;

namespace {

class QtDeviceContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char arg0[] = "gfx_ui_tests";
            static char* argv[] = {arg0, nullptr};
            // Kept to the end of the process: Qt must outlive every static that uses it.
            app_ = new QGuiApplication(argc, argv);
        }
    }

    static QImage Canvas(int w = 120, int h = 80, Colour fill = 0xC0C0C0)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(ToQColor(fill));
        return image;
    }

    static Colour At(const QImage& image, int x, int y) { return ColourOf(image.pixel(x, y)); }

    // A picture with some structure, so that inverting it is visible everywhere.
    static void PaintScene(QImage& image)
    {
        QtDeviceContext dc(image);
        dc.FillSolidRect({0, 0, 60, 80}, Rgb(10, 200, 30));
        dc.SelectBrush(Brush::Hatched(HatchStyle::DiagCross, Rgb(0, 0, 255)));
        dc.Rectangle({50, 10, 110, 70});
        dc.SetBackgroundMode(BackgroundMode::Transparent);
        dc.TextOut({5, 5}, "Fader 1");
    }

    static inline QGuiApplication* app_ = nullptr;
};

TEST_F(QtDeviceContextTest, XorDrawingTwiceRestoresThePicture)
{
    QImage image = Canvas();
    PaintScene(image);
    const QImage before = image.copy();

    auto feedback = [&](QImage& target) {
        QtDeviceContext dc(target);
        dc.SetViewportOrigin({-3, -2});  // scrolled views draw the same way
        dc.SelectPen(Pen::Styled(PenStyle::Dot, kWhite));
        dc.SetRasterOp(RasterOp::XorPen);
        dc.SelectBrush(Brush::None());
        dc.MoveTo({5, 5});
        dc.LineTo({100, 60});
        dc.LineTo({100, 10});
        const Point wire[] = {{10, 70}, {40, 70}, {40, 20}, {90, 20}, {90, 75}};
        dc.Polyline(wire);
        dc.SelectPen(Pen::Solid(Rgb(255, 255, 0)));
        dc.Rectangle({20, 15, 80, 50});
        dc.Ellipse({30, 30, 70, 60});
        dc.DrawFocusRect({12, 12, 90, 66});
        dc.InvertRect({70, 5, 90, 25});
        dc.SelectBrush(Brush::Solid(kWhite));
        dc.PatBlt({0, 60, 30, 75}, PatternOp::PatInvert);
    };
    feedback(image);
    EXPECT_NE(image, before);
    EXPECT_EQ(At(image, 85, 5), ~At(before, 85, 5) & 0xFFFFFF);  // inside the inverted block only
    feedback(image);
    EXPECT_EQ(image, before);
}

TEST_F(QtDeviceContextTest, MaskPenHatchesAnInvisibleControl)
{
    // A two-colour pattern drawn with the mask mix: black lines show, white leaves the face.
    auto pattern = std::make_shared<Bitmap>(8, 8, kWhite);
    for (int i = 0; i < 8; ++i)
        pattern->SetPixel(i, i, kBlack);
    pattern->SetMonochrome(true);
    QImage image = Canvas(40, 40, Rgb(200, 100, 50));
    QtDeviceContext dc(image);
    dc.SetBackgroundColour(kWhite);
    dc.SetTextColour(kBlack);
    dc.SelectPen(Pen::Solid(kBlack));
    dc.SelectBrush(Brush::Pattern(pattern));
    dc.SetRasterOp(RasterOp::MaskPen);
    dc.Rectangle({0, 0, 40, 40});
    EXPECT_EQ(At(image, 0, 20), kBlack);            // the outline
    EXPECT_EQ(At(image, 10, 10), kBlack);           // on the diagonal of the pattern
    EXPECT_EQ(At(image, 11, 10), Rgb(200, 100, 50));  // off it: the face is kept
}

TEST_F(QtDeviceContextTest, TiledBitmapLinesUpWithItsTiles)
{
    Bitmap tile(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            tile.SetPixel(x, y, Rgb(x * 60, y * 100, 7));
    QImage image = Canvas(60, 40, kWhite);
    QtDeviceContext dc(image);
    const Rect dest{5, 7, 41, 30};
    const Point origin{1, 2};
    dc.TileBitmap(tile, dest, origin);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            Colour expected = kWhite;
            if (dest.Contains({x, y}))
                expected = tile.GetPixel(((x - origin.x) % 4 + 4) % 4, ((y - origin.y) % 3 + 3) % 3);
            ASSERT_EQ(At(image, x, y), expected) << x << "," << y;
        }
}

TEST_F(QtDeviceContextTest, TransparentColourLeavesTheBackground)
{
    Bitmap picture(10, 10, Rgb(255, 0, 255));
    for (int i = 0; i < 10; ++i)
        picture.SetPixel(i, 5, Rgb(255, 0, 0));
    QImage image = Canvas(40, 40, Rgb(0, 0, 128));
    QtDeviceContext dc(image);
    dc.DrawTransparentBitmap(picture, {0, 0, 20, 20}, picture.Bounds(), Rgb(255, 0, 255));  // stretched twice
    EXPECT_EQ(At(image, 3, 3), Rgb(0, 0, 128));
    EXPECT_EQ(At(image, 3, 10), Rgb(255, 0, 0));
    EXPECT_EQ(At(image, 3, 11), Rgb(255, 0, 0));
    EXPECT_EQ(At(image, 25, 25), Rgb(0, 0, 128));
    dc.DrawBitmap(picture, {20, 20});
    EXPECT_EQ(At(image, 25, 22), Rgb(255, 0, 255));  // a plain draw copies every pixel
}

TEST_F(QtDeviceContextTest, FiguresCoverTheirRectangleWithoutTheFarEdges)
{
    QImage image = Canvas(60, 40, kWhite);
    QtDeviceContext dc(image);
    dc.SetViewportOrigin({-10, -10});
    dc.SelectPen(Pen::Solid(kBlack));
    dc.SelectBrush(Brush::Solid(Rgb(0, 255, 0)));
    dc.Rectangle({20, 20, 30, 25});  // device 10,10 .. 20,15
    EXPECT_EQ(At(image, 10, 10), kBlack);
    EXPECT_EQ(At(image, 19, 14), kBlack);
    EXPECT_EQ(At(image, 15, 12), Rgb(0, 255, 0));
    EXPECT_EQ(At(image, 20, 12), kWhite);
    EXPECT_EQ(At(image, 15, 15), kWhite);
    dc.MoveTo({10, 30});
    dc.LineTo({20, 30});  // device 0..9 on row 20, the end left out
    EXPECT_EQ(At(image, 0, 20), kBlack);
    EXPECT_EQ(At(image, 9, 20), kBlack);
    EXPECT_EQ(At(image, 10, 20), kWhite);
}

TEST_F(QtDeviceContextTest, ClipRegionAndSaveRestore)
{
    QImage image = Canvas(40, 40, kWhite);
    QtDeviceContext dc(image);
    int saved = dc.SaveState();
    dc.IntersectClipRect({10, 10, 30, 30});
    dc.ExcludeClipRect({15, 15, 25, 25});
    dc.FillSolidRect({0, 0, 40, 40}, kBlack);
    EXPECT_EQ(At(image, 5, 5), kWhite);
    EXPECT_EQ(At(image, 12, 12), kBlack);
    EXPECT_EQ(At(image, 20, 20), kWhite);
    dc.RestoreState(saved);
    dc.FillSolidRect({0, 0, 40, 40}, Rgb(1, 2, 3));
    EXPECT_EQ(At(image, 20, 20), Rgb(1, 2, 3));
}

TEST_F(QtDeviceContextTest, SolidFillsOfAnImageMatchThePaintersUnderEveryMappingAndClip)
{
    // Fills of an image of its own go straight into its pixels; the same calls through a
    // painter of another device must give the same picture: scrolled, clipped to a region of
    // several rectangles, partly outside the image, and scaled (where the painter fills).
    auto paint = [](QtDeviceContext& dc) {
        dc.SetViewportOrigin({-7, 5});
        dc.FillSolidRect({-20, -20, 200, 200}, Rgb(200, 10, 10));
        dc.SaveState();
        dc.IntersectClipRect({10, 0, 60, 50});
        dc.ExcludeClipRect({20, 10, 30, 20});
        dc.FillSolidRect({0, 0, 100, 100}, Rgb(1, 2, 3));
        Rect edge{30, 30, 50, 45};
        dc.DrawEdge(edge, kEdgeRaised, kBfRect | kBfMiddle);
        dc.RestoreState();
        dc.FillSolidRect({60, 40, 90, 41}, kWhite);
        dc.FillSolidRect({95, 10, 95, 30}, kBlack);  // empty: nothing
        dc.SelectBrush(Brush::Solid(Rgb(0, 90, 0)));
        dc.PatBlt({70, 50, 80, 70}, PatternOp::PatCopy);
        dc.SetMapping({{0, 0}, {2, 2}, {0, 0}, {3, 3}});
        dc.FillSolidRect({4, 4, 10, 8}, Rgb(0, 0, 250));
    };
    QImage direct = Canvas(90, 70);
    {
        QtDeviceContext dc(direct);
        paint(dc);
    }
    QImage painted = Canvas(90, 70);
    {
        QPainter painter(&painted);
        QtDeviceContext dc(painter, {90, 70});
        paint(dc);
    }
    EXPECT_EQ(direct, painted);
    EXPECT_EQ(At(direct, 0, 0), Rgb(200, 10, 10));
    EXPECT_EQ(At(direct, 20, 10), Rgb(1, 2, 3));
    EXPECT_EQ(At(direct, 18, 20), Rgb(200, 10, 10));  // excluded from the clip
}

TEST_F(QtDeviceContextTest, EachFigureDrawsInTheToolsSelectedForIt)
{
    // The painter keeps the last pen and brush it was given: a figure after text (which draws
    // in the text colour), after a restored state or after another figure's tools must still
    // draw in its own.
    QImage image = Canvas(60, 40, kWhite);
    QtDeviceContext dc(image);
    dc.SelectPen(Pen::Solid(Rgb(0, 0, 200)));
    dc.MoveTo({0, 1});
    dc.LineTo({20, 1});
    dc.SetTextColour(Rgb(200, 0, 0));
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    dc.TextOut({30, 0}, "W");
    dc.MoveTo({0, 3});
    dc.LineTo({20, 3});
    const int saved = dc.SaveState();
    dc.SelectPen(Pen::Solid(Rgb(0, 150, 0)));
    dc.SelectBrush(Brush::Solid(Rgb(250, 250, 0)));
    dc.Rectangle({0, 10, 10, 20});
    dc.RestoreState(saved);
    dc.MoveTo({0, 5});
    dc.LineTo({20, 5});
    dc.Rectangle({20, 10, 30, 20});
    dc.SelectPen(Pen::None());
    dc.SelectBrush(Brush::None());
    dc.Rectangle({0, 25, 10, 35});
    EXPECT_EQ(At(image, 5, 1), Rgb(0, 0, 200));
    EXPECT_EQ(At(image, 5, 3), Rgb(0, 0, 200));
    EXPECT_EQ(At(image, 5, 5), Rgb(0, 0, 200));
    EXPECT_EQ(At(image, 0, 12), Rgb(0, 150, 0));
    EXPECT_EQ(At(image, 5, 15), Rgb(250, 250, 0));
    EXPECT_EQ(At(image, 20, 12), Rgb(0, 0, 200));
    EXPECT_EQ(At(image, 25, 15), kWhite);  // the state's own brush again
    EXPECT_EQ(At(image, 0, 25), kWhite);
    EXPECT_EQ(At(image, 5, 30), kWhite);
}

TEST_F(QtDeviceContextTest, TextAndEdgesDrawInsideTheirRectangles)
{
    QImage image = Canvas(200, 60, kWhite);
    QtDeviceContext dc(image);
    Rect edge{0, 0, 40, 20};
    dc.DrawEdge(edge, kEdgeSunken, kBfRect | kBfAdjust);
    EXPECT_EQ(At(image, 0, 0), GetSystemColour(SystemColour::Shadow));
    EXPECT_EQ(At(image, 39, 19), GetSystemColour(SystemColour::Highlight));
    EXPECT_EQ(At(image, 1, 1), GetSystemColour(SystemColour::DarkShadow));
    EXPECT_EQ(edge, (Rect{2, 2, 38, 18}));

    dc.SelectFont(LogFont::FromPoints("Sans Serif", 10));
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    Rect box{50, 10, 190, 50};
    dc.DrawText("Level", box, kDtCenter | kDtVCenter | kDtSingleLine);
    bool inked = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (At(image, x, y) != kWhite && !(x < 40 && y < 20)) {
                EXPECT_TRUE(box.Contains({x, y})) << x << "," << y;
                inked = true;
            }
    EXPECT_TRUE(inked);
    Size extent = dc.GetTextExtent("Level");
    EXPECT_GT(extent.cx, 10);
    EXPECT_GT(extent.cy, 8);
}

}  // namespace

namespace {

TEST_F(QtDeviceContextTest, DibConvertsToAnImageTopRowFirst)
{
    DibImage dib = DibImage::Create(2, 2, 1, {kBlack, Rgb(0, 0, 255)});
    dib.MutableBits()[0] = 0x80;  // stored first: the bottom row, left pixel set
    const Bitmap pixels = dib.ToBitmap();
    const QImage image = WrapBitmap(pixels).copy();
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(At(image, 0, 1), Rgb(0, 0, 255));
    EXPECT_EQ(At(image, 1, 1), kBlack);
    EXPECT_EQ(At(image, 0, 0), kBlack);
    Bitmap back = ToBitmap(image);
    back.SetMonochrome(true);  // a two-colour picture stays one
    EXPECT_EQ(back, dib.ToBitmap());
}

}  // namespace

namespace {

TEST_F(QtDeviceContextTest, MonochromeBitmapAndedInTheTextColourDarkensOnlyItsInk)
{
    // The panel's LCD preview: dark pixels in the text colour, white leaves the page alone.
    Bitmap lcd(4, 2, kWhite);
    lcd.SetPixel(1, 0, kBlack);
    lcd.SetMonochrome(true);
    QImage image = Canvas(20, 10, Rgb(200, 180, 160));
    QtDeviceContext dc(image);
    dc.SetTextColour(Rgb(0, 0, 128));
    dc.SetBackgroundColour(kWhite);
    dc.DrawBitmap(lcd, {0, 0, 8, 4}, lcd.Bounds(), BlitOp::SrcAnd);  // stretched twice
    EXPECT_EQ(At(image, 2, 0), Rgb(0, 0, 128));
    EXPECT_EQ(At(image, 3, 1), Rgb(0, 0, 128));
    EXPECT_EQ(At(image, 0, 0), Rgb(200, 180, 160));
    EXPECT_EQ(At(image, 6, 3), Rgb(200, 180, 160));
}

}  // namespace

namespace {

TEST_F(QtDeviceContextTest, EscapementTurnsTextCounterClockwise)
{
    QImage image = Canvas(100, 100, kWhite);
    QtDeviceContext dc(image);
    LogFont font = LogFont::FromPoints("Sans Serif", 10);
    font.escapement = 900;  // reads upwards from the point
    dc.SelectFont(font);
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    dc.TextOut({40, 80}, "Upwards");
    const int height = dc.GetTextMetrics().height;
    int inked = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (At(image, x, y) != kWhite) {
                EXPECT_GE(x, 39);
                EXPECT_LE(x, 40 + height + 1);
                EXPECT_LE(y, 81);
                ++inked;
            }
    EXPECT_GT(inked, 10);
}

}  // namespace
