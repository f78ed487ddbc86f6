#include "mapwin/descriptors/ControlPanels.h"

#include "classlib/PRSDescriptor.h"
#include "config/ProcessingObjectInstance.h"
#include "document/DocumentWindows.h"
#include "document/KorvalinDoc.h"
#include "mapwin/descriptors/PageFromDescriptor.h"
#include "mapwin/linking/MapLinking.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/ScrollView.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace korvalin::mapwin {

namespace {
bool IsDesignPage(const CAPPKorvalinDoc& doc, const DesignPage* page)
{
    return page != nullptr &&
           std::any_of(doc.pages.begin(), doc.pages.end(), [&](const auto& listed) { return listed.get() == page; });
}
}  // namespace

DesignPage* OpenControlPanel(CAPPKorvalinDoc& doc, CDEVInstanceBase& owner, std::size_t panelIndex)
{
    owner.Associations.Resolve(doc.DataSets());
    AssociatedDataSet* open = owner.Associations.GetDataSet(panelIndex);
    if (open == nullptr)
        open = owner.Associations.GetDataSet(0);
    if (auto* page = dynamic_cast<DesignPage*>(open); IsDesignPage(doc, page)) {
        doc.ShowPage(page);
        return page;
    }
    owner.Associations.RemoveAll();
    if (owner.Descriptor == nullptr)
        return nullptr;

    auto record = std::make_unique<CMapWindowRecord>();
    record->sizeToPages = 1;
    const std::string path = owner.Path.GetText();
    ObjectRegistry& registry = doc.Registry();
    const PRSInfo* library = doc.Network() != nullptr ? doc.Network()->GetLibrary() : nullptr;
    std::vector<DesignPage*> built;
    InstanceScriptNames names(owner, registry);
    const PageBuildContext context{&names, &owner};
    for (const auto& descriptor : owner.Descriptor->Dialogs) {
        std::unique_ptr<CCVSDataSet> page =
            MakeControlPanelPage(path, *descriptor, library, ValuesOf(owner, registry), context);
        if (!page)
            continue;  // damaged: reported, and the other panels still open
        if (owner.IsDevice())
            page->Container().owningDevice = static_cast<CDEVDeviceInstance*>(&owner);
        page->Container().design = &doc;
        page->suffix = " : " + path;
        CCVSDataSet* added = page.release();
        doc.AddMapPage(added);
        added->windowOpen = false;
        owner.Associations.Add(*added);
        record->AddPage(added);
        built.push_back(added);
    }
    if (built.empty())
        return nullptr;
    // Every page of the panel is in the design now: a window link names its target by title.
    for (DesignPage* page : built) {
        auto* panel = static_cast<CCVSDataSet*>(page);
        RefreshWindowLinkButtons(panel->Container(), panel->suffix);
    }
    // An index past the pages built shows the first.
    record->currentPage = panelIndex < built.size() ? static_cast<std::int32_t>(panelIndex) : 0;
    DesignPage* shown = built[static_cast<std::size_t>(record->currentPage)];
    CMapWindowRecord* kept = doc.panelRecords.emplace_back(std::move(record)).get();
    if (DocumentWindows* windows = doc.Windows())
        windows->OpenMapFrame(kept, nullptr, nullptr);
    return shown;
}

void RefreshControlPanels(CAPPKorvalinDoc& doc, CDEVInstanceBase& owner)
{
    if (owner.Descriptor == nullptr)
        return;
    owner.Associations.Resolve(doc.DataSets());
    const PRSInfo* library = doc.Network() != nullptr ? doc.Network()->GetLibrary() : nullptr;
    const ValueByKey values = ValuesOf(owner, doc.Registry());
    InstanceScriptNames names(owner, doc.Registry());
    const PageBuildContext context{&names, &owner};
    const auto& dialogs = owner.Descriptor->Dialogs;
    std::vector<CCVSDataSet*> rebuilt;
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        auto* page = dynamic_cast<CCVSDataSet*>(owner.Associations.GetDataSet(i));
        if (page == nullptr || !IsDesignPage(doc, page))
            break;
        uikit::ScrollView* view = page->Container().View();
        if (view == nullptr)
            break;  // only the pages a window shows are made again
        if (!BuildFromDialogDescriptor(*page, *dialogs[i], library, values, context))
            break;
        cCVSObjectList& container = page->Container();
        container.design = &doc;
        container.BindView(view);
        container.AttachView(view);
        view->SetScrollSizes({page->extentX, page->extentY});
        if (uikit::WindowHost* host = view->Host())
            host->Invalidate(host->ClientRect());
        rebuilt.push_back(page);
    }
    for (CCVSDataSet* page : rebuilt)
        RefreshWindowLinkButtons(page->Container(), page->suffix);
    if (rebuilt.empty())
        return;
    if (auto* view = dynamic_cast<CCVSView*>(rebuilt.front()->Container().View()); view && view->Frame())
        view->Frame()->SizeToPages();
}

}  // namespace korvalin::mapwin
