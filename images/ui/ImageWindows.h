#pragma once

#include <string>

class QWidget;

namespace korvalin {

class CAPPKorvalinDoc;
class CCOMManagedResource;
namespace platform {
class Profile;
}

/// The Gallery dialog over the design's images (the installed dialog host builds its window,
/// the preview and swatch drawn by their window-free controls). Returns the image selected on
/// OK, or null (also on Cancel). Loading, deleting, renaming and transparency take effect at once.
CCOMManagedResource* ShowGallery(QWidget* parent, CAPPKorvalinDoc& document, platform::Profile* profile);

/// The bitmap file-open dialog: true on OK with either `galleryImage` set or `fileName`.
bool ShowBitmapOpen(QWidget* parent, CAPPKorvalinDoc& document, platform::Profile* profile, const std::string& filter,
                    CCOMManagedResource*& galleryImage, std::string& fileName);

}  // namespace korvalin
