#pragma once

#include <array>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CChronikDoc;
class CChronikViewRS;
class ChronikClock;

/// @brief What a row of the list knows of its event besides its texts.
struct EventItemData {
    std::int32_t logId = 0;
    std::int32_t read = 0;  ///< 0 or 1; unread rows are drawn bold
    std::int32_t deleted = 0;  ///< 0 or 1; deleted rows are drawn grey
};

/// @brief One row of the event list.
struct EventRow {
    EventItemData data;
    std::int32_t iconIndex = 0;
    std::array<std::string, 5> texts;  ///< Type, Event, Info, Device, Time
    bool selected = false;
};

/// @brief A drop-down filter box of the tool bar: item 0 is its "all" entry.
struct FilterBox {
    std::vector<std::string> items;
    int selection = -1;  ///< -1: nothing selected
    /// The selected text; empty when nothing is selected.
    std::string SelectedText() const;
};

/// @brief What the Details dialog shows of one event.
struct EventDetails {
    std::int32_t logId = 0;
    std::string id, device, time, date, kdf;
    std::string subtypeName, description, classAndType, details, help;
    std::string notes;
};

/// @brief The event list of the viewer without its window: the rows in the reverse order of the
/// list's query (newest first by default), the three filter boxes, the sort by column, the
/// merge of new events, the deleted-events mode, the commands on selected rows, switching
/// databases and the change of day.
///
/// The window shows `Rows()` and `Boxes()` and is told to redraw through the change callback.
/// Every command returns at once while the program is busy pumping messages, and leaves the
/// database alone while the document is unusable. No failure of the database escapes a
/// command: it is told in a message box and the list then shows what is stored (or, when
/// nothing can be read, empties and leaves the document unusable).
class CChronikView {
public:
    enum Column { kType, kEvent, kInfo, kDevice, kTime, kColumnCount };
    enum Box { kClassBox, kDeviceBox, kKdfBox, kBoxCount };
    static const std::array<const char*, kColumnCount> kHeaders;
    static const std::array<int, kColumnCount> kWidths;
    static const std::array<const char*, kBoxCount> kAllEntries;
    /// Rows added between two passes of the message pump while filling.
    static constexpr int kRowsPerPump = 500;

    CChronikView(CChronikDoc& doc, const ChronikClock& clock);
    ~CChronikView();
    CChronikView(const CChronikView&) = delete;
    CChronikView& operator=(const CChronikView&) = delete;

    /// Called after rows or boxes changed; the window redraws.
    void SetOnChanged(std::function<void()> changed) { changed_ = std::move(changed); }
    /// Called with a row to scroll into view.
    void SetOnScrollTo(std::function<void(int)> scrollTo) { scrollTo_ = std::move(scrollTo); }

    /// The first showing of the list: builds the query and fills the list and the boxes.
    /// True when the day-change timer is to run (the database is usable).
    bool OnInitialUpdate();
    bool IsInitialised() const { return initialised_; }
    bool IsUnusable() const { return unusable_; }

    /// The list filled afresh from the database, the boxes as they are. Only the benchmark
    /// calls it (the fill alone); the commands fill inside their own guarded work.
    void FillList();
    /// The operator chose an entry of a filter box.
    void SelectFilter(Box box, int index);
    void OnColumnClick(int column);
    /// Merges the events that arrived since the last fill; enabled while there are new events.
    void OnUpdateList();
    bool CanUpdateList() const;
    void OnViewUndeleted();
    void OnViewAll();
    bool ShowsDeleted() const { return showDeleted_; }

    void OnDelete();
    bool CanDelete() const;
    void OnSelectAll();
    bool CanSelectAll() const;
    /// The Details dialog's content for the first selected row; empty when there is none.
    std::optional<EventDetails> GetDetails();
    /// Stores the notes edited in the Details dialog (after OK only).
    void SetNotes(std::int32_t logId, const std::string& notes);
    /// Permanently removes the deleted events (after the operator confirmed).
    void OnClearOutDeleted();
    /// Switches to another database file; the previous one stays when it fails. True on success.
    bool OnOpenDatabase(const std::string& path);
    /// The day-change check of the 60 s timer: on a new day, backs up, reopens the default
    /// database and, after a backup, deletes every event from it. Under a running loop (a
    /// dialog, a command pumping events) it waits until the loops have returned. Tells a
    /// database file removed or replaced since it opened.
    void OnTimer();

    const std::vector<EventRow>& Rows() const { return rows_; }
    void SetSelected(int row, bool selected);
    void ClearSelection();
    const FilterBox& GetBox(Box box) const { return boxes_[box]; }
    /// The list's query (null before the first initial update).
    CChronikViewRS* Query() { return query_.get(); }

    /// The texts of the columns for the query's current record.
    static std::array<std::string, kColumnCount> ColumnTexts(const CChronikViewRS& record);
    /// The time as the list shows it.
    static std::string TimeText(double timeDate, std::int32_t milliseconds);
    /// The label of a record in the design-file box.
    static std::string KdfLabel(const CChronikViewRS& record);
    static std::string KdfLabel(const std::string& kdfName, std::int32_t kdfId);

private:
    /// One record of the query as the list read it: its row, and what the boxes and the sort
    /// look at. Sorting and filtering these needs no new read of the database.
    struct ListedEvent {
        EventRow row;
        std::string className;
        std::string kdfLabel;
        std::int32_t typePriority = 0;
        std::int32_t subtypePriority = 0;
        double timeDate = 0.0;
        std::int16_t milliseconds = 0;
        std::int16_t order = 0;
    };

    bool Refused() const;
    /// Runs a command's work. A failure of the database (a full disk, a damaged table) is told
    /// to the operator and the list then shows the database as it is stored; false when the
    /// work failed.
    template <class Work>
    bool Guarded(Work&& work);
    void Recover(const std::exception& failure);
    // The throwing bodies of filling the list and refreshing the filter boxes.
    void FillRows();
    void RefreshBoxes();
    void MergeNewEvents();
    std::optional<EventDetails> ReadDetails();
    /// After the document opened a database: runs `firstSteps` on it and shows it; false when
    /// nothing can be shown.
    bool ShowReopened(const std::function<void()>& firstSteps, bool selectAll);
    /// The all-events (true) or undeleted-events mode.
    void SetShowDeleted(bool show);
    static ListedEvent MakeListed(const CChronikViewRS& record);
    /// The rows: the records read that pass the boxes, newest first.
    void ApplyBoxes();
    /// The boxes changed: the rows again, reading the database only when events arrived.
    void Refilter();
    /// Sorts the records read by the query's sort and puts the query in that order.
    void SortRead();
    /// Opens the query on the document's database again, creating it when there is none.
    void ReopenQuery();
    void SelectAllEntries();
    void Changed();

    CChronikDoc& doc_;
    const ChronikClock& clock_;
    std::unique_ptr<CChronikViewRS> query_;
    std::vector<EventRow> rows_;
    /// Every record of the query as last read, and their positions in the query's order (the
    /// records stay where they were read; a sort moves only their positions).
    std::vector<ListedEvent> read_;
    std::vector<std::uint32_t> order_;
    std::array<FilterBox, kBoxCount> boxes_;
    bool showDeleted_ = false;
    std::array<bool, kColumnCount> direction_{};
    int lastSorted_ = -1;
    bool unusable_ = false;
    bool initialised_ = false;
    /// A change of day waits for the running loops to return.
    bool dayChangeWaits_ = false;
    std::function<void()> changed_;
    std::function<void(int)> scrollTo_;
};

}  // namespace korvalin
