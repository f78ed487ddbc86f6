#pragma once

#include "gfx/GfxTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvalin {
class BoxDescriptorRecord;
class CAPPKorvalinDoc;
class CDEVDeviceInstance;
}  // namespace korvalin
namespace korvalin::uikit {
struct MenuItem;
}

namespace korvalin::mapwin {

struct ControlPages;

/// @brief What map pages and controls ask of the map windows around them: the property
/// sheet, context menus by resource id and the status bar's position and size panes. The map
/// windows install the real one; without one these requests do nothing.
class MapWindowServices {
public:
    virtual ~MapWindowServices() = default;
    /// Runs the "Object Properties" sheet with the pages of `mask` over `pages`; true on OK.
    virtual bool RunPropertySheet(const std::string& caption, std::uint32_t mask, ControlPages& pages) = 0;
    /// Shows pop-up `popupIndex` of menu `menuId` at a screen point after `prepare` adjusted
    /// it; the chosen command goes along the active view's route.
    virtual void TrackPopupMenu(int menuId, int popupIndex, gfx::Point screen,
                                const std::function<void(uikit::MenuItem&)>& prepare) = 0;
    /// Shows pop-up `popupIndex` of menu `menuId` as TrackPopupMenu does, but hands the chosen
    /// command (0: none) back to the control that opened it instead of routing it.
    virtual int ChoosePopupMenu(int /*menuId*/, int /*popupIndex*/, gfx::Point /*screen*/,
                                const std::function<void(uikit::MenuItem&)>& /*prepare*/)
    {
        return 0;
    }
    /// The status bar's position ("%3d,%3d") and size ("%3dx%3d") panes; empty texts clear them.
    virtual void SetPositionPanes(const std::string& position, const std::string& size) = 0;
    /// Marks the open design modified.
    virtual void SetDocumentModified() = 0;
    /// The open design (not owned), or null when none is open.
    virtual CAPPKorvalinDoc* OpenDesign() { return nullptr; }
    /// The printable page of the chosen printer in hundredths of an inch, or null when the
    /// program has none: the map views frame their title block and background to it.
    virtual std::optional<gfx::Size> PrintablePage() const { return std::nullopt; }
    /// Warns of every device whose presets no longer fit its memory.
    virtual void CheckPresetSpace() {}
    /// A new device of the open design through the "Create a new device" dialog with `type`
    /// chosen at first; null when the user made none or no design is open.
    virtual CDEVDeviceInstance* AddDevice(const BoxDescriptorRecord* /*type*/) { return nullptr; }
    /// Runs a command as the main menu would (the active view, its document, the frames, the
    /// program); false when nothing took it.
    virtual bool RunCommand(int /*command*/) { return false; }
};

/// The installed services (not owned), or null.
MapWindowServices* GetMapWindowServices();
void SetMapWindowServices(MapWindowServices* services);

}  // namespace korvalin::mapwin
