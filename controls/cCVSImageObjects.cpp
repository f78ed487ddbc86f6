// The bitmap and metafile pictures: how each finds, fits and draws its kind of image.
#include "controls/cCVSBitmapImage.h"
#include "controls/cCVSMetafileImage.h"

#include "images/ManagedImages.h"
#include "mapwin/ControlPages.h"
#include "model/ObjectRegistry.h"

namespace korvalin::controls {


// ---------------------------------------------------------------------------------- bitmap

CCOMManagedBitmap* cCVSBitmapImage::Bitmap() const { return dynamic_cast<CCOMManagedBitmap*>(Image()); }

// A new bitmap object is made for each request while none is held; TakeImage deletes it when the
// identity is already registered, so pictures of one identity share one image.
CCOMManagedResource* cCVSBitmapImage::GetOrCreateImage()
{
    if (Image() != nullptr)
        return Image();
    return TakeImage(new CCOMManagedBitmap(imageIdentity));
}

void cCVSBitmapImage::Serialize(platform::Archive& ar)
{
    cCVSImageObject::Serialize(ar);
    cCVSImageAttributes::Serialize(ar);
}

void cCVSBitmapImage::ApplyStyle()
{
    // Only the stretch style keeps proportions and turns snapping off; tile, frame and the rest do
    // the reverse.
    const bool stretched = style == mapwin::kImageStretch;
    tracker.keepAspect = stretched ? 1 : 0;
    sizeSnaps = stretched ? 0 : 1;
}

// Gives the picture its natural size only when its rectangle is empty, so a size already set
// survives. An empty rectangle at (10, 20) with a 64 by 48 bitmap becomes {10, 20, 74, 68}. The
// tracker's proportions are taken from the bitmap every time, whichever style is set.
void cCVSBitmapImage::ApplyImage()
{
    CCOMManagedBitmap* bitmap = Bitmap();
    if (bitmap == nullptr)
        return;
    const gfx::Size size = bitmap->PictureSize();
    naturalWidth = size.cx;
    naturalHeight = size.cy;
    // The style first: a stretched picture's natural size must not snap to the grid.
    ApplyStyle();
    gfx::Rect r = ItemRect();
    if (r.IsEmpty())
        SetRect({r.left, r.top, r.left + size.cx, r.top + size.cy});
    tracker.aspectX = size.cx;
    tracker.aspectY = size.cy;
}

void cCVSBitmapImage::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    CCOMManagedBitmap* bitmap = Bitmap();
    if (bitmap == nullptr || !bitmap->HasPicture()) {
        cCVSControl::Draw(dc, offset);  // only the selection's frame: there is nothing to show
        return;
    }
    const gfx::Rect r = ItemRect();
    if (dc.IsPrinting()) {
        // On paper the picture alone, stretched into the rectangle: no fill, frame or masks.
        dc.DrawBitmap(bitmap->Image(), r, bitmap->Image().Bounds());
        return;
    }
    DrawBackground(dc, r);
    switch (style) {
    case mapwin::kImageTile:
        bitmap->DrawTiled(dc, r);
        break;
    // The bitmap is shared, so its own counts must be put back after drawing; otherwise other
    // pictures of the same image would be drawn with this one's cells.
    case mapwin::kImageFrame: {
        // The picture's own cells are lent the frame's counts for the drawing.
        const std::int32_t ownColumns = bitmap->frameColumns, ownRows = bitmap->frameRows;
        bitmap->frameColumns = columns;
        bitmap->frameRows = rows;
        bitmap->DrawTiled(dc, r);
        bitmap->frameColumns = ownColumns;
        bitmap->frameRows = ownRows;
        break;
    }
    // Stretch has no case of its own: it is drawn here, into the whole rectangle.
    default:
        bitmap->Draw(dc, r);
        break;
    }
    DrawEdges(dc, r);
    cCVSControl::Draw(dc, offset);
}

