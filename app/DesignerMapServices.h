#pragma once

#include "mapwin/MapWindowServices.h"
#include "mapwin/scripts/DocumentScriptHost.h"

#include <functional>
#include <memory>

namespace korvalin {

class CAPPDesignerApp;
namespace uikit {
class View;
}

/// @brief What map pages and controls ask of the designer around them: the "Object
/// Properties" sheet through the installed dialog host, the map menus shown over the active
/// map view with the chosen command going along its route and then the main frame's (as do the
/// commands a control runs), new devices through the document's dialog, the main frame's
/// position and size panes, and the open design's modified mark. Installed while it lives.
class CAPPMapWindowServices final : public mapwin::MapWindowServices {
public:
    /// `activeView` answers the map view the user works in, or null when there is none.
    CAPPMapWindowServices(CAPPDesignerApp& app, std::function<uikit::View*()> activeView);
    ~CAPPMapWindowServices() override;
    CAPPMapWindowServices(const CAPPMapWindowServices&) = delete;
    CAPPMapWindowServices& operator=(const CAPPMapWindowServices&) = delete;

    bool RunPropertySheet(const std::string& caption, std::uint32_t mask, mapwin::ControlPages& pages) override;
    void TrackPopupMenu(int menuId, int popupIndex, gfx::Point screen,
                        const std::function<void(uikit::MenuItem&)>& prepare) override;
    int ChoosePopupMenu(int menuId, int popupIndex, gfx::Point screen,
                        const std::function<void(uikit::MenuItem&)>& prepare) override;
    void SetPositionPanes(const std::string& position, const std::string& size) override;
    void SetDocumentModified() override;
    CAPPKorvalinDoc* OpenDesign() override;
    std::optional<gfx::Size> PrintablePage() const override;
    void CheckPresetSpace() override;
    CDEVDeviceInstance* AddDevice(const BoxDescriptorRecord* type) override;
    bool RunCommand(int command) override;

private:
    CAPPDesignerApp& app_;
    std::function<uikit::View*()> activeView_;
};

/// The design the application holds as the host of the scripts its controls run: installed as
/// the application takes each document, removed before one closes and when the application
/// goes, so no script reaches a design that went; and the same design as the one whose open
/// control panels are made again when an instance's options change.
void AttachScriptHostPart(CAPPDesignerApp& app);

}  // namespace korvalin
