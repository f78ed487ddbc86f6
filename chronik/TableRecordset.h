#pragma once

#include "chronik/FieldExchange.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace korvalin {

class ChronikDatabase;
namespace detail {
class Statement;
}

/// The value of one column read by name: null, a number, a real or a text.
using FieldValue = std::variant<std::monostate, std::int64_t, double, std::string>;

/// @brief A recordset opened on one table in table mode: rows in the table's stored order, a
/// current row, adding, editing and deleting, and seeking "=" on a selected index.
///
/// The cursor remembers the current row by its row id, so deleting the current row and moving
/// on, or rows added behind the cursor, never lose the place. Derived classes list their
/// columns in DoFieldExchange; the members they bind hold the current row.
class TableRecordset {
public:
    virtual ~TableRecordset();
    TableRecordset(const TableRecordset&) = delete;
    TableRecordset& operator=(const TableRecordset&) = delete;

    /// Opens on the table and moves to the first row; throws DatabaseError when the table or a
    /// bound column is missing.
    void Open();
    void Close();
    bool IsOpen() const;
    const std::string& GetTableName() const { return table_; }

    void MoveFirst();
    void MoveLast();
    /// Throws DatabaseError when there is no current row to move from.
    void MoveNext();
    void MovePrev();  ///< Only tests call it.
    bool IsBOF() const { return bof_; }
    bool IsEOF() const { return eof_; }

    /// Starts a new row: the members are emptied, set by the caller and stored by Update.
    void AddNew();
    /// Starts changing the current row; Update stores the members.
    void Edit();
    void Update();
    /// Deletes the current row; the cursor stays between its neighbours until moved.
    void Delete();

    /// Selects the index for Seek; throws DatabaseError when the table has no such index.
    void SetCurrentIndex(const std::string& index);
    const std::string& GetCurrentIndex() const { return index_; }
    /// Seeks the first row whose indexed column equals key; true and positioned there when found.
    bool Seek(std::int32_t key);

    std::int64_t GetRecordCount() const;
    /// True when the table has no rows (cheaper than counting them).
    bool IsEmpty() const;
    /// Declared size of one of the table's text columns.
    int GetFieldSize(const std::string& column) const;
    int GetColumnCount() const;
    /// The named column of the current row, also a column the recordset does not bind.
    FieldValue GetFieldValue(const std::string& column) const;

protected:
    TableRecordset(ChronikDatabase& database, std::string table);
    virtual void DoFieldExchange(FieldExchange& fx) = 0;
    /// Empties every bound member.
    void ClearFields();

private:
    enum class EditMode { None, Add, Edit };

    void Prepare();
    /// Runs a positioning statement; reads the row into the members when it finds one.
    bool Fetch(detail::Statement& statement);
    void RequireCurrent() const;
    /// Moves to the row a first or last statement finds.
    void MoveTo(detail::Statement& statement);
    /// Moves to the next (forward) or previous row.
    void MoveBeside(bool forward);

    struct Statements;
    Statements& RequireStatements() const;

    ChronikDatabase& database_;
    std::string table_;
    std::string index_;
    std::int64_t rowid_ = 0;
    bool current_ = false;
    bool bof_ = true;
    bool eof_ = true;
    EditMode mode_ = EditMode::None;

    std::unique_ptr<Statements> sql_;
};

/// The identifier in double quotes, as SQL needs for names such as Order and Read.
std::string QuoteIdentifier(const std::string& name);

}  // namespace korvalin
