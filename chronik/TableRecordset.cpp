/*
 * Implements a table cursor on top of prepared statements that are built at opening and run again
 * for each move or change. Open calls Prepare, which asks the derived class for its columns
 * through DoFieldExchange, and then goes to the first row. Moves and seeks pass through Fetch,
 * which copies the row into the bound members and notes its row id; the next move, update or
 * delete starts from that id. Storing takes two steps, AddNew or Edit and then Update, and a move
 * or seek in between drops the pending change.
 */
#include "chronik/TableRecordset.h"

#include "chronik/ChronikDatabase.h"
#include "chronik/DatabaseError.h"
#include "chronik/detail/Statement.h"

#include <sqlite3.h>

namespace korvalin {

using detail::Statement;

// Doubles each quote inside the name, so a"b becomes "a""b" and cannot end the identifier early.
std::string QuoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Every statement is built once per open from the recordset's own column constants.
struct TableRecordset::Statements {
    std::vector<FieldExchange::Column> columns;
    std::string select;        // "SELECT rowid, <columns> FROM <table>"
    int updateRowParameter = 0;  // the parameter of the row id in the update
    std::unique_ptr<Statement> first, last, next, prev, atRow, insert, update, remove, count, any, seek;
};

TableRecordset::TableRecordset(ChronikDatabase& database, std::string table)
    : database_(database), table_(std::move(table))
{
}

// Defined here, where Statements is a complete type, because the unique_ptr member needs that to
// destroy it.
TableRecordset::~TableRecordset() = default;

bool TableRecordset::IsOpen() const
{
    return sql_ != nullptr;
}

// Numbers the parameters in the order in which a Write exchange binds them, so both must skip the
// counter columns. For a counter Id, then Name and Flag, the insert takes Name as ?1 and Flag as
// ?2, and the update adds the row id as ?3.
void TableRecordset::Prepare()
{
    auto sql = std::make_unique<Statements>();
    FieldExchange names(FieldExchange::Op::Names);
    DoFieldExchange(names);
    sql->columns = names.Columns();

    std::string list, insertNames, insertValues, assignments;
    auto append = [](std::string& to, const std::string& item) {
        if (!to.empty())
            to += ", ";
        to += item;
    };
    int parameter = 0;
    for (const auto& c : sql->columns) {
        const std::string q = QuoteIdentifier(c.name);
        append(list, q);
        if (c.counter)
            continue;
        ++parameter;
        std::string p = "?";
        p += std::to_string(parameter);
        append(insertNames, q);
        append(insertValues, p);
        append(assignments, q + " = " + p);
    }
    const std::string from = " FROM " + QuoteIdentifier(table_);
    const std::string select = "SELECT rowid, " + list + from;
    sql->select = select;
    sql->updateRowParameter = parameter + 1;
    sqlite3* db = database_.Handle();
    sql->first = std::make_unique<Statement>(db, select + " ORDER BY rowid LIMIT 1");
    sql->last = std::make_unique<Statement>(db, select + " ORDER BY rowid DESC LIMIT 1");
    sql->next = std::make_unique<Statement>(db, select + " WHERE rowid > ?1 ORDER BY rowid LIMIT 1");
    sql->prev = std::make_unique<Statement>(db, select + " WHERE rowid < ?1 ORDER BY rowid DESC LIMIT 1");
    // Selects all columns of the table, so that GetFieldValue can also find those the recordset
    // does not bind.
    sql->atRow = std::make_unique<Statement>(db, "SELECT *" + from + " WHERE rowid = ?1");
    sql->insert = std::make_unique<Statement>(
        db, "INSERT INTO " + QuoteIdentifier(table_) + " (" + insertNames + ") VALUES (" + insertValues + ")");
    sql->update = std::make_unique<Statement>(db, "UPDATE " + QuoteIdentifier(table_) + " SET " + assignments +
                                                      " WHERE rowid = ?" + std::to_string(parameter + 1));
    sql->remove = std::make_unique<Statement>(db, "DELETE" + from + " WHERE rowid = ?1");
    sql->count = std::make_unique<Statement>(db, "SELECT count(*)" + from);
    sql->any = std::make_unique<Statement>(db, "SELECT 1" + from + " LIMIT 1");
    // Handed over only when every statement has been prepared; if one throws, the recordset stays
    // closed.
    sql_ = std::move(sql);
}

void TableRecordset::Open()
{
    Close();
    if (!database_.HasTable(table_))
        throw DatabaseError(DatabaseError::kGeneral, "no table " + table_);
    Prepare();
    MoveFirst();
}

void TableRecordset::Close()
{
    sql_.reset();
    index_.clear();
    current_ = false;
    // With both ends set, MoveNext and MovePrev are refused, just as on an empty table.
    bof_ = eof_ = true;
    mode_ = EditMode::None;
}

void TableRecordset::ClearFields()
{
    FieldExchange clear(FieldExchange::Op::Clear);
    DoFieldExchange(clear);
}

// Leaves the members and the row id as they were when no row is found; the callers set the end
// flags, and clear the current flag on a miss. The columns must be read before Reset, which ends
// the read and also clears the bindings, so a caller binds its key again before each call.
bool TableRecordset::Fetch(Statement& statement)
{
    const bool found = statement.Step();
    if (found) {
        rowid_ = statement.Int(0);
        current_ = true;
        FieldExchange read(FieldExchange::Op::Read, &statement);
        read.SkipColumn();  // column 0 is the row id
        DoFieldExchange(read);
    }
    statement.Reset();
    return found;
}

void TableRecordset::MoveTo(Statement& statement)
{
    if (!IsOpen())
        throw DatabaseError(DatabaseError::kGeneral, "recordset not open");
    mode_ = EditMode::None;
    const bool found = Fetch(statement);
    bof_ = eof_ = !found;
    current_ = found;
}

void TableRecordset::MoveFirst()
{
    MoveTo(*RequireStatements().first);
}

void TableRecordset::MoveLast()
{
    MoveTo(*RequireStatements().last);
}

void TableRecordset::MoveNext()
{
    MoveBeside(true);
}

void TableRecordset::MovePrev()
{
    MoveBeside(false);
}

// Going past an end sets that end's flag, and a further move the same way throws. A move back from
// there goes to the outermost row: after MoveNext has run off the end, MovePrev lands on the last
// row. On an empty table both flags are set, so either direction throws.
void TableRecordset::MoveBeside(bool forward)
{
    bool& beyond = forward ? eof_ : bof_;  // the end the move goes towards
    if (!IsOpen() || beyond)
        throw DatabaseError(DatabaseError::kGeneral, "no current record");
    mode_ = EditMode::None;
    if (forward ? bof_ : eof_) {
        forward ? MoveFirst() : MoveLast();
        return;
    }
    Statement& st = forward ? *sql_->next : *sql_->prev;
    // Compares by order, not by equality, so the remembered row need not exist any more. With rows
    // 3, 5 and 9 and row 5 deleted, next finds 9 and previous finds 3.
    st.BindInt(1, rowid_);
    if (!Fetch(st)) {
        beyond = true;
        current_ = false;
    }
}

// Checked before a caller takes a single statement out of the set, since that would otherwise go
// through a null pointer.
TableRecordset::Statements& TableRecordset::RequireStatements() const
{
    if (!sql_)
        throw DatabaseError(DatabaseError::kGeneral, "recordset not open");
    return *sql_;
}

void TableRecordset::RequireCurrent() const
{
    if (!IsOpen() || !current_)
        throw DatabaseError(DatabaseError::kGeneral, "no current record");
}

void TableRecordset::AddNew()
{
    if (!IsOpen())
        throw DatabaseError(DatabaseError::kGeneral, "recordset not open");
    // Only the members are emptied; the row id stays, so the cursor keeps its place while the new
    // row is filled in.
    ClearFields();
    mode_ = EditMode::Add;
}

void TableRecordset::Edit()
{
    RequireCurrent();
    mode_ = EditMode::Edit;
}

void TableRecordset::Update()
{
    if (mode_ == EditMode::None)
        throw DatabaseError(DatabaseError::kGeneral, "update without AddNew or Edit");
    Statement& st = mode_ == EditMode::Add ? *sql_->insert : *sql_->update;
    FieldExchange write(FieldExchange::Op::Write, &st);
    DoFieldExchange(write);
    if (mode_ == EditMode::Edit)
        st.BindInt(sql_->updateRowParameter, rowid_);
    // Cleared before the statement runs, so after a failure the caller has to begin again with
    // AddNew or Edit.
    mode_ = EditMode::None;
    // The added row joins the table; the cursor stays on the row it was on.
    st.Run();
}

void TableRecordset::Delete()
{
    RequireCurrent();
    mode_ = EditMode::None;
    sql_->remove->BindInt(1, rowid_);
    sql_->remove->Run();
    // The row id and the end flags are kept on purpose: the next move starts from them, while
    // Edit, Delete and GetFieldValue refuse until a row is current again.
    current_ = false;
}

// The index only leads to its column, and Seek then compares that column. When no bound column
// matches, the index selected earlier stays in force.
void TableRecordset::SetCurrentIndex(const std::string& index)
{
    if (!IsOpen())
        throw DatabaseError(DatabaseError::kGeneral, "recordset not open");
    const std::string column = database_.IndexColumn(table_, index);
    for (const auto& c : sql_->columns) {
        if (c.name == column) {
            // The column name is our own constant that matched the index, never the caller's text.
            sql_->seek = std::make_unique<Statement>(
                database_.Handle(), sql_->select + " WHERE " + QuoteIdentifier(c.name) + " = ?1 ORDER BY rowid LIMIT 1");
            index_ = index;
            return;
        }
    }
    throw DatabaseError(DatabaseError::kNoSuchIndex, index + " is on a column this recordset does not bind");
}

// Among rows with the same key, the one with the lowest row id is found. Moves after a seek follow
// row id order, not the order of the index.
bool TableRecordset::Seek(std::int32_t key)
{
    if (!IsOpen() || !sql_->seek)
        throw DatabaseError(DatabaseError::kNoSuchIndex, "seek without an index");
    mode_ = EditMode::None;
    sql_->seek->BindInt(1, key);
    if (!Fetch(*sql_->seek)) {
        // A failed seek leaves no current record.
        current_ = false;
        return false;
    }
    bof_ = eof_ = false;
    return true;
}

std::int64_t TableRecordset::GetRecordCount() const
{
    if (!IsOpen())
        throw DatabaseError(DatabaseError::kGeneral, "recordset not open");
    // A count gives exactly one row even for an empty table, so the result of the step needs no
    // test.
    sql_->count->Step();
    const std::int64_t n = sql_->count->Int(0);
    sql_->count->Reset();
    return n;
}

bool TableRecordset::IsEmpty() const
{
    Statement& st = *RequireStatements().any;
    const bool any = st.Step();
    st.Reset();
    return !any;
}

int TableRecordset::GetFieldSize(const std::string& column) const
{
    return database_.DeclaredTextSize(table_, column);
}

int TableRecordset::GetColumnCount() const
{
    return database_.ColumnCount(table_);
}

FieldValue TableRecordset::GetFieldValue(const std::string& column) const
{
    RequireCurrent();
    Statement& st = *sql_->atRow;
    st.BindInt(1, rowid_);
    FieldValue value;
    // Tells a null in an existing column, returned as the empty variant, from a name that matches
    // no column. The comparison is exact, including case.
    bool named = false;
    if (st.Step()) {
        for (int i = 0; i < st.ColumnCount(); ++i) {
            if (st.ColumnName(i) != column)
                continue;
            named = true;
            switch (st.Type(i)) {
            case SQLITE_INTEGER: value = st.Int(i); break;
            case SQLITE_FLOAT: value = st.Double(i); break;
            case SQLITE_NULL: break;
            default: value = st.Text(i); break;
            }
        }
    }
    st.Reset();
    if (!named)
        throw DatabaseError(DatabaseError::kGeneral, "no column " + table_ + "." + column);
    return value;
}

}  // namespace korvalin
