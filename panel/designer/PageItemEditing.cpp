/*
 * Runs the modal dialogs that edit a page's background, title and keys, and writes confirmed
 * results back into the page. EditElement ties them together: it drops the page's links, lets the
 * tool and element number select one editor, and registers the links again. The key editors share
 * a pattern: fill a dialog from the key, run it, and return false with the key untouched unless OK
 * was pressed. Backgrounds follow a longer path, through a gallery or file choice, a check of size
 * and colours, and the registry that tracks which page holds an image.
 */
#include "panel/designer/PageItemEditing.h"

#include "gfx/DibImage.h"
#include "images/GalleryDialog.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceInstance.h"
#include "panel/designer/PageEditing.h"
#include "panel/designer/PanelItemDialogs.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvalin {

namespace {

constexpr int kLabelLimit = 40;
constexpr int kNumericPasswordLength = 6;
constexpr int kTextPasswordLength = 8;
constexpr int kPanelWidth = 128;
constexpr int kPanelHeight = 64;
constexpr const char* kNone = "None";
constexpr const char* kInvalidBitmap = "Invalid Bitmap\nBitmap must be 128x64 monochrome";

// With "None" in front, dialog index 0 means no choice and index i stands for names[i - 1].
std::vector<std::string> WithNoneFirst(std::vector<std::string> names)
{
    names.insert(names.begin(), kNone);
    return names;
}

bool EditText(std::string& text)
{
    CPanelTextDialog dialog;
    dialog.Text = text;
    dialog.LengthLimit = kLabelLimit;
    if (dialog.DoModal() != uikit::kIdOk)
        return false;
    text = dialog.Text;
    return true;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

/// The page lets go of its background image, which it held while it showed it.
void ReleaseBackground(CDEVPage& page)
{
    ObjectRegistry* registry = page.GetRegistry();
    // Release is called just when the page really holds the image, so that holds and releases stay
    // paired.
    if (page.HasBitmap && registry)
        if (Possession* image = registry->Find(page.BitmapLink); image && page.Holds(image))
            registry->Release(image, &page);
    // BitmapLink keeps its old value, so HasBitmap is what tells whether there is a background.
    page.HasBitmap = 0;
}

/// The image becomes the page's background; the page holds it, so it stays in the design (and
/// its file) while a page shows it.
void TakeBackground(CDEVPage& page, const Identity& image)
{
    // The old image has to go first, since ReleaseBackground finds it through BitmapLink, which
    // the next line overwrites.
    ReleaseBackground(page);
    page.BitmapLink = image;
    page.HasBitmap = 1;
    if (ObjectRegistry* registry = page.GetRegistry())
        if (Possession* held = registry->Find(image); held && !page.Holds(held))
            registry->Lookup(image, &page);
}

/// Asks for a ".bmp" file and makes it the page's background; false when none was taken.
bool SelectBitmapFile(CDEVPage& page, const PageItemServices& services)
{
    std::string folder = services.graphicsDirectory ? services.graphicsDirectory() : std::string();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        platform::Ui().MessageBox(kGraphicsDirectoryNotFound);
        folder = std::filesystem::current_path(error).string();
    }
    const std::string filter = "Windows Bitmap (*.bmp)|*.bmp||";
    std::optional<BitmapChoice> choice;
    if (services.askBitmap) {
        choice = services.askBitmap(folder, filter);
    } else {
        uikit::FileDialogRequest request;
        request.filter = filter;
        request.initialPath = folder;
        if (const std::optional<std::string> chosen = uikit::Common().AskFile(request))
            choice = BitmapChoice{std::nullopt, *chosen};
    }
    if (!choice)
        return false;
    if (choice->galleryImage) {
        // An image of the design's gallery is used as it is, when the panel can show it.
        if (!services.isPanelImage || !services.isPanelImage(*choice->galleryImage)) {
            platform::Ui().MessageBox(kInvalidBitmap);
            return false;
        }
        TakeBackground(page, *choice->galleryImage);
        return true;
    }
    const std::optional<std::string> chosen = choice->path;
    const std::filesystem::path path(*chosen);
    // The folder is handed back before the file is checked, so the folder of a refused file counts
    // too.
    if (services.setGraphicsDirectory)
        services.setGraphicsDirectory(path.parent_path().string());
    const std::string extension = path.extension().string();
    if (extension != ".bmp" && extension != ".BMP")
        return false;
    const auto bytes = ReadFile(*chosen);
    if (!bytes || !IsPanelBitmap(*bytes)) {
        platform::Ui().MessageBox(kInvalidBitmap);
        return false;
    }
    const std::optional<Identity> image = services.registerBitmapFile ? services.registerBitmapFile(*chosen) : std::nullopt;
    if (!image)
        return false;
    TakeBackground(page, *image);
    return true;
}

/// One round of "Bitmap Selection"; true when it is to be shown again.
bool ShowBitmapDialog(CDEVPage& page, const PageItemServices& services, bool& changed)
{
    // The dialog is built anew in each round, so its picture is looked up again after a new bitmap
    // was taken.
    CPanelBitmapDialog dialog;
    if (services.pictureOf)
        if (auto picture = services.pictureOf(page.BitmapLink))
            dialog.Image = std::move(*picture);
    switch (dialog.DoModal()) {
    case CPanelBitmapDialog::kSelectNew:
        if (SelectBitmapFile(page, services)) {
            changed = true;
            return true;
        }
        return false;
    case CPanelBitmapDialog::kClear:
        ReleaseBackground(page);
        changed = true;
        return false;
    default:
        return false;
    }
}

bool EditBitmap(CDEVPage& page, const PageItemServices& services)
{
    bool changed = false;
    // A page without a background goes straight to the choice, and the selection dialog follows
    // once there is something to show.
    if (!page.HasBitmap) {
        if (!SelectBitmapFile(page, services))
            return false;
        changed = true;
    }
    // The rounds set `changed` but do not reset it, so a bitmap taken in an earlier round still
    // counts when the last one is cancelled.
    while (ShowBitmapDialog(page, services, changed)) {
    }
    return changed;
}

}  // namespace

