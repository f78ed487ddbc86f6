/*
 * Lets the user load, delete, rename and recolour a document's images beside a preview, and pick
 * an image by file name or from that gallery. The gallery relies on images_ and the rows of its
 * list box having the same order, so an index into one serves for the other, and each edit must
 * change both. SelectionChanged then brings selected_, the preview, the swatch and the
 * transparency controls into line with the current row. Edits reach the document as they are made,
 * not when OK is pressed.
 */
#include "images/GalleryDialog.h"

#include "widgets/RenameDialog.h"
#include "document/KorvalinDoc.h"
#include "images/DeleteBitmapDialog.h"
#include "images/ManagedImages.h"
#include "model/ObjectRegistry.h"
#include "platform/Profile.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <filesystem>

namespace korvalin {

using namespace uikit;

namespace {

/// The text an image is listed under: its name, or its number for an image that has none.
std::string ListText(const CCOMManagedResource& image)
{
    if (image.HasName())
        return image.GetName();
    return "#" + std::to_string(image.GetNumber());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string ImagesDirectory::StartFolder() const
{
    const std::string folder = profile_ ? profile_->GetStringUnquoted("Paths", "Images") : std::string();
    // With an error code these calls report failure instead of throwing: a folder that cannot be
    // examined counts as not found, and a failing current_path gives an empty path.
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
        return folder;
    platform::Ui().MessageBox(kGraphicsDirectoryNotFound);
    return std::filesystem::current_path(error).string();
}

void ImagesDirectory::Remember(const std::string& chosenFile) const
{
    if (!profile_)
        return;
    // The folder is stored with one closing slash: "/art/x.bmp" gives "/art/", while "/x.bmp"
    // gives "/" and gets no second one.
    std::string folder = std::filesystem::path(chosenFile).parent_path().string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    profile_->WriteString("Paths", "Images", folder);
}

// ---------------------------------------------------------------------------------------------

DialogTemplate CGalleryDialog::Layout()
{
    return {kTemplateId,
            "Gallery",
            300,
            170,
            {{kListId, ControlKind::ListBox, "", 7, 7, 130, 130},
             {0, ControlKind::GroupBox, "Image", 145, 3, 148, 134},
             {kPreviewId, ControlKind::Custom, "", 152, 14, 134, 90},
             {kTransparentId, ControlKind::CheckBox, "Transparent", 152, 112, 70, 12},
             {kSwatchId, ControlKind::Custom, "", 228, 110, 24, 16},
             {kSelectId, ControlKind::PushButton, "Select", 256, 110, 30, 16},
             {kLoadId, ControlKind::PushButton, "Load", 7, 148, 50, 14},
             {kDeleteId, ControlKind::PushButton, "Delete", 62, 148, 50, 14},
             {kRenameId, ControlKind::PushButton, "Rename", 117, 148, 50, 14},
             {kIdOk, ControlKind::DefPushButton, "OK", 188, 148, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 243, 148, 50, 14}}};
}

CGalleryDialog::CGalleryDialog(CAPPKorvalinDoc& document, platform::Profile* profile)
    : Dialog(Layout()), document_(document), directory_(profile)
{
    OnCommand(kLoadId, [this] { OnLoad(); });
    OnCommand(kDeleteId, [this] { OnDelete(); });
    OnCommand(kRenameId, [this] { OnRename(); });
    OnCommand(kTransparentId, [this] { OnTransparent(); });
    OnCommand(kSelectId, [this] { OnSelect(); });
    // The preview takes no mouse input of its own: its clicks are the dialog's.
    preview_.onClick = [this](gfx::Point p) {
        // Outside a pick a click changes nothing. The client area goes along because the colour
        // depends on where the picture lies in it.
        if (IsPicking())
            PickAt(preview_.Host() ? preview_.Host()->ClientRect() : gfx::Rect{}, p);
    };
}

Window* CGalleryDialog::CustomControl(int id)
{
    if (id == kPreviewId)
        return &preview_;
    if (id == kSwatchId)
        return &swatch_;
    return nullptr;
}

bool CGalleryDialog::OnInitDialog()
{
    // This is the state of an empty gallery: without images SelectionChanged returns at once and
    // these settings stay.
    swatch_.hasColour = false;
    EnableItem(kTransparentId, false);
    EnableItem(kSelectId, false);
    FillList();
    cursor_ = kCursorNormal;
    if (!images_.empty())
        SetCurSel(kListId, 0);
    SelectionChanged();
    return true;
}

void CGalleryDialog::FillList()
{
    ResetContent(kListId);
    images_ = CollectImages(document_.Registry());
    for (CCOMManagedResource* image : images_)
        AddString(kListId, ListText(*image));
    // The earlier selection is kept if its image is still in the registry. The old pointer is
    // compared but not followed until it has been found, since its image may be gone.
    auto it = std::find(images_.begin(), images_.end(), selected_);
    if (selected_ && it != images_.end()) {
        SetCurSel(kListId, static_cast<int>(it - images_.begin()));
    } else {
        SetCurSel(kListId, -1);
        selected_ = nullptr;
    }
    preview_.SetImage(selected_);
}

void CGalleryDialog::OnControlChanged(int id)
{
    if (id == kListId)
        SelectionChanged();
}

void CGalleryDialog::SelectionChanged()
{
    // Without a valid row everything stays as it was, selected_ included, so a caller that empties
    // the list must reset the controls itself.
    const int index = CurSel(kListId);
    if (index < 0 || index >= static_cast<int>(images_.size()))
        return;
    selected_ = images_[static_cast<std::size_t>(index)];
    preview_.SetImage(selected_);
    preview_.Refresh();
    // Transparency belongs to bitmaps; for another kind of image the cast gives null and the
    // controls are switched off. Select needs a bitmap that is already transparent.
    if (auto* bitmap = dynamic_cast<CCOMManagedBitmap*>(selected_)) {
        swatch_.hasColour = true;
        swatch_.colour = bitmap->GetTransparentColour();
        SetCheck(kTransparentId, bitmap->IsTransparent() ? 1 : 0);
        EnableItem(kTransparentId, true);
        EnableItem(kSelectId, bitmap->IsTransparent());
    } else {
        swatch_.hasColour = false;
        EnableItem(kTransparentId, false);
        EnableItem(kSelectId, false);
    }
    swatch_.Refresh();
}

void CGalleryDialog::OnLoad()
{
    FileDialogRequest request;
    request.open = true;
    request.filter = kImageFileFilter;
    request.initialPath = directory_.StartFolder();
    std::optional<std::string> chosen = Common().AskFile(request);
    if (!chosen)
        return;
    // Remembered before the image is made, so the folder is kept even if the file yields no image.
    directory_.Remember(*chosen);
    CCOMManagedResource* image =
        RegisterDocumentImage(document_.Registry(), document_, MakeImageForFile(*chosen));
    // An image that is already listed gets no second row and leaves the document unmodified.
    if (!image || std::find(images_.begin(), images_.end(), image) != images_.end())
        return;
    // The design file carries its images: one added is a change to save.
    document_.SetModifiedFlag();
    images_.push_back(image);
    selected_ = image;
    AddString(kListId, ListText(*image));
    SetCurSel(kListId, static_cast<int>(images_.size()) - 1);
    SelectionChanged();
}

void CGalleryDialog::OnDelete()
{
    if (!selected_)
        return;
    // An image without holders goes without a question, as the dialog is reached only when the
    // count is above zero.
    if (selected_->GetHolderCount() > 0 && DeleteBitmapDialog().DoModal() != kIdOk)
        return;
    int index = CurSel(kListId);
    // If the list has no current row, the index comes from selected_. A failed search gives
    // images_.size(), which the next check turns away.
    if (index < 0 || index >= static_cast<int>(images_.size()))
        index = static_cast<int>(std::find(images_.begin(), images_.end(), selected_) - images_.begin());
    if (index >= static_cast<int>(images_.size()))
        return;
    CCOMManagedResource* image = images_[static_cast<std::size_t>(index)];
    images_.erase(images_.begin() + index);
    // The rows are rebuilt from the remaining texts, so that they still match images_ after the
    // erase.
    std::vector<std::string> items = Items(kListId);
    items.erase(items.begin() + index);
    ResetContent(kListId);
    for (std::string& item : items)
        AddString(kListId, std::move(item));
    // The dialog and the preview let go of the image before the registry removes it, so neither is
    // left pointing at it.
    selected_ = nullptr;
    preview_.SetImage(nullptr);
    document_.Registry().RemoveOwned(image, image->GetOwner());
    document_.SetModifiedFlag();
    if (!images_.empty()) {
        // The row above takes over: deleting row 3 selects 2, deleting row 0 selects the new row
        // 0.
        const int next = std::max(0, index - 1);
        SetCurSel(kListId, next);
        selected_ = images_[static_cast<std::size_t>(next)];
    } else {
        SetCurSel(kListId, -1);
        swatch_.hasColour = false;
        EnableItem(kTransparentId, false);
        EnableItem(kSelectId, false);
    }
    SelectionChanged();
    // Needed for the last image: with an empty list SelectionChanged returns before its own
    // refresh, and the deleted picture would stay on screen.
    preview_.Refresh();
}

void CGalleryDialog::OnRename()
{
    if (!selected_)
        return;
    RenameDialog rename("Enter new name for '" + selected_->GetName() + "'", selected_->GetName());
    if (rename.DoModal() != kIdOk)
        return;
    // The typed text is compared in the form Identity gives it. Images without a name are passed
    // over, as their "#" number is just a list text.
    const Identity wanted(rename.Text());
    for (CCOMManagedResource* image : images_)
        if (image->HasName() && image->GetName() == wanted.GetName()) {
            platform::Ui().MessageBox("Bitmap name is not unique");
            return;
        }
    selected_->SetName(rename.Text(), true);
    // Holders are told after the name is set, so one that asks for it in response gets the new
    // name.
    PossessionNotice renamed(kNoticeImageRenamed);
    selected_->NotifyHolders(renamed, nullptr, true, false);
    document_.SetModifiedFlag();
    const int index = CurSel(kListId);
    if (index >= 0) {
        // One text is replaced and all rows are put back in the same order; the selection is then
        // set again on the rebuilt list.
        std::vector<std::string> items = Items(kListId);
        items[static_cast<std::size_t>(index)] = rename.Text();
        ResetContent(kListId);
        for (std::string& item : items)
            AddString(kListId, std::move(item));
        SetCurSel(kListId, index);
    }
}

void CGalleryDialog::OnTransparent()
{
    auto* bitmap = dynamic_cast<CCOMManagedBitmap*>(selected_);
    if (!bitmap)
        return;
    document_.SetModifiedFlag();
    // Ticking the box goes straight on to picking a colour, and PickAt builds the masks once that
    // is known. Unticking has no colour to wait for, so they are built here.
    if (Check(kTransparentId)) {
        bitmap->SetTransparent(true);
        OnSelect();
    } else {
        bitmap->SetTransparent(false);
        bitmap->BuildMasks();
    }
    SelectionChanged();
}

void CGalleryDialog::OnSelect()
{
    // The pick ends with the next click on the picture (PickAt), as the dialog's mouse loop would.
    cursor_ = kCursorPicking;
    preview_.ShowCursor(cursor_);
}

void CGalleryDialog::PickAt(gfx::Rect previewClient, gfx::Point p)
{
    // The pick ends before anything else is checked, so it cannot stay active when the selected
    // image is no bitmap.
    cursor_ = kCursorNormal;
    preview_.ShowCursor(uikit::kCursorArrow);
    auto* bitmap = dynamic_cast<CCOMManagedBitmap*>(selected_);
    if (!bitmap)
        return;
    // The colour is the one shown: a click beside the picture takes the control's grey background.
    // It must be set before the masks are built.
    bitmap->SetTransparentColour(preview_.ColourAt(previewClient, p));
    bitmap->BuildMasks();
    document_.SetModifiedFlag();
    SelectionChanged();
}

// ---------------------------------------------------------------------------------------------

DialogTemplate CBitmapOpenDialog::Layout()
{
    return {kTemplateId,
            "Open",
            240,
            50,
            {{0, ControlKind::Static, "File name:", 7, 9, 40, 10},
             {kFileNameId, ControlKind::Edit, "", 50, 7, 130, 14},
             {kBrowseId, ControlKind::PushButton, "Browse...", 185, 7, 48, 14},
             {kGalleryId, ControlKind::PushButton, "Gallery...", 7, 29, 50, 14},
             {kIdOk, ControlKind::DefPushButton, "OK", 128, 29, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 183, 29, 50, 14}}};
}

CBitmapOpenDialog::CBitmapOpenDialog(CAPPKorvalinDoc& document, platform::Profile* profile,
                                     FileDialogRequest request)
    : Dialog(Layout()), document_(document), profile_(profile), request_(std::move(request))
{
    OnCommand(kBrowseId, [this] {
        // A copy is changed, so a name typed in the box steers this one question and leaves the
        // original request as it was.
        FileDialogRequest ask = request_;
        if (!ItemText(kFileNameId).empty())
            ask.initialPath = ItemText(kFileNameId);
        if (std::optional<std::string> chosen = Common().AskFile(ask)) {
            fileName_ = *chosen;
            // The latest choice wins: a chosen file drops the image taken from the gallery.
            galleryImage_ = nullptr;
            SetItemText(kFileNameId, fileName_);
        }
    });
    OnCommand(kGalleryId, [this] {
        CGalleryDialog gallery(document_, profile_);
        if (gallery.DoModal() != kIdOk)
            return;
        // Leaving the gallery with OK but no image clears an earlier gallery choice; the name box
        // keeps its text, which OnOK then reads as a file name.
        galleryImage_ = gallery.SelectedImage();
        if (galleryImage_)
            SetItemText(kFileNameId, galleryImage_->GetName());
    });
}

bool CBitmapOpenDialog::OnInitDialog()
{
    if (!request_.title.empty())
        SetCaption(request_.title);
    // The starting folder is the file dialog's; the name box starts empty.
    fileName_.clear();
    SetItemText(kFileNameId, fileName_);
    return true;
}

void CBitmapOpenDialog::OnControlChanged(int id)
{
    // A file typed or chosen replaces the gallery's image.
    if (id == kFileNameId) {
        fileName_ = ItemText(kFileNameId);
        galleryImage_ = nullptr;
    }
}

void CBitmapOpenDialog::OnOK()
{
    // With a gallery image the box shows that image's name, which is no path, so it is not taken
    // as the file name.
    if (!galleryImage_)
        fileName_ = ItemText(kFileNameId);
    // With neither an image nor a name, OK does nothing and the dialog stays open.
    if (!galleryImage_ && fileName_.empty())
        return;
    EndDialog(kIdOk);
}

}  // namespace korvalin
