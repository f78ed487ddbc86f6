/*
 * Adapts the shared image object to metafiles, replacing how the picture is drawn, obtained and
 * taken from a descriptor.
 */
#pragma once

#include "controls/cCVSImageObject.h"

namespace korvalin::controls {

/// @brief A metafile picture (object type 22), played into its rectangle.
class cCVSMetafileImage : public cCVSImageObject {
public:
    /// 50 by 50.
    cCVSMetafileImage();
    explicit cCVSMetafileImage(const std::string& imageName);
    // The most derived class builds the virtual bases, so both are named here; MapPossessor is
    // built afresh, not copied from the source.
    cCVSMetafileImage(cCVSMetafileImage& source) : cCVSAttributeBase(source), MapPossessor(), cCVSImageObject(source) {}

    int GetKind() const override { return mapwin::kMapMetafileImage; }
    std::int32_t GetDescriptorCode() const override { return 514; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSMetafileImage(*this); }

    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    CCOMManagedResource* GetOrCreateImage() override;
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
};

}  // namespace korvalin::controls