bool IsPanelBitmap(const std::vector<std::uint8_t>& bmpFile)
{
    // An exception from the reader counts as an unsuitable bitmap, so callers need no handling for
    // malformed files.
    try {
        return IsPanelDib(gfx::DibImage::FromBmpBytes(bmpFile));
    } catch (const std::exception&) {
        return false;
    }
}

bool IsPanelDib(const gfx::DibImage& dib)
{
    // A top-down bitmap has a negative height, so -64 is accepted like 64.
    return dib.Width() == kPanelWidth && std::abs(dib.Height()) == kPanelHeight && dib.NumColours() == 2;
}

bool EditTargetPage(CDEVPageKey& key, const CDEVDeviceInstance* device)
{
    std::vector<std::string> names;
    if (device)
        for (const auto& page : device->Pages)
            names.push_back(page->Name);
    CPanelTargetDialog dialog;
    dialog.CaptionText = "Page Properties";
    dialog.PromptText = "Page to change to :";
    dialog.Entries = WithNoneFirst(std::move(names));
    dialog.SelectedText = key.TargetPage;
    if (dialog.DoModal() != uikit::kIdOk)
        return false;
    if (dialog.SelectedIndex != 0) {
        // A key that recalls a preset keeps it and gains the page: kKeyPreset becomes
        // kKeyPageAndPreset. Other kinds turn into a plain page change, and the label takes the
        // page's name either way.
        key.Kind = key.Kind == kKeyPreset || key.Kind == kKeyPageAndPreset ? kKeyPageAndPreset : kKeyPage;
        key.TargetPage = dialog.SelectedText;
        key.Label = dialog.SelectedText;
    } else if (key.Kind == kKeyPageAndPreset) {
        // The key keeps its preset alone.
        key.Kind = kKeyPreset;
        key.Single = 1;
    } else {
        // With "None" chosen, a key of another kind is cleared completely, not just relieved of
        // its page.
        key.Clear();
    }
    return true;
}

