#pragma once

#include "uikit/CommandIds.h"

#include <string>

namespace korvalin {

class CAPPDesignerApp;
class CAPPKorvalinDoc;
class CMapWindowRecord;
class DesignPage;
class NetworkWindowHost;
struct RecordRect;
namespace platform {
class Profile;
}

/// @brief The commands whose windows are the preference pages, the image gallery, the kit
/// list and the design's property sheet with its title block page. The application routes
/// them here (the pages attach themselves to it); each opens its window through the shell's windows the program installs.
namespace shellpages {

/// @brief The windows these commands open. The windowed program installs them (its window
/// layer); without them the commands stay disabled.
class ShellPageWindows {
public:
    virtual ~ShellPageWindows() = default;
    /// The preferences sheet; true on OK (the application then reads its preferences again).
    virtual bool ShowPreferences(platform::Profile& profile) = 0;
    /// The design's "File Properties" sheet.
    virtual void ShowFileProperties(CAPPKorvalinDoc& document, platform::Profile& profile) = 0;
    /// The Gallery dialog over the design's images.
    virtual void ShowGallery(CAPPKorvalinDoc& document, platform::Profile& profile) = 0;
    /// Brings the design's kit list window to the front, or opens one; `title` names the design.
    virtual void ShowKitList(CAPPKorvalinDoc& document, const std::string& title) = 0;
    /// Closes the design's kit list window (its view holds the design's network).
    virtual void CloseKitList(CAPPKorvalinDoc& document) = 0;
    /// Brings the design's network window to the front; false when it has none.
    virtual bool ActivateNetworkWindow(CAPPKorvalinDoc&) { return false; }
    /// Opens the design's network window over the application's online side.
    virtual void OpenNetworkWindow(CAPPKorvalinDoc&, NetworkWindowHost&) {}
    /// Closes the design's network window (its view holds the design's network).
    virtual void CloseNetworkWindow(CAPPKorvalinDoc&) {}
    /// Brings the design's presets window to the front; false when it has none.
    virtual bool ActivatePresetsWindow(CAPPKorvalinDoc&) { return false; }
    /// Opens the design's presets window.
    virtual void OpenPresetsWindow(CAPPKorvalinDoc&) {}
    /// Closes the design's presets window (its form works on the design's presets).
    virtual void ClosePresetsWindow(CAPPKorvalinDoc&) {}

    /// Opens a map window over `record` (a tab per page it lists); `placement` may be null.
    virtual void OpenMapWindow(CAPPKorvalinDoc&, CMapWindowRecord&, const RecordRect*) {}
    /// The user's choice whether map windows open at full size.
    virtual void SetMapWindowsFullSize(bool) {}
    virtual void SetConfigurationWindowsFullSize(bool) {}
    /// Whether an open map window has a tab for `page`.
    virtual bool HasMapViewOf(const DesignPage&) { return false; }
    /// Brings the map window of `page` to the front with the page's tab selected.
    virtual void ShowMapViewOf(const DesignPage&) {}
    /// Selects the page's tab in its map window.
    virtual void SelectMapTabOf(const DesignPage&) {}
    /// Closes the map window that shows `page`.
    virtual void CloseMapWindowOf(const DesignPage&) {}
    /// Closes every map window of the design (their views hold its pages).
    virtual void CloseMapWindows(CAPPKorvalinDoc&) {}
    /// How many map views the design's windows hold.
    virtual int MapViewCount(const CAPPKorvalinDoc&) { return 0; }
    /// The page of the current tab of the design's active map window, or null.
    virtual DesignPage* ActiveMapPage(const CAPPKorvalinDoc&) { return nullptr; }
    /// Removes the page's tab from its map window; a window left without tabs closes.
    virtual void RemoveMapTabOf(const DesignPage&) {}
    /// *Configure...*: the configuration window of the design's selected device, brought to the
    /// front or opened.
    virtual void OpenConfigurationWindow(CAPPKorvalinDoc&) {}
    /// Closes every configuration window of the design (their panes hold its devices).
    virtual void CloseConfigurationWindows(CAPPKorvalinDoc&) {}
    /// Closes every page designer of the design (their views edit its devices).
    virtual void CloseButtonSetupWindows(CAPPKorvalinDoc&) {}
    /// Brings the design's macro creation window to the front; false when it has none.
    virtual bool ActivateMacroWindow(CAPPKorvalinDoc&) { return false; }
    /// Opens the design's macro creation window over its "User Macro" pseudo-device.
    virtual void OpenMacroWindow(CAPPKorvalinDoc&) {}
    /// Closes the design's macro creation window (its panes hold the design's pages).
    virtual void CloseMacroWindow(CAPPKorvalinDoc&) {}
    /// *Control Ports...* (tab 0), *Serial...* and *Button Setup...* (tab 1): the control-port
    /// window of the design's selected device, brought to the front on that tab or opened; for a
    /// remote panel, the page designer of its pages.
    virtual void OpenControlPortWindow(CAPPKorvalinDoc&, int /*tab*/) {}
    /// Whether the design's selected device has a control-port window: a current configuration,
    /// or remote-panel pages to set up.
    virtual bool CanOpenControlPortWindow(CAPPKorvalinDoc&) { return false; }
    /// Closes every control-port window of the design (their views hold its devices).
    virtual void CloseControlPortWindows(CAPPKorvalinDoc&) {}
    /// Runs a command of the design's active map window (its frame's own); false when there is
    /// no such window or it does not take the command.
    virtual bool RunMapWindowCommand(CAPPKorvalinDoc&, uikit::CommandId) { return false; }
};

/// Installs the windows (not owned; null removes them).
void SetWindows(ShellPageWindows* windows);

/// The commands routed here: Preferences (32914), Image Gallery (32839), Kit List (32913),
/// System Design File (32915), Network View (32818),
/// New Window (32778), Go To (32781) and Macro Creation View (32867).
bool IsShellPageCommand(uikit::CommandId id);
/// Whether the command has a window to open (its menu item and button are enabled).
bool IsAvailable(CAPPDesignerApp& app, uikit::CommandId id);
/// Opens the command's window.
void Run(CAPPDesignerApp& app, uikit::CommandId id);

/// Makes the pages a part of `app`: their commands join its table, and each design it takes
/// asks the main frame's combo boxes through the shell and saves relative names in the
/// design-files folder; the windows holding a design's objects close before it does.
void Attach(CAPPDesignerApp& app);

}  // namespace shellpages

}  // namespace korvalin
