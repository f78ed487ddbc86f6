// Guards the daily backup: when it is due, which files it dates and deletes, that the backup
// holds every event while the live database starts empty, and that a failure anywhere (a copy
// that fails or lies, a name taken, a locked file) leaves every live event in place; and the
// backup preferences with their defaults, limits and store.
#include "ChronikFixture.h"

#include "chronik/BackupFiles.h"
#include "chronik/CChronikDoc.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikTexts.h"
#include "chronik/ProfileChronikSettings.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace korvalin;
using namespace korvalin::testing;
namespace texts = korvalin::chronik_texts;

namespace {

constexpr std::time_t kDay = 86400;
constexpr const char* kEvents = R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf');
    INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details") VALUES
      (10, 7, 'A', 45000.5, 'one'), (11, 7, 'B', 45000.6, 'two'), (20, 7, 'C', 45000.7, 'three');)";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BackupTest : public ChronikFixture {
public:
    void SetUp() override
    {
        ChronikFixture::SetUp();
        MakeDoc();
    }
    void MakeDoc()
    {
        doc = std::make_unique<CChronikDoc>(settings, clock, dbPath);
        doc->SetCreationTimeFunction([this](const std::string& path) -> std::optional<std::time_t> {
            auto it = created.find(std::filesystem::path(path).filename().string());
            if (it != created.end())
                return it->second;
            return FileCreationTime(path);
        });
        doc->SetBackupNoticeSink([this](const BackupNotice& n) { notices.push_back(n); });
        doc->LoadPreferences();
    }
    /// Makes a sound event database that the backup takes as made `daysAgo` days ago.
    void Touch(const std::string& name, long daysAgo)
    {
        std::filesystem::remove(folder / name);
        ChronikSchema::CreateDatabase((folder / name).string());
        created[name] = clock.now - daysAgo * kDay;
    }
    /// The names of the files in the folder.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string TodaysBackup() const { return (folder / "Chronik14112023.sqlite").string(); }

    MemoryChronikSettings settings;
    FakeClock clock;
    std::map<std::string, std::time_t> created;
    std::vector<BackupNotice> notices;
    std::unique_ptr<CChronikDoc> doc;
};

}  // namespace

TEST(BackupFiles, NamesAreRecognisedExactly)
{
    std::tm day{};
    day.tm_mday = 5;
    day.tm_mon = 2;
    day.tm_year = 124;
    EXPECT_EQ(BackupFiles::FileName(day), "Chronik05032024.sqlite");
    const std::pair<const char*, bool> names[] = {
        {"Chronik05032024.sqlite", true},  {"Chronik1234567.sqlite", false}, {"Chronik123456789.sqlite", false},
        {"Chronik1234a678.sqlite", false}, {"chronik05032024.sqlite", false}, {"Chronik05032024.mdb", false},
        {"Chronik.sqlite", false},
    };
    for (const auto& [name, isBackup] : names)
        EXPECT_EQ(BackupFiles::IsBackupName(name), isBackup) << name;
}

TEST_F(BackupTest, DueWhenTheNewestFileIsOldEnough)
{
    CreateDatabase(kEvents);
    created["Chronik.sqlite"] = clock.now - 6 * kDay - kDay + 1;  // six whole days
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue);
    created["Chronik.sqlite"] = clock.now - 7 * kDay;
    // A backup younger than the database dates the next one instead.
    Touch("Chronik08112023.sqlite", 6);
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue);
    created["Chronik08112023.sqlite"] = clock.now - 7 * kDay;
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::Made);
    EXPECT_TRUE(std::filesystem::exists(TodaysBackup()));
    // No database and no backups: nothing to do, and the open reports it.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    created.clear();
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(BackupTest, OldBackupsAreDeletedOthersLeftAlone)
{
    CreateDatabase(kEvents);
    created["Chronik.sqlite"] = clock.now - 100 * kDay;
    Touch("Chronik01012023.sqlite", 31);  // FileMaxDaysOld days: deleted
    Touch("Chronik02012023.sqlite", 30);  // a day younger: kept, and it dates the next backup
    Touch("Chronik1234567.sqlite", 400);
    Touch("Chronik1234a678.sqlite", 400);
    Touch("Chronik01012023.txt", 400);
    settings.WriteInt("DaysTillBackup", 31);
    doc->LoadPreferences();
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue);
    EXPECT_FALSE(std::filesystem::exists(folder / "Chronik01012023.sqlite"));
    for (const char* kept : {"Chronik02012023.sqlite", "Chronik1234567.sqlite", "Chronik1234a678.sqlite",
                             "Chronik01012023.txt", "Chronik.sqlite"})
        EXPECT_TRUE(std::filesystem::exists(folder / kept)) << kept;
}

