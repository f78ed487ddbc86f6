// The attribute sets: a multiple selection that hides a mixed field, a page change stored into
// a field the user never touched, or a stored form read at the wrong version would silently
// change every selected control.
#include "StoredForm.h"
#include "mapwin/cCVSImageAttributes.h"
#include "mapwin/cCVSNumericAttributes.h"
#include "mapwin/cCVSValueAttributes.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin::mapwin {
namespace {

using test::Load;
using test::Stored;

TEST(AttributeSetsTest, LoadingASelectionCountsNeighboursThatDiffer)
{
    const gfx::Colour red = 0x0000FF, blue = 0xFF0000;
    for (auto [colours, count] : {std::pair{std::vector{red, red, red}, 1}, std::pair{std::vector{red, blue, red}, 3}}) {
        ControlPages pages;
        for (gfx::Colour c : colours) {
            cCVSBorderAttributes border;
            border.colour = c;
            border.LoadIntoPage(pages);
        }
        EXPECT_EQ(pages.general.colour.count, count);
        EXPECT_EQ(pages.general.colour.value, red);
    }
}

TEST(AttributeSetsTest, BorderStoresOnlyWhatTheUserChanged)
{
    cCVSBorderAttributes border;
    ControlPages pages;
    border.LoadIntoPage(pages);
    EXPECT_EQ(pages.general.edgeStyle.value, 3);  // raised
    pages.general.edgeStyle.Set(2);                // etched
    pages.general.left.Set(0);
    border.sides = 0x1F;  // a stray bit is dropped when the sides are rebuilt
    border.StoreFromPage(pages);
    EXPECT_EQ(border.edgeStyle, 6);
    EXPECT_EQ(border.sides, 0xE);

    ControlPages mixed;
    mixed.general.left.count = 2;  // left in its mixed state
    mixed.general.edgeStyle.Set(9);  // no such list entry
    border.sides = 0xF;
    border.StoreFromPage(mixed);
    EXPECT_EQ(border.sides, 0xF);
    EXPECT_EQ(border.edgeStyle, 6);
}

TEST(AttributeSetsTest, ContinuousMarksNeverZeroAndCopiesKeepOnlyTheirMarks)
{
    cCVSContinuousAttributes set;
    set.lowerLimit = -10.0;
    ControlPages pages;
    set.LoadIntoPage(pages);
    pages.continuous.marks.Set(0);
    pages.continuous.upperLimit.Set(20.0);
    set.StoreFromPage(pages);
    EXPECT_EQ(set.marks, 1);
    EXPECT_EQ(set.upperLimit, 20.0);
    EXPECT_EQ(set.lowerLimit, -10.0);
    cCVSContinuousAttributes copy(set);
    EXPECT_EQ(copy.marks, 1);
    EXPECT_EQ(copy.upperLimit, 0.0);
}

TEST(AttributeSetsTest, ImagePercentageStyleAndGrid)
{
    cCVSImageAttributes image;
    image.naturalWidth = 200, image.naturalHeight = 100, image.width = 200, image.height = 100;
    ControlPages pages;
    image.LoadIntoPage(pages);
    EXPECT_EQ(pages.bitmap.percentage.value, 100);
    EXPECT_EQ(pages.bitmap.percentage.count, 1);
    image.width = 400;
    ControlPages wide;
    image.LoadIntoPage(wide);
    EXPECT_TRUE(wide.bitmap.percentage.Mixed());

    pages.bitmap.percentage.Set(50);
    image.StoreFromPage(pages);
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 50);
    image.style = kImageTile;
    image.StoreFromPage(pages);
    EXPECT_EQ(image.width, 100);  // the percentage only scales a stretched image

    pages.bitmap.style.Set(kImageFrame);
    image.StoreFromPage(pages);
    EXPECT_EQ(image.columns, 3);
    image.columns = 4, image.rows = 1;
    image.StoreFromPage(pages);
    EXPECT_EQ(image.columns, 4);

    cCVSImageAttributes empty;  // no natural size: no division by zero
    ControlPages none;
    empty.LoadIntoPage(none);
    EXPECT_EQ(none.bitmap.percentage.value, 100);
}

TEST(AttributeSetsTest, StoredFormsAndTheirVersions)
{
    cCVSImageAttributes image;
    Load(image, {1, 0, 0, 0}, 36);  // one int32 before version 37: non-zero is Tile
    EXPECT_EQ(image.style, kImageTile);
    image.style = kImageFrame, image.columns = 4;
    cCVSImageAttributes back;
    Load(back, Stored(image), 46);
    EXPECT_EQ(back.style, kImageFrame);
    EXPECT_EQ(back.columns, 4);

    cCVSNumericAttributes numeric;
    EXPECT_EQ(numeric.text, "+  1.45M");
    numeric.sign = 0;
    numeric.domain = kDomainDelay;  // 16-bit forms sign-extend back
    const std::vector<std::uint8_t> bytes = Stored(numeric);
    EXPECT_EQ(bytes.size(), 4u + 13 + 4 + 9 + 2 + 2 + 1 + 2 + 1 + 4 + 4);
    cCVSNumericAttributes loaded;
    Load(loaded, bytes, 46);
    EXPECT_EQ(loaded.text, "+  1.45M");
    EXPECT_EQ(loaded.domain, kDomainDelay);
    EXPECT_EQ(loaded.sign, 0);
    cCVSNumericAttributes old;  // before version 8 the form ends after the escape character
    std::vector<std::uint8_t> short7(bytes.begin(), bytes.end() - 8);
    Load(old, short7, 7);
    EXPECT_EQ(old.sign, 1);
    EXPECT_EQ(old.domain, kDomainDelay);
}

TEST(AttributeSetsTest, NumericParsesItsTextInItsOwnDomain)
{
    cCVSNumericAttributes n;
    n.domain = kDomainFrequency, n.units = kUnitsHertz;
    n.text = "2k5";
    EXPECT_EQ(n.ParseValueWithUnits(), 1);
    EXPECT_EQ(n.value, 2500.0);
    n.text = "3 dB";
    EXPECT_EQ(n.ParseValueWithUnits(), 0);
    EXPECT_EQ(n.value, 0.0);
    n.value = 1500;
    n.FormatValueWithUnits();
    EXPECT_EQ(n.text, "  1.50kHz");
}

}  // namespace
}  // namespace korvalin::mapwin
