#include "chronik/CChronikView.h"

#include "chronik/AutomationDate.h"
#include "chronik/CChronikDoc.h"
#include "chronik/CChronikViewRS.h"
#include "chronik/ChronikBusy.h"
#include "chronik/ChronikClock.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace korvalin {

const std::array<const char*, CChronikView::kColumnCount> CChronikView::kHeaders = {"Type", "Event", "Info",
                                                                                            "Device", "Time"};
const std::array<int, CChronikView::kColumnCount> CChronikView::kWidths = {100, 200, 385, 120, 140};
const std::array<const char*, CChronikView::kBoxCount> CChronikView::kAllEntries = {
    "All classes of events", "All Devices", "All .kdf Files"};

namespace {

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

struct LessNoCase {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](unsigned char x, unsigned char y) {
                                                return std::tolower(x) < std::tolower(y);
                                            });
    }
};

ViewSortKey ColumnKey(int column)
{
    switch (column) {
    case CChronikView::kType: return ViewSortKey::TypePriority;
    case CChronikView::kEvent: return ViewSortKey::SubtypePriority;
    case CChronikView::kInfo: return ViewSortKey::Details;
    case CChronikView::kDevice: return ViewSortKey::Device;
    default: return ViewSortKey::Time;
    }
}

/// Wait cursor for a scope that only shows when the program has one.
using Wait = platform::WaitCursor;

}  // namespace

std::string FilterBox::SelectedText() const
{
    return selection >= 0 && selection < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(selection)]
                                                                        : std::string();
}

CChronikView::CChronikView(CChronikDoc& doc, const ChronikClock& clock) : doc_(doc), clock_(clock) {}

CChronikView::~CChronikView() = default;

bool CChronikView::Refused() const
{
    return IsChronikBusy();
}

void CChronikView::Changed()
{
    if (changed_)
        changed_();
}

std::string CChronikView::TimeText(double timeDate, std::int32_t milliseconds)
{
    if (timeDate == 0.0) {
        char text[64];
        std::snprintf(text, sizeof text, "Unknown Time - delta %d", milliseconds);
        return text;
    }
    return FormatTime("%H:%M %Ss - %d/%m/%Y", AutomationDateToTm(timeDate));
}

std::string CChronikView::KdfLabel(const std::string& kdfName, std::int32_t kdfId)
{
    // Design-file row 0 gathers the events of no particular design.
    return kdfId == 0 ? kdfName + "s" : kdfName;
}

std::string CChronikView::KdfLabel(const CChronikViewRS& record)
{
    return KdfLabel(record.m_KDFName, record.m_KDFsKDFId);
}

std::array<std::string, CChronikView::kColumnCount> CChronikView::ColumnTexts(const CChronikViewRS& r)
{
    return {Upper(r.m_TypeName), r.m_SubtypeName, r.m_Details, r.m_Device, TimeText(r.m_TimeDate, r.m_Milliseconds)};
}

EventRow CChronikView::MakeRow(const CChronikViewRS& r) const
{
    EventRow row;
    row.data = {r.m_LogId, r.m_Read ? 1 : 0, r.m_Deleted ? 1 : 0};
    row.iconIndex = r.m_IconIndex;
    row.texts = ColumnTexts(r);
    return row;
}

// The boxes merge entries that differ only in letter case, so the test ignores case as well:
// otherwise the events of the other spelling could never be chosen.
bool CChronikView::PassesBoxes(const CChronikViewRS& r) const
{
    auto passes = [&](Box box, const std::string& value) {
        const FilterBox& b = boxes_[box];
        return b.selection == 0 || EqualNoCase(value, b.SelectedText());
    };
    return passes(kClassBox, r.m_ClassName) && passes(kDeviceBox, r.m_Device) && passes(kKdfBox, KdfLabel(r));
}

void CChronikView::ReopenQuery()
{
    if (query_) {
        query_->Close();
    } else {
        query_ = std::make_unique<CChronikViewRS>(doc_.GetDatabase());
        query_->SetUndeletedOnly(false);
    }
    query_->Open();
}

bool CChronikView::OnInitialUpdate()
{
    unusable_ = doc_.IsUnusable() || !doc_.GetDatabase().IsOpen();
    if (!unusable_ && !query_) {
        query_ = std::make_unique<CChronikViewRS>(doc_.GetDatabase());
        query_->SetUndeletedOnly(true);
        query_->Open();
    }
    initialised_ = true;
    if (unusable_) {
        Changed();
        return false;
    }
    RefreshFilterLists();
    FillList();
    return true;
}