bool EditPreset(CDEVPageKey& key, const PageItemServices& services)
{
    // Names come back when the key's target is a parameter-preset store, and then the key acts on
    // that store's states. Otherwise the second dialog offers the design's global presets.
    const auto states = services.storeStateNames ? services.storeStateNames(key.TargetLink) : std::nullopt;
    if (states) {
        CPanelPresetDialog dialog;
        dialog.CaptionText = "Parameter Preset Properties";
        dialog.Entries = WithNoneFirst(*states);
        // The stored index may lie outside the store's present states, and must not be used to
        // read the list then.
        if (key.StateIndex >= 0 && key.StateIndex < static_cast<std::int32_t>(states->size()))
            dialog.SelectedText = (*states)[static_cast<std::size_t>(key.StateIndex)];
        dialog.Single = key.Single != 0;
        if (dialog.DoModal() != uikit::kIdOk)
            return false;
        // This is read before Single is overwritten, because the list branch depends on the former
        // mode.
        const bool wasSingle = key.Single != 0;
        key.Single = dialog.Single ? 1 : 0;
        if (dialog.Single) {
            key.HasList = 0;
            if (dialog.SelectedIndex == 0) {
                key.Clear();
            } else {
                key.Kind = kKeyPreset;
                key.Label = dialog.SelectedText;
                // The entry "None" shifts the list by one: picking index 3 stores state 2.
                key.StateIndex = dialog.SelectedIndex - 1;
            }
        } else {
            key.Kind = kKeyStoreList;
            // A key switched from single to list gets a general label in place of the preset's
            // name, and its list starts on the encoder at state 0.
            if (wasSingle)
                key.Label = "PPreset";
            key.ListOnEncoder = wasSingle ? 1 : 0;
            key.StateIndex = 0;
            key.HasList = 1;
        }
        return true;
    }
    CPanelTargetDialog dialog;
    dialog.CaptionText = "Preset Properties";
    dialog.PromptText = "Preset to change to :";
    dialog.Entries = WithNoneFirst(services.globalPresetNames ? services.globalPresetNames() : std::vector<std::string>{});
    dialog.SelectedText = key.PresetName;
    if (dialog.DoModal() != uikit::kIdOk)
        return false;
    if (dialog.SelectedIndex != 0) {
        // A key that changes page keeps its label here; the label follows the preset just when the
        // preset is the whole action.
        if (key.Kind == kKeyPage || key.Kind == kKeyPageAndPreset) {
            key.Kind = kKeyPageAndPreset;
        } else {
            key.Kind = kKeyPreset;
            key.Label = dialog.SelectedText;
        }
        key.PresetName = dialog.SelectedText;
    } else if (key.Kind == kKeyPageAndPreset) {
        key.Kind = kKeyPage;
        key.PresetName.clear();
    } else {
        key.Clear();
    }
    return true;
}

bool EditPassword(CDEVPageKey& key)
{
    CPanelPasswordDialog dialog;
    dialog.Password = key.Password;
    dialog.PasswordStyle = key.PasswordStyle;
    dialog.NumericLength = kNumericPasswordLength;
    dialog.TextLength = kTextPasswordLength;
    if (dialog.DoModal() != uikit::kIdOk)
        return false;
    key.Password = dialog.Password;
    key.PasswordStyle = dialog.PasswordStyle;
    return true;
}

bool EditAction(CDEVPageKey& key)
{
    if (key.Kind != kKeyDiscrete && key.Kind != kKeyStoreList)
        return false;
    // HasList, not the kind, picks the dialog: with a list there is just its place to choose,
    // without one the glyphs and the action.
    if (key.HasList) {
        CPanelListDialog dialog;
        dialog.OnEncoder = key.ListOnEncoder;
        if (dialog.DoModal() != uikit::kIdOk)
            return false;
        key.ListOnEncoder = dialog.OnEncoder;
        return true;
    }
    CPanelActionDialog dialog;
    dialog.OnGlyph = key.OnGlyph;
    dialog.OffGlyph = key.OffGlyph;
    dialog.Direct = key.DirectAction;
    dialog.Inverted = key.Inverted;
    if (dialog.DoModal() != uikit::kIdOk)
        return false;
    key.OnGlyph = dialog.OnGlyph;
    key.OffGlyph = dialog.OffGlyph;
    key.DirectAction = dialog.Direct;
    key.Inverted = dialog.Inverted;
    // The option list contains the glyphs themselves, so it has to be rebuilt whenever they may
    // have changed.
    key.OptionList = TwoStateOptions(key.OffGlyph, key.OnGlyph);
    return true;
}

bool EditLabel(CDEVPageKey& key)
{
    return EditText(key.Label);
}

namespace {

bool EditOneElement(CDEVPage& page, int element, unsigned what, const PageItemServices& services)
{
    // The bitmap belongs to the page, so this comes before the element number is looked at and
    // works even for kElementNone.
    if (what == kToolBitmap)
        return EditBitmap(page, services);
    if (element == kElementTitle)
        return what == kToolText && EditText(page.Title);
    if (!IsKeyElement(element))
        return false;
    CDEVPageKey& key = page.Keys[static_cast<std::size_t>(element)];
    switch (what) {
    case kToolPage:
        return EditTargetPage(key, page.Device);
    case kToolPreset:
        return EditPreset(key, services);
    case kToolPassword:
        return EditPassword(key);
    case kToolAction:
        return EditAction(key);
    case kToolText:
        return EditLabel(key);
    default:
        return false;
    }
}

}  // namespace

bool EditElement(CDEVPage& page, int element, unsigned what, const PageItemServices& services)
{
    // The keys let go of their targets for the edit and hold them again afterwards, so that a
    // key cleared or given another target holds exactly what it shows.
    page.UnregisterLinks();
    // The result is kept in a variable so that the links are registered again after a cancelled
    // edit too; an early return here would leave the keys without a hold on their targets.
    const bool changed = EditOneElement(page, element, what, services);
    page.RegisterLinks();
    return changed;
}

}  // namespace korvalin
