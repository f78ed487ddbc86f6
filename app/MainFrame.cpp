/*
 * Runs the designer's main frame against a host interface that stands for the real window: state
 * and decisions are here, showing and placing are there. Create comes first, since it stores the
 * host that the bar and placement methods test for. CreateBars then builds the bars and loads the
 * button pictures, and bar states are neither restored nor saved before it. Placement goes from
 * the profile through PlaceOnScreens to the host, and back into the profile in OnDestroy. While
 * the tick runs, a timer calls OnTimer, which steps the design's handler and blinks the alerts.
 */
#include "app/MainFrame.h"

#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "app/ProfileServices.h"
#include "model/UndoHistory.h"
#include "platform/Text.h"
#include "uikit/CommandIds.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Resources.h"

#include <cstdio>
#include <filesystem>

namespace korvalin {

namespace {
constexpr gfx::Colour kTransparent = gfx::Rgb(0, 0, 255);
constexpr std::uint32_t kBarBackground = 262;
constexpr const char* kMainWnd = "MainWnd";

// The status bar's buttons: command, bitmaps normal, selected, disabled.
struct StatusButtonSpec {
    uikit::CommandId id;
    std::uint32_t normal, selected, disabled;
};
// The row order is the button index. OnTimer blinks buttons 0 and 1 and repeats their normal
// pictures 8137 and 277 as numbers, as does StopNewEventsAlert for 8137, so a change of order or
// picture must be made there too.
constexpr StatusButtonSpec kStatusButtons[CMainStatusBar::kButtonCount] = {
    {dcmd::kEventLog, 8137, 8136, 8138},      {dcmd::kNetworkView, 277, 276, 286},
    {dcmd::kMacroCreationView, 278, 279, 285}, {dcmd::kPresetView, 280, 281, 287},
    {dcmd::kKitList, 284, 283, 282},
};
constexpr std::uint32_t kEventsBlink = 8139;
constexpr std::uint32_t kNetworkBlink = 8141;

// A button of a bar: prompt and tip from the string table ("prompt\ntip"), else the texts given.
uikit::ToolBarItem Button(uikit::CommandId id, const char* prompt, const char* tip)
{
    // The fallback is joined in the same form as a stored string, so one split serves both:
    // "Create a new document\nNew" gives the prompt before the break and the tip "New" after it. A
    // text without a break serves as both.
    std::string text = uikit::ProgramResources().StringOr(id, std::string(prompt) + "\n" + tip);
    std::size_t nl = text.find('\n');
    return uikit::ToolBarItem::Button(id, text.substr(0, nl), nl == std::string::npos ? text : text.substr(nl + 1));
}

}  // namespace

const char* BarSection(BarId bar)
{
    // Indexed by the value of BarId, so the order must follow the enum. The names are also profile
    // sections: renaming one loses the states users have saved under it.
    static const char* const names[kBarCount] = {"ToolBar", "ObjectBar", "MapBar", "PresetBar", "NetStatusBar"};
    return names[static_cast<int>(bar)];
}

// ---------------------------------------------------------------------------------------------
// Status bar

CMainStatusBar::CMainStatusBar(uikit::CommandTarget* frame)
{
    // Code reaches panes by position: kOfflinePane is 6, kPositionPane 9 and kSizePane 10, and the
    // five panes 24 wide are places 1 to 5 for the buttons. A pane inserted in between shifts
    // these and the constants must move with it.
    panes_ = {
        {0, "", 0, true, true, {}},
        {0, "", 24, false, true, {}},
        {0, "", 24, false, true, {}},
        {0, "", 24, false, true, {}},
        {0, "", 24, false, true, {}},
        {0, "", 24, false, true, {}},
        {59144, "OFFLINE", 0, true, true, {}},
        {59137, "CAP", 0, true, true, {}},
        {59138, "NUM", 0, true, true, {}},
        // The selected object's position ("%3d,%3d") and size ("%3dx%3d") on a map page.
        {0, "", 40, false, true, "-8888,-8888"},
        {0, "", 40, false, true, "8888x8888"},
        {59146, "     ", 0, true, true, {}},
    };
    // The buttons start without pictures; CreateBars loads them later.
    for (int i = 0; i < kButtonCount; ++i)
        buttons_[static_cast<std::size_t>(i)] = std::make_unique<CMappedBitmapButton>(kStatusButtons[i].id, frame);
}

std::string CMainStatusBar::ButtonTip(int index) const
{
    return uikit::ProgramResources().StringOr(kStatusButtons[index].id, "");
}

void CMainStatusBar::SetPositionTexts(std::string position, std::string size)
{
    panes_[kPositionPane].text = std::move(position);
    panes_[kSizePane].text = std::move(size);
}

void CMainStatusBar::UpdateIndicators(uikit::CommandTarget& route)
{
    // The pane's id is sent along the command route like a menu item, and the frame's handler for
    // 59144 enables it while the program is not online. Enabled therefore reads as "OFFLINE".
    uikit::CommandUi offline(panes_[kOfflinePane].id);
    route.RouteUpdate(offline);
    // A blank pane would leave the user guessing whether the designer is online: it says which.
    panes_[kOfflinePane].text = offline.Enabled() ? "OFFLINE" : "ONLINE";
    panes_[kOfflinePane].visible = true;
    for (auto& button : buttons_) {
        // Each button gets its own CommandUi, so one button's answer can't carry over to the next.
        // The handler that enables the command elsewhere thus also decides the status button.
        uikit::CommandUi ui(button->Id());
        route.RouteUpdate(ui);
        button->Enable(ui.Enabled());
    }
}

// ---------------------------------------------------------------------------------------------
// Main frame

CAPPMainFrame::CAPPMainFrame(CAPPDesignerApp& app) : uikit::MdiMainFrame(&app), app_(app), statusBar_(this)
{
    mapCombo_.id = kMapCombo;
    presetCombo_.id = kPresetCombo;

    struct Toggle {
        uikit::CommandId id;
        BarId bar;
    };
    for (Toggle t : {Toggle{dcmd::kObjectBar, BarId::ObjectBar}, Toggle{uikit::cmd::kViewToolBar, BarId::ToolBar},
                     Toggle{dcmd::kMapBar, BarId::MapBar}, Toggle{dcmd::kPresetBar, BarId::PresetBar},
                     Toggle{dcmd::kNetStatusBar, BarId::NetStatusBar}}) {
        // The bar is captured by value, because the loop variable is gone when the command
        // arrives.
        OnCommand(t.id, [this, bar = t.bar] { ToggleBar(bar); });
        OnCommandUpdate(t.id, [this, bar = t.bar](uikit::CommandUi& ui) {
            // Without a host there is no bar to show or hide, and BarVisible answers false, so the
            // item is both disabled and unchecked.
            ui.Enable(host_ != nullptr);
            ui.SetCheck(BarVisible(bar) ? 1 : 0);
        });
    }
    OnCommand(dcmd::kMakeFullSize, [this] {
        if (host_)
            host_->MakeActiveChildFullSize();
    });
    OnCommandUpdate(dcmd::kMakeFullSize,
                    [this](uikit::CommandUi& ui) { ui.Enable(host_ != nullptr && host_->HasActiveChild()); });
    // Help has no help file of its own: the user's guide stands for it, and for the maker's news.
    for (uikit::CommandId id : {dcmd::kHelpContents, dcmd::kHelpSearch, dcmd::kWhatsNew}) {
        OnCommand(id, [this] { app_.OpenGettingStarted(); });
        OnCommandUpdate(id, [](uikit::CommandUi& ui) { ui.Enable(true); });
    }
    // An undo may delete items and objects a running loop holds (a load, a dialog of the map).
    OnGoingCommand(uikit::cmd::kEditUndo, [] { UndoHistory::Instance().Undo(); });
    OnCommandUpdate(uikit::cmd::kEditUndo, [](uikit::CommandUi& ui) { ui.Enable(UndoHistory::Instance().CanUndo()); });
    // The network-status button does nothing: it shows pressed, and enabled while the link runs.
    OnCommand(dcmd::kNetworkStatus, [] {});
    OnCommandUpdate(dcmd::kNetworkStatus, [this](uikit::CommandUi& ui) {
        ui.Enable(app_.IsOnline());
        ui.SetCheck(1);
    });
    // The offline indicator shows while offline.
    OnCommandUpdate(59144, [this](uikit::CommandUi& ui) { ui.Enable(!app_.IsOnline()); });
}

CAPPMainFrame::~CAPPMainFrame()
{
    // The timer's callback holds this frame's pointer, so it must be stopped before the object
    // goes.
    EnableTick(false);
}

std::vector<uikit::CommandTarget*> CAPPMainFrame::RouteBefore()
{
    // An active MDI child wins and takes the usual route. Otherwise the outer child is asked for
    // afresh at each routing, so no pointer to a closed window is kept here; a null answer or no
    // function gives an empty list.
    if (ActiveChild() != nullptr)
        return MdiMainFrame::RouteBefore();
    if (uikit::CommandTarget* child = outerChild_ ? outerChild_() : nullptr)
        return {child};
    return {};
}

gfx::Rect CAPPMainFrame::InitialRect(gfx::Rect proposed) const
{
    // The result is discarded on purpose: with a missing or unreadable entry, GetRect leaves the
    // proposed rectangle as it was.
    profile::GetRect(app_.Profile(), kMainWnd, "Position", proposed);
    // A damaged or stale profile may name a place no screen shows any more.
    return PlaceOnScreens(proposed, host_ ? host_->Screens() : std::vector<gfx::Rect>{}, {200, 150});
}

bool CAPPMainFrame::Create(MainFrameHost* host)
{
    if (!host)
        return false;
    // Set before the steps below, because InitialRect takes the screens from it and SetCaption
    // does nothing without it.
    host_ = host;
    FramePlacement now = host_->GetPlacement();
    host_->SetFrameRect(InitialRect(now.window));
    SetCaption(app_.Caption());
    CAPPSplashWindow::ShowIfEnabled(*host_);
    CheckFirstRunOfVersion();
    return true;
}

void CAPPMainFrame::CheckFirstRunOfVersion()
{
    // The fallback "1.14" differs from kCurrentVersion "1.15", so a profile without the entry
    // counts as a first run.
    if (app_.Profile().GetString("General", "Last_version_run", "1.14") == kCurrentVersion)
        return;
    // Written before the page is looked for, so the check is made once for this version even when
    // the page is absent or does not open.
    app_.Profile().WriteString("General", "Last_version_run", kCurrentVersion);
    // The news of this version ship beside the program, not in whatever folder is current.
    std::string news = (std::filesystem::path(app_.ProgramDirectoryPath()) / "news.htm").string();
    // With an error code the file test answers false on failure instead of throwing, so start-up
    // goes on.
    std::error_code ec;
    if (std::filesystem::is_regular_file(news, ec))
        host_->OpenWithDesktop(news);
}

std::unique_ptr<CAPPToolBar> CAPPMainFrame::MakeBar(std::uint32_t image, int buttonWidth,
                                                    const std::vector<uikit::ToolBarItem>& items, bool background)
{
    auto bar = std::make_unique<CAPPToolBar>(this);
    std::shared_ptr<const gfx::Bitmap> strip;
    // A bitmap that fails to load leaves the strip null; the bar is still built with its items,
    // and its commands stay reachable.
    if (auto bitmap = uikit::LoadResourceBitmap(image))
        strip = std::make_shared<const gfx::Bitmap>(std::move(*bitmap));
    bar->SetBitmap(strip, background ? uikit::ProgramBitmaps().Get(kBarBackground) : nullptr, kTransparent);
    bar->SetButtonSize(buttonWidth, 22);
    bar->AddItems(items);
    return bar;
}

void CAPPMainFrame::CreateBars()
{
    // A second call keeps the existing bars, so pointers obtained from ToolBar stay valid.
    if (barsCreated_)
        return;
    using uikit::ToolBarItem;
    // The gaps leave room for the preset and map combo boxes. The preset bar is a plain bar on
    // light grey (`CAPPLogoToolBar`), without the others' background picture.
    bars_[static_cast<int>(BarId::PresetBar)] =
        MakeBar(220, 24,
                {ToolBarItem::Gap(135), Button(32871, "Stores the current preset", "Store"),
                 Button(32872, "Recals the current preset", "Recall"), Button(32874, "Adds a new preset", "New Preset"),
                 Button(32875, "Deletes a new preset", "Delete Preset")},
                /*background=*/false);
    bars_[static_cast<int>(BarId::MapBar)] =
        MakeBar(263, 24,
                {ToolBarItem::Gap(135), Button(dcmd::kNewWindow, "Open a new map window", "New Map"),
                 Button(dcmd::kDeleteMap, "Delete current map window and associated data", "Delete Map")});
    bars_[static_cast<int>(BarId::ToolBar)] = MakeBar(
        260, 24,
        {Button(57600, "Create a new document", "New"), Button(57601, "Open an existing document", "Open"),
         Button(57603, "Save the active document", "Save"), ToolBarItem::Gap(10),
         Button(57635, "Cut the selection and put it on the Clipboard", "Cut"),
         Button(57634, "Copy the selection and put it on the Clipboard", "Copy"),
         Button(57637, "Insert Clipboard contents", "Paste"), Button(57643, "Undo the last action", "Undo"),
         ToolBarItem::Gap(10), Button(57607, "Print the active document", "Print"), ToolBarItem::Gap(10),
         Button(57664, "Display program information, version number and copyright", "About")});
    bars_[static_cast<int>(BarId::ObjectBar)] = MakeBar(
        261, 24,
        {Button(32814, "Add Wires", "Add Wires"), Button(32815, "Edit Wires", "Edit Wires"), ToolBarItem::Gap(10),
         Button(32777, "Add a new text object to the map window", "New Text"),
         Button(32773, "Add a new image to the map window", "New Image"),
         Button(32855, "Add a new scale to the map window", "New Scale"), ToolBarItem::Gap(10),
         Button(32774, "Add a new device to the map window", "New Device"),
         Button(32823, "Add a new link button to the map window", "New Link Button"),
         Button(32844, "Adds a new preset button", "New Preset Button"),
         Button(32883, "Adds a new parameter-preset bar", "New Parameter-Preset")});
    bars_[static_cast<int>(BarId::NetStatusBar)] =
        MakeBar(8142, 48, {Button(dcmd::kNetworkStatus, "Network Status", "Network Status")});

    for (int i = 0; i < CMainStatusBar::kButtonCount; ++i) {
        const StatusButtonSpec& spec = kStatusButtons[i];
        statusBar_.Button(i).LoadMappedBitmaps(spec.normal, spec.selected, 0, spec.disabled);
    }
    // Set before the host is told, so a host that asks BarsCreated during the call already gets
    // true.
    barsCreated_ = true;
    if (host_)
        host_->BarsCreated();
}

CAPPToolBar* CAPPMainFrame::ToolBar(BarId bar) const
{
    // Null for each bar until CreateBars has run.
    return bars_[static_cast<int>(bar)].get();
}

bool CAPPMainFrame::BarVisible(BarId bar) const
{
    // The host is the one source of what is showing; no copy is kept here that could drift when a
    // bar is closed in another way.
    return host_ && host_->GetBarPlacement(bar).showing;
}

void CAPPMainFrame::ToggleBar(BarId bar)
{
    if (host_)
        host_->ShowBar(bar, !BarVisible(bar));
}

void CAPPMainFrame::RestoreAll(bool defaults)
{
    if (!host_ || !barsCreated_)
        return;
    for (int i = 0; i < kBarCount; ++i)
        RestoreBarState(static_cast<BarId>(i));
    // This must follow the loop, since RestoreBarState hides a bar that has no "Showing" entry.
    // The tool bar's entry alone decides for all five: empty means that no state was saved, while
    // a saved "0" is not empty and keeps the user's hidden bars hidden.
    if (defaults && app_.Profile().GetString(BarSection(BarId::ToolBar), "Showing", "").empty()) {
        host_->ShowBar(BarId::ToolBar, true);
        host_->ShowBar(BarId::ObjectBar, true);
        host_->ShowBar(BarId::MapBar, false);
        host_->ShowBar(BarId::PresetBar, false);
        host_->ShowBar(BarId::NetStatusBar, false);
    }
}

void CAPPMainFrame::RestoreBarState(BarId bar)
{
    const char* section = BarSection(bar);
    const platform::Profile& p = app_.Profile();
    // Starting from the present placement means that a missing or malformed "Position" keeps the
    // bar's current rectangle.
    BarPlacement placement = host_->GetBarPlacement(bar);
    profile::GetRect(p, section, "Position", placement.rect);
    // A bar saved on a screen that is gone, or with a damaged rectangle, comes back on a screen.
    placement.rect = PlaceOnScreens(placement.rect, host_->Screens(), {8, 8});
    placement.floating = p.GetInt(section, "Floating", 0) != 0;
    // Exactly 1 shows the bar; a missing entry or another number hides it.
    placement.showing = p.GetInt(section, "Showing", 0) == 1;
    host_->SetBarPlacement(bar, placement);
}

void CAPPMainFrame::SaveBarStates()
{
    if (!host_ || !barsCreated_)
        return;
    bool minimized = host_->GetPlacement().minimized;
    for (int i = 0; i < kBarCount; ++i)
        SaveBarState(static_cast<BarId>(i), minimized);
}

void CAPPMainFrame::SaveBarState(BarId bar, bool minimized)
{
    // Nothing is written while minimised, so the states saved earlier stay in the profile.
    if (minimized)
        return;
    const char* section = BarSection(bar);
    BarPlacement placement = host_->GetBarPlacement(bar);
    platform::Profile& p = app_.Profile();
    p.WriteInt(section, "Floating", placement.floating ? 1 : 0);
    profile::WriteRect(p, section, "Position", placement.rect);
    p.WriteInt(section, "Showing", placement.showing ? 1 : 0);
}

void CAPPMainFrame::OnDestroy()
{
    // Stopped before the host test, so the tick ends even for a frame that never got a window. The
    // destructor's later call then finds tick_ at 0 and does nothing.
    EnableTick(false);
    if (!host_)
        return;
    FramePlacement placement = host_->GetPlacement();
    platform::Profile& p = app_.Profile();
    // For a minimised frame the normal rectangle is saved instead of the window's, so the next
    // start doesn't open at the minimised place.
    profile::WriteRect(p, kMainWnd, "Position", placement.minimized ? placement.normal : placement.window);
    profile::WriteRect(p, kMainWnd, "RestorePosition", placement.normal);
    p.WriteInt(kMainWnd, "Maximized", placement.maximized ? 1 : 0);
    SaveBarStates();
}

void CAPPMainFrame::ShowAtStartUp()
{
    if (!host_)
        return;
    FramePlacement now = host_->GetPlacement();
    if (app_.Profile().GetInt(kMainWnd, "Maximized", 0) == 1) {
        // The present normal rectangle is the fallback when "RestorePosition" can't be read. Like
        // the position in Create, it is moved onto a screen and kept at least 200 by 150.
        gfx::Rect normal = now.normal;
        profile::GetRect(app_.Profile(), kMainWnd, "RestorePosition", normal);
        host_->ShowFrame(true, PlaceOnScreens(normal, host_->Screens(), {200, 150}));
    } else {
        host_->ShowFrame(false, now.normal);
    }
}

void CAPPMainFrame::EnableTick(bool on)
{
    // A tick_ of 0 means that no timer runs. Testing it makes repeated calls harmless: a second
    // start would otherwise lose the first timer's id, and it could never be stopped.
    if (on && tick_ == 0) {
        tick_ = platform::Ui().StartTimer(std::chrono::milliseconds(kTickMilliseconds), [this] { OnTimer(kTickTimer); });
    } else if (!on && tick_ != 0) {
        platform::Ui().StopTimer(tick_);
        tick_ = 0;
    }
}

void CAPPMainFrame::OnTimer(int id)
{
    // Without a design the alerts don't advance either; a blink under way stays at its count until
    // a design is open again.
    if (id != kTickTimer || !app_.HasDesign())
        return;
    // The handler comes before the blinking, so an alert it raises shows its first picture in the
    // same tick.
    if (tickHandler_)
        tickHandler_();
    Blink(events_, 0, 8137, kEventsBlink);
    Blink(network_, 1, 277, kNetworkBlink);
}

void CAPPMainFrame::Blink(Alert& alert, int button, std::uint32_t even, std::uint32_t odd)
{
    if (!alert.on)
        return;
    CMappedBitmapButton& b = statusBar_.Button(button);
    // Counts 0, 2, 4 and so on show the even picture and 1, 3, 5 the odd one, so a new alert
    // starts with the normal picture and changes visibly at its second tick.
    b.SetMappedBitmap(alert.count % 2 == 0 ? even : odd);
    // With kAlertTicks at 20, the tick that finds count 19 is the last: about 10 seconds at 500 ms
    // each. That count is odd, so the normal picture is put back at once and the button doesn't
    // stay on its blink picture.
    if (alert.count == kAlertTicks - 1) {
        alert = Alert{};
        b.SetMappedBitmap(even);
    } else {
        ++alert.count;
    }
    if (host_)
        host_->StatusBarChanged();
}

void CAPPMainFrame::SetNewEventsAlert()
{
    // The count is left alone, so an alert raised again at count 12 still ends after count 19.
    events_.on = true;
}

void CAPPMainFrame::SetNetworkAlert()
{
    network_.on = true;
}

void CAPPMainFrame::StopNewEventsAlert()
{
    // Clears the count as well as the flag, so the next alert blinks for its full length.
    events_ = Alert{};
    // Before CreateBars the buttons have no pictures loaded, so there is none to put back.
    if (barsCreated_)
        statusBar_.Button(0).SetMappedBitmap(8137);
    if (host_)
        host_->StatusBarChanged();
}

void CAPPMainFrame::ShowPositionTexts(std::string position, std::string size)
{
    statusBar_.SetPositionTexts(std::move(position), std::move(size));
    if (host_)
        host_->StatusBarChanged();
}

void CAPPMainFrame::SetCaption(const std::string& caption)
{
    // Before Create there is no window and the text is dropped; Create sets the program's caption
    // itself once it has the host.
    if (host_)
        host_->SetCaption(caption);
}

}  // namespace korvalin