void CChronikView::FillList()
{
    if (Refused())
        return;
    Wait wait;
    std::vector<EventRow> rows;
    if (!unusable_ && query_) {
        query_->Requery();
        doc_.ClearNewEvents();
        if (query_->GetRecordCount() > 0) {
            rows.reserve(static_cast<std::size_t>(query_->GetRecordCount()));
            int sincePump = 0;
            for (query_->MoveLast(); !query_->IsBOF(); query_->MovePrev()) {
                if (query_->IsRecordGone() || (query_->m_Deleted && !showDeleted_) || !PassesBoxes(*query_))
                    continue;
                rows.push_back(MakeRow(*query_));
                // Pumping now and then keeps the program answering while a long list fills.
                if (++sincePump == kRowsPerPump) {
                    sincePump = 0;
                    PumpChronikMessages();
                }
            }
        }
    }
    rows_ = std::move(rows);
    Changed();
}

void CChronikView::RefreshFilterLists()
{
    if (Refused())
        return;
    Wait wait;
    std::array<std::string, kBoxCount> remembered;
    for (int b = 0; b < kBoxCount; ++b)
        remembered[b] = boxes_[b].selection < 0 ? kAllEntries[b] : boxes_[b].SelectedText();

    // Each value once, entries equal apart from letter case merged.
    std::array<std::set<std::string, LessNoCase>, kBoxCount> entries;
    if (!unusable_ && query_ && query_->GetRecordCount() > 0) {
        for (const auto& labels : query_->DistinctLabels()) {
            entries[kClassBox].insert(labels.className);
            entries[kDeviceBox].insert(labels.device);
            entries[kKdfBox].insert(KdfLabel(labels.kdfName, labels.kdfId));
        }
    }
    bool refill = false;
    for (int b = 0; b < kBoxCount; ++b) {
        FilterBox& box = boxes_[b];
        box.items.assign(1, kAllEntries[b]);
        box.items.insert(box.items.end(), entries[b].begin(), entries[b].end());
        box.selection = 0;
        for (std::size_t i = 0; i < box.items.size(); ++i) {
            if (EqualNoCase(box.items[i], remembered[b])) {
                box.selection = static_cast<int>(i);
                break;
            }
        }
        if (box.selection == 0 && remembered[b] != kAllEntries[b])
            refill = true;
    }
    if (refill)
        FillList();
    Changed();
}

void CChronikView::SelectFilter(Box box, int index)
{
    if (index < 0 || index >= static_cast<int>(boxes_[box].items.size()))
        return;
    boxes_[box].selection = index;
    if (!unusable_)
        FillList();
}

void CChronikView::OnColumnClick(int column)
{
    if (Refused() || unusable_ || !query_ || column < 0 || column >= kColumnCount)
        return;
    if (column == lastSorted_)
        direction_[column] = !direction_[column];
    lastSorted_ = column;
    const ViewSortTerm time{ViewSortKey::Time, direction_[kTime]};
    // The list shows the query backwards: a first click puts the lowest key at the top.
    if (column == kTime)
        query_->SetSort({time});
    else
        query_->SetSort({{ColumnKey(column), !direction_[column]}, time});
    Wait wait;
    FillList();
}

bool CChronikView::CanUpdateList() const
{
    return doc_.HasNewEvents();
}

void CChronikView::OnUpdateList()
{
    if (Refused() || unusable_ || !query_)
        return;
    for (EventRow& row : rows_) {
        if (!row.data.read) {
            row.data.read = 1;
            doc_.MarkEventRead(row.data.logId);
        }
    }
    query_->Requery();
    if (query_->GetRecordCount() == 0) {
        doc_.ClearNewEvents();
        Changed();
        return;
    }
    std::size_t cursor = 0;
    int sincePump = 0;
    for (query_->MoveLast(); !query_->IsBOF(); query_->MovePrev()) {
        if (query_->IsRecordGone() || !PassesBoxes(*query_))
            continue;
        if (cursor >= rows_.size() || rows_[cursor].data.logId != query_->m_LogId)
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(cursor, rows_.size())),
                         MakeRow(*query_));
        ++cursor;
        if (++sincePump == kRowsPerPump) {
            sincePump = 0;
            PumpChronikMessages();
        }
    }
    Changed();
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        if (rows_[static_cast<std::size_t>(i)].selected) {
            if (scrollTo_)
                scrollTo_(i);
            break;
        }
    }
    RefreshFilterLists();
    doc_.ClearNewEvents();
}

void CChronikView::OnViewUndeleted()
{
    SetShowDeleted(false);
}

void CChronikView::OnViewAll()
{
    SetShowDeleted(true);
}

void CChronikView::SetShowDeleted(bool show)
{
    if (Refused())
        return;
    showDeleted_ = show;
    if (unusable_ || !query_)
        return;
    query_->SetUndeletedOnly(!show);
    FillList();
    RefreshFilterLists();
}

bool CChronikView::CanDelete() const
{
    if (unusable_)
        return false;
    return std::any_of(rows_.begin(), rows_.end(), [](const EventRow& r) { return r.selected && !r.data.deleted; });
}

