#include "chronik/CChronikView.h"

#include "chronik/AutomationDate.h"
#include "chronik/CChronikDoc.h"
#include "chronik/CChronikViewRS.h"
#include "chronik/ChronikBusy.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikTexts.h"
#include "chronik/DatabaseError.h"
#include "platform/ModalWatch.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <numeric>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <unordered_set>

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

CChronikView::~CChronikView()
{
    // A change of day still waiting for the loops goes with the list.
    platform::ModalWatch::Gone(this);
}

bool CChronikView::Refused() const
{
    return IsChronikBusy();
}

void CChronikView::Changed()
{
    if (changed_)
        changed_();
}

template <class Work>
bool CChronikView::Guarded(Work&& work)
{
    ChronikWork working;
    try {
        // A file removed or replaced under the list is noticed before the command reads or
        // writes it.
        if (doc_.GetDatabase().FileIsGone())
            throw DatabaseError::FileGone(doc_.GetDatabase().GetName());
        work();
        return true;
    } catch (const std::exception& e) {
        Recover(e);
        return false;
    }
}

void CChronikView::Recover(const std::exception& failure)
{
    const auto* error = dynamic_cast<const DatabaseError*>(&failure);
    if (error && error->Number() == DatabaseError::kFileGone) {
        // Another file may stand at the path now: the list shows nothing rather than the
        // events of a file nobody can open again, and nothing more is written to it.
        if (query_)
            query_->Close();
        doc_.LoseFile();
        unusable_ = true;
        rows_.clear();
        read_.clear();
        order_.clear();
        Changed();
        platform::Ui().MessageBox(failure.what(), platform::kMbOk | platform::kMbIconWarning);
        return;
    }
    if (error && error->Number() == DatabaseError::kDiskFull)
        platform::Ui().MessageBox(chronik_texts::kDiskFull, platform::kMbOk | platform::kMbIconWarning);
    else
        platform::Ui().MessageBox(std::string(chronik_texts::kDatabaseFailed) + "\n" + failure.what(),
                                  platform::kMbOk | platform::kMbIconWarning);
    // The failed change was undone; what is stored is shown again.
    try {
        if (query_)
            query_->Close();
        doc_.OpenRecordsets();
        ReopenQuery();
        RefreshBoxes();
        FillRows();
        return;
    } catch (const std::exception&) {
        // Not even readable any more: the list empties and waits for another database.
    }
    if (query_)
        query_->Close();
    doc_.Abandon();
    unusable_ = true;
    rows_.clear();
    Changed();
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

CChronikView::ListedEvent CChronikView::MakeListed(const CChronikViewRS& r)
{
    ListedEvent e;
    e.row.data = {r.m_LogId, r.m_Read ? 1 : 0, r.m_Deleted ? 1 : 0};
    e.row.iconIndex = r.m_IconIndex;
    e.row.texts = ColumnTexts(r);
    e.className = r.m_ClassName;
    e.kdfLabel = KdfLabel(r);
    e.typePriority = r.m_TypePriority;
    e.subtypePriority = r.m_SubtypePriority;
    e.timeDate = r.m_TimeDate;
    e.milliseconds = r.m_Milliseconds;
    e.order = r.m_Order;
    return e;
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
    initialised_ = true;
    unusable_ = doc_.IsUnusable() || !doc_.GetDatabase().IsOpen();
    if (!unusable_) {
        Guarded([this] {
            if (!query_) {
                query_ = std::make_unique<CChronikViewRS>(doc_.GetDatabase());
                query_->SetUndeletedOnly(true);
                query_->Open();
            }
            RefreshBoxes();
            FillRows();
        });
    }
    if (unusable_)
        Changed();
    return !unusable_;
}

void CChronikView::FillList()
{
    if (!Refused())
        Guarded([this] { FillRows(); });
}

void CChronikView::FillRows()
{
    Wait wait;
    read_.clear();
    order_.clear();
    if (!unusable_ && query_) {
        // Cleared first: an event that arrives while the list fills leaves Update enabled.
        doc_.ClearNewEvents();
        int sincePump = 0;
        query_->ReadAll([&] {
            if (query_->m_Deleted && !showDeleted_)
                return;
            order_.push_back(static_cast<std::uint32_t>(read_.size()));
            read_.push_back(MakeListed(*query_));
            // Pumping now and then keeps the program answering while a long list fills.
            if (++sincePump == kRowsPerPump) {
                sincePump = 0;
                PumpChronikMessages();
            }
        });
    }
    ApplyBoxes();
}

void CChronikView::ApplyBoxes()
{
    // The entry chosen in each box; none where it is its "all" entry.
    std::array<std::optional<std::string>, kBoxCount> chosen;
    for (int b = 0; b < kBoxCount; ++b)
        if (boxes_[b].selection != 0)
            chosen[b] = boxes_[b].SelectedText();
    // The boxes merge entries that differ only in letter case, so the test ignores case as
    // well: otherwise the events of the other spelling could never be chosen.
    auto passes = [&](Box box, const std::string& value) { return !chosen[box] || EqualNoCase(value, *chosen[box]); };
    // Into the rows' own memory: a new block of this size would cost more than the copying.
    rows_.clear();
    rows_.reserve(read_.size());
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        const ListedEvent& e = read_[*it];
        if ((e.row.data.deleted && !showDeleted_) || !passes(kClassBox, e.className) ||
            !passes(kDeviceBox, e.row.texts[kDevice]) || !passes(kKdfBox, e.kdfLabel))
            continue;
        rows_.push_back(e.row);
    }
    Changed();
}

