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


}  // namespace korvalin