TEST_F(BackupTest, BackupOnCreationKeepsEveryEventInTheBackupFile)
{
    CreateDatabase(kEvents);
    created["Chronik.sqlite"] = clock.now - 8 * kDay;
    doc->OnNewDocument();
    EXPECT_FALSE(doc->IsUnusable());
    EXPECT_TRUE(ui.Boxes().empty());
    ASSERT_TRUE(std::filesystem::exists(TodaysBackup()));
    EXPECT_EQ(QueryInt(TodaysBackup(), R"(SELECT count(*) FROM "Events")"), 3);
    EXPECT_EQ(QueryInt(TodaysBackup(), R"(SELECT count(*) FROM "Subtypes")"), 3);
    EXPECT_EQ(doc->GetEvents()->GetRecordCount(), 0);
    EXPECT_EQ(doc->GetSubtypes()->GetRecordCount(), 3);
    EXPECT_FALSE(std::filesystem::exists(dbPath + ".rotating"));

    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].caption, "Event Log Backup ");
    EXPECT_EQ(notices[0].heading, "The Event Log database file has been backed up");
    EXPECT_EQ(notices[0].fileName, "File Name: Chronik14112023.sqlite");
    EXPECT_EQ(notices[0].time, "Time: November 14, 2023 - 22:13");
}

TEST_F(BackupTest, AnyFailureLeavesTheLiveEvents)
{
    struct Case {
        const char* name;
        std::function<void(BackupTest&)> inject;
    };
    const std::vector<Case> cases = {
        {"copy fails half way",
         [](BackupTest& t) {
             t.doc->SetCopyFunction([](const std::string& from, const std::string& to) {
                 const std::string bytes = ReadAll(from);
                 std::ofstream(to, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
                 return false;
             });
         }},
        {"copy claims success but cuts the file",
         [](BackupTest& t) {
             t.doc->SetCopyFunction([](const std::string& from, const std::string& to) {
                 const std::string bytes = ReadAll(from);
                 std::ofstream(to, std::ios::binary) << bytes.substr(0, bytes.size() - 100);
                 return true;
             });
         }},
        {"today's backup name is taken", [](BackupTest& t) { t.Touch("Chronik14112023.sqlite", 20); }},
        // The new backup is checked before anything relies on it.
        {"compaction loses an event",
         [](BackupTest& t) {
             t.doc->SetCompactFunction([](ChronikDatabase& live, const std::string& to) {
                 live.CompactInto(to);
                 Exec(to, R"(DELETE FROM "Events" WHERE "SubtypeId" = 20)");
             });
         }},
        {"compaction writes a damaged file",
         [](BackupTest& t) {
             t.doc->SetCompactFunction([](ChronikDatabase& live, const std::string& to) {
                 live.CompactInto(to);
                 const std::string bytes = ReadAll(to);
                 std::ofstream(to, std::ios::binary) << bytes.substr(0, bytes.size() / 2) << std::string(bytes.size() / 2, 'x');
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ui.Clear();
        created.clear();
        MakeDoc();
        CreateDatabase(kEvents);
        created["Chronik.sqlite"] = clock.now - 8 * kDay;
        const std::string before = ReadAll(dbPath);
        c.inject(*this);
        const std::string takenBefore = ReadAll(TodaysBackup());

        doc->OnNewDocument();
        EXPECT_FALSE(doc->IsUnusable());
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{texts::kBackupFailed}));
        EXPECT_TRUE(notices.empty());
        EXPECT_EQ(doc->GetEvents()->GetRecordCount(), 3);
        doc.reset();
        EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 3);
        EXPECT_FALSE(std::filesystem::exists(dbPath + ".rotating"));
        // A file of today's name that was there already is never touched by the cleanup.
        EXPECT_EQ(ReadAll(TodaysBackup()), takenBefore);
        if (std::string(c.name).find("taken") == std::string::npos) {
            EXPECT_FALSE(std::filesystem::exists(TodaysBackup()));
            // Marking read at the open is the only change: the file was never replaced.
            EXPECT_EQ(before.size(), ReadAll(dbPath).size());
        }
    }
}

TEST_F(BackupTest, LockedDatabaseIsNotBackedUp)
{
    CreateDatabase(kEvents);
    created["Chronik.sqlite"] = clock.now - 8 * kDay;
    ChronikDatabase other;
    other.Open(dbPath);
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::Failed);
    other.Close();
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 3);
    EXPECT_FALSE(std::filesystem::exists(TodaysBackup()));
}

