// Guards the document against a damaged event database and a full disk: no error may escape
// opening, and the document is left either usable with its database as it was, or unusable
// with the message of a corrupt database; never half open.
#include "ChronikFixture.h"

#include "chronik/CChronikDoc.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikTexts.h"

#include <atomic>
#include <fstream>

using namespace korvalin;
using namespace korvalin::testing;
namespace texts = korvalin::chronik_texts;

namespace {

// ---- A disk that fills up on demand: the engine's default file layer, with writes refused
// as SQLITE_FULL while `full` is set.

std::atomic<bool> g_diskFull{false};

struct FullFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f)
{
    return reinterpret_cast<FullFile*>(f)->real;
}

int FullClose(sqlite3_file* f)
{
    return Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
}
int FullRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return Real(f)->pMethods->xRead(Real(f), b, n, o);
}
int FullWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    return g_diskFull ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int FullTruncate(sqlite3_file* f, sqlite3_int64 s)
{
    return Real(f)->pMethods->xTruncate(Real(f), s);
}
int FullSync(sqlite3_file* f, int flags)
{
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FullFileSize(sqlite3_file* f, sqlite3_int64* s)
{
    return Real(f)->pMethods->xFileSize(Real(f), s);
}
int FullLock(sqlite3_file* f, int l)
{
    return Real(f)->pMethods->xLock(Real(f), l);
}
int FullUnlock(sqlite3_file* f, int l)
{
    return Real(f)->pMethods->xUnlock(Real(f), l);
}
int FullCheckReserved(sqlite3_file* f, int* r)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
}
int FullFileControl(sqlite3_file* f, int op, void* a)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, a);
}
int FullSectorSize(sqlite3_file* f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int FullDevice(sqlite3_file* f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

const sqlite3_io_methods kFullMethods = {
    1, FullClose, FullRead, FullWrite, FullTruncate, FullSync, FullFileSize, FullLock, FullUnlock,
    FullCheckReserved, FullFileControl, FullSectorSize, FullDevice, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr};

sqlite3_vfs g_fullVfs;
sqlite3_vfs* g_realVfs = nullptr;

int FullOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<FullFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    const int rc = g_realVfs->xOpen(g_realVfs, name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods ? &kFullMethods : nullptr;
    return rc;
}

/// Makes the wrapped file layer the engine's default while it lives.
class FillableDisk {
public:
    FillableDisk()
    {
        g_realVfs = sqlite3_vfs_find(nullptr);
        g_fullVfs = *g_realVfs;
        g_fullVfs.iVersion = 1;
        g_fullVfs.zName = "kv-fillable";
        g_fullVfs.szOsFile = static_cast<int>(sizeof(FullFile)) + g_realVfs->szOsFile;
        g_fullVfs.xOpen = FullOpen;
        sqlite3_vfs_register(&g_fullVfs, 1);
    }
    ~FillableDisk()
    {
        g_diskFull = false;
        sqlite3_vfs_unregister(&g_fullVfs);
        sqlite3_vfs_register(g_realVfs, 1);
    }
};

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