void CChronikView::OnDelete()
{
    if (Refused() || unusable_ || !query_)
        return;
    Wait wait;
    std::vector<EventRow> kept;
    kept.reserve(rows_.size());
    for (EventRow& row : rows_) {
        if (row.selected) {
            doc_.MarkEventDeleted(row.data.logId);
            row.data.deleted = 1;
            if (!showDeleted_)
                continue;
        }
        kept.push_back(std::move(row));
    }
    rows_ = std::move(kept);
    if (rows_.empty())
        query_->Requery();
    Changed();
    RefreshFilterLists();
}

bool CChronikView::CanSelectAll() const
{
    return !unusable_ && query_ && query_->GetRecordCount() > 0;
}

void CChronikView::OnSelectAll()
{
    if (Refused() || unusable_)
        return;
    for (EventRow& row : rows_)
        row.selected = true;
    Changed();
}

void CChronikView::SetSelected(int row, bool selected)
{
    if (row >= 0 && row < static_cast<int>(rows_.size()))
        rows_[static_cast<std::size_t>(row)].selected = selected;
}

void CChronikView::ClearSelection()
{
    for (EventRow& row : rows_)
        row.selected = false;
}

std::optional<EventDetails> CChronikView::GetDetails()
{
    if (Refused() || unusable_ || !query_)
        return std::nullopt;
    auto first = std::find_if(rows_.begin(), rows_.end(), [](const EventRow& r) { return r.selected; });
    if (first == rows_.end() || !query_->FindFirst(first->data.logId) || query_->IsRecordGone())
        return std::nullopt;
    const CChronikViewRS& r = *query_;
    EventDetails d;
    d.logId = r.m_LogId;
    d.id = std::to_string(r.m_LogId);
    d.device = r.m_Device;
    if (r.m_TimeDate == 0.0) {
        d.time = TimeText(0.0, r.m_Milliseconds);
    } else {
        const std::tm tm = AutomationDateToTm(r.m_TimeDate);
        d.time = FormatTime("%H:%M %Ss", tm);
        d.date = FormatTime("%A, %d  %B  %Y", tm);
    }
    d.kdf = r.m_KDFName;
    d.subtypeName = r.m_SubtypeName;
    d.description = r.m_Description;
    d.classAndType = "(" + r.m_ClassName + " " + r.m_TypeName + ")";
    d.details = r.m_Details.empty() ? "None" : r.m_Details;
    d.help = r.m_Help.empty() ? "None" : r.m_Help;
    d.notes = doc_.GetEventNotes(r.m_LogId);
    return d;
}

void CChronikView::SetNotes(std::int32_t logId, const std::string& notes)
{
    if (unusable_)
        return;
    doc_.SetEventNotes(logId, notes);
}

void CChronikView::OnClearOutDeleted()
{
    if (Refused() || unusable_ || !query_)
        return;
    Wait wait;
    doc_.PurgeDeleted();
    FillList();
    RefreshFilterLists();
}

void CChronikView::SelectAllEntries()
{
    for (FilterBox& box : boxes_)
        box.selection = box.items.empty() ? -1 : 0;
}

bool CChronikView::OnOpenDatabase(const std::string& path)
{
    if (Refused())
        return false;
    Wait wait;
    // The query's statements belong to the open database and must go before it closes.
    if (query_)
        query_->Close();
    const std::string before = doc_.GetDatabase().GetName();
    doc_.OpenDatabase(path);
    unusable_ = doc_.IsUnusable() || !doc_.GetDatabase().IsOpen();
    const bool switched = !unusable_ && doc_.GetDatabase().GetName() == path;
    if (unusable_) {
        rows_.clear();
        Changed();
        return false;
    }
    if (switched)
        doc_.PurgeUnusedKDFs();
    ReopenQuery();
    if (switched)
        SelectAllEntries();
    RefreshFilterLists();
    FillList();
    return switched;
}

void CChronikView::OnTimer()
{
    if (Refused())
        return;
    const int today = clock_.LocalTime(clock_.Now()).tm_mday;
    if (today == doc_.GetDayOpened())
        return;
    doc_.SetDayOpened(today);
    if (query_)
        query_->Close();
    doc_.CloseDatabase();
    const bool backedUp = doc_.BackupDatabase();
    doc_.OpenDatabase(doc_.GetDefaultDatabasePath());
    unusable_ = doc_.IsUnusable() || !doc_.GetDatabase().IsOpen();
    if (unusable_) {
        rows_.clear();
        Changed();
        return;
    }
    ReopenQuery();
    if (backedUp)
        doc_.DeleteAllEvents();
    query_->Requery();
    SelectAllEntries();
    RefreshFilterLists();
    FillList();
}

}  // namespace korvalin
