// Pictures on a map page: a picture that outlives its image, draws a damaged picture as a box
// of garbage, takes a click in operate mode, or writes a macro record that counts a missing
// image would break a panel or a macro file.
#include "ControlFixture.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSBitmapImage.h"
#include "controls/cCVSMetafileImage.h"
#include "images/ManagedImages.h"
#include "mapwin/ControlPages.h"
#include "mapwin/MapMacroBuilder.h"
#include "model/ByteOrderArchive.h"

namespace korvalin::test {
namespace {

using controls::cCVSBitmapImage;
using controls::cCVSMetafileImage;

// Stands in for the macro writer when a test needs only the number of records and the strings.
// Both value lookups answer 0, so no test here may draw conclusions from value numbers.
struct CountingBuilder : mapwin::MapMacroBuilder {
    std::uint16_t MapValueNameId(CCOMManagedAES24Link&) override { return 0; }
    std::uint32_t MapValueReference(CCOMManagedAES24Link&) override { return 0; }
    void CountRecord() override { ++records; }
    void WriteElementStyle(ByteOrderArchive&, const mapwin::DialogBoxElement&) override {}
    std::uint16_t AddMacroString(const std::string& text) override
    {
        // The string is stored before the size is taken, so identifiers start at 1: the first
        // string gets 1, the second 2. Equal strings are not merged; each call gets a new number.
        strings.push_back(text);
        return static_cast<std::uint16_t>(strings.size());
    }
    int records = 0;
    std::vector<std::string> strings;
};

// Gives each test a page plus helpers that make gallery images and place pictures which refer to
// them by name only. Tests create the image, place the picture and then call Show before they
// check how the two are bound.
class ImageObjectsTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        RegisterControlClasses();
    }
    // The registrations go through free functions and not through the fixture, so they are taken
    // back here, before the base fixture is torn down. Passing an empty maker clears the one for
    // image objects.
    void TearDown() override
    {
        for (int type : {mapwin::kMapBitmapImage, mapwin::kMapMetafileImage})
            mapwin::UnregisterMapObjectType(type);
        mapwin::RegisterImageObjectMaker({});
        ControlFixture::TearDown();
    }
    // Makes a 24-bit picture and files it with the document under its name. Callers get the
    // pointer that the registration returns, not the one passed in, so they hold the object the
    // document knows.
    CCOMManagedBitmap* GalleryBitmap(const std::string& name, int w, int h)
    {
        auto* bitmap = new CCOMManagedBitmap(name);
        EXPECT_TRUE(bitmap->SetDib(gfx::DibImage::Create(w, h, 24)));
        return static_cast<CCOMManagedBitmap*>(RegisterDocumentImage(registry, design->document, bitmap));
    }
    /// A gallery bitmap whose stored picture could not be read.
    CCOMManagedBitmap* DamagedBitmap(const std::string& name)
    {
        // A sound 4 by 2 bitmap is stored to memory, its bytes are altered, and a second bitmap is
        // loaded from them. The damage therefore comes in through SerializeForm, as it would from
        // a document.
        CCOMManagedBitmap good(name);
        EXPECT_TRUE(good.SetDib(gfx::DibImage::Create(4, 2, 24)));
        platform::MemFile file;
        {
            // The inner scope ends the storing archive before the file's bytes are copied below.
            platform::Archive out(file, platform::Archive::Mode::Store);
            good.SerializeForm(out);
        }
        // The DIB's header now claims 4000 rows, far past its bits.
        std::vector<std::uint8_t> bytes = file.Data();
        // The packed DIB is the last thing in the stored form, so its start is the total size less
        // its own size. Should the form ever store anything after the DIB, this offset would point
        // into the wrong bytes.
        const std::size_t dib = bytes.size() - good.Dib().Packed().size();
        // The height is a little-endian field at offset 8 of the DIB header. Its low bytes become
        // A0 0F, which is 0x0FA0 or 4000; the two upper bytes are already zero because the height
        // was 2.
        bytes[dib + 8] = 0xA0;
        bytes[dib + 9] = 0x0F;
        platform::MemFile damaged;
        damaged.Write(bytes.data(), bytes.size());
        // Writing leaves the position at the end, so without this the load would start past the
        // data.
        damaged.SeekToBegin();
        auto* bitmap = new CCOMManagedBitmap;
        platform::Archive in(damaged, platform::Archive::Mode::Load);
        bitmap->SerializeForm(in);
        registry.AddOwned(bitmap, &design->document);
        return bitmap;
    }
    // The rectangle is given relative to (30, 40). The default one is empty and leaves the size to
    // the image. The page can drop the picture later, when its image is not found or goes away, so
    // the returned pointer must not be used after that.
    cCVSBitmapImage* PlacePicture(const std::string& name, gfx::Rect r = {})
    {
        auto* picture = new cCVSBitmapImage(name);
        picture->SetRect(r.Offset(30, 40));
        page->AddItem(picture, {});
        return picture;
    }
    std::size_t Items() const { return page->ItemList().size(); }
};