TEST_F(BackupTest, NoticeOnlyWhenInformIsOne)
{
    CreateDatabase(kEvents);
    created["Chronik.sqlite"] = clock.now - 8 * kDay;
    settings.WriteInt("BackupInform", 2);
    doc->LoadPreferences();
    EXPECT_TRUE(doc->BackupDatabase());
    EXPECT_TRUE(notices.empty());
}

TEST_F(BackupTest, PreferencesDefaultsLimitsAndStore)
{
    MemoryChronikSettings fresh;
    const BackupPreferences loaded = BackupPreferences::Load(fresh);
    EXPECT_EQ(loaded.daysTillBackup, 7);
    EXPECT_EQ(loaded.fileMaxDaysOld, 31);
    EXPECT_EQ(loaded.backupInform, 1);
    // Missing values are written back with their defaults.
    EXPECT_EQ(fresh.Ints(), (std::map<std::string, std::int32_t>{
                                {"BackupInform", 1}, {"DaysTillBackup", 7}, {"FileMaxDaysOld", 31}}));

    // Values edited by hand outside the dialog's limits never reach the backup: they read as
    // missing, so 0 days can neither delete every backup nor empty the database at each start.
    MemoryChronikSettings edited;
    edited.WriteInt("DaysTillBackup", 0);
    edited.WriteInt("FileMaxDaysOld", -5);
    const BackupPreferences repaired = BackupPreferences::Load(edited);
    EXPECT_EQ(repaired.daysTillBackup, 7);
    EXPECT_EQ(repaired.fileMaxDaysOld, 31);
    EXPECT_EQ(edited.Ints().at("FileMaxDaysOld"), 31);

    struct Case {
        std::int32_t days, maxDays;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {1, 2, std::nullopt},
        {31, 356, std::nullopt},
        {0, 31, "Please enter an integer between 1 and 31."},
        {32, 31, "Please enter an integer between 1 and 31."},
        {7, 1, "Please enter an integer between 2 and 356."},
        {7, 357, "Please enter an integer between 2 and 356."},
    };
    for (const auto& c : cases) {
        BackupPreferences p;
        p.daysTillBackup = c.days;
        p.fileMaxDaysOld = c.maxDays;
        EXPECT_EQ(p.Validate(), c.error) << c.days << " " << c.maxDays;
    }

    // OK with bad values changes nothing; with good ones the document and the store change,
    // and a store that cannot be written leaves the document's values changed all the same.
    BackupPreferences bad;
    bad.daysTillBackup = 40;
    EXPECT_TRUE(doc->ApplyPreferences(bad).has_value());
    EXPECT_EQ(doc->GetPreferences().daysTillBackup, 7);
    BackupPreferences good;
    good.daysTillBackup = 3;
    good.backupInform = 0;
    EXPECT_FALSE(doc->ApplyPreferences(good).has_value());
    EXPECT_EQ(settings.ReadInt("DaysTillBackup"), 3);
    settings.SetAccessible(true, false);
    good.daysTillBackup = 4;
    doc->ApplyPreferences(good);
    EXPECT_EQ(doc->GetPreferences().daysTillBackup, 4);
    EXPECT_EQ(settings.ReadInt("DaysTillBackup"), 3);
    // A store that cannot be read gives the defaults.
    settings.SetAccessible(false, false);
    EXPECT_EQ(BackupPreferences::Load(settings).daysTillBackup, 7);
}

