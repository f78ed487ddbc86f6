// Text and icon previews: their measured sizes decide where the page compiler puts a title, so
// a wrong width or height moves texts on the real panel.
#include "panel/PanelSimulator.h"
#include "panel/PreviewRenderer.h"

#include <gtest/gtest.h>

namespace korvalin::panel {
namespace {

TEST(Previews, SizesOfEmptyAndFramedTexts)
{
    PreviewRenderer r;
    PreviewBitmap b;
    b.fill(0xFF);
    EXPECT_EQ(r.RenderTextPreview("", b, false), (PreviewSize{2, 8}));
    EXPECT_EQ(r.RenderTextPreview("", b, true), (PreviewSize{2, 10}));
    PanelSimulator sim;
    EXPECT_EQ(sim.MeasureTextPreview("", false), (PreviewSize{4, 16}));
    EXPECT_EQ(sim.MeasureTextPreview("", true), (PreviewSize{0, 16}));
    // "H" is four columns wide: its last column is 3, so width 5; two lines add 9 rows.
    EXPECT_EQ(sim.MeasureTextPreview("H", false), (PreviewSize{10, 16}));
    EXPECT_EQ(sim.MeasureTextPreview("H\nH", false), (PreviewSize{10, 34}));
}

TEST(Previews, TextComesOutAsZeroBitsAndFramedBoxIsDark)
{
    PreviewRenderer r;
    PreviewBitmap b;
    b.fill(0xFF);
    r.RenderTextPreview("H", b, false);
    EXPECT_FALSE(PreviewRenderer::Bit(b, 0, 0));  // dark text pixel
    EXPECT_TRUE(PreviewRenderer::Bit(b, 1, 0));
    b.fill(0xFF);
    const PreviewSize s = r.RenderTextPreview("H", b, true);
    EXPECT_FALSE(PreviewRenderer::Bit(b, 0, 0));  // the box
    EXPECT_TRUE(PreviewRenderer::Bit(b, 1, 1));   // the text, light in the box
    EXPECT_FALSE(PreviewRenderer::Bit(b, s.width - 1, s.height - 1));
    EXPECT_TRUE(PreviewRenderer::Bit(b, s.width, 0));
}

TEST(Previews, PlacementAndClipOfTheBlit)
{
    PanelSimulator sim;
    const PreviewBlit plain = sim.TextPreview({100, 50, 400, 90}, "Title", false);
    EXPECT_EQ(plain.x, 100);
    EXPECT_EQ(plain.y, 50);
    const PreviewBlit framed = sim.TextPreview({100, 50, 400, 90}, "Title", true);
    EXPECT_EQ(framed.x, 98);
    EXPECT_EQ(framed.y, 48);
    // A rectangle narrower than the text clips it to width / 2 - 1 pixels.
    const PreviewBlit narrow = sim.TextPreview({0, 0, 12, 100}, "Wide text", false);
    EXPECT_EQ(narrow.width, 5);
    const PreviewBlit icon = sim.IconPreview({0, 0, 200, 100}, 16);
    EXPECT_EQ(icon.width, 24);
    EXPECT_EQ(icon.height, 7);
    EXPECT_FALSE(PreviewRenderer::Bit(icon.bitmap, 3, 0));  // the arrow's tip
}

}  // namespace
}  // namespace korvalin::panel
