/*
 * Lets map pages and controls reach the designer around them by turning their requests into calls
 * on the active view, the main frame and the open document. The services object registers itself
 * when built and withdraws when destroyed. Commands from a map menu or a control travel through a
 * short-lived route, view first and frame second. Two application parts follow the document being
 * taken and closed, so that scripts and the panel refresher work on the design that is open.
 */
#include "app/DesignerMapServices.h"

#include "app/DesignerApp.h"
#include "config/InstanceBase.h"
#include "document/KorvalinDoc.h"
#include "mapwin/descriptors/ControlPanels.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "mapwin/view/MapMenus.h"
#include "uikit/View.h"

namespace korvalin {

CAPPMapWindowServices::CAPPMapWindowServices(CAPPDesignerApp& app, std::function<uikit::View*()> activeView)
    : app_(app), activeView_(std::move(activeView))
{
    // A plain pointer is registered, so this object must stay alive as long as it is installed;
    // the destructor takes it out again.
    mapwin::SetMapWindowServices(this);
}

CAPPMapWindowServices::~CAPPMapWindowServices()
{
    // If another services object has been installed since, it stays: only this object's own
    // registration is cleared.
    if (mapwin::GetMapWindowServices() == this)
        mapwin::SetMapWindowServices(nullptr);
}

bool CAPPMapWindowServices::RunPropertySheet(const std::string& caption, std::uint32_t mask,
                                             mapwin::ControlPages& pages)
{
    return mapwin::RunObjectPropertySheet(caption, mask, pages);
}

namespace {

/// A map menu's route: the map view's own (the view, its document), then the main frame's, so
/// the device commands the program runs (Configure..., Control Ports...) work from it too.
class MapMenuRoute final : public uikit::CommandTarget {
public:
    // The route keeps a reference to the view and is meant to be a local that lasts for one menu
    // or one command.
    MapMenuRoute(uikit::View& view, uikit::CommandTarget* frame) : view_(view), frame_(frame) {}

protected:
    std::vector<uikit::CommandTarget*> RouteBefore() override { return {&view_}; }
    std::vector<uikit::CommandTarget*> RouteAfter() override { return {frame_}; }

private:
    uikit::View& view_;
    uikit::CommandTarget* frame_;
};

/// The route's states, except that an item the control greyed stays grey and a tick the control
/// set stays when the route's handler sets none.
void ApplyMenuStates(std::vector<uikit::MenuItem>& items, uikit::CommandTarget& route)
{
    for (uikit::MenuItem& item : items) {
        // Submenus are handled first, by recursion; the popup item itself has no command to ask
        // about and is skipped below.
        ApplyMenuStates(item.items, route);
        if (item.separator || item.IsPopup())
            continue;
        const bool greyed = !item.enabled;
        uikit::CommandUi ui(item.id);
        route.RouteUpdate(ui);
        // If the control greyed the item and the handler enables it, this gives true && false, so
        // it stays grey.
        item.enabled = ui.Enabled() && !greyed;
        // A handler's 0 can't clear a tick: with item.check at 1 and ui.Check() at 0, the 1
        // remains.
        item.check = ui.Check() != 0 ? ui.Check() : item.check;
        if (ui.Text())
            item.text = *ui.Text();
    }
}

}  // namespace

void CAPPMapWindowServices::TrackPopupMenu(int menuId, int popupIndex, gfx::Point screen,
                                           const std::function<void(uikit::MenuItem&)>& prepare)
{
    uikit::View* view = activeView_ ? activeView_() : nullptr;
    if (view == nullptr || view->Host() == nullptr)
        return;
    uikit::MenuItem menu = mapwin::MapPopupMenu(menuId, popupIndex);
    // The control's changes come before ApplyMenuStates, which can only keep greyed items and
    // ticks that are already set.
    if (prepare)
        prepare(menu);
    if (menu.items.empty())
        return;
    MapMenuRoute route(*view, app_.MainFrame());
    ApplyMenuStates(menu.items, route);
    // An id of 0 means there is nothing to run, so no command is routed.
    if (const uikit::CommandId chosen = view->Host()->TrackPopupMenu(menu, screen))
        route.RouteCommand(chosen);
}

// Unlike TrackPopupMenu, this neither asks the route for item states nor runs the choice: the
// caller gets the id and acts on it. Without a view, a host or any items the answer is 0.
int CAPPMapWindowServices::ChoosePopupMenu(int menuId, int popupIndex, gfx::Point screen,
                                           const std::function<void(uikit::MenuItem&)>& prepare)
{
    uikit::View* view = activeView_ ? activeView_() : nullptr;
    if (view == nullptr || view->Host() == nullptr)
        return 0;
    uikit::MenuItem menu = mapwin::MapPopupMenu(menuId, popupIndex);
    if (prepare)
        prepare(menu);
    if (menu.items.empty())
        return 0;
    return static_cast<int>(view->Host()->TrackPopupMenu(menu, screen));
}

void CAPPMapWindowServices::SetPositionPanes(const std::string& position, const std::string& size)
{
    if (CAPPMainFrame* frame = app_.MainFrame())
        frame->ShowPositionTexts(position, size);
}

void CAPPMapWindowServices::SetDocumentModified()
{
    if (app_.HasDesign())
        app_.Document().SetModifiedFlag(true);
}

CAPPKorvalinDoc* CAPPMapWindowServices::OpenDesign()
{
    return app_.HasDesign() ? &app_.Document() : nullptr;
}

std::optional<gfx::Size> CAPPMapWindowServices::PrintablePage() const { return app_.PageSize(); }

void CAPPMapWindowServices::CheckPresetSpace()
{
    if (app_.HasDesign())
        app_.Document().CheckPresetSpace();
}

CDEVDeviceInstance* CAPPMapWindowServices::AddDevice(const BoxDescriptorRecord* type)
{
    if (!app_.HasDesign())
        return nullptr;
    // AddDevice() takes no argument, so the type is left in the document beforehand; a null type
    // also replaces the earlier one.
    app_.Document().preselectedType = type;
    return app_.Document().AddDevice();
}

bool CAPPMapWindowServices::RunCommand(int command)
{
    const auto id = static_cast<uikit::CommandId>(command);
    // With an active view the command takes the same path as a map menu's choice; otherwise the
    // frame alone is tried, and without a frame the result is false.
    if (uikit::View* view = activeView_ ? activeView_() : nullptr)
        return MapMenuRoute(*view, app_.MainFrame()).RouteCommand(id);
    CAPPMainFrame* frame = app_.MainFrame();
    return frame != nullptr && frame->RouteCommand(id);
}

namespace {

class ScriptHostPart final : public DesignerAppPart {
public:
    ~ScriptHostPart() override { Remove(); }
    void DocumentTaken(CAPPKorvalinDoc& document) override
    {
        // The previous document's host is withdrawn before one for the new document is made.
        Remove();
        host_ = std::make_unique<mapwin::DocumentScriptHost>(document);
        mapwin::SetActionScriptHost(host_.get());
    }
    void DocumentClosing(CAPPKorvalinDoc&) override { Remove(); }

private:
    void Remove()
    {
        // The installed pointer is cleared before the host is destroyed, and only if it is still
        // this part's host.
        if (host_ && mapwin::GetActionScriptHost() == host_.get())
            mapwin::SetActionScriptHost(nullptr);
        host_.reset();
    }

    std::unique_ptr<mapwin::DocumentScriptHost> host_;
};

// An instance whose options change has its open control panels made again under the new
// options: the refresher the instances call works on the design open now.
class ControlPanelRefreshPart final : public DesignerAppPart {
public:
    ~ControlPanelRefreshPart() override { SetMapWindowRefresher(nullptr); }
    void DocumentTaken(CAPPKorvalinDoc& document) override
    {
        // The lambda holds the document by reference, so it must be replaced or cleared before
        // that document goes; DocumentClosing does this.
        SetMapWindowRefresher([&document](CDEVInstanceBase& owner) { mapwin::RefreshControlPanels(document, owner); });
    }
    void DocumentClosing(CAPPKorvalinDoc&) override { SetMapWindowRefresher(nullptr); }
};

}  // namespace

void AttachScriptHostPart(CAPPDesignerApp& app)
{
    app.AddPart(std::make_unique<ScriptHostPart>());
    app.AddPart(std::make_unique<ControlPanelRefreshPart>());
}

}  // namespace korvalin
