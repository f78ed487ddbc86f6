#pragma once

#include "controls/cCVSImageObject.h"
#include "mapwin/cCVSImageAttributes.h"

namespace korvalin {
class CCOMManagedBitmap;
}

namespace korvalin::controls {

/// @brief A bitmap picture (object type 3): stretched, tiled, or drawn as a stretchable frame
/// of 3 by 3 (or more) cells. A new picture takes the bitmap's own size.
class cCVSBitmapImage : public cCVSImageObject, public mapwin::cCVSImageAttributes {
public:
    cCVSBitmapImage() = default;
    explicit cCVSBitmapImage(const std::string& imageName) : cCVSImageObject(imageName) {}
    cCVSBitmapImage(cCVSBitmapImage& source)
        : cCVSAttributeBase(source), MapPossessor(), cCVSImageObject(source), cCVSImageAttributes(source)
    {
    }

    int GetKind() const override { return mapwin::kMapBitmapImage; }
    std::uint32_t GetPropertyPageMask() const override { return 0x201; }
    std::int32_t GetDescriptorCode() const override { return 513; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSBitmapImage(*this); }

    /// The picture's form, then the image attributes (style and cells by file version).
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    CCOMManagedResource* GetOrCreateImage() override;
    /// An empty rectangle takes the bitmap's size; a stretched picture keeps the bitmap's
    /// aspect, tiles and frames snap to the grid instead.
    void ApplyImage() override;
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    /// The General page, then the "Bitmap" page: style, size or scale; the rectangle keeps its
    /// top-left corner.
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;

    CCOMManagedBitmap* Bitmap() const;

private:
    void ApplyStyle();
};

}  // namespace korvalin::controls
