#pragma once

#include "gfx/Bitmap.h"
#include "gfx/DibImage.h"
#include "gfx/GfxTypes.h"
#include "gfx/Metafile.h"
#include "model/Possession.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CAPPKorvalinDoc;
class DesignBlock;
class ObjectRegistry;
class PossessionOwner;
class PRSInfo;
struct ResourceDescriptorRecord;

namespace gfx {
class DeviceContext;
}

/// Kinds of shared image, as the gallery block tags them.
enum ImageKind : std::int32_t { kImageNone = 0, kImageBitmap = 1, kImageMetafile = 2 };

/// @brief A shared image of a design: a registered possession (class id 6) that map-window
/// controls, title blocks and backgrounds hold. An image read from a file is named by the
/// file's full path and owned by the design document, so it stays in the gallery when no
/// control uses it.
class CCOMManagedResource : public Possession {
public:
    using Possession::Possession;

    std::int32_t GetClassIdAt(int level) const override;
    std::int32_t GetClassId() const override { return kClassIdManagedResource; }

    /// The picture in its file form (".bmp" or a Windows metafile); nothing in the base.
    virtual void WriteRawImage(platform::Archive& archive);
    /// 1 for a bitmap, 2 for a metafile; 0 in the base.
    virtual std::int32_t GetGalleryTag() const { return kImageNone; }
    std::int32_t GetImageKind() const { return GetGalleryTag(); }
    /// Draws frame `frame` of the picture into `rect`.
    virtual void Draw(gfx::DeviceContext& dc, const gfx::Rect& rect, int frame = 0) const = 0;
    /// The picture's size in pixels (a metafile: its box); empty without a picture.
    virtual gfx::Size PictureSize() const = 0;
    virtual bool HasPicture() const = 0;
    /// The archive form the gallery block holds.
    virtual void SerializeForm(platform::Archive& archive) = 0;

    /// Reports a picture that was damaged in the file it came from (kept as read, not drawn).
    bool Validate(bool& remove, CStringList& report) override;

protected:
    /// The picture read from a design file could not be used: its bytes are kept, so a save
    /// writes them back unchanged, and the load's report names the image.
    bool damaged_ = false;
};

/// @brief A shared bitmap: the packed DIB it came from, the picture, its frame grid, the
/// transparent colour and the two masks of transparent drawing.
class CCOMManagedBitmap : public CCOMManagedResource {
public:
    /// The gallery reader's empty bitmap.
    CCOMManagedBitmap();
    /// A bitmap named by the path of its ".bmp" file.
    explicit CCOMManagedBitmap(std::string path);
    /// A numbered identity names the program's bitmap resource (the number's low 16 bits).
    explicit CCOMManagedBitmap(const Identity& identity);

    std::int32_t GetClassIdAt(int level) const override;
    std::int32_t GetClassId() const override { return kClassIdManagedBitmap; }
    std::int32_t GetGalleryTag() const override { return kImageBitmap; }

    /// The registration hook: loads the picture when it has none yet (the file of a name-only
    /// identity, the program's bitmap of a numbered one), then builds the masks.
    void ResetReferences() override;
    /// Loads the ".bmp" file of the image's name; false (no picture) when it cannot be read.
    bool Load();
    /// Takes a packed DIB as the picture (and its palette).
    bool SetDib(gfx::DibImage dib);
    void WriteRawImage(platform::Archive& archive) override;
    void Draw(gfx::DeviceContext& dc, const gfx::Rect& rect, int frame = 0) const override;
    /// Stretches `source` of the picture into `destination`.
    void DrawPart(gfx::DeviceContext& dc, const gfx::Rect& destination, const gfx::Rect& source) const;
    /// A frame drawn from the grid of cells: corners, edges repeated, the inside left undrawn.
    void DrawTiled(gfx::DeviceContext& dc, const gfx::Rect& rect) const;
    gfx::Size PictureSize() const override { return image_.GetSize(); }
    bool HasPicture() const override { return !image_.IsNull(); }
    void SerializeForm(platform::Archive& archive) override;

    /// Rebuilds the masks for the transparent colour and tells the holders (kind 10).
    void BuildMasks();
    void SetTransparent(bool on) { transparent_ = on ? 1 : 0; }
    bool IsTransparent() const { return transparent_ != 0; }
    void SetTransparentColour(gfx::Colour c) { transparentColour_ = c; }
    gfx::Colour GetTransparentColour() const { return transparentColour_; }
    /// The cell of frame `frame`: (frame mod columns, frame div columns).
    gfx::Rect FrameCell(int frame) const;

