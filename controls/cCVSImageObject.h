#pragma once

#include "mapwin/MapPossessor.h"
#include "mapwin/cCVSControl.h"
#include "model/Identity.h"

namespace korvalin {
class CCOMManagedResource;
}

namespace korvalin::mapwin {
struct DialogBoxElement;
}

namespace korvalin::controls {

/// The class library's picture that a macro item names, as a shared image of the design
/// registered with `holder` (kind hint 1 bitmap, 2 metafile); null when the item names none or
/// it cannot be read.
CCOMManagedResource* ImportDescriptorImage(const mapwin::DialogBoxElement& element, Possessor& holder, int kind);

/// @brief A picture of the design's gallery on a map page (the base of the bitmap and the
/// metafile picture): it holds the image by identity, takes it when its page is shown, follows
/// the image's renaming and changes, and leaves its page when the image goes or cannot be
/// found. A picture takes no operate click. An image whose picture was damaged in the design
/// file (the load reports it) draws as nothing and stays, so saving keeps it.
class cCVSImageObject : public mapwin::cCVSControl, public virtual mapwin::MapPossessor {
public:
    /// Operate-disabled, no edge, unfilled.
    cCVSImageObject();
    /// Names the image (the "Image..." command with the chosen file's path).
    explicit cCVSImageObject(const std::string& imageName);
    /// The same image identity; the copy takes its own reference when shown.
    cCVSImageObject(cCVSImageObject& source);
    ~cCVSImageObject() override;

    /// The control part, then the image's identity.
    void Serialize(platform::Archive& ar) override;
    /// Takes the image (GetOrCreateImage); without one the picture leaves its page.
    void AttachView(uikit::ScrollView* view) override;
    /// Record 2: the image's string number, rectangle, code, attributes, a 32-bit 0; a record
    /// of length 0, not counted, for a picture whose image is gone.
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    /// 1 the image goes (the picture leaves its page), 10 it changed (redraw), 128 it was renamed.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    /// Fits the picture to a newly taken image.
    virtual void ApplyImage() {}
    /// The image to show: the one held, else the registered image of the identity, else a new
    /// one read from the identity's file or resource; null when there is none to show.
    virtual CCOMManagedResource* GetOrCreateImage() = 0;
    virtual std::int32_t GetDescriptorCode() const = 0;

    /// The image held, or null.
    CCOMManagedResource* Image() const { return image_; }
    /// Whether there is a picture to draw (an image whose picture is damaged has none).
    bool HasPicture() const;

    Identity imageIdentity;

protected:
    /// Holds the registered image of the identity, or registers `fresh` (a new image of it);
    /// an image that has no picture when new (its file unreadable) is let go. Null when none.
    CCOMManagedResource* TakeImage(CCOMManagedResource* fresh);
    /// Holds `image` (already registered with this picture as holder) instead of the current one.
    void HoldImage(CCOMManagedResource* image);
    void ReleaseImage();

private:
    CCOMManagedResource* image_ = nullptr;
};

}  // namespace korvalin::controls
