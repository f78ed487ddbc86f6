#include "mapwin/view/CMAPFrame.h"

#include "widgets/RenameDialog.h"
#include "document/KorvalinDoc.h"
#include "mapwin/view/MapViewCommands.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"

#include <algorithm>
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
    OnCommand(view_cmd::kRename, [this] { RenameCurrentPage(); });
}

CMAPFrame::~CMAPFrame()
{
    if (record_)
        record_->open = 0;
    // The views let go of their pages before the frame goes.
    views_.clear();
}

std::vector<uikit::CommandTarget*> CMAPFrame::RouteBefore()
{
    if (current_ < 0 || current_ >= TabCount())
        return {};
    return {views_[static_cast<std::size_t>(current_)].get()};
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
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    const CCVSDataSet* page = ViewAt(index).DataSet();
    const std::uint32_t colour = page ? page->BackgroundColour & kWhite : CCVSDataSet::kDefaultTabColour;
    return colour == kWhite ? CCVSDataSet::kDefaultTabColour : colour;
}

std::uint32_t CMAPFrame::TabTitleColour(int index) const
{
    // The colour's brightness as the eye weighs red, green and blue (0x00BBGGRR).
    const std::uint32_t c = TabColour(index);
    const std::uint32_t brightness = (299 * (c & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * ((c >> 16) & 0xFF)) / 1000;
    constexpr std::uint32_t kDark = 128;
    return brightness < kDark ? 0xFFFFFF : 0x000000;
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
    view.SetFrame(this);
    view.OnInitialUpdate();
    if (tabAdded)
        tabAdded(TabCount() - 1);
    return view;
}

void CMAPFrame::SizeToPages()
{
    if (record_ != nullptr && record_->sizeToPages != 0 && fitToPages)
        fitToPages(record_->GetMaxPageExtent());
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

void CMAPFrame::FramePlaced(const RecordRect& rect, Shown shown)
{
    if (!record_)
        return;
    record_->maximised = shown == Shown::Maximised ? 1 : 0;
    record_->minimised = shown == Shown::Minimised ? 1 : 0;
    if (shown != Shown::Normal)
        return;
    record_->frame = rect;
    record_->normal = rect;
    record_->NotifyPagesMoved(false, [&](DesignPage& page) {
        page.x = rect.left;
        page.y = rect.top;
        page.width = rect.right - rect.left;
        page.height = rect.bottom - rect.top;
    });
}

const RecordRect* CMAPFrame::StoredPlacement() const
{
    if (!record_ || record_->frame == RecordRect{-1, -1, 0, 0})
        return nullptr;
    return &record_->normal;
}

bool CMAPFrame::IsControlPanel() const
{
    return record_ == nullptr || std::none_of(document_.records.begin(), document_.records.end(),
                                              [this](const auto& kept) { return kept.get() == record_; });
}

bool CMAPFrame::TurnIntoMapWindow()
{
    // The window (or the design with it) may go while the question waits: then Cancel.
    platform::ModalWatch watch({uikit::WatchKey(*this)});
    if (platform::Ui().MessageBox("This operation will turn this control panel into a map window.",
                                  platform::kMbOkCancel) != platform::MessageBoxResult::Ok ||
        watch.Lost())
        return false;
    // A record of the design's own: the window and its pages are saved with the design.
    CMapWindowRecord* record = document_.NewMapWindowRecord();
    record->open = 1;
    for (int i = 0; i < TabCount(); ++i)
        if (CCVSDataSet* page = ViewAt(i).DataSet()) {
            // Without its panel's suffix the page would lose the name of what it shows.
            page->FoldSuffixIntoTitle();
            if (tabRetitled)
                tabRetitled(i);
        }
    for (int i = 0; i < TabCount(); ++i)
        if (CCVSDataSet* page = ViewAt(i).DataSet()) {
            page->ConvertToMapWindow();
            record->AddPage(page);
        }
    if (record_) {
        record->frame = record_->frame;
        record->normal = record_->normal;
        record_->open = 0;
        record_->pages.clear();  // the panel's record lists nothing it no longer shows
    }
    record_ = record;
    record_->currentPage = current_;
    document_.SetModifiedFlag();
    return true;
}

bool CMAPFrame::RenameCurrentPage()
{
    if (current_ < 0)
        return false;
    if (IsControlPanel() && !TurnIntoMapWindow())
        return false;
    CCVSDataSet* page = ViewAt(current_).DataSet();
    if (!page)
        return false;
    page->ConvertToMapWindow();
    const std::string title = page->GetTitle(false);
    RenameDialog ask("Enter new name for '" + title + "'", title);
    // The window (or the design with it) may go while the name is asked for: the dialog then
    // closes as by Cancel and nothing of either is touched.
    platform::ModalWatch watch({uikit::WatchKey(*this)});
    if (ask.DoModal() != uikit::kIdOk || watch.Lost())
        return false;
    if (ask.Text().empty()) {
        platform::Ui().MessageBox("Invalid name");
        return false;
    }
    // The title is saved with the design: a new one is a change that closing asks to save.
    if (page->title != ask.Text() || page->MapWindowFlag != 1)
        document_.SetModifiedFlag();
    page->title = ask.Text();
    page->MapWindowFlag = 1;
    document_.RefreshMapWindowCombo();
    if (tabRetitled)
        tabRetitled(current_);
    return true;
}

void CMAPFrame::RemovePage(const DesignPage& page)
{
    const int index = TabOf(page);
    if (index < 0)
        return;
    // The host lets go of the tab while its view still exists.
    const std::unique_ptr<CCVSView> leaving = std::move(views_[static_cast<std::size_t>(index)]);
    views_.erase(views_.begin() + index);
    if (tabRemoved)
        tabRemoved(index);
    if (current_ >= TabCount())
        SelectTab(TabCount() - 1);
}

}  // namespace korvalin::mapwin
