/*
 * Keeps a design's shared pictures as bitmap and metafile objects that load, draw and store
 * themselves. An image made from a path starts as a name without a picture; ResetReferences, the
 * registration hook, then reads the file, or for a numbered bitmap the program's resource. An
 * image read from a design file gets its picture from SerializeForm before it is registered, so
 * the hook finds it there and skips the load. Stored bytes that cannot be decoded set damaged_ and
 * are kept for the next save. The gallery functions further down connect these objects to the
 * registry and to the document that owns them.
 */
#include "images/ManagedImages.h"

#include "classlib/PRSInfo.h"
#include "classlib/ResourceDescriptorRecord.h"
#include "document/KorvalinDoc.h"
#include "gfx/DeviceContext.h"
#include "model/CStringList.h"
#include "model/MemoryBlocks.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/UiServices.h"
#include "uikit/ResourceBitmaps.h"
#include "values/NetworkObject.h"

#include <algorithm>
#include <cstring>

namespace korvalin {

namespace {

// The noreturn mark matters to the gallery reader, which uses its image pointer straight after the
// branch that calls this.
[[noreturn]] void BadFormat(const char* what)
{
    throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, what);
}

/// Who owns the design's images read from files, so they stay in its gallery when no control
/// shows them: the design document, found as the owner of the design's network.
PossessionOwner* DesignOwner(ObjectRegistry* registry)
{
    // The result is null when the registry has no network; both callers pass it on to
    // TakeOwnerIfNone as it is.
    auto* network = dynamic_cast<Possession*>(ValueNetwork::Find(registry));
    return network ? network->GetOwner() : nullptr;
}

std::string Extension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot inside a folder name does not count: "a.b/file" has its dot at 1 and its slash at 3
    // and gives an empty result, while "a.b/file.bmp" gives "bmp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

/// A source column (or row) of a frame grid for position `i` of `count` positions.
int GridSource(int i, int count, int cells, int previous)
{
    // Tested before the last position, so a frame one cell wide (count 1) takes source cell 0 and
    // not cells - 1.
    if (i == 0)
        return 0;
    if (i == count - 1)
        return cells - 1;
    // Middle positions cycle through the inner cells. With 4 cells and 6 positions the sources are
    // 0, 2, 1, 2, 1, 3; with 3 cells the middle is cell 1 throughout.
    if (cells > 2)
        return 1 + i % (cells - 2);
    // One or two cells leave no inner cell to repeat, so the last choice carries on: 2 cells over
    // 4 positions give 0, 0, 0, 1.
    return previous;
}

// Target of ObjectRegistry::CollectByKind, which delivers its matches through AddTail. The
// unchecked cast relies on CollectImages asking for kClassIdManagedResource.
struct ImageCollector {
    std::vector<CCOMManagedResource*> images;
    void AddTail(Possession* p) { images.push_back(static_cast<CCOMManagedResource*>(p)); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

std::int32_t CCOMManagedResource::GetClassIdAt(int level) const
{
    // The chain runs from the class itself to its bases, and the clamp makes a level past the end
    // answer kClassIdEnd instead of reading beyond the array.
    static constexpr std::int32_t chain[] = {kClassIdManagedResource, kClassIdPossession, kClassIdEnd};
    return chain[std::clamp(level, 0, 2)];
}

void CCOMManagedResource::WriteRawImage(platform::Archive&) {}

bool CCOMManagedResource::Validate(bool& remove, CStringList& report)
{
    // Cleared on both paths, so a damaged image is reported but not marked for removal, and its
    // kept bytes can still be saved.
    remove = false;
    if (!damaged_)
        return false;
    report.AddTail("Image \"" + GetName() + "\" has a damaged picture; it is kept but not drawn");
    return true;
}

// ---------------------------------------------------------------------------------------------

CCOMManagedBitmap::CCOMManagedBitmap() = default;

CCOMManagedBitmap::CCOMManagedBitmap(std::string path) : CCOMManagedResource(std::move(path)) {}

CCOMManagedBitmap::CCOMManagedBitmap(const Identity& identity) : CCOMManagedResource(identity) {}

std::int32_t CCOMManagedBitmap::GetClassIdAt(int level) const
{
    static constexpr std::int32_t chain[] = {kClassIdManagedBitmap, kClassIdManagedResource, kClassIdPossession,
                                             kClassIdEnd};
    return chain[std::clamp(level, 0, 3)];
}

// A damaged image is not loaded again, because a successful SetDib would discard the stored bytes
// that the next save has to write back. The masks are built last, since they are computed from the
// picture's pixels, and BuildMasks runs even when nothing was loaded.
void CCOMManagedBitmap::ResetReferences()
{
    CCOMManagedResource::ResetReferences();
    if (image_.IsNull() && !damaged_) {
        if (IsNameOnly()) {
            if (Load())
                TakeOwnerIfNone(DesignOwner(GetRegistry()));
        } else if (HasNumber()) {
            // Just the low 16 bits select the resource: number 0x1009E loads resource 0x9E. This
            // path sets image_ but not dib_, and does not take the design document as owner.
            if (auto bitmap = uikit::LoadResourceBitmap(GetNumber() & 0xFFFF))
                image_ = std::move(*bitmap);
        }
    }
    BuildMasks();
}

bool CCOMManagedBitmap::Load()
{
    platform::DiskFile file;
    if (!file.TryOpen(GetName(), platform::DiskFile::Mode::Read))
        return false;
    std::optional<gfx::DibImage> dib = gfx::ReadBmpFile(file);
    return dib && SetDib(std::move(*dib));
}

// ToBitmap may throw, so it runs before any member changes and a failed call leaves the old
// picture in place. The palette is copied before dib is moved away. The masks are not touched
// here: a caller that replaces the picture of a transparent image must run BuildMasks afterwards.
bool CCOMManagedBitmap::SetDib(gfx::DibImage dib)
{
    try {
        gfx::Bitmap image = dib.ToBitmap();
        palette_ = dib.Palette();
        image_ = std::move(image);
        dib_ = std::move(dib);
        rawDib_.clear();
        damaged_ = false;
        return true;
    } catch (const gfx::DibFormatError&) {
        return false;
    }
}

void CCOMManagedBitmap::WriteRawImage(platform::Archive& archive)
{
    // Without a DIB nothing is written; this covers a bitmap loaded from the program's resources,
    // which has a picture but no dib_.
    if (!dib_.IsNull())
        gfx::WriteDibAsBmp(dib_, archive);
}

// Frames are numbered row by row: in a 4-column grid frame 5 is column 1, row 1. The division
// drops remainders, so a 50-pixel-wide picture with 4 columns has cells of 12 pixels and its last
// 2 pixel columns belong to no cell.
gfx::Rect CCOMManagedBitmap::FrameCell(int frame) const
{
    const int columns = std::max(1, frameColumns);
    const int rows = std::max(1, frameRows);
    const int w = image_.Width() / columns;
    const int h = image_.Height() / rows;
    const int column = frame % columns;
    const int row = frame / columns;
    return {column * w, row * h, column * w + w, row * h + h};
}

void CCOMManagedBitmap::DrawCell(gfx::DeviceContext& dc, const gfx::Rect& destination, const gfx::Rect& source) const
{
    // A missing picture makes FrameCell return an empty cell, and both conditions end the drawing
    // here.
    if (image_.IsNull() || source.IsEmpty())
        return;
    // The masks stand for the transparent pixels; the context draws with them as one step.
    if (transparent_ && mask1_)
        dc.DrawTransparentBitmap(image_, destination, source, transparentColour_);
    else
        dc.DrawBitmap(image_, destination, source);
}

void CCOMManagedBitmap::Draw(gfx::DeviceContext& dc, const gfx::Rect& rect, int frame) const
{
    // A negative frame is drawn as frame 0; in FrameCell the remainder of a negative number would
    // give a negative column.
    DrawCell(dc, rect, FrameCell(std::max(0, frame)));
}

void CCOMManagedBitmap::DrawPart(gfx::DeviceContext& dc, const gfx::Rect& destination, const gfx::Rect& source) const
{
    DrawCell(dc, destination, source);
}

// Cells are drawn at their own size, not stretched, and only whole ones: a 100-pixel-wide rect
// with 16-pixel cells gets 6 columns, and the last 4 pixels stay as they were.
void CCOMManagedBitmap::DrawTiled(gfx::DeviceContext& dc, const gfx::Rect& rect) const
{
    const int columns = std::max(1, frameColumns);
    const int rows = std::max(1, frameRows);
    const int w = image_.Width() / columns;
    const int h = image_.Height() / rows;
    // Guards the divisions below. A cell size is zero without a picture, or when the picture has
    // fewer pixels than the grid has columns or rows.
    if (w <= 0 || h <= 0)
        return;
    const int nx = rect.Width() / w;
    const int ny = rect.Height() / h;
    int sourceColumn = 0;
    for (int i = 0; i < nx; ++i) {
        // The previous column is passed back in because GridSource repeats it when there are no
        // inner cells; the row restarts at 0 for each column.
        sourceColumn = GridSource(i, nx, columns, sourceColumn);
        int sourceRow = 0;
        for (int j = 0; j < ny; ++j) {
            sourceRow = GridSource(j, ny, rows, sourceRow);
            const bool innerColumn = i > 0 && i < nx - 1;
            const bool innerRow = j > 0 && j < ny - 1;
            // With 3 or more source rows, a 5 by 4 frame skips the 6 cells in columns 1 to 3 and
            // rows 1 to 2. With 1 or 2 rows the inside is painted as well.
            if (rows > 2 && innerColumn && innerRow)
                continue;  // the inside of the frame is not painted
            const gfx::Rect source{sourceColumn * w, sourceRow * h, sourceColumn * w + w, sourceRow * h + h};
            DrawCell(dc, gfx::Rect::FromSize({rect.left + i * w, rect.top + j * h}, {w, h}), source);
        }
    }
}

// Must run after a change of picture, transparent flag or transparent colour, since the setters
// change only their field. DrawCell draws opaque until mask1_ exists, even with the flag on.
void CCOMManagedBitmap::BuildMasks()
{
    mask1_.reset();
    mask2_.reset();
    if (transparent_ && !image_.IsNull()) {
        platform::WaitCursor wait;
        gfx::Bitmap mask(image_.Width(), image_.Height(), gfx::kWhite);
        gfx::Bitmap picture = image_;
        const gfx::Colour key = gfx::RgbOnly(transparentColour_);
        // Pixels are compared in image_ and changed in the copies, so the picture itself stays
        // whole and the masks can be rebuilt later for another colour. Matching pixels become
        // black in the first mask and white in the second.
        for (int x = 0; x < image_.Width(); ++x)
            for (int y = 0; y < image_.Height(); ++y)
                if (image_.GetPixel(x, y) == key) {
                    mask.SetPixel(x, y, gfx::kBlack);
                    picture.SetPixel(x, y, gfx::kWhite);
                }
        mask.SetMonochrome(true);
        mask1_ = std::move(mask);
        mask2_ = std::move(picture);
    }
    // Sent even when no mask was built, so holders also learn that transparency was switched off
    // or a picture loaded.
    PossessionNotice changed(kNoticeImageChanged);
    NotifyHolders(changed, nullptr, true, false);
}

// Reading must follow the order of writing: identity, flag, colour, DIB block. The masks are not
// stored; ResetReferences rebuilds them.
void CCOMManagedBitmap::SerializeForm(platform::Archive& archive)
{
    Identity::Serialize(archive);
    if (archive.IsStoring()) {
        archive << transparent_ << static_cast<std::uint32_t>(transparentColour_);
        // A damaged image has no usable dib_, so the bytes it was read from go back instead.
        WriteGlobalBlock(archive, damaged_ ? rawDib_ : dib_.Packed());
        return;
    }
    std::uint32_t colour = 0;
    archive >> transparent_ >> colour;
    transparentColour_ = colour;
    GlobalBlock bytes = ReadGlobalBlock(archive);
    if (bytes.empty())
        return;  // no DIB: a program bitmap, loaded again from the resources at registration
    // Both a false result and a DibFormatError end in the damaged state below. The bytes are
    // passed without a move because that path still needs them.
    try {
        if (SetDib(gfx::DibImage::FromPacked(bytes)))
            return;
    } catch (const gfx::DibFormatError&) {
    }
    damaged_ = true;
    rawDib_ = std::move(bytes);
}

// ---------------------------------------------------------------------------------------------

CCOMManagedMetaFile::CCOMManagedMetaFile() = default;

CCOMManagedMetaFile::CCOMManagedMetaFile(std::string path) : CCOMManagedResource(std::move(path)) {}

CCOMManagedMetaFile::CCOMManagedMetaFile(const Identity& identity) : CCOMManagedResource(identity) {}

std::int32_t CCOMManagedMetaFile::GetClassIdAt(int level) const
{
    static constexpr std::int32_t chain[] = {kClassIdManagedMetaFile, kClassIdManagedResource, kClassIdPossession,
                                             kClassIdEnd};
    return chain[std::clamp(level, 0, 3)];
}

// Load stands last in the condition, so the file is read only for a named, undamaged image without
// a picture, and ownership is taken only when that read succeeds.
void CCOMManagedMetaFile::ResetReferences()
{
    CCOMManagedResource::ResetReferences();
    if (metafile_.IsNull() && !damaged_ && HasName() && !GetName().empty() && Load())
        TakeOwnerIfNone(DesignOwner(GetRegistry()));
}

bool CCOMManagedMetaFile::Load()
{
    std::optional<gfx::Metafile> loaded = gfx::LoadMetafileFile(GetName());
    if (!loaded)
        return false;
    metafile_ = std::move(*loaded);
    return true;
}

// SerializeForm and WriteRawImage both take their bytes from here, so a damaged metafile yields
// its original bytes in either case.
std::vector<std::uint8_t> CCOMManagedMetaFile::StoredBits() const
{
    if (damaged_)
        return rawBits_;
    if (metafile_.IsNull() || metafile_.GetKind() == gfx::Metafile::Kind::Enhanced)
        return metafile_.Bytes();
    // Without a positive resolution there is no usable scale for a placeable header, so the plain
    // records are returned.
    if (metafile_.UnitsPerInch() <= 0)
        return metafile_.Bytes();
    // A Windows metafile keeps its box in a placeable header, so it reads back the same size.
    std::vector<std::uint8_t> bits(gfx::Metafile::kPlaceableHeaderSize);
    // Writes the low byte first, as the format requires: 0x1234 is stored as 34 12. Header bytes
    // that no call sets keep the zero the vector gave them.
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        bits[at] = static_cast<std::uint8_t>(v);
        bits[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put16(0, gfx::Metafile::kPlaceableKey & 0xFFFF);
    put16(2, gfx::Metafile::kPlaceableKey >> 16);
    const gfx::Rect box = metafile_.Bounds();
    put16(6, static_cast<std::uint16_t>(box.left));
    put16(8, static_cast<std::uint16_t>(box.top));
    put16(10, static_cast<std::uint16_t>(box.right));
    put16(12, static_cast<std::uint16_t>(box.bottom));
    put16(14, static_cast<std::uint16_t>(metafile_.UnitsPerInch()));
    // The checksum is the XOR of the ten 16-bit words in bytes 0 to 19, so it must be computed
    // after the other fields are filled in and stored behind them at byte 20.
    std::uint16_t sum = 0;
    for (std::size_t at = 0; at < 20; at += 2)
        sum ^= static_cast<std::uint16_t>(bits[at] | bits[at + 1] << 8);
    put16(20, sum);
    bits.insert(bits.end(), metafile_.Bytes().begin(), metafile_.Bytes().end());
    return bits;
}

void CCOMManagedMetaFile::WriteRawImage(platform::Archive& archive)
{
    std::vector<std::uint8_t> bits = StoredBits();
    if (!bits.empty())
        archive.Write(bits.data(), bits.size());
}

void CCOMManagedMetaFile::Draw(gfx::DeviceContext& dc, const gfx::Rect& rect, int) const
{
    if (!metafile_.IsNull())
        metafile_.Play(dc, rect);
}

void CCOMManagedMetaFile::SerializeForm(platform::Archive& archive)
{
    Identity::Serialize(archive);
    if (archive.IsStoring()) {
        WriteGlobalBlock(archive, StoredBits());
        return;
    }
    GlobalBlock bytes = ReadGlobalBlock(archive);
    if (bytes.empty())
        return;
    // The return inside the try leaves the lines below to the failure case, where the bytes are
    // kept for StoredBits.
    try {
        metafile_ = gfx::Metafile::FromFileBytes(bytes);
        return;
    } catch (const gfx::MetafileFormatError&) {
    }
    damaged_ = true;
    rawBits_ = std::move(bytes);
}

// ---------------------------------------------------------------------------------------------

std::vector<CCOMManagedResource*> CollectImages(ObjectRegistry& registry)
{
    ImageCollector collector;
    registry.CollectByKind(kClassIdManagedResource, collector);
    return collector.images;
}

void SerializeImageGallery(platform::Archive& archive, ObjectRegistry& registry, PossessionOwner& owner)
{
    if (archive.IsStoring()) {
        std::vector<CCOMManagedResource*> images = CollectImages(registry);
        archive << static_cast<std::int32_t>(images.size());
        for (CCOMManagedResource* image : images) {
            archive << image->GetGalleryTag();
            image->SerializeForm(archive);
        }
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    // Must precede the widening cast below, which would turn -1 into a huge unsigned number. The
    // product is formed in 64 bits so that a large count cannot wrap; a count of 10 needs 240
    // bytes to be available.
    if (count < 0)
        BadFormat("negative image count");
    // Each image takes at least its tag, an identity (16 bytes) and a size.
    archive.RequireAvailable(static_cast<std::uint64_t>(count) * 24);
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t tag = 0;
        archive >> tag;
        std::unique_ptr<CCOMManagedResource> image;
        if (tag == kImageBitmap)
            image = std::make_unique<CCOMManagedBitmap>();
        else if (tag == kImageMetafile)
            image = std::make_unique<CCOMManagedMetaFile>();
        else
            BadFormat("unknown image kind in the gallery");
        // Read before the lookup, because the identity that Find compares comes from this record.
        image->SerializeForm(archive);
        if (registry.Find(*image))
            continue;  // the registered image is kept, the copy read dropped
        // Until this point the unique_ptr deletes the image if reading throws or a duplicate is
        // skipped; release hands it to the registry.
        registry.RegisterOwned(image.release(), &owner);
    }
}

namespace {

// Binds the gallery format to one document, which serves as both the source of the registry and
// the owner of the images read. It holds a reference, so the document must outlive the block.
class GalleryBlock : public DesignBlock {
public:
    explicit GalleryBlock(CAPPKorvalinDoc& document) : document_(document) {}
    void Serialize(platform::Archive& archive) override
    {
        SerializeImageGallery(archive, document_.Registry(), document_);
    }

private:
    CAPPKorvalinDoc& document_;
};

}  // namespace

std::unique_ptr<DesignBlock> MakeGalleryBlock(CAPPKorvalinDoc& document)
{
    return std::make_unique<GalleryBlock>(document);
}

void RegisterImageClasses()
{
    // Passes the function rather than a finished block, since a block needs the document it
    // belongs to.
    SetGalleryBlockMaker(&MakeGalleryBlock);
}

std::string FileExtension(const std::string& path)
{
    return Extension(path);
}

// Creates the object with its name only and does not open the file; the picture is loaded when the
// image is registered. The caller owns the new object until then.
CCOMManagedResource* MakeImageForFile(const std::string& path)
{
    const std::string extension = Extension(path);
    if (extension == "bmp" || extension == "BMP")
        return new CCOMManagedBitmap(path);
    if (extension == "wmf" || extension == "WMF" || extension == "emf" || extension == "EMF")
        return new CCOMManagedMetaFile(path);
    return nullptr;
}

CCOMManagedResource* RegisterDocumentImage(ObjectRegistry& registry, PossessionOwner& document,
                                           CCOMManagedResource* image)
{
    if (!image)
        return nullptr;
    return static_cast<CCOMManagedResource*>(registry.RegisterOwned(image, &document));
}

// Each test checks the length first, so short or empty input falls through to kImageNone.
int SniffImageBytes(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return kImageBitmap;
    if (bytes.size() >= 4) {
        if (std::memcmp(bytes.data(), "EMF ", 4) == 0)
            return kImageMetafile;
        // The top byte is cast before the shift, because a value of 0x80 or more shifted by 24
        // would not fit in an int.
        const std::uint32_t key = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        if (key == gfx::Metafile::kPlaceableKey)
            return kImageMetafile;
    }
    // An enhanced metafile begins with its header record; its signature stands at byte 40.
    if (bytes.size() >= 44) {
        const std::uint32_t signature =
            bytes[40] | bytes[41] << 8 | bytes[42] << 16 | static_cast<std::uint32_t>(bytes[43]) << 24;
        if (signature == gfx::Metafile::kEnhancedSignature)
            return kImageMetafile;
    }
    return kImageNone;
}

// Ownership depends on the path: an image found by name still belongs to the registry, while a
// newly decoded one is released to the caller.
CCOMManagedResource* ImportLibraryImage(ObjectRegistry& registry, const PRSInfo* library,
                                        const ResourceDescriptorRecord& resource, int kindHint)
{
    const std::string name = library ? library->GetString(resource.NameId) : std::string();
    // An unnamed resource skips the lookup and is decoded anew. A registered object of that name
    // that is not an image makes the cast, and so the result, null.
    if (!name.empty())
        if (Possession* existing = registry.Find(Identity(name)))
            return dynamic_cast<CCOMManagedResource*>(existing);
    // Read from the bytes themselves: no fixed temporary file in the current folder.
    const int kind = kindHint == kImageBitmap || kindHint == kImageMetafile ? kindHint : SniffImageBytes(resource.Data);
    // Format errors from either decoder end in the null return below, and the unique_ptr deletes
    // the half-built image on the way.
    try {
        if (kind == kImageBitmap) {
            auto bitmap = std::make_unique<CCOMManagedBitmap>(name);
            if (!bitmap->SetDib(gfx::DibImage::FromBmpBytes(resource.Data)))
                return nullptr;
            return bitmap.release();
        }
        if (kind == kImageMetafile) {
            auto metafile = std::make_unique<CCOMManagedMetaFile>(name);
            metafile->SetMetafile(gfx::Metafile::FromFileBytes(resource.Data));
            return metafile.release();
        }
    } catch (const gfx::DibFormatError&) {
    } catch (const gfx::MetafileFormatError&) {
    }
    return nullptr;
}

}  // namespace korvalin