void CChronikView::Refilter()
{
    // The records read are the stored ones until an event arrives.
    if (doc_.HasNewEvents())
        FillRows();
    else
        ApplyBoxes();
}

void CChronikView::RefreshBoxes()
{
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
        Refilter();
    Changed();
}

void CChronikView::SelectFilter(Box box, int index)
{
    if (index < 0 || index >= static_cast<int>(boxes_[box].items.size()))
        return;
    boxes_[box].selection = index;
    if (!unusable_ && !Refused())
        Guarded([this] { Refilter(); });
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
    Guarded([this] {
        if (doc_.HasNewEvents()) {
            FillRows();
            return;
        }
        SortRead();
    });
}

bool CChronikView::CanUpdateList() const
{
    return doc_.HasNewEvents();
}

void CChronikView::OnUpdateList()
{
    if (Refused() || unusable_ || !query_)
        return;
    Guarded([this] { MergeNewEvents(); });
}

namespace {

/// Each record's place in the order of one key, equal records sharing it: the records are
/// large and scattered in memory, so the sort itself compares these small numbers only.
template <class Less>
std::vector<std::int64_t> Ranks(std::size_t count, Less less)
{
    std::vector<std::uint32_t> byKey(count);
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(), less);
    std::vector<std::int64_t> rank(count);
    std::int64_t r = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && less(byKey[k - 1], byKey[k]))
            ++r;
        rank[byKey[k]] = r;
    }
    return rank;
}

/// Ranks of texts, compared byte by byte as the database compares them; the texts are copied
/// side by side first, so that comparing them stays within one block of memory.
template <class Text>
std::vector<std::int64_t> TextRanks(std::size_t count, Text text)
{
    std::vector<std::size_t> ends(count);
    std::string arena;
    for (std::size_t i = 0; i < count; ++i) {
        arena += text(i);
        ends[i] = arena.size();
    }
    std::vector<std::string_view> views(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        views[i] = std::string_view(arena).substr(begin, ends[i] - begin);
    }
    return Ranks(count, [&](std::uint32_t a, std::uint32_t b) { return views[a] < views[b]; });
}

}  // namespace

void CChronikView::SortRead()
{
    // The query's own order: its sort terms, then the order of storing (LogId).
    const std::size_t n = read_.size();
    std::vector<std::vector<std::int64_t>> keys;
    for (const ViewSortTerm& term : query_->GetSort()) {
        std::vector<std::int64_t> rank;
        switch (term.key) {
        case ViewSortKey::Time: {
            struct When {
                double timeDate;
                std::int16_t milliseconds, order;
            };
            std::vector<When> when(n);
            for (std::size_t i = 0; i < n; ++i)
                when[i] = {read_[i].timeDate, read_[i].milliseconds, read_[i].order};
            rank = Ranks(n, [&](std::uint32_t a, std::uint32_t b) {
                const When& x = when[a];
                const When& y = when[b];
                return std::tie(x.timeDate, x.milliseconds, x.order) < std::tie(y.timeDate, y.milliseconds, y.order);
            });
            break;
        }
        case ViewSortKey::TypePriority:
        case ViewSortKey::SubtypePriority:
            rank.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                rank[i] = term.key == ViewSortKey::TypePriority ? read_[i].typePriority : read_[i].subtypePriority;
            break;
        case ViewSortKey::Device:
        case ViewSortKey::Details: {
            const std::size_t column = term.key == ViewSortKey::Device ? kDevice : kInfo;
            rank = TextRanks(n, [&](std::size_t i) -> const std::string& { return read_[i].row.texts[column]; });
            break;
        }
        }
        if (term.descending)
            for (std::int64_t& r : rank)
                r = -r;
        keys.push_back(std::move(rank));
    }
    std::vector<std::int32_t> logIds(n);
    for (std::size_t i = 0; i < n; ++i)
        logIds[i] = read_[i].row.data.logId;

    std::iota(order_.begin(), order_.end(), 0u);
    std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const auto& key : keys)
            if (key[a] != key[b])
                return key[a] < key[b];
        return logIds[a] < logIds[b];
    });
    std::vector<std::int32_t> sortedIds;
    sortedIds.reserve(n);
    for (std::uint32_t i : order_)
        sortedIds.push_back(logIds[i]);
    query_->SetOrder(std::move(sortedIds));
    ApplyBoxes();
}

