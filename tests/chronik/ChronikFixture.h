#pragma once

#include "chronik/ChronikClock.h"
#include "chronik/ChronikSchema.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace korvalin::testing {

/// A clock standing at a chosen moment, reading calendar times in UTC.
class FakeClock : public ChronikClock {
public:
    std::time_t now = 1'700'000'000;  // 14 November 2023, 22:13:20 UTC
    std::time_t Now() const override { return now; }
    std::tm LocalTime(std::time_t t) const override
    {
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        return tm;
    }
};

/// Runs SQL on a database file outside the document (to seed it or look at it).
inline void Exec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

/// The first column of the first row of a query on a database file.
inline long long QueryInt(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

/// The reference rows of a small delivered database: two classes, two types, three subtypes
/// (the third of class 2), string group 3, and design-file row 0.
inline const char* kReferenceRows = R"sql(
INSERT INTO "Classes" VALUES (1, 'Audio'), (2, 'Network');
INSERT INTO "Types" VALUES (1, 'Fault', 1, 0), (2, 'Info', 2, 1);
INSERT INTO "Subtypes" VALUES
  (10, 1, 1, 'Clip', 'Input clipped', 5, 1, 0, 0, 'ch %d', 'help clip', 1),
  (11, 2, 1, 'Mute', 'Output muted', 3, 1, 1, 0, '', '', 0),
  (20, 2, 2, 'Link', 'Link up', 1, 0, 0, 1, '', '', 0);
INSERT INTO "StringGroups" VALUES (3, 'off|on|auto');
INSERT INTO "KDFs" VALUES (0, 'All design file');
)sql";

/// @brief A temporary folder with a delivered event database in it, and recorded UI services.
class ChronikFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        static std::atomic<int> serial{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("kv_chronik_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        dbPath = (folder / "Chronik.sqlite").string();
        ui.SetProductTitle("Chronik");
        platform::SetUi(&ui);
    }
    void TearDown() override
    {
        platform::SetUi(nullptr);
        // A viewer the bus started may still be closing the database, and its engine removes
        // the write-ahead log as it does: a file gone under the removal is no failure.
        std::error_code ec;
        for (int attempt = 0; attempt < 3 && std::filesystem::exists(folder, ec); ++attempt)
            std::filesystem::remove_all(folder, ec);
    }
    /// Creates the database with its reference rows, then runs extra SQL on it.
    void CreateDatabase(const std::string& extraSql = {}, const std::string& path = {})
    {
        const std::string p = path.empty() ? dbPath : path;
        ChronikSchema::CreateDatabase(p);
        Exec(p, kReferenceRows);
        if (!extraSql.empty())
            Exec(p, extraSql);
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : ui.Boxes())
            texts.push_back(b.text);
        return texts;
    }

    std::filesystem::path folder;
    std::string dbPath;
    platform::RecordingUiServices ui;
};

}  // namespace korvalin::testing
