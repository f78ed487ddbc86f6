/*
 * Wraps the SQLite calls for one statement and turns their failures into DatabaseError. A caller
 * binds parameters, steps, reads columns while a row is available, and then resets before the next
 * use; Run does the stepping and the reset for statements whose rows are not wanted. The error
 * path translates SQLite's code, with the help of the system error, into the numbers the rest of
 * the program compares.
 */
#include "chronik/detail/Statement.h"

#include "chronik/DatabaseError.h"

#include <sqlite3.h>

#include <cerrno>

namespace korvalin {

int EngineErrorNumber(int sqliteCode, int systemErrno)
{
    // The low byte holds the primary code, so extended codes fall in with their family: 517, a
    // form of busy, gives 5, which is SQLITE_BUSY.
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError::kInUse;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DatabaseError::kWriteProtected;
    case SQLITE_CANTOPEN:
        // SQLite reports one code both for a missing file and for a refused one; only the system
        // error tells them apart.
        if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS)
            return DatabaseError::kWriteProtected;
        return DatabaseError::kNotFound;
    case SQLITE_FULL:
        return DatabaseError::kDiskFull;
    case SQLITE_IOERR:
        return systemErrno == ENOSPC || systemErrno == EDQUOT ? DatabaseError::kDiskFull : DatabaseError::kGeneral;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return DatabaseError::kCorrupt;
    default:
        return DatabaseError::kGeneral;
    }
}

namespace detail {

void ThrowEngineError(sqlite3* db, int code, const std::string& context)
{
    const int sysErr = db ? sqlite3_system_errno(db) : 0;
    // Without a connection there is no stored message, so the general text for the code is used.
    std::string what = context + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    throw DatabaseError(EngineErrorNumber(code, sysErr), what);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db)
{
    // On failure SQLite leaves the statement pointer null, so nothing is left to finalize although
    // the destructor does not run after a throw here.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        ThrowEngineError(db, rc, "prepare");
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::BindInt(int index, std::int64_t value)
{
    if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        ThrowEngineError(db_, rc, "bind");
}

void Statement::BindDouble(int index, double value)
{
    if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
        ThrowEngineError(db_, rc, "bind");
}

void Statement::BindText(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before the
    // step. The length is passed because a string_view need not end in a zero byte.
    if (int rc = sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        ThrowEngineError(db_, rc, "bind");
}

void Statement::BindNull(int index)
{
    if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        ThrowEngineError(db_, rc, "bind");
}

bool Statement::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset first so that the statement can run again once the cause is gone.
    sqlite3_reset(stmt_);
    ThrowEngineError(db_, rc, "step");
}

void Statement::Run()
{
    while (Step()) {
    }
    Reset();
}

// After this every parameter is null, so a value from one run cannot slip into the next. The
// result of the reset is ignored because it only repeats the error of the last step.
void Statement::Reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::Double(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::Text(int column) const
{
    // The text is fetched before its length, since fetching may convert the value and change the
    // byte count. Taking the length from SQLite also keeps zero bytes inside the text.
    const auto* text = sqlite3_column_text(stmt_, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int Statement::ColumnCount() const
{
    return sqlite3_column_count(stmt_);
}

std::string Statement::ColumnName(int column) const
{
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

// Ask for the type before calling Text, because SQLite leaves it undefined once a value has been
// converted.
int Statement::Type(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

}  // namespace detail
}  // namespace korvalin
