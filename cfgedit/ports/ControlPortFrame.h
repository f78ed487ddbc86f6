#pragma once

// The control-port window without its window: the "Control Ports" tab (the port view over the
// current configuration's map page) and the "Serial Input/Output" tab (the device's
// control-system page), its title and its export commands.

#include "cfgedit/ports/ControlPortView.h"
#include "cfgedit/ports/DeviceWatch.h"
#include "mapwin/view/CCVSView.h"
#include "uikit/CommandIds.h"

#include <functional>
#include <memory>
#include <string>

namespace korvalin {
class CAPPKorvalinDoc;
class CDEVDeviceInstance;
}  // namespace korvalin

namespace korvalin::ports {

inline constexpr uikit::CommandId kCmdAmxExport = 32918;
inline constexpr uikit::CommandId kCmdSerialExport = 32941;

/// @brief The view of the device's control-system page: the message line names the codes of
/// the control under the mouse.
class cAMXView : public mapwin::CCVSView {
public:
    using CCVSView::CCVSView;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
};

/// @brief The window's logic: its views, kept for one device, and its commands.
class cCCPFrame {
public:
    /// The device's pages are map pages (their class is the map view's); `device` must have a
    /// current configuration.
    cCCPFrame(CAPPKorvalinDoc& document, CDEVDeviceInstance& device);
    ~cCCPFrame();

    CDEVDeviceInstance& Device() const { return watch_.Device(); }
    cCCPView& Ports() { return *ports_; }
    mapwin::CCVSView& LowerView() { return *lower_; }
    cAMXView& SerialView() { return *serial_; }
    /// The device's path followed by " Control Ports, Serial Input/Output".
    std::string Title() const;
    /// The configurations changed: the port view shows the current one's assignments and the
    /// lower pane its map page (`refreshed` tells the window). With no configuration left the
    /// window has nothing to show: as when the device goes.
    void Refresh();
    std::function<void()> refreshed;
    /// The device was renamed: the window's title is to follow.
    std::function<void()> titleChanged;
    /// The user clicked on the lower page: the assignments bound to what its one selected
    /// control shows are selected (none selected, or a control that drives nothing a port can:
    /// none are).
    void LowerPageClicked();
    /// "&AMX Export", "&Serial Export", and Paste, which pastes the program's clipboard onto
    /// the lower page where it is scrolled to (one step of the undo history, within the
    /// user's rights); false for any other command.
    bool RunCommand(uikit::CommandId id);

    /// Whether the device can have this window: a device of a type without button setup with
    /// a current configuration.
    static bool CanOpenFor(const CDEVDeviceInstance& device);
    /// Whether the device's type is a remote panel's: its window is the one tab
    /// "4730 Button Setup" (the page designer) instead of the control ports.
    static bool HasButtonSetup(const CDEVDeviceInstance& device);
    /// The title of the device's window: its path followed by the names of the window's tabs,
    /// "Button Setup" for the page designer's window.
    static std::string TitleFor(const CDEVDeviceInstance& device, bool buttonSetup);

    /// The device is leaving the design: the views have let go of it and its pages; the
    /// window is to close.
    std::function<void()> deviceGone;
    bool HasDevice() const { return !gone_; }

private:
    void ShowCurrentPage();
    void DeviceGone();

    CAPPKorvalinDoc& document_;
    DeviceWatch watch_;
    CDEVDeviceInstance& device_;
    std::unique_ptr<cCCPView> ports_;
    std::unique_ptr<mapwin::CCVSView> lower_;
    std::unique_ptr<cAMXView> serial_;
    bool gone_ = false;
};

}  // namespace korvalin::ports
