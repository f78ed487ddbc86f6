#pragma once

#include "widgets/CColourSwatch.h"
#include "images/CPictureStatic.h"
#include "uikit/CommonDialogs.h"
#include "uikit/Dialog.h"

#include <string>
#include <vector>

namespace korvalin {

class CAPPKorvalinDoc;
class CCOMManagedResource;
namespace platform {
class Profile;
}

/// The gallery's swatch, repainted by the dialog when the selection changes.
class GallerySwatch : public CColourSwatch {
public:
    void Refresh() { InvalidateAll(); }
};

/// Texts of the image dialogs.
inline constexpr const char* kGraphicsDirectoryNotFound = "Graphics directory not found, using working directory";
inline constexpr const char* kImageFileFilter =
    "Windows Bitmaps (*.bmp)|*.bmp|Windows MetaFiles (*.wmf)|*.wmf|Enhanced MetaFiles (*.emf)|*.emf|||";
inline constexpr const char* kMetafileFilter = "Windows MetaFiles (*.wmf)|*.wmf|Enhanced MetaFiles (*.emf)|*.emf||";

/// @brief Where the image dialogs open their file dialogs: the profile's [Paths] Images, which
/// takes the folder the user ended in.
class ImagesDirectory {
public:
    explicit ImagesDirectory(platform::Profile* profile) : profile_(profile) {}
    /// The folder to start in; when it does not exist the user is told and the working folder used.
    std::string StartFolder() const;
    /// Keeps the folder of the chosen file as the images directory.
    void Remember(const std::string& chosenFile) const;

private:
    platform::Profile* profile_;
};

/// @brief The Gallery dialog (template 158): every shared image of the design, with the
/// picture, and Load, Delete, Rename and the transparent colour of a bitmap. Changes take
/// effect at once, whatever button closes it; after OK the caller reads SelectedImage().
class CGalleryDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 158;
    static constexpr int kPreviewId = 1123;
    static constexpr int kSwatchId = 1154;
    static constexpr int kTransparentId = 1153;
    static constexpr int kSelectId = 206;
    static constexpr int kListId = 1004;
    static constexpr int kLoadId = 3;
    static constexpr int kDeleteId = 4;
    static constexpr int kRenameId = 5;
    static constexpr int kCursorNormal = 104;
    static constexpr int kCursorPicking = 230;

    CGalleryDialog(CAPPKorvalinDoc& document, platform::Profile* profile);
    static uikit::DialogTemplate Layout();

    void SetSelectedImage(CCOMManagedResource* image) { selected_ = image; }
    CCOMManagedResource* SelectedImage() const { return selected_; }
    const std::vector<CCOMManagedResource*>& Images() const { return images_; }
    CPictureStatic& Preview() { return preview_; }
    GallerySwatch& Swatch() { return swatch_; }
    /// The cursor shown over the dialog: 104, or 230 while a colour is being picked.
    int CurrentCursor() const { return cursor_; }
    bool IsPicking() const { return cursor_ == kCursorPicking; }
    /// The click that ends a colour pick, at a point of the preview (`client` is its size).
    void PickAt(gfx::Rect previewClient, gfx::Point p);

    uikit::Window* CustomControl(int id) override;

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;

private:
    void FillList();
    void SelectionChanged();
    void OnLoad();
    void OnDelete();
    void OnRename();
    void OnTransparent();
    void OnSelect();

    CAPPKorvalinDoc& document_;
    ImagesDirectory directory_;
    CPictureStatic preview_;
    GallerySwatch swatch_;
    CCOMManagedResource* selected_ = nullptr;
    std::vector<CCOMManagedResource*> images_;
    int cursor_ = kCursorNormal;
};

/// @brief The bitmap file-open dialog: a file name, the file dialog, and "Gallery..." (32839),
/// which picks a shared image instead. After OK the caller uses GalleryImage() when set, else
/// FileName().
class CBitmapOpenDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 200;
    static constexpr int kFileNameId = 1152;
    static constexpr int kBrowseId = 1001;
    static constexpr int kGalleryId = 32839;

    CBitmapOpenDialog(CAPPKorvalinDoc& document, platform::Profile* profile, uikit::FileDialogRequest request);
    static uikit::DialogTemplate Layout();

    CCOMManagedResource* GalleryImage() const { return galleryImage_; }
    const std::string& FileName() const { return fileName_; }

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;
    void OnOK() override;

private:
    CAPPKorvalinDoc& document_;
    platform::Profile* profile_;
    uikit::FileDialogRequest request_;
    CCOMManagedResource* galleryImage_ = nullptr;
    std::string fileName_;
};

}  // namespace korvalin
