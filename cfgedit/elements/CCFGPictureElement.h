#pragma once

#include "cfgedit/elements/CCFGBorderedElement.h"
#include "mapwin/cCVSImageAttributes.h"
#include "model/Identity.h"
#include "model/Possessor.h"

#include <memory>
#include <string>

namespace korvalin {

class CAPPKorvalinDoc;
class CCOMManagedResource;
namespace platform {
class Profile;
}

/// @brief A layout picture: holds a shared image of the design's gallery by its identity. The
/// identity is what is stored; the image is taken when the element is loaded or attached to a
/// view, and an image that goes away takes the element out of its layout.
class CCFGPictureElement : public CCFGBorderedElement {
public:
    CCFGPictureElement(const gfx::Rect& r, std::string imageName);
    CCFGPictureElement(CCFGPictureElement& source);
    ~CCFGPictureElement() override;

    /// The border's record, then the identity of the picture.
    void Serialize(platform::Archive& ar) override;
    /// Takes the picture when none is held.
    void AttachView(uikit::ScrollView* view) override;

    /// The held picture, or null.
    CCOMManagedResource* Picture() const { return picture_; }
    const Identity& PictureIdentity() const { return identity_; }
    /// Takes the shared picture of the stored identity from the design's registry (a new one
    /// registered when none is); false when there is no registry.
    bool TakePicture();

protected:
    /// A new picture of this element's kind for the identity.
    virtual std::unique_ptr<CCOMManagedResource> MakePicture(const Identity& identity) const = 0;
    /// The held picture was taken or changed.
    virtual void PictureTaken() {}
    /// Draws the picture into `r` (view coordinates).
    void DrawPicture(gfx::DeviceContext& dc, const gfx::Rect& r) const;

private:
    class Hold;
    void ReleasePicture();

    Identity identity_;
    CCOMManagedResource* picture_ = nullptr;
    std::unique_ptr<Hold> hold_;
};

/// @brief A picture of a metafile (kind 9); its new rectangle is 50 by 50.
class CCFGMetafileImage : public CCFGPictureElement {
public:
    static constexpr int kKind = 9;
    static constexpr unsigned kPageMask = 0x1;
    explicit CCFGMetafileImage(std::string imageName = {}) : CCFGPictureElement({0, 0, 50, 50}, std::move(imageName)) {}
    CCFGMetafileImage(CCFGMetafileImage& source) : CCFGPictureElement(source) {}
    int GetKind() const override { return kKind; }
    unsigned PageMask() const override { return kPageMask; }
    CDiagramItem* Duplicate() override { return new CCFGMetafileImage(*this); }
    /// Nothing without a picture: background, edges, the metafile, the selection frame.
    void Draw(gfx::DeviceContext& dc, gfx::Point offset) override;

protected:
    std::unique_ptr<CCOMManagedResource> MakePicture(const Identity& identity) const override;
};

/// @brief A picture of a bitmap (kind 10): placed with an empty rectangle it takes the
/// bitmap's size and keeps its aspect; its size does not snap to the grid. Its image settings
/// live only while its Bitmap page is shown: they are not stored.
class CCFGBitmapImage : public CCFGPictureElement, public mapwin::cCVSImageAttributes {
public:
    static constexpr int kKind = 10;
    static constexpr unsigned kPageMask = 0x201;
    explicit CCFGBitmapImage(std::string imageName = {});
    CCFGBitmapImage(CCFGBitmapImage& source);
    int GetKind() const override { return kKind; }
    unsigned PageMask() const override { return kPageMask; }
    CDiagramItem* Duplicate() override { return new CCFGBitmapImage(*this); }
    /// The General and Bitmap pages; the Bitmap page starts from the bitmap's natural size and
    /// the element's size, and the size the user leaves there becomes the element's.
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    /// Nothing without a picture; printed, the bitmap alone, stretched into the rectangle.
    void Draw(gfx::DeviceContext& dc, gfx::Point offset) override;

protected:
    std::unique_ptr<CCOMManagedResource> MakePicture(const Identity& identity) const override;
    void PictureTaken() override;

private:
    /// The bitmap's natural size and the element's size, as the Bitmap page shows them.
    void TakeSizes(mapwin::cCVSImageAttributes& attributes) const;
};

/// The layout's Image command: the user picks an image of the design's gallery or a ".bmp" or
/// ".wmf" file (which joins the gallery); a new unplaced element showing that picture, or null
/// when cancelled, for a file of another extension or an image that cannot be registered.
CCFGPictureElement* ChooseImageElement(CAPPKorvalinDoc& document, platform::Profile* profile);

}  // namespace korvalin
