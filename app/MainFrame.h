#pragma once

#include "app/SplashWindow.h"
#include "app/CAPPToolBar.h"
#include "widgets/CMappedBitmapButton.h"
#include "platform/UiServices.h"
#include "uikit/Frame.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CAPPDesignerApp;

/// The five bars of the main frame, in the order their states are restored and saved.
enum class BarId { ToolBar, ObjectBar, MapBar, PresetBar, NetStatusBar };
inline constexpr int kBarCount = 5;
/// The profile section of a bar's state: "ToolBar", "ObjectBar", "MapBar", "PresetBar", "NetStatusBar".
const char* BarSection(BarId bar);

/// @brief Where a bar is: its window rectangle in screen coordinates, floating or docked at
/// the top, and shown or hidden.
struct BarPlacement {
    gfx::Rect rect;
    bool floating = false;
    bool showing = false;
};

/// @brief Where the frame is: its window rectangle, its normal (restored) rectangle, and
/// whether it is minimised or maximised.
struct FramePlacement {
    gfx::Rect window;
    gfx::Rect normal;
    bool minimized = false;
    bool maximized = false;
};

/// @brief A drop-down list of a bar (the map windows, the presets): its items and selection,
/// mirrored by the window; the design fills it and hears of the user's choice.
struct BarComboBox {
    uikit::CommandId id = 0;
    std::vector<std::string> items;
    int selection = -1;
    /// Off while no design is open (after a Close), on again with a new or opened design.
    bool enabled = true;
    /// The user chose an item (the design's handler).
    std::function<void(int)> selectionChanged;
};

/// @brief One pane of the status bar.
struct StatusPane {
    uikit::CommandId id = 0;
    std::string text;
    /// Width in pixels; 0 stretches (the message pane) or takes the text's width.
    int width = 0;
    bool border = true;
    bool visible = true;
    /// The widest text the pane shows, when that is known: the pane is made wide enough for it
    /// in the font it is drawn in, never narrower than `width`.
    std::string widest;
};

/// @brief The main frame's status bar without its window: the message pane, five bitmap
/// buttons (event log, network view, macro creation, presets, kit list), the offline indicator,
/// the key indicators, and the position and size panes.
class CMainStatusBar {
public:
    static constexpr int kButtonCount = 5;
    static constexpr int kOfflinePane = 6;
    static constexpr int kPositionPane = 9;
    static constexpr int kSizePane = 10;

    explicit CMainStatusBar(uikit::CommandTarget* frame);

    const std::vector<StatusPane>& Panes() const { return panes_; }
    /// Pane `n` (1 to 5) holds button n - 1.
    CMappedBitmapButton& Button(int index) { return *buttons_.at(static_cast<std::size_t>(index)); }
    /// The tool tip of a button: the string of its command id.
    std::string ButtonTip(int index) const;

    void SetMessage(const std::string& text) { panes_[0].text = text; }
    const std::string& Message() const { return panes_[0].text; }
    /// Both panes at once from texts already made (an empty text clears its pane).
    void SetPositionTexts(std::string position, std::string size);
    /// The update pass: the offline pane and the buttons follow the route's handlers.
    void UpdateIndicators(uikit::CommandTarget& route);

private:
    std::vector<StatusPane> panes_;
    std::array<std::unique_ptr<CMappedBitmapButton>, kButtonCount> buttons_;
};

/// @brief What the frame asks of its window.
class MainFrameHost : public SplashPresenter {
public:
    /// The screens' available areas.
    virtual std::vector<gfx::Rect> Screens() const = 0;
    virtual BarPlacement GetBarPlacement(BarId bar) const = 0;
    /// Docks (at the top) or floats the bar at the rectangle, shown or hidden.
    virtual void SetBarPlacement(BarId bar, const BarPlacement& placement) = 0;
    virtual void ShowBar(BarId bar, bool show) = 0;
    virtual FramePlacement GetPlacement() const = 0;
    /// The frame's rectangle before it is shown.
    virtual void SetFrameRect(const gfx::Rect& rect) = 0;
    /// Shows the frame, maximised or at its rectangle; `normal` is the rectangle it takes
    /// when restored.
    virtual void ShowFrame(bool maximized, const gfx::Rect& normal) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    /// Opens a file or web page with the desktop's default program; false when no program took it.
    virtual bool OpenWithDesktop(const std::string& pathOrUrl) = 0;
    virtual void RemoveMenuItem(uikit::CommandId id) = 0;
    /// Moves the active child window to the top-left of the client area at its full size
    /// (not maximised); false when no child is active.
    virtual bool MakeActiveChildFullSize() = 0;
    /// Whether a child window of the client area is the active one.
    virtual bool HasActiveChild() const = 0;
    /// The status bar's texts or buttons changed.
    virtual void StatusBarChanged() = 0;
    /// A combo box's items or selection changed.
    virtual void ComboBoxChanged(uikit::CommandId id) = 0;
    /// The frame built its bars, combo boxes and status-bar buttons: the window shows them.
    virtual void BarsCreated() = 0;
};

