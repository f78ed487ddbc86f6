/*
 * Checks how images live in a design: the bytes of the gallery block, reading sound and damaged
 * blocks, ownership and notices in the registry, masks, drawing in frames, the picture control and
 * import from library data. The helpers at the top write and read the gallery block alone through
 * an archive in memory, so a test can compare it byte by byte or damage a single field. Drawing is
 * judged by the calls a recording device context has noted, not by pixels.
 */
#include "ImageFixture.h"

#include "classlib/ResourceDescriptorRecord.h"
#include "gfx/RecordingDeviceContext.h"
#include "gfx/WmfRecorder.h"
#include "images/CPictureStatic.h"
#include "model/CStringList.h"
#include "model/ObjectRegistry.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/support/RecordingWindowHost.h"

namespace korvalin::test {
namespace {

std::vector<std::uint8_t> GalleryBytes(CAPPKorvalinDoc& doc)
{
    platform::MemFile file;
    {
        platform::Archive ar(file, platform::Archive::Mode::Store);
        doc.GetBlocks().gallery->Serialize(ar);
        // The archive is closed and destroyed before the bytes are detached, so nothing it may
        // still buffer is missing from the result.
        ar.Close();
    }
    return file.Detach();
}

void ReadGallery(CAPPKorvalinDoc& doc, std::vector<std::uint8_t> bytes)
{
    // An exception from reading passes through to the caller; the tests of refused blocks depend
    // on that.
    platform::MemFile file(std::move(bytes));
    platform::Archive ar(file, platform::Archive::Mode::Load);
    doc.GetBlocks().gallery->Serialize(ar);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Lowest byte first: 44 becomes 2C 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutCounted(std::vector<std::uint8_t>& out, const std::string& text)
{
    // The count includes the closing zero: "a.bmp" is written as 6, five characters and a zero
    // byte.
    Put32(out, static_cast<std::uint32_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

TEST_F(ImageFixture, GalleryBlockGoldenBytes)
{
    // A 1 x 1 24-bit bitmap, transparent on RGB(1, 2, 3), and a metafile whose file is missing.
    gfx::DibImage dib = gfx::DibImage::Create(1, 1, 24);
    // Blue, green, red: the pixel is RGB(0x10, 0x20, 0x30), which differs from the transparent
    // colour set below.
    dib.MutableBits()[0] = 0x30;
    dib.MutableBits()[1] = 0x20;
    dib.MutableBits()[2] = 0x10;
    auto* bitmap = new CCOMManagedBitmap("a.bmp");
    ASSERT_TRUE(bitmap->SetDib(dib));
    bitmap->SetTransparent(true);
    bitmap->SetTransparentColour(gfx::Rgb(1, 2, 3));
    ASSERT_EQ(RegisterDocumentImage(doc->Registry(), *doc, bitmap), bitmap);
    // An image whose file cannot be found is still registered, and is saved by name with an empty
    // picture.
    ASSERT_NE(RegisterDocumentImage(doc->Registry(), *doc, new CCOMManagedMetaFile((dir / "gone.emf").string())),
              nullptr);

    std::vector<std::uint8_t> expected;
    // The number of images comes first; the images follow in the order of their registration.
    Put32(expected, 2);
    Put32(expected, 1);                    // tag: bitmap
    PutCounted(expected, "a.bmp");         // identity: name, flags (name valid), kind, number
    Put32(expected, 2);
    Put32(expected, 0);
    Put32(expected, 0);
    Put32(expected, 1);                    // transparent
    // Red sits in the lowest byte, so the file holds 01 02 03 00.
    Put32(expected, 0x00030201);           // colour 0x00BBGGRR
    Put32(expected, 44);                   // the packed DIB: 40-byte header and one padded row
    const std::vector<std::uint8_t>& packed = dib.Packed();
    expected.insert(expected.end(), packed.begin(), packed.end());
    Put32(expected, 2);                    // tag: metafile
    PutCounted(expected, (dir / "gone.emf").string());
    Put32(expected, 2);
    Put32(expected, 0);
    Put32(expected, 0);
    Put32(expected, 0);                    // no picture
    EXPECT_EQ(GalleryBytes(*doc), expected);
    // Offset 14 of the DIB header is the bit count, the same byte that the test of damaged
    // pictures changes.
    EXPECT_EQ(packed[14], 24);
}

TEST_F(ImageFixture, DesignFileCarriesTheImages)
{
    // Five pixels take 15 bytes, padded to 16, so the round trip covers rows with padding too.
    const std::string bmp = WriteBmp("one.bmp", 5, 3);
    gfx::WmfRecorder recorder({0, 0, 100, 50});
    recorder.Rectangle({10, 10, 90, 40});
    const std::string wmf = (dir / "two.wmf").string();
    ASSERT_GT(gfx::WriteMetafileAsPlaceable(gfx::Metafile::FromWindowsBits(recorder.Finish(), gfx::Rect{0, 0, 100, 50}),
                                            wmf),
              0u);
    auto* bitmap = static_cast<CCOMManagedBitmap*>(
        RegisterDocumentImage(doc->Registry(), *doc, MakeImageForFile(bmp)));
    ASSERT_TRUE(bitmap->HasPicture());
    bitmap->SetTransparent(true);
    // The colour of pixel (2, 1) in the file made by WriteBmp, so exactly that pixel should be
    // masked after reopening.
    bitmap->SetTransparentColour(gfx::Rgb(2, 1, 7));
    bitmap->BuildMasks();
    auto* metafile = RegisterDocumentImage(doc->Registry(), *doc, MakeImageForFile(wmf));
    ASSERT_TRUE(metafile->HasPicture());
    // Renamed away from its path, to show that the design keeps the name given and not the file's.
    metafile->SetName("Logo", true);

    const std::string path = (dir / "design.kdf").string();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // The files are gone: the design carries its pictures.
    std::filesystem::remove(bmp);
    std::filesystem::remove(wmf);

    // A second document with its own registry, while the first stays open for comparison.
    CAPPKorvalinDoc reopened(&library);
    ASSERT_TRUE(reopened.OnOpenDocument(path, nullptr));
    std::vector<CCOMManagedResource*> images = CollectImages(reopened.Registry());
    ASSERT_EQ(images.size(), 2u);
    auto* readBitmap = dynamic_cast<CCOMManagedBitmap*>(images[0]);
    ASSERT_NE(readBitmap, nullptr);
    EXPECT_EQ(readBitmap->GetName(), bmp);
    EXPECT_EQ(readBitmap->Image(), bitmap->Image());
    EXPECT_TRUE(readBitmap->IsTransparent());
    EXPECT_EQ(readBitmap->GetTransparentColour(), gfx::Rgb(2, 1, 7));
    // The gallery block holds no masks and the test builds none here, so reading must have rebuilt
    // them from the colour.
    ASSERT_TRUE(readBitmap->Mask1().has_value());
    EXPECT_EQ(readBitmap->Mask1()->GetPixel(2, 1), gfx::kBlack);  // the pixel of the transparent colour
    EXPECT_EQ(readBitmap->Mask1()->GetPixel(1, 1), gfx::kWhite);
    // The owner is the document that read the image, not the one that saved it.
    EXPECT_EQ(readBitmap->GetOwner(), &reopened);
    auto* readMetafile = dynamic_cast<CCOMManagedMetaFile*>(images[1]);
    ASSERT_NE(readMetafile, nullptr);
    EXPECT_EQ(readMetafile->GetName(), "Logo");
    EXPECT_EQ(readMetafile->Metafile().Bytes(), static_cast<CCOMManagedMetaFile*>(metafile)->Metafile().Bytes());
    EXPECT_EQ(readMetafile->PictureSize(), metafile->PictureSize());

    // Saving the reopened design writes the same gallery.
    EXPECT_EQ(GalleryBytes(reopened), GalleryBytes(*doc));
}

TEST_F(ImageFixture, ReadingKeepsARegisteredImageAndRefusesUnsoundBlocks)
{
    const std::string bmp = WriteBmp("one.bmp");
    auto* bitmap = RegisterDocumentImage(doc->Registry(), *doc, MakeImageForFile(bmp));
    std::vector<std::uint8_t> bytes = GalleryBytes(*doc);
    ReadGallery(*doc, bytes);  // the copy read is dropped, the registered image kept
    ASSERT_EQ(CollectImages(doc->Registry()), std::vector<CCOMManagedResource*>{bitmap});

    // A count beyond the bytes, a negative count and an unknown tag refuse the block.
    auto refused = [&](std::vector<std::uint8_t> block) {
        // Each block gets a document of its own, so that whatever a refused read leaves behind
        // cannot affect the next case.
        CAPPKorvalinDoc fresh(&library);
        EXPECT_THROW(ReadGallery(fresh, std::move(block)), platform::ArchiveException);
    };
    std::vector<std::uint8_t> huge;
    Put32(huge, 0x7FFFFFFF);
    refused(huge);
    std::vector<std::uint8_t> negative;
    // As a signed 32-bit count this is -1.
    Put32(negative, 0xFFFFFFFF);
    refused(negative);
    std::vector<std::uint8_t> badTag = bytes;
    // Bytes 0 to 3 are the count and byte 4 starts the first tag; only 1 (bitmap) and 2 (metafile)
    // occur in a sound block.
    badTag[4] = 3;
    refused(badTag);
    std::vector<std::uint8_t> bigDib = bytes;
    // The DIB comes last in the block: 40 bytes of header and two rows of 12 make 64, of which 54
    // remain while the size field still says 64.
    bigDib.resize(bigDib.size() - 10);  // the DIB size now runs past the block
    refused(bigDib);
}

TEST_F(ImageFixture, DamagedPictureIsKeptReportedAndWrittenBackUnchanged)
{
    const std::string bmp = WriteBmp("one.bmp", 4, 2);
    RegisterDocumentImage(doc->Registry(), *doc, MakeImageForFile(bmp));
    std::vector<std::uint8_t> bytes = GalleryBytes(*doc);
    // The DIB header now claims 4000 rows, far past its bits; and an 8-bit colour table of
    // 256 entries runs past them too in the second variant.
    const std::size_t header = 4 + 4 + (4 + bmp.size() + 1) + 12 + 4 + 4 + 4;
    // The offset adds up what precedes the DIB: count, tag, the counted name with its zero, 12
    // bytes for flags, kind and number, then the transparent flag, the colour and the DIB size.
    std::vector<std::uint8_t> tall = bytes;
    // The height starts at byte 8 of the header: A0 0F reads as 0x0FA0, which is 4000.
    tall[header + 8] = 0xA0;
    tall[header + 9] = 0x0F;
    std::vector<std::uint8_t> table = bytes;
    // With 8 bits per pixel the table needs 256 * 4 = 1024 bytes, but only 24 follow the header.
    table[header + 14] = 8;
    for (auto& damaged : {tall, table}) {
        CAPPKorvalinDoc fresh(&library);
        ReadGallery(fresh, damaged);
        std::vector<CCOMManagedResource*> images = CollectImages(fresh.Registry());
        // Damage inside the picture, unlike damage to the block's own structure, does not refuse
        // the block: the image stays, without a picture.
        ASSERT_EQ(images.size(), 1u);
        EXPECT_FALSE(images[0]->HasPicture());
        gfx::RecordingDeviceContext dc;
        images[0]->Draw(dc, {0, 0, 10, 10});
        EXPECT_TRUE(dc.CallsNamed("DrawBitmap").empty());
        // Starts as true so that the check below shows Validate clearing it: the problem is
        // handled, yet the image is not to be removed.
        bool remove = true;
        CStringList report;
        EXPECT_TRUE(images[0]->Validate(remove, report));
        EXPECT_FALSE(remove);
        // The unreadable DIB is kept as raw bytes, so saving the design loses nothing of it.
        EXPECT_EQ(GalleryBytes(fresh), damaged);
    }
}

TEST_F(ImageFixture, FrameCellsAndTiledFrames)
{
    auto* bitmap = new CCOMManagedBitmap("grid");
    ASSERT_TRUE(bitmap->SetDib(gfx::DibImage::Create(120, 40, 24)));
    bitmap->frameColumns = 3;
    // Cells count from 0 and are 120 / 3 = 40 wide, so cell 2 spans 80 to 120.
    EXPECT_EQ(bitmap->FrameCell(2), (gfx::Rect{80, 0, 120, 40}));
    gfx::RecordingDeviceContext dc;
    bitmap->Draw(dc, {0, 0, 20, 20}, 2);
    ASSERT_EQ(dc.CallsNamed("DrawBitmap").size(), 1u);
    // The recorded call lists the target rectangle first and the source cell after it.
    EXPECT_NE(dc.CallsNamed("DrawBitmap")[0].find(",0,0,20,20,80,0,120,40,"), std::string::npos)
        << dc.CallsNamed("DrawBitmap")[0];
    // Never registered, so the test still owns it.
    delete bitmap;

    // A 3 x 3 grid of 10-pixel cells into 50 x 30: corners, edges, no inside.
    CCOMManagedBitmap frame("frame");
    ASSERT_TRUE(frame.SetDib(gfx::DibImage::Create(30, 30, 24)));
    frame.frameColumns = 3;
    frame.frameRows = 3;
    for (int width : {50, 55}) {
        gfx::RecordingDeviceContext tiles;
        frame.DrawTiled(tiles, {0, 0, width, 30});
        std::vector<std::string> calls = tiles.CallsNamed("DrawBitmap");
        // Four corners, three tiles each along the top and bottom, (50 - 20) / 10, and one on each
        // side, (30 - 20) / 10, make 12. At width 55 the same three whole tiles fit and 5 pixels
        // are left over.
        ASSERT_EQ(calls.size(), 12u);
        auto has = [&](const std::string& part) {
            return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.find(part) != std::string::npos; });
        };
        EXPECT_TRUE(has("30x30,0,0,10,10,0,0,10,10,"));     // top-left corner
        // The right corner starts at 40 for both widths: it follows the last whole tile and is not
        // aligned to the far edge of the target.
        EXPECT_TRUE(has("30x30,40,20,50,30,20,20,30,30,")); // bottom-right corner
        EXPECT_TRUE(has("30x30,20,0,30,10,10,0,20,10,"));   // top edge from the middle column
        EXPECT_TRUE(has("30x30,0,10,10,20,0,10,10,20,"));   // left edge from the middle row
        EXPECT_FALSE(has("30x30,10,10,20,20,"));              // the inside is left
        EXPECT_FALSE(has("30x30,50,"));                       // the remainder stays undrawn
    }
}

TEST_F(ImageFixture, PicturesFromFilesStayInTheGalleryWhenTheirLastControlLetsGo)
{
    gfx::WmfRecorder recorder({0, 0, 100, 50});
    recorder.Rectangle({10, 10, 90, 40});
    const std::string wmf = (dir / "logo.wmf").string();
    ASSERT_GT(gfx::WriteMetafileAsPlaceable(gfx::Metafile::FromWindowsBits(recorder.Finish(), gfx::Rect{0, 0, 100, 50}),
                                            wmf),
              0u);
    Possessor control(&doc->Registry());
    // The casts give both elements one type, which the braced list needs to be deduced.
    for (CCOMManagedResource* image : {static_cast<CCOMManagedResource*>(new CCOMManagedBitmap(WriteBmp("k.bmp"))),
                                       static_cast<CCOMManagedResource*>(new CCOMManagedMetaFile(wmf))}) {
        auto* registered = static_cast<CCOMManagedResource*>(doc->Registry().Register(image, &control));
        ASSERT_TRUE(registered->HasPicture());
        // Registered with the control as holder, the image still gets the document as owner, and
        // that is what keeps it below.
        EXPECT_EQ(registered->GetOwner(), static_cast<PossessionOwner*>(doc.get()));
    }
    doc->Registry().ReleaseAllHeldBy(&control);
    // No control holds either picture any more, yet both are still collected.
    EXPECT_EQ(CollectImages(doc->Registry()).size(), 2u);
}

TEST_F(ImageFixture, TransparencyBuildsMasksAndTellsHolders)
{
    struct Watcher : Possessor {
        using Possessor::Possessor;
        int changes = 0;
        bool OnNotify(Possession* p, PossessionNotice& n) override
        {
            changes += n.kind == kNoticeImageChanged;
            return Possessor::OnNotify(p, n);
        }
    } watcher(&doc->Registry());
    auto* bitmap = static_cast<CCOMManagedBitmap*>(
        doc->Registry().Register(new CCOMManagedBitmap(WriteBmp("t.bmp")), &watcher));
    // A colour no pixel has: masks exist, everything opaque.
    bitmap->SetTransparent(true);
    bitmap->SetTransparentColour(gfx::Rgb(200, 200, 200));
    bitmap->BuildMasks();
    ASSERT_TRUE(bitmap->Mask1());
    // White marks a pixel that is drawn, black one that lets the background through.
    EXPECT_EQ(bitmap->Mask1()->GetPixel(0, 0), gfx::kWhite);
    gfx::RecordingDeviceContext dc;
    bitmap->Draw(dc, {0, 0, 4, 2});
    // The transparent way of drawing is chosen even though no pixel matches the colour.
    EXPECT_EQ(dc.CallsNamed("DrawTransparentBitmap").size(), 1u);
    bitmap->SetTransparent(false);
    bitmap->BuildMasks();
    EXPECT_FALSE(bitmap->Mask1());
    // Five calls above set or rebuild the transparency, but only two notices are expected in all,
    // so holders are not told once per call.
    EXPECT_EQ(watcher.changes, 2);
    doc->Registry().ReleaseAllHeldBy(&watcher);
}

TEST_F(ImageFixture, PictureControlFitsStretchesAndKeepsSmallPictures)
{
    CPictureStatic picture;
    CCOMManagedBitmap wide("wide"), small("small");
    ASSERT_TRUE(wide.SetDib(gfx::DibImage::Create(400, 100, 24)));
    ASSERT_TRUE(small.SetDib(gfx::DibImage::Create(30, 20, 24)));
    picture.SetImage(&wide);
    const gfx::Rect client{0, 0, 202, 202};  // a shrunk area of 200 x 200
    // The 400 x 100 picture is halved to 200 x 50 to fit the width, keeps its proportions and sits
    // at the top left instead of the centre.
    EXPECT_EQ(picture.PictureRect(client), (gfx::Rect{1, 1, 201, 51}));
    picture.SetImage(&small);
    // A picture that fits already is not enlarged.
    EXPECT_EQ(picture.PictureRect(client), (gfx::Rect{1, 1, 31, 21}));
    picture.stretch = 1;
    // Stretching fills the whole area and ignores the proportions.
    EXPECT_EQ(picture.PictureRect(client), (gfx::Rect{1, 1, 201, 201}));
    // Also drops the pointer to a local image: both bitmaps are destroyed before the control,
    // which was declared first.
    picture.SetImage(nullptr);
    EXPECT_TRUE(picture.PictureRect(client).IsEmpty());

    uikit::RecordingWindowHost host(picture, {202, 202});
    gfx::RecordingDeviceContext dc;
    picture.OnPaint(dc);
    // Without an image, painting still fills the background once, in grey.
    ASSERT_EQ(dc.CallsNamed("FillRect").size(), 1u);
    EXPECT_NE(dc.CallsNamed("FillRect")[0].find("0xC0C0C0"), std::string::npos);
}

TEST_F(ImageFixture, LibraryImagesAreImportedFromTheirBytes)
{
    ResourceDescriptorRecord resource;
    // The resource carries only the id of its name; the text itself sits in the library's strings.
    resource.NameId = library.AddString("Knob Picture");
    gfx::DibImage dib = gfx::DibImage::Create(3, 3, 24);
    resource.Data = dib.ToBmpBytes();
    resource.Size = static_cast<std::uint32_t>(resource.Data.size());
    CCOMManagedResource* image = ImportLibraryImage(doc->Registry(), &library, resource, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageKind(), kImageBitmap);
    EXPECT_EQ(image->GetName(), "Knob Picture");
    EXPECT_EQ(image->PictureSize(), (gfx::Size{3, 3}));
    // Registered, the same library name gives the registered image.
    CCOMManagedResource* registered = RegisterDocumentImage(doc->Registry(), *doc, image);
    EXPECT_EQ(ImportLibraryImage(doc->Registry(), &library, resource, 0), registered);

    // A new name is needed here, since the old one would give the registered image whatever the
    // bytes say.
    resource.NameId = library.AddString("Other");
    resource.Data = {'X', 'Y', 'Z', 'W', 1, 2, 3};
    EXPECT_EQ(ImportLibraryImage(doc->Registry(), &library, resource, 0), nullptr);
    resource.Data = {'B', 'M', 1, 2};  // a bitmap's mark on bytes that are not one
    EXPECT_EQ(ImportLibraryImage(doc->Registry(), &library, resource, 0), nullptr);
    // Sniffing looks at the opening mark alone, so four bytes are enough; the import above also
    // needs a readable picture behind the mark.
    EXPECT_EQ(SniffImageBytes({0xD7, 0xCD, 0xC6, 0x9A}), kImageMetafile);
    EXPECT_EQ(SniffImageBytes({'E', 'M', 'F', ' '}), kImageMetafile);
}

}  // namespace
}  // namespace korvalin::test
