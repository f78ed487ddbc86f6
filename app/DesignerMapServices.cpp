#include "app/DesignerMapServices.h"

#include "app/DesignerApp.h"
#include "doc/KorvalinDoc.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "mapwin/view/MapMenus.h"
#include "uikit/View.h"

namespace korvalin {

CAPPMapWindowServices::CAPPMapWindowServices(CAPPDesignerApp& app, std::function<uikit::View*()> activeView)
    : app_(app), activeView_(std::move(activeView))
{
    mapwin::SetMapWindowServices(this);
}

CAPPMapWindowServices::~CAPPMapWindowServices()
{
    if (mapwin::GetMapWindowServices() == this)
        mapwin::SetMapWindowServices(nullptr);
}

bool CAPPMapWindowServices::RunPropertySheet(const std::string& caption, std::uint32_t mask,
                                             mapwin::ControlPages& pages)
{
    return mapwin::RunObjectPropertySheet(caption, mask, pages);
}

void CAPPMapWindowServices::TrackPopupMenu(int menuId, int popupIndex, gfx::Point screen,
                                           const std::function<void(uikit::MenuItem&)>& prepare)
{
    uikit::View* view = activeView_ ? activeView_() : nullptr;
    if (view == nullptr || view->Host() == nullptr)
        return;
    uikit::MenuItem menu = mapwin::MapPopupMenu(menuId, popupIndex);
    if (prepare)
        prepare(menu);
    if (menu.items.empty())
        return;
    view->TrackContextMenu(std::move(menu), view->Host()->ScreenToClient(screen));
}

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

std::optional<gfx::Size> CAPPMapWindowServices::PrintablePage() const { return app_.PageSize(); }

void CAPPMapWindowServices::CheckPresetSpace()
{
    if (app_.HasDesign())
        app_.Document().CheckPresetSpace();
}

namespace {

class ScriptHostPart final : public DesignerAppPart {
public:
    ~ScriptHostPart() override { Remove(); }
    void DocumentTaken(CAPPKorvalinDoc& document) override
    {
        Remove();
        host_ = std::make_unique<mapwin::DocumentScriptHost>(document);
        mapwin::SetActionScriptHost(host_.get());
    }
    void DocumentClosing(CAPPKorvalinDoc&) override { Remove(); }

private:
    void Remove()
    {
        if (host_ && mapwin::GetActionScriptHost() == host_.get())
            mapwin::SetActionScriptHost(nullptr);
        host_.reset();
    }

    std::unique_ptr<mapwin::DocumentScriptHost> host_;
};

}  // namespace

void AttachScriptHostPart(CAPPDesignerApp& app) { app.AddPart(std::make_unique<ScriptHostPart>()); }

}  // namespace korvalin
