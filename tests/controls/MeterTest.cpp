// The level meter: an engineer reads levels off it at a glance, so the segments lit for a level,
// their colour bands and places, the revealed part of a bitmap (also for levels outside the
// range), its stored form across file versions and its repaints must be exactly right.
#include "ControlFixture.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSMeter.h"
#include "images/ManagedImages.h"
#include "mapwin/ControlPages.h"

#include <algorithm>
#include <limits>

namespace korvalin::test {
namespace {

using controls::cCVSMeter;
using controls::LayoutMeter;
using controls::MeterBitmapReveal;
using controls::MeterGeometry;
using controls::MeterLitCount;
using controls::MeterSegment;

// Comparisons with NaN are false, so a plain clamp to the range lets it through. That is why the
// lighting cases try it both as a reading and as a limit.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Returns the indices and not just a count, so a test also notices when the right number of
// segments is lit at the wrong end or with a gap.
std::vector<int> LitSegments(const std::vector<MeterSegment>& segments)
{
    std::vector<int> lit;
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].lit)
            lit.push_back(static_cast<int>(i));
    return lit;
}

TEST(MeterLayoutTest, SegmentsLitForALevel)
{
    const struct {
        const char* name;
        // Fields left out keep their defaults, which here come to a range of 0 to 100 and 11
        // segments, so a level of 50 stands at 5.5 segments.
        MeterGeometry g;
        // The count is the share of the range times 11, plus 0.5, rounded down. A level of 4.0
        // gives 0.44 + 0.5 = 0.94 and lights none; 4.6 gives 0.506 + 0.5 = 1.006 and lights one.
        // In the reversed range from 100 to 0, a level of 0 is the full share.
        std::vector<int> lit;
    } cases[] = {
        {"half way: 5.5 + 0.5 lights six", {.current = 50}, {0, 1, 2, 3, 4, 5}},
        {"at the minimum", {.current = 0}, {}},
        {"at the maximum", {.current = 100}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"just below a half segment", {.current = 4.0}, {}},
        {"just at a half segment", {.current = 4.6}, {0}},
        {"peak only lights the top lit segment", {.peakOnly = true, .current = 50}, {5}},
        {"peak only at the minimum lights nothing", {.peakOnly = true, .current = 0}, {}},
        {"peak only at the maximum lights the red end", {.peakOnly = true, .current = 100}, {10}},
        // Levels beyond the range are drawn at the nearer end.
        {"above the range", {.current = 180}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"peak only above the range shows the red end", {.peakOnly = true, .current = 180}, {10}},
        {"below the range", {.current = -40}, {}},
        {"reversed range", {.minimum = 100, .maximum = 0, .current = 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"empty range lights nothing", {.minimum = 5, .maximum = 5, .current = 5}, {}},
        // A reading or range that is no number (a damaged design or report) lights nothing.
        {"a reading that is no number", {.current = kNan}, {}},
        {"a range that is no number", {.minimum = kNan, .current = 50}, {}},
        {"an infinite range", {.minimum = -kInf, .maximum = kInf, .current = 0}, {}},
        {"an infinite reading", {.current = kInf}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"a reading of minus infinity", {.current = -kInf}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LitSegments(LayoutMeter({0, 0, 32, 160}, c.g)), c.lit);
    }
    // The height is divided among the segments, so a count of zero must end in an empty layout and
    // never reach that division.
    EXPECT_TRUE(LayoutMeter({0, 0, 32, 160}, {.segments = 0, .current = 50}).empty());
    EXPECT_EQ(MeterLitCount({.segments = 0, .current = 50}), 0);
}

TEST(MeterLayoutTest, SegmentPlacesFromTheLowEnd)
{
    const struct {
        const char* name;
        gfx::Rect r;
        MeterGeometry g;
        // The first segment is the low end of the scale, not the top or left one. Reversing
        // therefore swaps the two places while the indices keep their meaning. In the vertical
        // case the pitch is 13 + 1 = 14, so the last of 11 starts at 144 - 10 * 14 = 4.
        gfx::Rect first, last;
    } cases[] = {
        // Segment height (160 - 2) / 11 - 1 = 13, top margin (158 mod 11 + 2) / 2 = 3.
        {"vertical", {0, 0, 32, 160}, {}, {4, 144, 28, 157}, {4, 4, 28, 17}},
        {"vertical reversed", {0, 0, 32, 160}, {.reversed = true}, {4, 4, 28, 17}, {4, 144, 28, 157}},
        {"vertical, moved", {10, 20, 42, 180}, {}, {14, 164, 38, 177}, {14, 24, 38, 37}},
        // Segment width (160 - 2) / 10 - 1 = 14, left margin (158 mod 10 + 2) / 2 = 5.
        {"horizontal", {0, 0, 160, 32}, {.vertical = false, .segments = 10}, {5, 4, 19, 28}, {140, 4, 154, 28}},
        {"horizontal reversed", {0, 0, 160, 32}, {.vertical = false, .reversed = true, .segments = 10},
         {140, 4, 154, 28}, {5, 4, 19, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto segments = LayoutMeter(c.r, c.g);
        // front() and back() are undefined on an empty vector, so the test stops here instead of
        // reading them.
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(segments.front().r, c.first);
        EXPECT_EQ(segments.back().r, c.last);
    }
}

TEST(MeterLayoutTest, BandsFollowTheIndexFromTheLowEnd)
{
    const struct {
        int n, green, yellow, red;
    } cases[] = {{10, 6, 3, 1}, {20, 12, 6, 2}, {11, 7, 3, 1}, {3, 2, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        int counts[3] = {};
        // The layout is reversed on purpose: the bands must follow the index and not the place on
        // the screen. The height of 400 leaves room for 20 segments.
        for (const MeterSegment& s : LayoutMeter({0, 0, 32, 400}, {.reversed = true, .segments = c.n}))
            ++counts[s.band <= 5 ? 0 : s.band <= 8 ? 1 : 2];
        EXPECT_EQ(counts[0], c.green);
        EXPECT_EQ(counts[1], c.yellow);
        EXPECT_EQ(counts[2], c.red);
    }
    // Colours hold red in the lowest byte, so 0x0000FF is full red and 0x004040 a dark yellow.
    EXPECT_EQ(controls::MeterBandColours(9, true).fill, 0x0000FFu);
    EXPECT_EQ(controls::MeterBandColours(9, false).outline, 0x000020u);
    EXPECT_EQ(controls::MeterBandColours(7, true).outline, 0x004040u);
    EXPECT_EQ(controls::MeterBandColours(0, false).fill, 0x004000u);
}

TEST(MeterLayoutTest, BitmapRevealedInProportion)
{
    // The meter is twice the size of the picture in both directions, so mixing up target and
    // source lengths gives a wrong rectangle.
    const gfx::Rect r{0, 0, 40, 200};
    const gfx::Rect w{0, 0, 200, 40};
    const gfx::Size picture{20, 100};
    const gfx::Size wide{100, 20};
    const struct {
        const char* name;
        gfx::Rect r;
        gfx::Size picture;
        MeterGeometry g;
        // The target is in meter coordinates and the source in those of the picture, both cut by
        // the same share. At 25 of 100 the vertical target is the lowest 50 of 200 and the source
        // the lowest 25 of 100. Below the range both shrink to zero height at the bottom edge.
        gfx::Rect target, source;
    } cases[] = {
        {"vertical: the bottom", r, picture, {.current = 25}, {0, 150, 40, 200}, {0, 75, 20, 100}},
        {"vertical reversed: the top", r, picture, {.reversed = true, .current = 25}, {0, 0, 40, 50}, {0, 0, 20, 25}},
        {"horizontal: the left", w, wide, {.vertical = false, .current = 25}, {0, 0, 50, 40}, {0, 0, 25, 20}},
        {"horizontal reversed: the right", w, wide, {.vertical = false, .reversed = true, .current = 25},
         {150, 0, 200, 40}, {75, 0, 100, 20}},
        // A level beyond the range reveals the whole bitmap and never more.
        {"above the range", r, picture, {.current = 250}, {0, 0, 40, 200}, {0, 0, 20, 100}},
        {"below the range", r, picture, {.current = -50}, {0, 200, 40, 200}, {0, 100, 20, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = MeterBitmapReveal(c.r, c.picture, c.g);
        EXPECT_EQ(m.target, c.target);
        EXPECT_EQ(m.source, c.source);
    }
}

TEST(MeterDrawTest, SegmentsInTheirColoursAndTransparentSkipsTheUnlit)
{
    cCVSMeter meter;
    meter.current = 50;  // 6 of 11 lit
    gfx::RecordingDeviceContext dc;
    meter.Draw(dc, {});
    // Unlit segments are drawn too, in their dark colours, so the count is 11 and not 6.
    EXPECT_EQ(dc.CallsNamed("Rectangle").size(), 11u);
    EXPECT_EQ(dc.CallsNamed("Rectangle").front(), "Rectangle(4,144,28,157)");
    const auto brushes = dc.CallsNamed("SelectBrush");
    EXPECT_NE(std::find(brushes.begin(), brushes.end(), "SelectBrush(solid,0x00FF00)"), brushes.end());
    EXPECT_NE(std::find(brushes.begin(), brushes.end(), "SelectBrush(solid,0x000040)"), brushes.end());  // unlit red

    meter.meterTransparent = 1;
    meter.current = 0;
    // A new recorder is used, so the rectangles of the first drawing cannot be mistaken for those
    // of the second.
    gfx::RecordingDeviceContext empty;
    meter.Draw(empty, {});
    EXPECT_TRUE(empty.CallsNamed("Rectangle").empty());  // background and edge only
}

class MeterTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        RegisterControlClasses();
    }
    void TearDown() override
    {
        mapwin::UnregisterMapObjectType(mapwin::kMapMeter);
        ControlFixture::TearDown();
    }
    CCOMManagedBitmap* GalleryBitmap(const std::string& name, int w, int h)
    {
        auto* bitmap = new CCOMManagedBitmap(name);
        // A fatal assertion needs a function that returns nothing, so a failure here is recorded
        // and the helper goes on.
        EXPECT_TRUE(bitmap->SetDib(gfx::DibImage::Create(w, h, 24)));
        // The pointer handed back by the registration is the one to use from here on, as that is
        // the image the design knows.
        return static_cast<CCOMManagedBitmap*>(RegisterDocumentImage(registry, design->document, bitmap));
    }
};

TEST_F(MeterTest, RepaintsOnlyWhenTheLitSegmentsChange)
{
    auto* meter = Place<cCVSMeter>(level, {0, 0, 32, 160});
    Show();
    ASSERT_EQ(meter->positionMax, 1000);  // 11 segments: the seventh lights at 591
    gfx::RecordingDeviceContext dc;
    // 500 of 1000 gives 5.5 + 0.5 = 6 lit segments. The meter is drawn once in that state so that
    // the first report has something on screen to be compared with.
    level->law.SetPosition(500);
    PossessionNotice changed(kNoticeValueChanged);
    level->Notify(changed, nullptr, true);
    meter->Draw(dc, {});
    const struct {
        double position;
        // 510 and 540 still round down to 6 segments, 600 gives 7.1 and so a seventh, and 640
        // gives 7.54, still 7. At 0 none is lit, and 10 gives 0.61, which changes nothing.
        bool repaint;
    } reports[] = {{510, false}, {540, false}, {600, true}, {640, false}, {0, true}, {10, false}};
    for (const auto& r : reports) {
        SCOPED_TRACE(r.position);
        windowHost.ClearInvalidated();
        level->law.SetPosition(r.position);
        level->Notify(changed, nullptr, true);
        // The level is taken over even when no repaint follows; otherwise the next drawing would
        // show an old reading.
        EXPECT_EQ(meter->current, r.position);
        EXPECT_EQ(!windowHost.Invalidated().empty(), r.repaint);
        // Drawing brings the screen up to date, so the next report is judged against the segments
        // now shown.
        if (r.repaint)
            meter->Draw(dc, {});
    }
}

TEST_F(MeterTest, StoredMeterReadsBackByFileVersion)
{
    auto* meter = Place<cCVSMeter>(level, {10, 10, 42, 170});
    meter->reversed = 1;
    meter->peakOnly = 1;
    meter->meterTransparent = 1;
    meter->SetBitmap(GalleryBitmap("/gallery/bar.bmp", 20, 100));
    ASSERT_NE(meter->Bitmap(), nullptr);
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        meter->Serialize(out);
    }
    const struct {
        int version;
        std::int32_t reversed, peakOnly;
        // The pairs of versions sit on either side of a change in the stored form: the bitmap is
        // read at 43 but not at 42, and the two flags after `reversed` at 35 but not at 34.
        bool bitmap;
    } cases[] = {{46, 1, 1, true}, {43, 1, 1, true}, {42, 1, 1, false}, {35, 1, 1, false}, {34, 1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // An older file holds only the fields of its version: cut the stored form to them.
        // A file of an older version holds only the fields up to its version; what follows is
        // left unread.
        cCVSMeter back;
        ReadAtVersion(back, file.Data(), c.version);
        EXPECT_EQ(back.reversed, c.reversed);
        EXPECT_EQ(back.peakOnly, c.peakOnly);
        // Both flags were stored as 1 and enter the stored form at the same version, so one
        // expected value serves for both.
        EXPECT_EQ(back.meterTransparent, c.peakOnly);
        EXPECT_EQ(back.Bitmap() != nullptr, c.bitmap);
        EXPECT_EQ(back.ItemRect(), meter->ItemRect());
        EXPECT_EQ(back.GetNumber(), level->GetIdentity().GetNumber());
    }
}

TEST_F(MeterTest, MeterPageTakesFlagsAndABitmapOfTheDesignOnly)
{
    CCOMManagedBitmap* bar = GalleryBitmap("/gallery/bar.bmp", 20, 100);
    auto* meter = Place<cCVSMeter>(level, {0, 0, 32, 160});
    Show();
    mapwin::ControlPages pages;
    // The pages are filled from the meter first, because StoreAttributes() takes over the page's
    // settings and not just the ones a user changed.
    meter->LoadAttributes(pages);
    EXPECT_EQ(pages.meter.useBitmap.value, 0);
    pages.meter.orientation.Set(0);
    pages.meter.peakOnly.Set(1);
    pages.meter.useBitmap.Set(1);
    pages.meter.imageName.Set("/gallery/bar.bmp");
    meter->StoreAttributes(pages);
    EXPECT_FALSE(meter->IsVertical());
    EXPECT_EQ(meter->GetDescriptorCode(), 259);
    EXPECT_EQ(meter->peakOnly, 1);
    EXPECT_EQ(meter->Bitmap(), bar);

    mapwin::ControlPages other;
    // Loading into fresh pages carries over the use of a bitmap, so just the name differs and the
    // lost bitmap can be put down to it.
    meter->LoadAttributes(other);
    other.meter.imageName.Set("/elsewhere/missing.bmp");
    meter->StoreAttributes(other);
    EXPECT_EQ(meter->Bitmap(), nullptr);  // not in the design: the segments come back

    meter->SetBitmap(bar);
    // The meter holds a plain pointer to the image and has to drop it on this notice, or it would
    // go on drawing from an image that is gone.
    PossessionNotice gone(kNoticeGoingAway);  // the image leaves the design
    bar->NotifyHolders(gone, nullptr, true, false);
    EXPECT_EQ(meter->Bitmap(), nullptr);
}

TEST_F(MeterTest, RegisteredMeterIsPlacedAtItsDefaultSize)
{
    // The factory returns a bare pointer that the caller owns, and so does Duplicate() below,
    // hence the smart pointers around both.
    std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeMapObject(mapwin::kMapMeter));
    auto* meter = dynamic_cast<cCVSMeter*>(made.get());
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->ItemRect(), (gfx::Rect{0, 0, 32, 160}));
    EXPECT_EQ(meter->GetPropertyPageMask(), 0x83u);
    EXPECT_EQ(meter->GetDescriptorCode(), 257);
    EXPECT_EQ(meter->GetContextMenuId(), mapwin::kMenuControl);
    std::unique_ptr<diagram::CDiagramItem> copy(meter->Duplicate());
    EXPECT_EQ(copy->GetKind(), mapwin::kMapMeter);
}

}  // namespace
}  // namespace korvalin::test