void CChronikView::MergeNewEvents()
{
    std::unordered_set<std::int32_t> selected;
    for (EventRow& row : rows_) {
        if (!row.data.read) {
            row.data.read = 1;
            doc_.MarkEventRead(row.data.logId);
        }
        if (row.selected)
            selected.insert(row.data.logId);
    }
    // The list read again keeps its selection.
    FillRows();
    int last = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (selected.count(rows_[i].data.logId)) {
            rows_[i].selected = true;
            last = static_cast<int>(i);
        }
    }
    Changed();
    if (last >= 0 && scrollTo_)
        scrollTo_(last);
    RefreshBoxes();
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
    Guarded([this] {
        FillRows();
        RefreshBoxes();
    });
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
    Guarded([this] {
        // A failure part way fills the list again from what is stored.
        std::unordered_set<std::int32_t> deleted;
        std::vector<EventRow> kept;
        kept.reserve(rows_.size());
        for (EventRow& row : rows_) {
            if (row.selected) {
                doc_.MarkEventDeleted(row.data.logId);
                deleted.insert(row.data.logId);
                row.data.deleted = 1;
                if (!showDeleted_)
                    continue;
            }
            kept.push_back(std::move(row));
        }
        rows_ = std::move(kept);
        // The records read follow, for the next filter or sort.
        for (ListedEvent& e : read_)
            if (deleted.count(e.row.data.logId))
                e.row.data.deleted = 1;
        if (rows_.empty())
            query_->Requery();
        Changed();
        RefreshBoxes();
    });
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
    std::optional<EventDetails> details;
    Guarded([&] { details = ReadDetails(); });
    return details;
}

std::optional<EventDetails> CChronikView::ReadDetails()
{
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
    Guarded([&] { doc_.SetEventNotes(logId, notes); });
}

void CChronikView::OnClearOutDeleted()
{
    if (Refused() || unusable_ || !query_)
        return;
    Wait wait;
    Guarded([this] {
        doc_.PurgeDeleted();
        FillRows();
        RefreshBoxes();
    });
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
    ChronikWork working;
    Wait wait;
    // The query's statements belong to the open database and must go before it closes.
    if (query_)
        query_->Close();
    doc_.OpenDatabase(path);
    const bool switched = !doc_.IsUnusable() && doc_.GetDatabase().IsOpen() && doc_.GetDatabase().GetName() == path;
    if (!ShowReopened([&] {
            if (switched)
                doc_.PurgeUnusedKDFs();
        }, switched))
        return false;
    return switched;
}

bool CChronikView::ShowReopened(const std::function<void()>& firstSteps, bool selectAll)
{
    unusable_ = doc_.IsUnusable() || !doc_.GetDatabase().IsOpen();
    if (unusable_) {
        rows_.clear();
        Changed();
        return false;
    }
    return Guarded([&] {
        firstSteps();
        ReopenQuery();
        if (selectAll)
            SelectAllEntries();
        RefreshBoxes();
        FillRows();
    });
}

void CChronikView::OnTimer()
{
    // The change of day closes the database and may empty it into a backup: under a running
    // loop (the Details dialog with the notes being typed, a command walking the events) it
    // waits until they have returned, and the work they finish reaches the day's backup.
    if (platform::LoopsRunning() > 0) {
        if (!std::exchange(dayChangeWaits_, true))
            platform::WhenLoopsReturn(this, [this] {
                dayChangeWaits_ = false;
                OnTimer();
            });
        return;
    }
    if (Refused())
        return;
    ChronikWork working;
    // A file removed or replaced meanwhile is told at the next tick, even with no command.
    if (!unusable_ && doc_.GetDatabase().FileIsGone())
        Guarded([] {});
    const int today = clock_.LocalTime(clock_.Now()).tm_mday;
    if (today == doc_.GetDayOpened())
        return;
    doc_.SetDayOpened(today);
    if (query_)
        query_->Close();
    // The database shown stays open until the default one has opened; only the default file
    // itself must be let go, so that the backup can have it to itself.
    const std::string shown = doc_.GetDatabase().GetName();
    const std::string& defaultPath = doc_.GetDefaultDatabasePath();
    if (shown == defaultPath)
        doc_.CloseDatabase();
    const bool backedUp = doc_.BackupDatabase();
    doc_.OpenDatabase(defaultPath, shown);
    const bool onDefault = doc_.GetDatabase().GetName() == defaultPath;
    ShowReopened([&] {
        // The events the backup saved leave the default database; a file kept because the
        // default failed to open keeps its own.
        if (backedUp && onDefault)
            doc_.DeleteAllEvents();
    }, true);
}

}  // namespace korvalin
