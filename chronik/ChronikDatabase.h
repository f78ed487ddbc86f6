#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

namespace korvalin {

/// @brief The one open event database: an SQLite file opened exclusively and read-write.
///
/// Opening never creates a file. The exclusive lock is taken at once and held until Close, so
/// a second program opening the same file fails with the "in use" number instead of sharing it.
/// While open, stores go through the engine's write-ahead log; a closed file has none.
/// Every failure throws DatabaseError with an engine number.
class ChronikDatabase {
public:
    ChronikDatabase() = default;
    ~ChronikDatabase();
    ChronikDatabase(const ChronikDatabase&) = delete;
    ChronikDatabase& operator=(const ChronikDatabase&) = delete;

    /// Opens an existing database file exclusively for reading and writing, and checks it
    /// (the engine's quick integrity check): a damaged file fails with `kCorrupt`.
    void Open(const std::string& path);
    /// Closes the file. Recordsets on it must be closed first: until they are, the engine keeps
    /// the file (and its lock) open.
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    /// The path of the open file ("" when closed).
    const std::string& GetName() const { return path_; }
    /// The file opened is no longer the one at its path: removed, or replaced by another
    /// (renamed over, restored from a copy). Whatever is stored then goes to a file nobody can
    /// open again. False when closed.
    bool FileIsGone() const;

    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const;

    bool HasTable(const std::string& table) const;
    /// Number of columns of a table (0 when there is no such table).
    int ColumnCount(const std::string& table) const;
    /// Declared size of a text column ("VARCHAR(50)" gives 50); 255 when the declaration names
    /// none or a larger one, since no text column holds more.
    int DeclaredTextSize(const std::string& table, const std::string& column) const;
    /// First column of the named index of the table; throws DatabaseError when the table has
    /// no index of that name.
    std::string IndexColumn(const std::string& table, const std::string& index) const;

    /// Folds the write-ahead log into the file and goes back to a rollback journal until the
    /// close, so that the file on disk holds every stored event by itself. Close does it too.
    void EndWriteAheadLog();

    /// Writes a compacted copy of the open database into a new file, which must not exist.
    void CompactInto(const std::string& destination);

    /// Number of rows of the Events table; -1 when the database has none.
    std::int64_t EventCount() const;
    /// Opens a database file read-only and checks it: the engine's integrity check (or with
    /// `quick` its quick check) passes and, unless expectedEvents is -1, Events holds that many
    /// rows.
    static bool CheckFile(const std::string& path, std::int64_t expectedEvents, bool quick = false);
    /// Deletes every row of Events in a database file that nothing else has open.
    static void DeleteEventsInFile(const std::string& path);
    /// The greatest LogId of Events in a database file opened read-only; none when it holds
    /// no event or cannot be read.
    static std::optional<std::int64_t> LastEventIdInFile(const std::string& path);
    /// Deletes the events of the open database up to and including that LogId.
    void DeleteEventsUpTo(std::int64_t logId);

    /// The engine handle, for the recordsets of this database.
    sqlite3* Handle() const;

    static constexpr int kMaxTextSize = 255;

private:
    sqlite3* db_ = nullptr;
    std::string path_;
    // Which file was opened: its device and inode when it opened.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

}  // namespace korvalin
