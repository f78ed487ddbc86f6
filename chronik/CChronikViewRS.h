#pragma once

#include "chronik/FieldExchange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ChronikDatabase;

/// What the list can be sorted by; Time stands for TimeDate, Milliseconds and Order together.
enum class ViewSortKey { Time, TypePriority, SubtypePriority, Device, Details };

/// @brief One key of the list's sort.
struct ViewSortTerm {
    ViewSortKey key;
    bool descending = false;
};

/// @brief The list's query: the events joined with their subtype, type, class and design-file
/// rows, filtered and sorted, walked as a dynamic set.
///
/// Requery runs the query and keeps the matching LogIds in order; moving to a record reads that
/// event's row afresh, so the members show the stored data as it is now. Filter and sort are
/// chosen from fixed terms, so the query text is always the program's own. Close it before the
/// document closes its database.
class CChronikViewRS {
public:
    explicit CChronikViewRS(ChronikDatabase& database);
    ~CChronikViewRS();
    CChronikViewRS(const CChronikViewRS&) = delete;
    CChronikViewRS& operator=(const CChronikViewRS&) = delete;

    /// The join alone, or with the deleted events left out.
    void SetUndeletedOnly(bool undeletedOnly) { undeletedOnly_ = undeletedOnly; }
    bool GetUndeletedOnly() const { return undeletedOnly_; }
    /// The sort, highest key first; the default is Time ascending.
    void SetSort(std::vector<ViewSortTerm> sort) { sort_ = std::move(sort); }
    const std::vector<ViewSortTerm>& GetSort() const { return sort_; }

    /// Throws DatabaseError when the database lacks a table or column that the list reads, or
    /// holds an event dated outside the calendar: a file that opens and has the five edited
    /// tables may still not be listable.
    static void CheckTables(ChronikDatabase& database);

    /// Runs the query with the filter and sort as they stand and moves to the first record.
    void Open();
    void Close();
    bool IsOpen() const { return open_; }
    /// Runs the query again with the filter and sort as they stand now.
    void Requery();
    /// Requery, reading every record on the way in one pass (far cheaper than moving to each):
    /// `record` is called with the members holding each record in the set's order.
    void ReadAll(const std::function<void()>& record);
    /// Puts the set in this order of LogIds without running the query: the list sorted the
    /// records it had read itself, by the same sort as the query's.
    void SetOrder(std::vector<std::int32_t> keys);

    void MoveFirst();
    void MoveLast();
    void MoveNext();  ///< Only tests call it.
    void MovePrev();
    // Both are true for an empty set.
    bool IsBOF() const { return keys_.empty() || position_ < 0; }
    bool IsEOF() const { return keys_.empty() || position_ >= static_cast<std::int64_t>(keys_.size()); }
    /// Moves to the first record of the set with this LogId; false (position kept) when none.
    bool FindFirst(std::int32_t logId);
    std::int64_t GetRecordCount() const { return static_cast<std::int64_t>(keys_.size()); }
    /// True when the current record's event was deleted from the table after the last requery.
    bool IsRecordGone() const { return gone_; }

    /// What the filter boxes list of one record.
    struct Labels {
        std::string className;
        std::string device;
        std::string kdfName;
        std::int32_t kdfId = 0;
    };
    /// Every combination of class, device and design-file row in the set as it is stored now
    /// (with its filter), each once: far cheaper than walking the records for the boxes.
    std::vector<Labels> DistinctLabels() const;

    /// The SQL of the query as it would run now.
    std::string QueryText() const;
    /// The engine's plan for the query, one line a step. Only tests call it.
    std::vector<std::string> QueryPlan() const;

    std::int32_t m_LogId = 0;
    std::string m_Device;
    double m_TimeDate = 0.0;
    std::int16_t m_Milliseconds = 0;
    std::int16_t m_Order = 0;
    std::string m_Details;
    std::string m_Notes;
    bool m_Read = false;
    bool m_Deleted = false;
    std::string m_Description;
    std::string m_Help;
    std::int32_t m_IconIndex = 0;
    std::string m_ClassName;
    std::string m_SubtypeName;
    std::int32_t m_SubtypePriority = 0;
    std::string m_TypeName;
    std::int32_t m_TypePriority = 0;
    std::string m_KDFName;
    std::int32_t m_KDFsKDFId = 0;
    std::int32_t m_ClassesClassId = 0;
    std::int32_t m_EventsKDFId = 0;
    std::int32_t m_EventsSubtypeId = 0;
    std::string m_FormatString;
    bool m_On4700 = false;
    bool m_On4730 = false;
    bool m_On4760 = false;
    std::int32_t m_SubtypesClassId = 0;
    std::int32_t m_SubtypesSubtypeId = 0;
    std::int32_t m_SubtypesTypeId = 0;
    std::int32_t m_TypesTypeId = 0;

private:
    void DoFieldExchange(FieldExchange& fx);
    /// The columns of the members, for a SELECT.
    std::string ColumnList();
    /// The statement that reads one event's row of the join by LogId.
    std::string RowQueryText();
    std::string QueryText(const std::string& columns) const;
    void ReadCurrent();
    std::string WhereClause() const;

    ChronikDatabase& database_;
    bool undeletedOnly_ = false;
    std::vector<ViewSortTerm> sort_{{ViewSortKey::Time, false}};
    bool open_ = false;
    std::vector<std::int32_t> keys_;
    std::int64_t position_ = 0;
    bool gone_ = false;

    struct Statements;
    std::unique_ptr<Statements> sql_;
};

}  // namespace korvalin
