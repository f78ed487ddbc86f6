#include "mapwin/view/CMAPFrame.h"

#include "doc/KorvalinDoc.h"
#include "mapwin/view/MapViewCommands.h"

#include <stdexcept>

namespace korvalin::mapwin {

CMAPFrame::CMAPFrame(CAPPKorvalinDoc& document, CMapWindowRecord& record) : document_(document), record_(&record)
{
    record.open = 1;
    const int remembered = record.currentPage;
    // A record entry without a page gets no tab.
    for (CMapWindowRecord::Entry& entry : record.pages)
        if (auto* page = dynamic_cast<CCVSDataSet*>(entry.page))
            AddTab(*page);
    SelectTab(remembered >= 0 && remembered < TabCount() ? remembered : (TabCount() > 0 ? 0 : -1));
    OnCommand(view_cmd::kNewTab, [this] { NewTab(); });
}

CMAPFrame::~CMAPFrame()
{
    if (record_)
        record_->open = 0;
    // The views let go of their pages before the frame goes.
    views_.clear();
}

int CMAPFrame::TabOf(const DesignPage& page) const
{
    for (int i = 0; i < TabCount(); ++i)
        if (views_[static_cast<std::size_t>(i)]->DataSet() == &page)
            return i;
    return -1;
}

std::string CMAPFrame::TabTitle(int index) const
{
    const CCVSDataSet* page = ViewAt(index).DataSet();
    return page ? page->GetTitle(false) : std::string();
}

std::uint32_t CMAPFrame::TabColour(int index) const
{
    const CCVSDataSet* page = ViewAt(index).DataSet();
    return page ? page->BackgroundColour : CCVSDataSet::kDefaultTabColour;
}

void CMAPFrame::SelectTab(int index)
{
    if (index < -1 || index >= TabCount())
        return;
    current_ = index;
    if (record_)
        record_->currentPage = index;
}

CCVSView& CMAPFrame::AddTab(CCVSDataSet& page)
{
    views_.push_back(std::make_unique<CCVSView>(document_, page));
    CCVSView& view = *views_.back();
    view.OnInitialUpdate();
    if (tabAdded)
        tabAdded(TabCount() - 1);
    return view;
}

CCVSView& CMAPFrame::NewTab()
{
    DesignPage* page = document_.NewMapPage();
    auto* mapPage = dynamic_cast<CCVSDataSet*>(page);
    if (!mapPage)
        throw std::logic_error("a map frame without map pages (RegisterMapViewClasses)");
    if (record_)
        record_->AddPage(page);
    mapPage->BackgroundColour = CCVSDataSet::kDefaultTabColour;
    CCVSView& view = AddTab(*mapPage);
    SelectTab(TabCount() - 1);
    return view;
}

void CMAPFrame::RemovePage(DesignPage& page)
{
    const int index = TabOf(page);
    if (index < 0)
        return;
    views_.erase(views_.begin() + index);
    if (tabRemoved)
        tabRemoved(index);
    if (current_ >= TabCount())
        SelectTab(TabCount() - 1);
}

}  // namespace korvalin::mapwin