    std::int32_t frameColumns = 1;
    std::int32_t frameRows = 1;

    const gfx::Bitmap& Image() const { return image_; }
    const std::optional<gfx::Bitmap>& Mask1() const { return mask1_; }
    const std::optional<gfx::Bitmap>& Mask2() const { return mask2_; }
    const std::vector<gfx::Colour>& Palette() const { return palette_; }
    const gfx::DibImage& Dib() const { return dib_; }

private:
    void DrawCell(gfx::DeviceContext& dc, const gfx::Rect& destination, const gfx::Rect& source) const;

    gfx::Bitmap image_;
    std::optional<gfx::Bitmap> mask1_;
    std::optional<gfx::Bitmap> mask2_;
    std::vector<gfx::Colour> palette_;
    gfx::Colour transparentColour_ = 0;
    std::int32_t transparent_ = 0;
    gfx::DibImage dib_;
    /// The stored bytes of a damaged DIB, written back as they were.
    std::vector<std::uint8_t> rawDib_;
};

/// @brief A shared metafile: an enhanced metafile or the records of a Windows metafile.
class CCOMManagedMetaFile : public CCOMManagedResource {
public:
    CCOMManagedMetaFile();
    explicit CCOMManagedMetaFile(std::string path);
    explicit CCOMManagedMetaFile(const Identity& identity);

    std::int32_t GetClassIdAt(int level) const override;
    std::int32_t GetClassId() const override { return kClassIdManagedMetaFile; }
    std::int32_t GetGalleryTag() const override { return kImageMetafile; }

    /// The registration hook: loads the file of the image's name when it has no picture yet.
    void ResetReferences() override;
    /// Loads the ".emf" or ".wmf" file of the image's name (the reason shown on failure).
    bool Load();
    void SetMetafile(gfx::Metafile metafile) { metafile_ = std::move(metafile); }
    const gfx::Metafile& Metafile() const { return metafile_; }
    void WriteRawImage(platform::Archive& archive) override;
    void Draw(gfx::DeviceContext& dc, const gfx::Rect& rect, int frame = 0) const override;
    gfx::Size PictureSize() const override { return {metafile_.Bounds().Width(), metafile_.Bounds().Height()}; }
    bool HasPicture() const override { return !metafile_.IsNull(); }
    void SerializeForm(platform::Archive& archive) override;
    /// The picture's bytes as the gallery stores them: the enhanced metafile, or a Windows
    /// metafile as a placeable file when it has a box (else its plain records).
    std::vector<std::uint8_t> StoredBits() const;

private:
    gfx::Metafile metafile_;
    std::vector<std::uint8_t> rawBits_;
};

/// The shared images of a registry (every object of class id 6), in the registry's order:
/// name-only ones first, then the numbered ones by number.
std::vector<CCOMManagedResource*> CollectImages(ObjectRegistry& registry);

/// Writes or reads the image-gallery block: the count, then per image its tag and archive form.
/// Read images that are not registered yet are registered owned by `owner`; a copy of an image
/// already registered is deleted.
void SerializeImageGallery(platform::Archive& archive, ObjectRegistry& registry, PossessionOwner& owner);

/// The design document's gallery block.
std::unique_ptr<DesignBlock> MakeGalleryBlock(CAPPKorvalinDoc& document);

/// Installs the images' part of the design file (the gallery block of every new document).
void RegisterImageClasses();

/// The image of a file the user chose: a bitmap for "bmp"/"BMP", a metafile for "wmf", "WMF",
/// "emf", "EMF" (compared as written, so "Bmp" is neither); null for any other extension.
CCOMManagedResource* MakeImageForFile(const std::string& path);
/// The extension of a path (after its last dot), as written; empty when it has none.
std::string FileExtension(const std::string& path);

/// Registers an image read from a file, owned by the document: the registration loads it; an
/// equal image already registered is used instead (and `image` deleted).
CCOMManagedResource* RegisterDocumentImage(ObjectRegistry& registry, PossessionOwner& document,
                                           CCOMManagedResource* image);

/// An image stored in a class-library file as a shared image: the registered image of that
/// library name when there is one, else a new unregistered image read from the bytes (kind
/// hint 0 by content, 1 bitmap, 2 metafile); null when the bytes are of no known kind or unsound.
CCOMManagedResource* ImportLibraryImage(ObjectRegistry& registry, const PRSInfo* library,
                                        const ResourceDescriptorRecord& resource, int kindHint);
/// What the bytes of a picture are: 1 a bitmap ("BM"), 2 a metafile, 0 neither.
int SniffImageBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace korvalin
