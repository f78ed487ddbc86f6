#pragma once

#include "gfx/Bitmap.h"
#include "gfx/DibImage.h"
#include "network/DevicePage.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

/// @brief What editing a page's items needs from the design around it. Each may be empty: no
/// global presets, no parameter-preset stores, no pictures.
/// @brief What the image-open dialog gave: a shared image picked from the design's gallery, or
/// else the path of the file chosen.
struct BitmapChoice {
    std::optional<Identity> galleryImage;
    std::string path;
};

struct PageItemServices {
    /// The design's global presets by name, in order.
    std::function<std::vector<std::string>()> globalPresetNames;
    /// The state names of the parameter-preset store a key's target identifies; none when the
    /// target is not a registered store.
    std::function<std::optional<std::vector<std::string>>(const Identity&)> storeStateNames;
    /// The picture of a page's background bitmap; none when it cannot be found.
    std::function<std::optional<gfx::Bitmap>(const Identity&)> pictureOf;
    /// Makes the ".bmp" file at `path` a shared image of the design; none when it cannot.
    std::function<std::optional<Identity>(const std::string& path)> registerBitmapFile;
    /// The folder the bitmap file dialog opens in; the chosen file's folder is handed back.
    std::function<std::string()> graphicsDirectory;
    std::function<void(const std::string&)> setGraphicsDirectory;
    /// The image-open dialog with its "Gallery..." button, starting in `folder` with `filter`;
    /// none when cancelled. Without it the plain file dialog asks for a file.
    std::function<std::optional<BitmapChoice>(const std::string& folder, const std::string& filter)> askBitmap;
    /// Whether a shared image of the design can be a page's background (128 x 64, two colours).
    std::function<bool(const Identity&)> isPanelImage;
};

/// Opens the dialog of tool `what` (a PageTool bit) for `element` of `page` and writes the
/// result into the page; true when the page changed. Bitmap works on any element; the others
/// on keys, and Text on the title too.
bool EditElement(CDEVPage& page, int element, unsigned what, const PageItemServices& services);

/// "Page Properties": the page a key changes to, or none.
bool EditTargetPage(CDEVPageKey& key, const CDEVDeviceInstance* device);
/// The global preset a key recalls, or the state(s) of the parameter-preset store it acts on.
bool EditPreset(CDEVPageKey& key, const PageItemServices& services);
bool EditPassword(CDEVPageKey& key);
/// "Action Properties" of a discrete or store-list key; others are left alone.
bool EditAction(CDEVPageKey& key);
bool EditLabel(CDEVPageKey& key);

/// Checks a ".bmp" file's bytes as a page background: 128 x 64 with a 2-entry colour table.
bool IsPanelBitmap(const std::vector<std::uint8_t>& bmpFile);
/// The same check of a bitmap already read.
bool IsPanelDib(const gfx::DibImage& dib);

}  // namespace korvalin
