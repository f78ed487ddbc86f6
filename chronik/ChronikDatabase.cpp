#include "chronik/ChronikDatabase.h"

#include "chronik/ChronikSchema.h"
#include "chronik/DatabaseError.h"
#include "chronik/detail/Statement.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

namespace korvalin {

using detail::Statement;

ChronikDatabase::~ChronikDatabase()
{
    Close();
}

void ChronikDatabase::Open(const std::string& path)
{
    Close();
    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file is an error, never a new empty database. No URI
    // flag either, so a path is only ever a path.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int sysErr = db ? sqlite3_system_errno(db) : errno;
        std::string what = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DatabaseError(EngineErrorNumber(rc, sysErr), "open " + path + ": " + what);
    }
    auto fail = [&](int number, const std::string& what) {
        sqlite3_close(db);
        throw DatabaseError(number, "open " + path + ": " + what);
    };
    if (sqlite3_db_readonly(db, "main") == 1)
        fail(DatabaseError::kWriteProtected, "the file is write protected");
    // The journal is written beside the file, so its folder must be writable as well.
    const auto folder = std::filesystem::path(path).parent_path();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        fail(DatabaseError::kWriteProtected, "the folder is write protected");

    bool sound = false;
    try {
        Statement(db, "PRAGMA locking_mode = EXCLUSIVE").Run();
        // Events arrive one by one, each stored before its caller hears back. In the write-ahead
        // log a store is one append and no flush to the disk: a store the caller heard of is in
        // the file as soon as the call returns, so a killed program loses none; only a machine
        // that loses power may lose the last stores, never the file. Taken while the lock is
        // exclusive, the log keeps its index in memory and leaves no shared file beside it.
        // A file system that refuses the log, or a full disk, keeps the rollback journal:
        // slower, as safe, and the file opens as it was.
        try {
            Statement(db, "PRAGMA journal_mode = WAL").Step();
        } catch (const DatabaseError&) {
        }
        Statement(db, "PRAGMA synchronous = NORMAL").Run();
        // Take the exclusive lock now; in exclusive locking mode it stays until the close.
        Statement(db, "BEGIN EXCLUSIVE").Run();
        Statement(db, "COMMIT").Run();
        // Reading the schema proves that the file is a database at all.
        Statement(db, "SELECT count(*) FROM sqlite_master").Run();
        // A damaged file is refused here, before a later step of the document meets a broken
        // page half way, or reads rows that are not what was stored.
        Statement check(db, "PRAGMA quick_check(1)");
        sound = check.Step() && check.Text(0) == "ok";
    } catch (const DatabaseError& e) {
        fail(e.Number().value_or(DatabaseError::kGeneral), e.what());
    }
    if (!sound)
        fail(DatabaseError::kCorrupt, "the file failed its integrity check");
    struct stat opened {};
    if (::stat(path.c_str(), &opened) != 0)
        fail(DatabaseError::kNotFound, "the file went as it was opened");
    db_ = db;
    path_ = path;
    device_ = static_cast<std::uint64_t>(opened.st_dev);
    inode_ = static_cast<std::uint64_t>(opened.st_ino);
}

bool ChronikDatabase::FileIsGone() const
{
    if (!db_)
        return false;
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return static_cast<std::uint64_t>(now.st_dev) != device_ || static_cast<std::uint64_t>(now.st_ino) != inode_;
}

void ChronikDatabase::Close()
{
    if (db_) {
        EndWriteAheadLog();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        path_.clear();
    }
}

sqlite3* ChronikDatabase::Handle() const
{
    if (!db_)
        throw DatabaseError(DatabaseError::kGeneral, "the event database is not open");
    return db_;
}

void ChronikDatabase::BeginTrans()
{
    Statement(Handle(), "BEGIN").Run();
}

void ChronikDatabase::CommitTrans()
{
    Statement(Handle(), "COMMIT").Run();
}

void ChronikDatabase::Rollback()
{
    if (InTransaction())
        Statement(Handle(), "ROLLBACK").Run();
}

