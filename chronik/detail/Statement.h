#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace korvalin::detail {

/// @brief One prepared SQLite statement. Values only ever reach it as bound parameters;
/// failures throw DatabaseError with the engine's number.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as SQLite counts them.
    void BindInt(int index, std::int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    void BindNull(int index);

    /// Runs one step; true while a row is available.
    bool Step();
    /// Runs a statement that returns no rows (or ignores them) to its end.
    void Run();
    void Reset();

    // Columns count from 0. Null reads as 0 or the empty text.
    std::int64_t Int(int column) const;
    double Double(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;
    int ColumnCount() const;
    std::string ColumnName(int column) const;
    /// The SQLite storage class of the column's value (SQLITE_INTEGER, SQLITE_TEXT, ...).
    int Type(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

/// Throws DatabaseError for a failed SQLite call on `db`.
[[noreturn]] void ThrowEngineError(sqlite3* db, int code, const std::string& context);

}  // namespace korvalin::detail
