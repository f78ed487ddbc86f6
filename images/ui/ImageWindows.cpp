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

}  // namespace korvalin
