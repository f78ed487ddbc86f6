#include "images/ui/ImageWindows.h"

#include "images/GalleryDialog.h"

namespace korvalin {

CCOMManagedResource* ShowGallery(QWidget*, CAPPKorvalinDoc& document, platform::Profile* profile)
{
    // The program's dialog host parents its windows on the active window.
    CGalleryDialog gallery(document, profile);
    if (gallery.DoModal() != uikit::kIdOk)
        return nullptr;
    return gallery.SelectedImage();
}

bool ShowBitmapOpen(QWidget*, CAPPKorvalinDoc& document, platform::Profile* profile, const std::string& filter,
                    CCOMManagedResource*& galleryImage, std::string& fileName)
{
    uikit::FileDialogRequest request;
    request.open = true;
    request.filter = filter;
    CBitmapOpenDialog open(document, profile, request);
    if (open.DoModal() != uikit::kIdOk)
        return false;
    galleryImage = open.GalleryImage();
    fileName = open.FileName();
    return true;
}

}  // namespace korvalin
