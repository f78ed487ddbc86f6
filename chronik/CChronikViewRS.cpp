/*
 * Turns the chosen filter and sort into SQL over five joined tables and walks the result as a list
 * of LogIds. Requery and ReadAll rebuild that list and SetOrder replaces it; each then goes to the
 * first record. The moves and FindFirst change a position in the list and read that one row
 * through a statement prepared by Open, so Open has to come first. A single list of fields names
 * the columns of the full-row SELECTs, fills the members and clears them, which keeps columns and
 * members in step.
 */
#include "chronik/CChronikViewRS.h"

#include "chronik/AutomationDate.h"
#include "chronik/ChronikDatabase.h"
#include "chronik/DatabaseError.h"
#include "chronik/detail/Statement.h"

namespace korvalin {

using detail::Statement;

namespace {

// The join of the list: an event shows only while its subtype, the subtype's type and class,
// and its design-file row all exist.
constexpr const char* kTables = R"( FROM "Classes", "Events", "KDFs", "Subtypes", "Types")";
// Ends inside the WHERE clause, so further conditions can be appended as long as they start with
// AND.
constexpr const char* kJoin =
    R"( WHERE "Events"."SubtypeId" = "Subtypes"."SubtypeId" AND "Events"."KDFId" = "KDFs"."KDFId")"
    R"( AND "Subtypes"."TypeId" = "Types"."TypeId" AND "Subtypes"."ClassId" = "Classes"."ClassId")";
constexpr const char* kUndeleted = R"( AND "Events"."Deleted" = 0)";

// SQL applies DESC to one column only, so the direction is repeated for each column: Time
// descending gives TimeDate DESC, Milliseconds DESC, Order DESC.
std::string SortColumns(const ViewSortTerm& term)
{
    const char* dir = term.descending ? " DESC" : "";
    switch (term.key) {
    case ViewSortKey::Time:
        return std::string(R"("Events"."TimeDate")") + dir + R"(, "Events"."Milliseconds")" + dir +
               R"(, "Events"."Order")" + dir;
    case ViewSortKey::TypePriority: return std::string(R"("Types"."Priority")") + dir;
    case ViewSortKey::SubtypePriority: return std::string(R"("Subtypes"."Priority")") + dir;
    case ViewSortKey::Device: return std::string(R"("Events"."Device")") + dir;
    case ViewSortKey::Details: return std::string(R"("Events"."Details")") + dir;
    }
    return {};
}

}  // namespace

struct CChronikViewRS::Statements {
    std::unique_ptr<Statement> row;
};

CChronikViewRS::CChronikViewRS(ChronikDatabase& database) : database_(database) {}

// Defined here, where Statements is complete, because the unique_ptr in the header knows it only
// by a forward declaration and could not delete it there.
CChronikViewRS::~CChronikViewRS() = default;

// The order of these calls is the column order of the SELECT. Names carry their table because
// Name, Priority and the id columns occur in several tables of the join.
void CChronikViewRS::DoFieldExchange(FieldExchange& fx)
{
    fx.Long(R"("Events"."LogId")", m_LogId);
    fx.Text(R"("Events"."Device")", m_Device);
    fx.Date(R"("Events"."TimeDate")", m_TimeDate);
    fx.Short(R"("Events"."Milliseconds")", m_Milliseconds);
    fx.Short(R"("Events"."Order")", m_Order);
    fx.Text(R"("Events"."Details")", m_Details);
    fx.Text(R"("Events"."Notes")", m_Notes);
    fx.Bool(R"("Events"."Read")", m_Read);
    fx.Bool(R"("Events"."Deleted")", m_Deleted);
    fx.Text(R"("Subtypes"."Description")", m_Description);
    fx.Text(R"("Subtypes"."Help")", m_Help);
    fx.Long(R"("Types"."IconIndex")", m_IconIndex);
    fx.Text(R"("Classes"."Name")", m_ClassName);
    fx.Text(R"("Subtypes"."Name")", m_SubtypeName);
    fx.Long(R"("Subtypes"."Priority")", m_SubtypePriority);
    fx.Text(R"("Types"."Name")", m_TypeName);
    fx.Long(R"("Types"."Priority")", m_TypePriority);
    fx.Text(R"("KDFs"."KDFName")", m_KDFName);
    fx.Long(R"("KDFs"."KDFId")", m_KDFsKDFId);
    fx.Long(R"("Classes"."ClassId")", m_ClassesClassId);
    fx.Long(R"("Events"."KDFId")", m_EventsKDFId);
    fx.Long(R"("Events"."SubtypeId")", m_EventsSubtypeId);
    fx.Text(R"("Subtypes"."FormatString")", m_FormatString);
    fx.Bool(R"("Subtypes"."On4700")", m_On4700);
    fx.Bool(R"("Subtypes"."On4730")", m_On4730);
    fx.Bool(R"("Subtypes"."On4760")", m_On4760);
    fx.Long(R"("Subtypes"."ClassId")", m_SubtypesClassId);
    fx.Long(R"("Subtypes"."SubtypeId")", m_SubtypesSubtypeId);
    fx.Long(R"("Subtypes"."TypeId")", m_SubtypesTypeId);
    fx.Long(R"("Types"."TypeId")", m_TypesTypeId);
}

std::string CChronikViewRS::WhereClause() const
{
    return std::string(kTables) + kJoin + (undeletedOnly_ ? kUndeleted : "");
}

std::string CChronikViewRS::QueryText() const
{
    return QueryText(R"("Events"."LogId")");
}

std::string CChronikViewRS::QueryText(const std::string& columns) const
{
    std::string order;
    // Each term leaves a trailing comma for the LogId that follows. Device, then Time descending,
    // gives Device, TimeDate DESC, Milliseconds DESC, Order DESC, LogId; an empty sort gives LogId
    // alone.
    for (const auto& term : sort_) {
        order += SortColumns(term);
        order += ", ";
    }
    // Rows equal in every key keep the order in which they were stored.
    order += R"("Events"."LogId")";
    return "SELECT " + columns + WhereClause() + " ORDER BY " + order;
}

// Runs its own statement and leaves the keys, the position and the members as they are, so the
// current record survives.
std::vector<CChronikViewRS::Labels> CChronikViewRS::DistinctLabels() const
{
    Statement st(database_.Handle(),
                 R"(SELECT DISTINCT "Classes"."Name", "Events"."Device", "KDFs"."KDFName", "KDFs"."KDFId")" +
                     WhereClause());
    std::vector<Labels> labels;
    while (st.Step())
        labels.push_back({st.Text(0), st.Text(1), st.Text(2), static_cast<std::int32_t>(st.Int(3))});
    return labels;
}

std::vector<std::string> CChronikViewRS::QueryPlan() const
{
    Statement st(database_.Handle(), "EXPLAIN QUERY PLAN " + QueryText());
    std::vector<std::string> lines;
    // Columns of a plan row: id, parent, unused, detail.
    while (st.Step())
        lines.push_back(st.Text(3));
    return lines;
}

std::string CChronikViewRS::ColumnList()
{
    FieldExchange names(FieldExchange::Op::Names);
    DoFieldExchange(names);
    std::string list;
    for (const auto& c : names.Columns()) {
        if (!list.empty())
            list += ", ";
        list += c.name;
    }
    return list;
}

// The undeleted filter is left out on purpose of the condition: an event marked deleted since the
// last requery can still be read and does not count as gone.
std::string CChronikViewRS::RowQueryText()
{
    return "SELECT " + ColumnList() + kTables + kJoin + R"( AND "Events"."LogId" = ?1)";
}

void CChronikViewRS::CheckTables(ChronikDatabase& database)
{
    // Preparing is enough: the engine resolves every table and column of the join.
    CChronikViewRS probe(database);
    Statement check(database.Handle(), probe.RowQueryText());
    // A date no calendar holds is damage the list would meet only row by row: the file is
    // refused whole now, as a missing table is. The cast reads a value as the list reads it.
    Statement dates(database.Handle(),
                    R"(SELECT 1 FROM "Events" WHERE NOT (CAST("TimeDate" AS REAL) >= ?1 AND CAST("TimeDate" AS REAL) < ?2) LIMIT 1)");
    // The range is half open: a date equal to the first bound passes, one equal to the end bound
    // is refused. One offending row is enough, hence the LIMIT.
    dates.BindDouble(1, kFirstAutomationDate);
    dates.BindDouble(2, kEndAutomationDate);
    if (dates.Step())
        throw DatabaseError(DatabaseError::kCorrupt, "an event's date is outside the calendar");
}

void CChronikViewRS::Open()
{
    // Prepared into a local first, so a failure to prepare leaves the members of this object
    // unchanged.
    auto sql = std::make_unique<Statements>();
    sql->row = std::make_unique<Statement>(database_.Handle(), RowQueryText());
    sql_ = std::move(sql);
    // Set before Requery, which refuses to run on a query that is not open.
    open_ = true;
    Requery();
}

// Filter and sort are kept for a later Open. The record members keep their last values, though the
// empty key list makes both IsBOF and IsEOF true.
void CChronikViewRS::Close()
{
    sql_.reset();
    keys_.clear();
    open_ = false;
    position_ = 0;
}

// The former position is lost; a caller that wants its record back notes the LogId and calls
// FindFirst afterwards.
void CChronikViewRS::Requery()
{
    if (!open_)
        throw DatabaseError(DatabaseError::kGeneral, "query not open");
    keys_.clear();
    Statement st(database_.Handle(), QueryText());
    while (st.Step())
        keys_.push_back(static_cast<std::int32_t>(st.Int(0)));
    MoveFirst();
}

void CChronikViewRS::ReadAll(const std::function<void()>& record)
{
    if (!open_)
        throw DatabaseError(DatabaseError::kGeneral, "query not open");
    keys_.clear();
    Statement st(database_.Handle(), QueryText(ColumnList()));
    while (st.Step()) {
        FieldExchange read(FieldExchange::Op::Read, &st);
        DoFieldExchange(read);
        // Added before the callback, so GetRecordCount is already 1 during the first call. The
        // callback must not move or requery: that would overwrite the members or clear the keys
        // being collected.
        keys_.push_back(m_LogId);
        record();
    }
    MoveFirst();
}

// The keys are taken unchecked. A non-empty list needs the query open, since going to the first
// record uses the row statement.
void CChronikViewRS::SetOrder(std::vector<std::int32_t> keys)
{
    keys_ = std::move(keys);
    MoveFirst();
}

void CChronikViewRS::ReadCurrent()
{
    // Cleared first so that a position off either end, or a vanished row, does not show the
    // previous record's values.
    FieldExchange clear(FieldExchange::Op::Clear);
    DoFieldExchange(clear);
    gone_ = false;
    if (IsBOF() || IsEOF())
        return;
    Statement& st = *sql_->row;
    st.BindInt(1, keys_[static_cast<std::size_t>(position_)]);
    if (st.Step()) {
        FieldExchange read(FieldExchange::Op::Read, &st);
        DoFieldExchange(read);
    } else {
        gone_ = true;
    }
    // Ends the read so that the next move can bind another LogId to the same statement.
    st.Reset();
}

void CChronikViewRS::MoveFirst()
{
    position_ = keys_.empty() ? -1 : 0;
    ReadCurrent();
}

void CChronikViewRS::MoveLast()
{
    // An empty set gives -1, the same position as MoveFirst.
    position_ = static_cast<std::int64_t>(keys_.size()) - 1;
    ReadCurrent();
}

// May step one past the last record: with three records, position 2 goes to 3, where IsEOF is
// true, and a further call throws. From -1 it returns to the first record.
void CChronikViewRS::MoveNext()
{
    if (IsEOF())
        throw DatabaseError(DatabaseError::kGeneral, "no current record");
    ++position_;
    ReadCurrent();
}

// Mirrors MoveNext: from 0 it goes to -1, and from one past the end back to the last record. An
// empty set throws.
void CChronikViewRS::MovePrev()
{
    if (IsBOF())
        throw DatabaseError(DatabaseError::kGeneral, "no current record");
    --position_;
    ReadCurrent();
}

// Searches the keys in order, not the table, so it can return true for an event that has since
// vanished; IsRecordGone tells. Finding the current record again rereads it.
bool CChronikViewRS::FindFirst(std::int32_t logId)
{
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == logId) {
            position_ = static_cast<std::int64_t>(i);
            ReadCurrent();
            return true;
        }
    }
    return false;
}

}  // namespace korvalin