TEST_F(ImageObjectsTest, PictureTakesItsBitmapsSizeAndLeavesWithItsImage)
{
    CCOMManagedBitmap* bitmap = GalleryBitmap("/gallery/logo.bmp", 64, 24);
    // With snapping off, the corner at 30, 40 and the bitmap's own size can be compared to the
    // pixel: 30 + 64 = 94 and 40 + 24 = 64.
    page->snapToGrid = 0;
    cCVSBitmapImage* picture = PlacePicture("/gallery/logo.bmp");
    PlacePicture("/gallery/missing.bmp", {0, 0, 10, 10});
    Show();
    ASSERT_EQ(Items(), 1u);  // a picture whose image cannot be found leaves its page
    EXPECT_EQ(picture->Image(), bitmap);
    EXPECT_EQ(picture->ItemRect(), (gfx::Rect{30, 40, 94, 64}));
    EXPECT_EQ(picture->tracker.keepAspect, 1);

    // The notice carries only its kind, so the new name is set on the bitmap before the holders
    // are told.
    PossessionNotice renamed(kNoticeImageRenamed);
    bitmap->SetName("/gallery/renamed.bmp", true);
    bitmap->NotifyHolders(renamed, nullptr, true, false);
    EXPECT_EQ(picture->imageIdentity.GetName(), "/gallery/renamed.bmp");

    // Only the notice is sent and the bitmap itself still exists, so it is the notice that makes
    // the picture leave. From here on the picture is not touched.
    PossessionNotice gone(kNoticeGoingAway);
    bitmap->NotifyHolders(gone, nullptr, true, false);
    EXPECT_EQ(Items(), 0u);
}

TEST_F(ImageObjectsTest, DamagedPictureDrawsAsNothingAndIsReported)
{
    CCOMManagedBitmap* damaged = DamagedBitmap("/gallery/broken.bmp");
    ASSERT_FALSE(damaged->HasPicture());
    cCVSBitmapImage* picture = PlacePicture("/gallery/broken.bmp", {0, 0, 40, 40});
    // An opaque background and all four sides are asked for, so the missing fill and edge below
    // come from the damage and not from the picture's settings.
    picture->transparent = 0;
    picture->sides = 0xF;
    Show();
    ASSERT_EQ(Items(), 1u);  // kept, so saving writes its image back
    gfx::RecordingDeviceContext dc;
    picture->Draw(dc, {});
    for (const char* call : {"FillRect", "DrawEdge", "DrawBitmap", "Rectangle"})
        EXPECT_TRUE(dc.CallsNamed(call).empty()) << call;
    // Starts as true so that the check below proves Validate cleared it: the damage is reported,
    // but the image is not to be removed.
    bool remove = true;
    CStringList report;
    EXPECT_TRUE(damaged->Validate(remove, report));
    EXPECT_FALSE(remove);
    EXPECT_EQ(report.GetCount(), 1);
}

TEST_F(ImageObjectsTest, StylesDrawStretchedTiledOrFramed)
{
    GalleryBitmap("/gallery/frame.bmp", 30, 30);
    cCVSBitmapImage* picture = PlacePicture("/gallery/frame.bmp", {0, 0, 90, 90});
    Show();
    // The pages are filled from the picture, one field is changed and everything is stored back,
    // as a property dialog would do. The cell counts and the aspect setting must then follow from
    // the style alone.
    mapwin::ControlPages pages;
    picture->LoadAttributes(pages);
    EXPECT_EQ(pages.bitmap.naturalWidth.value, 30);
    EXPECT_EQ(pages.bitmap.width.value, 90);
    pages.bitmap.style.Set(mapwin::kImageFrame);
    picture->StoreAttributes(pages);
    EXPECT_EQ(picture->columns, 3);  // a frame chosen on 1 by 1 cells becomes 3 by 3
    EXPECT_EQ(picture->rows, 3);
    EXPECT_EQ(picture->tracker.keepAspect, 0);
    // A 30 by 30 bitmap cut 3 by 3 has cells of 10 pixels, so a 90 by 90 rectangle holds 9 by 9 of
    // them. Without the 7 by 7 middle, 81 - 49 = 32 are drawn.
    const struct {
        std::int16_t style;
        std::size_t bitmaps;
    } cases[] = {{mapwin::kImageStretch, 1}, {mapwin::kImageFrame, 32}};  // 9 by 9 cells, the middle undrawn
    for (const auto& c : cases) {
        picture->style = c.style;
        gfx::RecordingDeviceContext dc;
        picture->Draw(dc, {});
        EXPECT_EQ(dc.CallsNamed("DrawBitmap").size(), c.bitmaps) << c.style;
    }
    EXPECT_EQ(picture->Bitmap()->frameColumns, 1);  // the frame's counts were only lent

    // On paper, whatever the style, the whole picture stretched into the rectangle alone.
    picture->selected = 1;
    // The style is still the frame from the last case, which took 32 calls on screen, so a single
    // call here shows that printing overrides it. The picture is also selected, to show that paper
    // gets no selection frame.
    gfx::RecordingDeviceContext paper;
    paper.SetPrinting(true);
    picture->Draw(paper, {});
    ASSERT_EQ(paper.CallsNamed("DrawBitmap").size(), 1u);
    EXPECT_EQ(paper.Calls().size(), 1u) << "no fill, edge or selection frame";
}

