// Guards the event database's shape and opening: the six tables with their columns in order,
// declared text sizes and indexes, and the engine numbers that a failed exclusive open reports.
#include "ChronikFixture.h"

#include "chronik/ChronikDatabase.h"
#include "chronik/DatabaseError.h"

#include <cerrno>
#include <fstream>

using namespace korvalin;
using namespace korvalin::testing;

namespace {

std::vector<std::string> Columns(const std::string& path, const std::string& table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> names;
    while (sqlite3_step(st) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while one is still
    // unfinalized.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

class SchemaTest : public ChronikFixture {};

}  // namespace

TEST_F(SchemaTest, TablesHaveTheColumnsInOrder)
{
    CreateDatabase();
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Events",
         {"LogId", "SubtypeId", "KDFId", "Device", "TimeDate", "Milliseconds", "Order", "Details", "Notes", "Read",
          "Deleted"}},
        {"KDFs", {"KDFId", "KDFName"}},
        {"Classes", {"ClassId", "Name"}},
        {"Types", {"TypeId", "Name", "Priority", "IconIndex"}},
        {"Subtypes",
         {"SubtypeId", "TypeId", "ClassId", "Name", "Description", "Priority", "On4760", "On4700", "On4730",
          "FormatString", "Help", "On47602"}},
        {"StringGroups", {"StringGroupId", "String"}},
    };
    // Whole lists are compared, so a missing, extra, renamed or moved column fails, and the
    // message names the table.
    for (const auto& [table, columns] : expected)
        EXPECT_EQ(Columns(dbPath, table), columns) << table;
}

TEST_F(SchemaTest, IndexesSizesAndCounter)
{
    CreateDatabase();
    ChronikDatabase db;
    db.Open(dbPath);
    EXPECT_EQ(db.IndexColumn("Events", "idxLogId"), "LogId");
    EXPECT_EQ(db.IndexColumn("Events", "idxKDFId"), "KDFId");
    EXPECT_EQ(db.IndexColumn("KDFs", "idxKDFId"), "KDFId");
    // idxLogId does exist, but on Events. Asking for it on KDFs must throw, which shows that an
    // index is looked up within its table.
    try {
        db.IndexColumn("KDFs", "idxLogId");
        FAIL() << "an index of another table was accepted";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Number(), DatabaseError::kNoSuchIndex);
    }
    EXPECT_EQ(db.DeclaredTextSize("Events", "Device"), 50);
    EXPECT_EQ(db.DeclaredTextSize("Events", "Details"), 255);
    EXPECT_EQ(db.ColumnCount("Subtypes"), 12);
    // Closed before Exec changes the file by its path, since an open ChronikDatabase holds the
    // file exclusively.
    db.Close();

    // Sizes the program cannot take as they are: none given, or more than a text column holds.
    Exec(dbPath, R"(CREATE TABLE "Odd" ("A" TEXT, "B" VARCHAR(999), "C" VARCHAR(12)))");
    db.Open(dbPath);
    // A gives no size and reads as 255, B's 999 is cut to 255, and C's 12 is within the limit and
    // comes back unchanged.
    EXPECT_EQ(db.DeclaredTextSize("Odd", "A"), 255);
    EXPECT_EQ(db.DeclaredTextSize("Odd", "B"), 255);
    EXPECT_EQ(db.DeclaredTextSize("Odd", "C"), 12);
    db.Close();

    // LogId is a counter: assigned in order and never given again after a deletion.
    Exec(dbPath, R"(INSERT INTO "Events" ("SubtypeId") VALUES (10), (10);
                    DELETE FROM "Events" WHERE "LogId" = 2;
                    INSERT INTO "Events" ("SubtypeId") VALUES (11);)");
    // The first insert takes LogId 1 and 2, and row 2 is deleted. A plain rowid would give 2
    // again, being the highest remaining id plus one; the counter goes on to 3.
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT max("LogId") FROM "Events")"), 3);
    // The insert named only SubtypeId, so both flags come from the columns' defaults and must be
    // clear.
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT "Read" + "Deleted" FROM "Events" WHERE "LogId" = 3)"), 0);
}

TEST_F(SchemaTest, FailedOpensCarryTheEngineNumber)
{
    // Gives the error's number, or nullopt when the open succeeds. The database object is local to
    // the try block, so a successful probe does not outlive the call.
    auto numberOf = [](const std::string& path) -> std::optional<int> {
        try {
            ChronikDatabase db;
            db.Open(path);
        } catch (const DatabaseError& e) {
            return e.Number();
        }
        return std::nullopt;
    };
    // A missing file is never created by the open.
    EXPECT_EQ(numberOf(dbPath), DatabaseError::kNotFound);
    EXPECT_FALSE(std::filesystem::exists(dbPath));

    const std::string garbage = (folder / "garbage.sqlite").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is probed. 4096 letters make a file of plausible size without SQLite's
    // header.
    std::ofstream(garbage) << std::string(4096, 'x');
    EXPECT_EQ(numberOf(garbage), DatabaseError::kCorrupt);

    CreateDatabase();
    ChronikDatabase holder;
    holder.Open(dbPath);
    // The file itself is sound here, so the number can come only from the holder's exclusive open.
    EXPECT_EQ(numberOf(dbPath), DatabaseError::kInUse);
    // The first opener keeps its database.
    EXPECT_EQ(holder.EventCount(), 0);
    holder.Close();
    // The same path opens once the holder lets go, so the refusal left nothing behind that blocks
    // later opens.
    EXPECT_EQ(numberOf(dbPath), std::nullopt);
}

TEST(EngineErrorNumber, MapsSqliteConditions)
{
    struct Case {
        int code;
        int sysErrno;
        int number;
    };
    // The system's errno decides the SQLITE_CANTOPEN rows: EACCES and EROFS mean write-protected,
    // while ENOENT means not found. SQLITE_BUSY and SQLITE_LOCKED share one number, as do
    // SQLITE_NOTADB and SQLITE_CORRUPT, and an I/O error with EIO gets the general one.
    const Case cases[] = {
        {SQLITE_BUSY, 0, DatabaseError::kInUse},
        {SQLITE_LOCKED, 0, DatabaseError::kInUse},
        {SQLITE_READONLY, 0, DatabaseError::kWriteProtected},
        {SQLITE_CANTOPEN, EACCES, DatabaseError::kWriteProtected},
        {SQLITE_CANTOPEN, EROFS, DatabaseError::kWriteProtected},
        {SQLITE_CANTOPEN, ENOENT, DatabaseError::kNotFound},
        {SQLITE_NOTADB, 0, DatabaseError::kCorrupt},
        {SQLITE_CORRUPT, 0, DatabaseError::kCorrupt},
        {SQLITE_IOERR, EIO, DatabaseError::kGeneral},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineErrorNumber(c.code, c.sysErrno), c.number) << c.code << " " << c.sysErrno;
}