/// @brief The designer's main frame without its window: the five bars with their commands and
/// states kept in the profile, the combo boxes of the map and preset bars, the status bar, the
/// 500 ms tick that drives the network object and blinks the alerts, and the frame's commands.
class CAPPMainFrame : public uikit::MdiMainFrame {
public:
    static constexpr int kTickTimer = 200;
    static constexpr int kTickMilliseconds = 500;
    /// An alert blinks for this many ticks.
    static constexpr int kAlertTicks = 20;
    static constexpr uikit::CommandId kMapCombo = 32862;
    static constexpr uikit::CommandId kPresetCombo = 32868;
    /// Rows and version the frame writes to tell a first run of this version.
    static constexpr const char* kCurrentVersion = "1.15";

    explicit CAPPMainFrame(CAPPDesignerApp& app);
    ~CAPPMainFrame() override;

    /// Creation: the frame's rectangle from [MainWnd] Position (put on a screen), the splash,
    /// and the news page on the first run of this version. False when there is no window.
    bool Create(MainFrameHost* host);
    MainFrameHost* Host() const { return host_; }
    /// The rectangle the frame is created at: `proposed` replaced by [MainWnd] Position.
    gfx::Rect InitialRect(gfx::Rect proposed) const;

    /// Builds the bars, the combo boxes and the status bar's buttons (start-up).
    void CreateBars();
    bool BarsCreated() const { return barsCreated_; }
    /// The button bar of `bar` (the preset bar has none of its buttons: null).
    CAPPToolBar* ToolBar(BarId bar) const;
    BarComboBox& MapCombo() { return mapCombo_; }
    BarComboBox& PresetCombo() { return presetCombo_; }
    CMainStatusBar& StatusBar() { return statusBar_; }

    /// Every bar from the profile, with the default showing when the profile has none.
    void RestoreBarStates() { RestoreAll(true); }
    /// Every bar into the profile (nothing while minimised).
    void SaveBarStates();
    /// Every bar from the profile, without the defaults (after a print preview).
    void ReloadBarStates() { RestoreAll(false); }
    /// The frame closes: its placement and the bars' states go into the profile.
    void OnDestroy();
    /// Shows the frame as start-up does: maximised at [MainWnd] Maximized with
    /// [MainWnd] RestorePosition as the restored rectangle, else normally.
    void ShowAtStartUp();

    /// Starts or stops the 500 ms tick.
    void EnableTick(bool on);
    bool TickRunning() const { return tick_ != 0; }
    /// One tick: the network object's step, then one blink of each running alert.
    void OnTimer(int id);
    /// Runs at every tick while a design is open (the network object's timer step).
    void SetTickHandler(std::function<void()> handler) { tickHandler_ = std::move(handler); }

    /// New events in the log: the event-log button blinks for 20 ticks (setting it again
    /// while it blinks does not restart the count).
    void SetNewEventsAlert();
    /// A device needs loading: the network-view button blinks.
    void SetNetworkAlert();
    bool NewEventsAlert() const { return events_.on; }
    bool NetworkAlert() const { return network_.on; }
    /// The event viewer was asked for: the event-log button stops blinking.
    void StopNewEventsAlert();

    void ShowPositionTexts(std::string position, std::string size);
    void SetCaption(const std::string& caption);

    /// The frame of the child window the user works in that stands outside the MDI client (a
    /// map window), or null; while no MDI child is active it takes commands before this frame.
    void SetOuterChildRoute(std::function<uikit::CommandTarget*()> route) { outerChild_ = std::move(route); }

protected:
    std::vector<uikit::CommandTarget*> RouteBefore() override;

private:
    struct Alert {
        bool on = false;
        int count = 0;
    };
    void RestoreAll(bool defaults);
    void RestoreBarState(BarId bar);
    void SaveBarState(BarId bar, bool minimized);
    void Blink(Alert& alert, int button, std::uint32_t even, std::uint32_t odd);
    void ToggleBar(BarId bar);
    bool BarVisible(BarId bar) const;
    void CheckFirstRunOfVersion();
    std::unique_ptr<CAPPToolBar> MakeBar(std::uint32_t image, int buttonWidth, const std::vector<uikit::ToolBarItem>& items,
                                         bool background = true);

    CAPPDesignerApp& app_;
    MainFrameHost* host_ = nullptr;
    std::array<std::unique_ptr<CAPPToolBar>, kBarCount> bars_;
    bool barsCreated_ = false;
    BarComboBox mapCombo_;
    BarComboBox presetCombo_;
    CMainStatusBar statusBar_;
    Alert events_;
    Alert network_;
    platform::UiServices::TimerId tick_ = 0;
    std::function<void()> tickHandler_;
    std::function<uikit::CommandTarget*()> outerChild_;
};

}  // namespace korvalin
