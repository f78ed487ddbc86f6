#pragma once

#include "mapwin/cCVSBorderAttributes.h"

namespace korvalin::mapwin {

enum ImageStyle : std::int16_t { kImageStretch = 0, kImageTile = 1, kImageFrame = 2 };

/// @brief How a control shows its image: natural and shown size, the grid of sub-pictures and
/// the style. The owning control sets the sizes from its image.
class cCVSImageAttributes : public virtual cCVSAttributeBase {
public:
    cCVSImageAttributes() = default;
    /// Copies the grid and style; the sizes belong to the copy's own image.
    cCVSImageAttributes(const cCVSImageAttributes& other);
    cCVSImageAttributes& operator=(const cCVSImageAttributes&) = default;

    virtual DialogBoxElement& FillDescriptor(DialogBoxElement& element) const;
    virtual void StoreFromPage(const ControlPages& pages);
    virtual void LoadIntoPage(ControlPages& pages) const;
    /// int16 style, int32 columns, rows; before version 37 one int32 (non-zero: Tile).
    virtual void Serialize(platform::Archive& ar);

    std::int32_t naturalWidth = 0;
    std::int32_t naturalHeight = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::int16_t style = kImageStretch;
};

}  // namespace korvalin::mapwin