bool ChronikDatabase::InTransaction() const
{
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

bool ChronikDatabase::HasTable(const std::string& table) const
{
    Statement st(Handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    st.BindText(1, table);
    return st.Step();
}

int ChronikDatabase::ColumnCount(const std::string& table) const
{
    Statement st(Handle(), "SELECT count(*) FROM pragma_table_info(?1)");
    st.BindText(1, table);
    return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

int ChronikDatabase::DeclaredTextSize(const std::string& table, const std::string& column) const
{
    Statement st(Handle(), "SELECT type FROM pragma_table_info(?1) WHERE name = ?2");
    st.BindText(1, table);
    st.BindText(2, column);
    if (!st.Step())
        throw DatabaseError(DatabaseError::kGeneral, "no column " + table + "." + column);
    const std::string type = st.Text(0);
    const auto open = type.find('(');
    if (open == std::string::npos)
        return kMaxTextSize;
    int size = 0;
    const char* first = type.data() + open + 1;
    const auto [end, ec] = std::from_chars(first, type.data() + type.size(), size);
    if (ec != std::errc() || end == first || size <= 0 || size > kMaxTextSize)
        return kMaxTextSize;
    return size;
}

std::string ChronikDatabase::IndexColumn(const std::string& table, const std::string& index) const
{
    Statement owner(Handle(), "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 AND tbl_name = ?2");
    const std::string stored = ChronikSchema::StoredIndexName(table, index);
    owner.BindText(1, stored);
    owner.BindText(2, table);
    if (!owner.Step())
        throw DatabaseError(DatabaseError::kNoSuchIndex, index + " is not an index of " + table);
    Statement st(Handle(), "SELECT name FROM pragma_index_info(?1) WHERE seqno = 0");
    st.BindText(1, stored);
    if (!st.Step())
        throw DatabaseError(DatabaseError::kNoSuchIndex, index + " has no column");
    return st.Text(0);
}

void ChronikDatabase::EndWriteAheadLog()
{
    // Moves the log into the file and removes it, so the closed file holds every event by
    // itself: copies, checks and the backup's replacement of the file then see all of it.
    try {
        Statement(db_, "PRAGMA journal_mode = DELETE").Step();
    } catch (const DatabaseError&) {
        // An open statement keeps the log; the engine still folds it in when the file closes.
    }
}

void ChronikDatabase::CompactInto(const std::string& destination)
{
    Statement st(Handle(), "VACUUM INTO ?1");
    st.BindText(1, destination);
    st.Run();
}

std::int64_t ChronikDatabase::EventCount() const
{
    if (!HasTable("Events"))
        return -1;
    Statement st(Handle(), R"(SELECT count(*) FROM "Events")");
    return st.Step() ? st.Int(0) : 0;
}

bool ChronikDatabase::CheckFile(const std::string& path, std::int64_t expectedEvents, bool quick)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    bool ok = rc == SQLITE_OK;
    try {
        if (ok) {
            Statement check(db, quick ? "PRAGMA quick_check(1)" : "PRAGMA integrity_check(1)");
            ok = check.Step() && check.Text(0) == "ok";
        }
        if (ok && expectedEvents >= 0) {
            Statement count(db, R"(SELECT count(*) FROM "Events")");
            ok = count.Step() && count.Int(0) == expectedEvents;
        }
    } catch (const DatabaseError&) {
        ok = false;
    }
    sqlite3_close(db);
    return ok;
}

void ChronikDatabase::DeleteEventsInFile(const std::string& path)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK)
            detail::ThrowEngineError(db, rc, "open " + path);
        Statement(db, R"(DELETE FROM "Events")").Run();
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

std::optional<std::int64_t> ChronikDatabase::LastEventIdInFile(const std::string& path)
{
    sqlite3* db = nullptr;
    std::optional<std::int64_t> last;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        try {
            Statement st(db, R"(SELECT max("LogId") FROM "Events")");
            if (st.Step() && !st.IsNull(0))
                last = st.Int(0);
        } catch (const DatabaseError&) {
            last.reset();
        }
    }
    sqlite3_close(db);
    return last;
}

void ChronikDatabase::DeleteEventsUpTo(std::int64_t logId)
{
    Statement st(Handle(), R"(DELETE FROM "Events" WHERE "LogId" <= ?1)");
    st.BindInt(1, logId);
    st.Run();
}

}  // namespace korvalin