TEST_F(BackupTest, ProfileSettingsKeepTheValues)
{
    const std::string path = (folder / "config" / "Qormix" / "Chronik.conf").string();
    {
        ProfileChronikSettings store(path);
        EXPECT_EQ(store.ReadInt("DaysTillBackup"), std::nullopt);
        EXPECT_TRUE(store.WriteInt("DaysTillBackup", 12));
        EXPECT_TRUE(store.WriteString("DBPath", "/var/lib/chronik/Chronik.sqlite"));
    }
    std::ofstream(path, std::ios::app) << "FileMaxDaysOld=many\n";
    ProfileChronikSettings store(path);
    EXPECT_EQ(store.ReadInt("DaysTillBackup"), 12);
    EXPECT_EQ(store.ReadString("DBPath"), "/var/lib/chronik/Chronik.sqlite");
    // A value that is not a number is replaced by its default.
    EXPECT_EQ(BackupPreferences::Load(store).fileMaxDaysOld, 31);
    EXPECT_EQ(store.ReadInt("FileMaxDaysOld"), 31);
}

TEST_F(BackupTest, CopyFileCopiesEveryByteOrFails)
{
    const std::string to = (folder / "copy.bin").string();
    for (std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{200'001}}) {
        const std::string from = (folder / ("source" + std::to_string(size))).string();
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7);
        std::ofstream(from, std::ios::binary) << bytes;
        std::ofstream(to, std::ios::binary) << std::string(300'000, 'z');  // truncated by the copy
        EXPECT_TRUE(CChronikDoc::CopyFile(from, to)) << size;
        EXPECT_EQ(ReadAll(to), bytes) << size;
    }
    EXPECT_FALSE(CChronikDoc::CopyFile((folder / "missing").string(), to));
    EXPECT_FALSE(CChronikDoc::CopyFile(to, (folder / "no" / "such" / "folder").string()));
}

TEST_F(BackupTest, BackupOnADayChangeRotatesTheOpenDatabase)
{
    CreateDatabase(kEvents);
    created["Chronik.sqlite"] = clock.now;
    doc->OnNewDocument();
    ASSERT_FALSE(doc->IsUnusable());
    doc->AddEvent(10, 45100.0, 0, "late", "after the start", 7);
    // A week on, the day changes: the database is closed, backed up, reopened and emptied.
    clock.now += 7 * kDay;
    doc->CloseDatabase();
    ASSERT_TRUE(doc->BackupDatabase());
    doc->OpenDatabase(dbPath);
    doc->DeleteAllEvents();
    EXPECT_FALSE(doc->IsUnusable());
    EXPECT_EQ(doc->GetEvents()->GetRecordCount(), 0);
    const std::string backup = (folder / "Chronik21112023.sqlite").string();
    EXPECT_EQ(QueryInt(backup, R"(SELECT count(*) FROM "Events")"), 4);
    // The next backup is due a week after this one.
    created["Chronik21112023.sqlite"] = clock.now;
    clock.now += 6 * kDay;
    doc->CloseDatabase();
    EXPECT_FALSE(doc->BackupDatabase());
}

TEST_F(BackupTest, WhichFilesDecideAndWhichAreKept)
{
    // The live database is never a backup, also when its name looks like one: never deleted
    // as an old backup, never dating the next one.
    dbPath = (folder / "Chronik01012020.sqlite").string();
    MakeDoc();
    CreateDatabase(kEvents);
    created["Chronik01012020.sqlite"] = clock.now - 100 * kDay;
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::Made);
    EXPECT_TRUE(std::filesystem::exists(dbPath));
    EXPECT_EQ(QueryInt(TodaysBackup(), R"(SELECT count(*) FROM "Events")"), 3);

    // The newest backup decides, not the oldest: one two days old means none is due.
    std::filesystem::remove(TodaysBackup());
    Touch("Chronik01112023.sqlite", 13);
    Touch("Chronik12112023.sqlite", 2);
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue);

    // A file under a backup's name that is not a sound database dates nothing.
    std::ofstream((folder / "Chronik12112023.sqlite").string(), std::ios::trunc) << "broken";
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::Made);
    EXPECT_EQ(QueryInt(TodaysBackup(), R"(SELECT count(*) FROM "Events")"), 0);
}