TEST_F(ImageObjectsTest, PictureTakesNoOperateClick)
{
    GalleryBitmap("/gallery/logo.bmp", 64, 24);
    auto* picture = PlacePicture("/gallery/logo.bmp");
    Show();
    EXPECT_EQ(picture->operateDisabled, 1);
    page->mode = mapwin::kModeOperate;
    // The point lies inside the picture, which covers 30, 40 to 94, 64, and the click goes through
    // the page, so the picture is refused as a target and not simply missed.
    page->HandleLButtonDown(uikit::kMkLButton, {40, 50}, {});
    EXPECT_EQ(page->OperateTracker(), nullptr);
    EXPECT_FALSE(windowHost.HasCapture());
}

TEST_F(ImageObjectsTest, MacroRecordOfAPictureWhoseImageIsGoneIsEmptyAndUncounted)
{
    GalleryBitmap("/gallery/logo.bmp", 64, 24);
    // Neither picture is placed on a page, since a page would drop the one whose image cannot be
    // found before its record could be written.
    cCVSBitmapImage shown("/gallery/logo.bmp");
    cCVSMetafileImage gone("/gallery/nowhere.emf");
    const struct {
        mapwin::cCVSControl* picture;
        int records;
        bool empty;
    } cases[] = {{&shown, 1, false}, {&gone, 0, true}};
    for (const auto& c : cases) {
        // A fresh builder and file for each case keep the counts and bytes of one picture out of
        // the next.
        CountingBuilder builder;
        platform::MemFile file;
        {
            ByteOrderArchive ar(file, platform::Archive::Mode::Store);
            c.picture->WriteDescriptorRecord(builder, ar);
        }
        const std::vector<std::uint8_t>& bytes = file.Data();
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], 2);
        // Bytes 2 and 3 are both zero exactly when the image is gone, and the record then ends
        // after these four bytes. The size is asserted first because the bytes are indexed
        // directly.
        EXPECT_EQ(bytes[2] == 0 && bytes[3] == 0, c.empty);
        EXPECT_EQ(bytes.size() == 4, c.empty);
        EXPECT_EQ(builder.records, c.records);
    }
}

TEST_F(ImageObjectsTest, StoredPictureReadsBackWithItsImageAndStyle)
{
    GalleryBitmap("/gallery/logo.bmp", 64, 24);
    // The 100 by 50 rectangle differs from the bitmap's 64 by 24, so an equal rectangle after
    // reading back must come from the stored data and not from the image.
    cCVSBitmapImage* picture = PlacePicture("/gallery/logo.bmp", {0, 0, 100, 50});
    picture->style = mapwin::kImageTile;
    cCVSBitmapImage back;
    StoreAndReadBack(*picture, back);
    EXPECT_EQ(back.imageIdentity.GetName(), "/gallery/logo.bmp");
    EXPECT_EQ(back.style, mapwin::kImageTile);
    EXPECT_EQ(back.ItemRect(), picture->ItemRect());

    // Objects from the makers are never given to a page here, so the test owns and frees them. A
    // new metafile picture starts at 50 by 50, while a bitmap picture starts empty and can take
    // its image's size later.
    std::unique_ptr<mapwin::cCVSControl> metafile(mapwin::MakeImageObject(mapwin::kMapMetafileImage, "a.emf"));
    ASSERT_NE(metafile, nullptr);
    EXPECT_EQ(metafile->ItemRect(), (gfx::Rect{0, 0, 50, 50}));
    EXPECT_EQ(metafile->GetPropertyPageMask(), 1u);
    EXPECT_EQ(metafile->operateDisabled, 1);
    std::unique_ptr<mapwin::cCVSControl> bitmap(mapwin::MakeMapObject(mapwin::kMapBitmapImage));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->ItemRect().IsEmpty());
    EXPECT_EQ(bitmap->GetPropertyPageMask(), 0x201u);
}

}  // namespace
}  // namespace korvalin::test
