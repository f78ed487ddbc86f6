#pragma once

#include "uikit/Dialog.h"

namespace korvalin {

/// @brief "Delete Bitmap" (template 173): asks before an image that controls still show is
/// deleted, since they all lose it. OK deletes, Cancel keeps the image.
class DeleteBitmapDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 173;
    static constexpr int kTextId = 0;
    static constexpr const char* kCaption = "Delete Bitmap";
    static constexpr const char* kText = "This will remove all instances of this bitmap in your project, are you sure?";

    DeleteBitmapDialog() : Dialog(Layout()) {}
    static uikit::DialogTemplate Layout();
};

}  // namespace korvalin