// Without a usable bitmap only the control part is applied, and the present image, cell counts and
// style stay.
void cCVSBitmapImage::ApplyDescriptor(const mapwin::DialogBoxElement& e)
{
    cCVSControl::ApplyDescriptor(e);
    auto* bitmap = dynamic_cast<CCOMManagedBitmap*>(ImportDescriptorImage(e, *this, kImageBitmap));
    if (bitmap == nullptr)
        return;
    HoldImage(bitmap);
    // Masks are rebuilt only when the shared bitmap is not yet transparent in this colour, so a
    // second item with the same settings changes nothing.
    if (e.imageTransparent != 0 && !(bitmap->IsTransparent() && bitmap->GetTransparentColour() == e.transparentColour)) {
        bitmap->SetTransparent(true);
        bitmap->SetTransparentColour(e.transparentColour);
        bitmap->BuildMasks();
    }
    bitmap->frameColumns = columns = e.imageColumns;
    bitmap->frameRows = rows = e.imageRows;
    // More than one cell wins over tiling: 4 columns by 1 row gives the frame style even when the
    // tiled flag is set. With one cell and no flag, the style is left alone.
    if (columns > 1 || rows > 1)
        style = mapwin::kImageFrame;
    else if (e.imageTiled != 0)
        style = mapwin::kImageTile;
}

mapwin::DialogBoxElement& cCVSBitmapImage::FillDescriptor(mapwin::DialogBoxElement& e) const
{
    cCVSControl::FillDescriptor(e);
    cCVSImageAttributes::FillDescriptor(e);
    // With no bitmap held, the transparency fields keep what the calls above left in them.
    if (CCOMManagedBitmap* bitmap = Bitmap()) {
        e.imageTransparent = bitmap->IsTransparent() ? 1 : 0;
        e.transparentColour = bitmap->GetTransparentColour();
    }
    return e;
}

void cCVSBitmapImage::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    // Natural size, width and height are brought up to date from the bitmap and rectangle before
    // the page reads them, hence the cast in a const method. The picture must not itself be
    // declared const.
    auto* self = const_cast<cCVSBitmapImage*>(this);
    if (CCOMManagedBitmap* bitmap = Bitmap()) {
        self->naturalWidth = bitmap->PictureSize().cx;
        self->naturalHeight = bitmap->PictureSize().cy;
    }
    const gfx::Rect r = self->ItemRect();
    self->width = r.Width();
    self->height = r.Height();
    cCVSImageAttributes::LoadIntoPage(pages);
}

void cCVSBitmapImage::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSImageAttributes::StoreFromPage(pages);
    const gfx::Rect r = ItemRect();
    // The top left corner stays and the right and bottom edges follow the page's width and height,
    // so this has to come after StoreFromPage.
    SetRect({r.left, r.top, r.left + width, r.top + height});
    // Puts a changed style into effect, and gives a rectangle that came out empty the bitmap's
    // natural size.
    ApplyImage();
    Invalidate();
}

// -------------------------------------------------------------------------------- metafile

cCVSMetafileImage::cCVSMetafileImage() { SetRect({0, 0, 50, 50}); }

// Goes straight to the base constructor, not the default one here, so the 50 by 50 starting size
// has to be set again.
cCVSMetafileImage::cCVSMetafileImage(const std::string& imageName) : cCVSImageObject(imageName)
{
    SetRect({0, 0, 50, 50});
}

CCOMManagedResource* cCVSMetafileImage::GetOrCreateImage()
{
    if (Image() != nullptr)
        return Image();
    return TakeImage(new CCOMManagedMetaFile(imageIdentity));
}

void cCVSMetafileImage::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    if (!HasPicture()) {
        cCVSControl::Draw(dc, offset);  // only the selection's frame: there is nothing to show
        return;
    }
    const gfx::Rect r = ItemRect();
    DrawBackground(dc, r);
    // Right and bottom are brought in by one: a {0, 0, 50, 50} item draws its picture in {0, 0,
    // 49, 49}.
    Image()->Draw(dc, {r.left, r.top, r.right - 1, r.bottom - 1});
    DrawEdges(dc, r);
    cCVSControl::Draw(dc, offset);
}

void cCVSMetafileImage::ApplyDescriptor(const mapwin::DialogBoxElement& e)
{
    cCVSControl::ApplyDescriptor(e);
    // A failed import leaves the image held so far in place; a successful one releases it through
    // HoldImage.
    if (CCOMManagedResource* image = ImportDescriptorImage(e, *this, kImageMetafile))
        HoldImage(image);
}

}  // namespace korvalin::controls
