/*
 * Implements layout elements that show pictures shared through the design's registry. An element
 * stores only an identity; TakePicture turns it into a held picture by registering it with a Hold
 * as its holder, and ReleasePicture gives it back. The registry's notices reach the element
 * through that Hold, which repaints it or removes it from its layout. The subclasses decide which
 * kind of picture is made, how it is drawn and how it affects the element's size.
 * ChooseImageElement only names the picture, which the new element takes once it is attached to a
 * view.
 */
#include "cfgedit/elements/CCFGPictureElement.h"

#include "diagram/CDiagramModel.h"
#include "document/KorvalinDoc.h"
#include "images/GalleryDialog.h"
#include "images/ManagedImages.h"
#include "model/ObjectRegistry.h"
#include "uikit/ScrollView.h"
#include "values/NetworkObject.h"

namespace korvalin {

/// The element's holder part: a picture that goes away takes the element out of its layout; a
/// changed bitmap repaints it.
class CCFGPictureElement::Hold final : public Possessor {
public:
    Hold(CCFGPictureElement& element, ObjectRegistry* registry) : Possessor(registry), element_(&element) {}
    bool OnNotify(Possession* possession, PossessionNotice& notice) override
    {
        if (!element_)
            return true;  // left behind by its element, waiting for the registry to delete it
        CCFGPictureElement& element = *element_;
        // Anything but the held picture is left to the base class. That includes notices arriving
        // while TakePicture is still registering, as `picture_` is null until then.
        if (possession != element.picture_)
            return Possessor::OnNotify(possession, notice);
        if (notice.kind == kNoticeGoingAway) {
            // The registry deletes the picture and, as with every holder of it, this holder
            // afterwards (its later notices find no element): the element forgets both, then
            // leaves its layout, which deletes it.
            element.picture_ = nullptr;
            // With both pointers cleared, the element's destructor has no picture to release, and
            // later notices to this holder stop at the null check above.
            element_ = nullptr;
            // The element must give up ownership before it is removed; otherwise its destructor
            // would destroy this holder while its own method is still running.
            if (ObjectRegistry* registry = GetRegistry())
                registry->QueueForDeletion(element.hold_.release());
            // The layout is kept in a local because RemoveItem deletes the element, which must not
            // be touched after that call. An element in no layout merely loses its picture.
            if (diagram::CDiagramModel* layout = element.owner) {
                uikit::ScrollView* view = layout->View();
                layout->RemoveItem(&element, view ? view->ScrollPosition() : gfx::Point{});
            }
            return true;
        }
        if (notice.kind == kNoticeImageChanged) {
            // The element's rectangle is in layout coordinates, so the scroll position is
            // subtracted: a left edge at 120 in a view scrolled by 100 is repainted from 20.
            // Without a layout, view or host there is nothing to repaint, and the notice still
            // counts as handled.
            if (diagram::CDiagramModel* layout = element.owner)
                if (uikit::ScrollView* view = layout->View(); view && view->Host())
                    view->Host()->Invalidate(element.DisplayRect().Offset(-view->ScrollPosition().x,
                                                                          -view->ScrollPosition().y));
            return true;
        }
        return Possessor::OnNotify(possession, notice);
    }

private:
    CCFGPictureElement* element_;
};

CCFGPictureElement::CCFGPictureElement(const gfx::Rect& r, std::string imageName)
    : CCFGBorderedElement(r), identity_(std::move(imageName))
{
}

CCFGPictureElement::CCFGPictureElement(CCFGPictureElement& source) : CCFGBorderedElement(source)
{
    // A duplicate holds the same picture by its identity, and takes it when attached.
    identity_ = source.picture_ ? source.picture_->GetIdentity() : source.identity_;
}

CCFGPictureElement::~CCFGPictureElement()
{
    ReleasePicture();
}

// Can be called with nothing held. `picture_` is cleared first, so notices sent during Release no
// longer match it, and the holder is destroyed last because Release still needs it. During
// shutdown the registry is not called.
void CCFGPictureElement::ReleasePicture()
{
    CCOMManagedResource* picture = std::exchange(picture_, nullptr);
    if (picture && hold_ && hold_->GetRegistry() && !ObjectRegistry::IsShuttingDown())
        hold_->GetRegistry()->Release(picture, hold_.get());
    hold_.reset();
}

void CCFGPictureElement::Serialize(platform::Archive& ar)
{
    CCFGBorderedElement::Serialize(ar);
    // The held picture's identity may have changed since it was taken, so the stored copy is
    // refreshed before writing.
    if (ar.IsStoring() && picture_)
        identity_ = picture_->GetIdentity();
    identity_.Serialize(ar);
    if (!ar.IsStoring()) {
        // A picture held from before must go first, as TakePicture returns early while one is held
        // and would leave the element showing the old one for the newly read identity.
        ReleasePicture();
        TakePicture();
    }
}

void CCFGPictureElement::AttachView(uikit::ScrollView* view)
{
    CCFGBorderedElement::AttachView(view);
    // Elements made by name or duplicated hold no picture yet, and a loaded one lacks it if no
    // registry was there; this is where they get it.
    if (!picture_)
        TakePicture();
}

bool CCFGPictureElement::TakePicture()
{
    ObjectRegistry* registry = GetDesignRegistry();
    // Already holding a picture counts as success, even without a registry.
    if (!registry || picture_)
        return picture_ != nullptr;
    // The holder must exist before Register, which ties the picture to it.
    hold_ = std::make_unique<Hold>(*this, registry);
    std::unique_ptr<CCOMManagedResource> made = MakePicture(identity_);
    // An equal picture already registered is taken instead of the new one.
    picture_ = dynamic_cast<CCOMManagedResource*>(registry->Register(made.release(), hold_.get()));
    if (!picture_) {
        hold_.reset();
        return false;
    }
    // Follows the object actually held, which may be one registered earlier. PictureTaken comes
    // last because its overrides read Picture().
    identity_ = picture_->GetIdentity();
    PictureTaken();
    return true;
}

void CCFGPictureElement::DrawPicture(gfx::DeviceContext& dc, const gfx::Rect& r) const
{
    if (picture_ && picture_->HasPicture())
        picture_->Draw(dc, r);
}

// ---- metafile ----

std::unique_ptr<CCOMManagedResource> CCFGMetafileImage::MakePicture(const Identity& identity) const
{
    return std::make_unique<CCOMManagedMetaFile>(identity);
}

void CCFGMetafileImage::Draw(gfx::DeviceContext& dc, gfx::Point offset)
{
    if (!Picture())
        return;
    const gfx::Rect r = ViewRect(offset);
    DrawBackground(dc, r);
    // The edges lie beneath the metafile here, while the bitmap element draws its edges over the
    // picture.
    DrawEdges(dc, r);
    DrawPicture(dc, r);
    CCFGBorderedElement::Draw(dc, offset);
}

// ---- bitmap ----

CCFGBitmapImage::CCFGBitmapImage(std::string imageName) : CCFGPictureElement({0, 0, 0, 0}, std::move(imageName))
{
    sizeSnaps = 0;
}

CCFGBitmapImage::CCFGBitmapImage(CCFGBitmapImage& source)
    : cCVSAttributeBase(), CCFGPictureElement(source), cCVSImageAttributes()
{
    // Set again because the image settings are built anew, not copied from the source.
    sizeSnaps = 0;
}

std::unique_ptr<CCOMManagedResource> CCFGBitmapImage::MakePicture(const Identity& identity) const
{
    return std::make_unique<CCOMManagedBitmap>(identity);
}

void CCFGBitmapImage::PictureTaken()
{
    const gfx::Size size = Picture()->PictureSize();
    // Without a usable size both the rectangle and the aspect ratio stay untouched.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    gfx::Rect r = tracker.rect;
    // Only a rectangle empty both ways takes the bitmap's size: at (10, 20) a 64 by 48 bitmap
    // gives right 74 and bottom 68. A loaded or resized element keeps its rectangle.
    if (r.Width() == 0 && r.Height() == 0) {
        r.right = r.left + size.cx;
        r.bottom = r.top + size.cy;
        SetRect(r);
    }
    tracker.aspectX = size.cx;
    tracker.aspectY = size.cy;
    tracker.keepAspect = 1;
}

void CCFGBitmapImage::TakeSizes(mapwin::cCVSImageAttributes& attributes) const
{
    const gfx::Size natural = Picture() ? Picture()->PictureSize() : gfx::Size{};
    attributes.naturalWidth = natural.cx;
    attributes.naturalHeight = natural.cy;
    attributes.width = tracker.rect.Width();
    attributes.height = tracker.rect.Height();
}

void CCFGBitmapImage::LoadAttributes(mapwin::ControlPages& pages) const
{
    CCFGPictureElement::LoadAttributes(pages);
    // This method is const, so the sizes are filled into a copy that serves only to load the page.
    mapwin::cCVSImageAttributes shown(*this);
    TakeSizes(shown);
    shown.LoadIntoPage(pages);
}

void CCFGBitmapImage::StoreAttributes(const mapwin::ControlPages& pages)
{
    CCFGPictureElement::StoreAttributes(pages);
    // The page's percentage scales the natural size the page was loaded with.
    TakeSizes(*this);
    cCVSImageAttributes::StoreFromPage(pages);
    const gfx::Rect& r = tracker.rect;
    // `width` and `height` now hold the page's result; the top left corner stays and the other two
    // edges move.
    SetRect({r.left, r.top, r.left + width, r.top + height});
}

void CCFGBitmapImage::Draw(gfx::DeviceContext& dc, gfx::Point offset)
{
    if (!Picture())
        return;
    const gfx::Rect r = ViewRect(offset);
    if (dc.IsPrinting()) {
        DrawPicture(dc, r);
        return;
    }
    DrawBackground(dc, r);
    DrawPicture(dc, r);
    DrawEdges(dc, r);
    CCFGBorderedElement::Draw(dc, offset);
}

CCFGPictureElement* ChooseImageElement(CAPPKorvalinDoc& document, platform::Profile* profile)
{
    ImagesDirectory directory(profile);
    uikit::FileDialogRequest request;
    request.open = true;
    request.filter = "Windows Bitmaps (*.bmp)|*.bmp|Windows MetaFiles (*.wmf)|*.wmf|";
    request.initialPath = directory.StartFolder();
    CBitmapOpenDialog open(document, profile, request);
    if (open.DoModal() != uikit::kIdOk)
        return nullptr;
    // A picture from the gallery is already registered, so reading a file and remembering its
    // folder are skipped.
    CCOMManagedResource* chosen = open.GalleryImage();
    if (!chosen) {
        directory.Remember(open.FileName());
        const std::string extension = FileExtension(open.FileName());
        CCOMManagedResource* image = nullptr;
        if (extension == "bmp")
            image = new CCOMManagedBitmap(open.FileName());
        else if (extension == "wmf")
            image = new CCOMManagedMetaFile(open.FileName());
        else
            return nullptr;
        // Work goes on with the returned picture, not with `image`, and its own kind rather than
        // the file extension selects the element class below.
        chosen = RegisterDocumentImage(document.Registry(), document, image);
        if (!chosen)
            return nullptr;
    }
    // The element receives just the name and belongs to the caller.
    if (chosen->GetImageKind() == kImageBitmap)
        return new CCFGBitmapImage(chosen->GetName());
    if (chosen->GetImageKind() == kImageMetafile)
        return new CCFGMetafileImage(chosen->GetName());
    return nullptr;
}

}  // namespace korvalin
