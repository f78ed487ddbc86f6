// Guards the document against a damaged event database and a full disk: no error may escape
// opening, and the document is left either usable with its database as it was, or unusable
// with the message of a corrupt database; never half open.
#include "ChronikFixture.h"
#include "FillableDisk.h"

#include "chronik/CChronikDoc.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikTexts.h"

#include <atomic>
#include <fstream>

using namespace korvalin;
using namespace korvalin::testing;
namespace texts = korvalin::chronik_texts;

namespace {

constexpr std::time_t kDay = 86400;

class DamageTest : public ChronikFixture {
public:
    std::unique_ptr<CChronikDoc> MakeDoc()
    {
        auto doc = std::make_unique<CChronikDoc>(settings, clock, dbPath);
        doc->SetCreationTimeFunction([this](const std::string& path) -> std::optional<std::time_t> {
            if (path == dbPath)
                return databaseBorn;
            return FileCreationTime(path);
        });
        return doc;
    }
    /// A database whose events fill many pages.
    void CreateLargeDatabase()
    {
        std::string sql = R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf');)";
        for (int i = 0; i < 400; ++i)
            sql += R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details") VALUES (10, 7, 'dev', )" +
                   std::to_string(45000 + i) + ", '" + std::string(120, static_cast<char>('a' + i % 26)) + "');";
        CreateDatabase(sql);
    }
    /// Overwrites the header of the last page of the Events table, as a failing disk would.
    void DamageLastEventsPage()
    {
        const long long page = QueryInt(dbPath, R"(SELECT max(pageno) FROM dbstat WHERE name = 'Events')");
        const long long size = QueryInt(dbPath, "PRAGMA page_size");
        ASSERT_GT(page, 2);
        std::fstream file(dbPath, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * size);
        const std::string junk(16, '\x5a');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    long long Unread() { return QueryInt(dbPath, R"(SELECT count(*) FROM "Events" WHERE NOT "Read")"); }

    MemoryChronikSettings settings;
    FakeClock clock;
    std::time_t databaseBorn = clock.now;
};

}  // namespace

TEST_F(DamageTest, DamagedDatabaseLeavesTheDocumentUnusableWithItsMessage)
{
    CreateLargeDatabase();
    DamageLastEventsPage();
    auto doc = MakeDoc();
    EXPECT_NO_THROW(doc->OnNewDocument());
    EXPECT_TRUE(doc->IsUnusable());
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().front(), texts::kDefaultMissingOrCorrupt);
    // Every later operation is refused quietly instead of failing again.
    EXPECT_NO_THROW(doc->MarkAllRead());
    EXPECT_FALSE(doc->MarkEventRead(1));

    // Switching to the damaged file from a sound one keeps the sound one.
    const std::string damaged = dbPath;
    dbPath = (folder / "Sound.sqlite").string();
    CreateDatabase(R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "TimeDate") VALUES (10, 0, 45000.5))");
    auto sound = MakeDoc();
    sound->OnNewDocument();
    ASSERT_FALSE(sound->IsUnusable());
    ui.Clear();
    EXPECT_NO_THROW(sound->OpenDatabase(damaged));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{texts::kOtherMissingOrCorrupt}));
    EXPECT_FALSE(sound->IsUnusable());
    EXPECT_EQ(sound->GetDatabase().GetName(), dbPath);
    EXPECT_EQ(sound->GetEvents()->GetRecordCount(), 1);
}

TEST_F(DamageTest, FullDiskAtTheStartIsReportedAndChangesNothing)
{
    struct Case {
        const char* name;
        std::time_t age;  // of the database: a week makes a backup due
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"no backup due", 0, {texts::kDiskFull}},
        {"backup due", 8 * kDay, {texts::kBackupFailed, texts::kDiskFull}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ui.Clear();
        CreateLargeDatabase();
        databaseBorn = clock.now - c.age;
        auto doc = MakeDoc();
        {
            FillableDisk disk;
            g_diskFull = true;
            EXPECT_NO_THROW(doc->OnNewDocument());
            EXPECT_EQ(BoxTexts(), c.boxes);
            // Usable, on the database as it was: nothing marked, nothing backed up.
            EXPECT_FALSE(doc->IsUnusable());
            EXPECT_EQ(doc->GetEvents()->GetRecordCount(), 400);
            g_diskFull = false;
            doc->CloseDatabase();
        }
        EXPECT_EQ(Unread(), 400);
        EXPECT_FALSE(std::filesystem::exists(folder / "Chronik14112023.sqlite"));
        // With room again, the same document works.
        doc->OpenDatabase(dbPath);
        EXPECT_FALSE(doc->IsUnusable());
        doc.reset();
        EXPECT_EQ(Unread(), 0);
    }
}