TEST_F(BackupTest, FirstBackupIsDueWhereNoBirthTimeIsKept)
{
    CreateDatabase(kEvents);
    // A file system without birth times: the first sight of the database dates it, and the
    // writes of every event (which move its last-write time) do not.
    auto unknown = [](const std::string&) { return std::optional<std::time_t>(); };
    doc->SetCreationTimeFunction(unknown);
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue);
    ASSERT_TRUE(settings.ReadString("DBFirstSeen").has_value());
    for (int day = 1; day < 7; ++day) {
        clock.now += kDay;
        MakeDoc();  // a new start, with the same settings
        doc->SetCreationTimeFunction(unknown);
        Exec(dbPath, R"(UPDATE "Events" SET "Read" = 1)");
        EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue) << day;
    }
    clock.now += kDay;
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::Made);
    // The emptied file that replaced the database was first seen at the backup.
    std::filesystem::remove(TodaysBackup());
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue);
}

TEST_F(BackupTest, KilledBackupLeavesNoBackupAndIsMadeAgain)
{
    struct Case {
        const char* name;
        std::function<void(CChronikDoc&)> killDuring;
    };
    const Case cases[] = {
        {"compaction",
         [](CChronikDoc& d) {
             d.SetCompactFunction([](ChronikDatabase& live, const std::string& to) {
                 live.CompactInto(to);
                 ::raise(SIGKILL);
             });
         }},
        {"copy",
         [](CChronikDoc& d) {
             d.SetCopyFunction([](const std::string& from, const std::string& to) {
                 const std::string bytes = ReadAll(from);
                 std::ofstream(to, std::ios::binary) << bytes.substr(0, bytes.size() / 2) << std::flush;
                 ::raise(SIGKILL);
                 return false;
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        CreateDatabase(kEvents);
        created["Chronik.sqlite"] = clock.now - 8 * kDay;
        MakeDoc();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            c.killDuring(*doc);
            doc->RunBackup();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Nothing under today's name, and the live events are all there.
        EXPECT_FALSE(std::filesystem::exists(TodaysBackup()));
        EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 3);

        // The next start clears what the killed one left and makes the backup. Backing up and
        // emptying are one step: the live file is empty as soon as the backup exists.
        MakeDoc();
        EXPECT_EQ(doc->RunBackup(), BackupOutcome::Made);
        EXPECT_EQ(Files(), (std::set<std::string>{"Chronik.sqlite", "Chronik14112023.sqlite"}));
        EXPECT_EQ(QueryInt(TodaysBackup(), R"(SELECT count(*) FROM "Events")"), 3);
        EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 0);
    }
}

TEST_F(BackupTest, KilledAfterTheBackupIsNamedItsEventsLeaveTheLiveFileOnce)
{
    CreateDatabase(kEvents);
    created["Chronik.sqlite"] = clock.now - 8 * kDay;
    MakeDoc();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed once the backup has its name, before the emptied copy replaces the live file.
        doc->SetReplaceFunction([](const std::string&, const std::string&) {
            ::raise(SIGKILL);
            return false;
        });
        doc->RunBackup();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(std::filesystem::exists(TodaysBackup()));
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 3);
    // An event that came after the kill is no event of the backup.
    Exec(dbPath, R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details") VALUES (10, 7, 'D', 45001.0, 'four'))");

    // The next start finishes the backup: the saved events are in the backup only.
    MakeDoc();
    EXPECT_EQ(doc->RunBackup(), BackupOutcome::NotDue);
    EXPECT_EQ(Files(), (std::set<std::string>{"Chronik.sqlite", "Chronik14112023.sqlite"}));
    EXPECT_EQ(QueryInt(TodaysBackup(), R"(SELECT count(*) FROM "Events")"), 3);
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 1);
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events" WHERE "Details" = 'four')"), 1);
}
