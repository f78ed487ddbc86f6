/*
 * Lays down an empty event database by running one SQL script on a newly created file.
 * CreateDatabase turns away a path already taken, lets SQLite run the script, and on failure
 * deletes the file and throws DatabaseError. The script spells out its index names in the pattern
 * StoredIndexName builds, so the two must change together.
 */
#include "chronik/ChronikSchema.h"

#include "chronik/DatabaseError.h"
#include "chronik/detail/Statement.h"

#include <sqlite3.h>

#include <filesystem>

namespace korvalin {

// Text sizes are declared with the column and read back at run time: texts from the designer
// are cut to them before they are stored. "Order" and "Read" are SQL keywords and always quoted.
const char* ChronikSchema::CreationSql()
{
    // AUTOINCREMENT keeps a LogId from being given out again after its row is deleted. The index
    // on KDFs is not unique, so the table itself accepts a KDFId twice.
    return R"sql(
CREATE TABLE "Classes" (
  "ClassId" INTEGER NOT NULL PRIMARY KEY,
  "Name" VARCHAR(50));
CREATE TABLE "Types" (
  "TypeId" INTEGER NOT NULL PRIMARY KEY,
  "Name" VARCHAR(50),
  "Priority" INTEGER,
  "IconIndex" INTEGER);
CREATE TABLE "Subtypes" (
  "SubtypeId" INTEGER NOT NULL PRIMARY KEY,
  "TypeId" INTEGER,
  "ClassId" INTEGER,
  "Name" VARCHAR(100),
  "Description" VARCHAR(255),
  "Priority" INTEGER,
  "On4760" BOOLEAN NOT NULL DEFAULT 0,
  "On4700" BOOLEAN NOT NULL DEFAULT 0,
  "On4730" BOOLEAN NOT NULL DEFAULT 0,
  "FormatString" VARCHAR(255),
  "Help" VARCHAR(255),
  "On47602" BOOLEAN NOT NULL DEFAULT 0);
CREATE TABLE "StringGroups" (
  "StringGroupId" INTEGER NOT NULL PRIMARY KEY,
  "String" VARCHAR(255));
CREATE TABLE "KDFs" (
  "KDFId" INTEGER NOT NULL,
  "KDFName" VARCHAR(255));
CREATE INDEX "KDFs.idxKDFId" ON "KDFs" ("KDFId");
CREATE TABLE "Events" (
  "LogId" INTEGER PRIMARY KEY AUTOINCREMENT,
  "SubtypeId" INTEGER,
  "KDFId" INTEGER,
  "Device" VARCHAR(50),
  "TimeDate" DOUBLE NOT NULL DEFAULT 0,
  "Milliseconds" SMALLINT NOT NULL DEFAULT 0,
  "Order" SMALLINT NOT NULL DEFAULT 0,
  "Details" VARCHAR(255),
  "Notes" VARCHAR(255),
  "Read" BOOLEAN NOT NULL DEFAULT 0,
  "Deleted" BOOLEAN NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX "Events.idxLogId" ON "Events" ("LogId");
CREATE INDEX "Events.idxKDFId" ON "Events" ("KDFId");
)sql";
}

std::string ChronikSchema::StoredIndexName(const std::string& table, const std::string& index)
{
    return table + "." + index;
}

void ChronikSchema::CreateDatabase(const std::string& path)
{
    std::error_code ec;
    // SQLITE_OPEN_CREATE opens an existing file without complaint, and the cleanup below would
    // then delete it on an error.
    if (std::filesystem::exists(path, ec))
        throw DatabaseError(DatabaseError::kGeneral, "create " + path + ": the file exists");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        char* message = nullptr;
        rc = sqlite3_exec(db, CreationSql(), nullptr, nullptr, &message);
        sqlite3_free(message);
    }
    if (rc != SQLITE_OK) {
        // Error number and text come from the connection, so both are read before it is closed.
        const int sysErr = db ? sqlite3_system_errno(db) : 0;
        std::string what = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        // The script opens no transaction, so a failure midway can leave some tables in the file;
        // removing it frees the path for another try.
        std::filesystem::remove(path, ec);
        throw DatabaseError(EngineErrorNumber(rc, sysErr), "create " + path + ": " + what);
    }
    sqlite3_close(db);
}

}  // namespace korvalin
