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

/// Opens the panel's window over `pages`, showing the one at `shown`. The window's record is the
/// design's, among its control panels' records; one an earlier window of these pages left goes.
void OpenPanelWindow(CAPPKorvalinDoc& doc, const std::vector<DesignPage*>& pages, std::size_t shown)
{
    std::erase_if(doc.panelRecords, [&](const auto& record) { return record->HasPage(pages.front()); });
    auto record = std::make_unique<CMapWindowRecord>();
    record->sizeToPages = 1;
    for (DesignPage* page : pages)
        record->AddPage(page);
    record->currentPage = static_cast<std::int32_t>(shown);
    CMapWindowRecord* kept = doc.panelRecords.emplace_back(std::move(record)).get();
    if (DocumentWindows* windows = doc.Windows())
        windows->OpenMapFrame(kept, nullptr, nullptr);
}

/// The owner's panel pages that are still the design's, in the order they were made.
std::vector<DesignPage*> PanelPages(const CAPPKorvalinDoc& doc, const CDEVInstanceBase& owner)
{
    std::vector<DesignPage*> pages;
    for (std::size_t i = 0; i < owner.Associations.Items.size(); ++i)
        if (auto* page = dynamic_cast<DesignPage*>(owner.Associations.GetDataSet(i)); IsDesignPage(doc, page))
            pages.push_back(page);
    return pages;
}
}  // namespace

DesignPage* OpenControlPanel(CAPPKorvalinDoc& doc, CDEVInstanceBase& owner, std::size_t panelIndex)
{
    owner.Associations.Resolve(doc.DataSets());
    AssociatedDataSet* open = owner.Associations.GetDataSet(panelIndex);
    if (open == nullptr)
        open = owner.Associations.GetDataSet(0);
    if (auto* page = dynamic_cast<DesignPage*>(open); IsDesignPage(doc, page)) {
        // A panel whose window was closed opens again over the pages it has, all of them in one
        // window: its pages are made once. (A panel turned into a map window is the design's.)
        const std::vector<DesignPage*> pages = PanelPages(doc, owner);
        const bool shownNowhere = std::none_of(pages.begin(), pages.end(), [](const DesignPage* p) { return p->windowOpen; });
        if (shownNowhere && doc.RecordOf(page) == nullptr && page->viewLevel >= doc.currentUserLevel) {
            OpenPanelWindow(doc, pages, static_cast<std::size_t>(std::find(pages.begin(), pages.end(), page) - pages.begin()));
            return page;
        }
        doc.ShowPage(page);
        return page;
    }
    owner.Associations.RemoveAll();
    if (owner.Descriptor == nullptr)
        return nullptr;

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
    const std::size_t shown = panelIndex < built.size() ? panelIndex : 0;
    OpenPanelWindow(doc, built, shown);
    return built[shown];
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
