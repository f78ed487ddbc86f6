// The daily backup of the default database and the backup preferences.
#include "chronik/CChronikDoc.h"

#include "chronik/BackupFiles.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikTexts.h"
#include "chronik/DatabaseError.h"
#include "platform/UiServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace korvalin {

namespace fs = std::filesystem;
namespace texts = chronik_texts;

void CChronikDoc::LoadPreferences()
{
    prefs_ = BackupPreferences::Load(settings_);
}

std::optional<std::string> CChronikDoc::ApplyPreferences(const BackupPreferences& prefs)
{
    if (auto error = prefs.Validate())
        return error;
    prefs_ = prefs;
    // When the store cannot be written only the document's values change.
    prefs_.Save(settings_);
    return std::nullopt;
}

bool CChronikDoc::CopyFile(const std::string& source, const std::string& destination)
{
    return BackupFiles::CopyFile(source, destination);
}

bool CChronikDoc::BackupDatabase()
{
    try {
        return RunBackup() == BackupOutcome::Made;
    } catch (const std::exception&) {
        // The backup reports its own failures; what escapes it changed nothing.
        platform::Ui().MessageBox(texts::kBackupFailed, platform::kMbOk | platform::kMbIconWarning);
        return false;
    }
}

namespace {

// Names of the files a backup makes before it is complete: the compacted backup before it is
// checked, and the emptied copy before it replaces the live file. Neither is ever a backup name.
// The emptied copy's name ends with the name of the backup it belongs to, so that a start after
// a kill between naming the backup and replacing the live file knows which events are saved.
constexpr const char* kPartialSuffix = ".part";
constexpr const char* kRotatingSuffix = ".rotating";

std::string RotatingPath(const std::string& live, const std::string& backupName)
{
    return live + kRotatingSuffix + "." + backupName;
}
// The settings value that dates a default database whose file system keeps no birth time.
constexpr const char* kFirstSeenName = "DBFirstSeen";

std::optional<std::string> FileIdentity(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

BackupOutcome CChronikDoc::RunBackup()
{
    const std::time_t now = clock_.Now();
    const fs::path live(defaultPath_);
    const fs::path folder = live.parent_path().empty() ? fs::path(".") : live.parent_path();
    auto wholeDaysSince = [now](std::time_t t) { return static_cast<long long>(now - t) / 86400; };

    RemoveBackupLeftovers(folder.string());

    // Date the backup files by their creation time; delete those old enough.
    std::optional<std::time_t> newest;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path path = entry.path();
        if (!BackupFiles::IsBackupName(path.filename().string()) || !entry.is_regular_file(ec))
            continue;
        // The live database is never a backup, whatever its name.
        std::error_code same;
        if (path.string() == defaultPath_ || fs::equivalent(path, live, same))
            continue;
        // A backup is never written after it is made, so where no birth time is kept its
        // last-write time is the time it was made.
        auto created = creationTime_(path.string());
        if (!created) {
            std::error_code timeError;
            const auto written = fs::last_write_time(path, timeError);
            if (timeError)
                continue;
            created = std::chrono::system_clock::to_time_t(
                std::chrono::time_point_cast<std::chrono::system_clock::duration>(fs::file_time_type::clock::to_sys(written)));
        }
        if (wholeDaysSince(*created) >= prefs_.fileMaxDaysOld) {
            fs::remove(path, ec);
            continue;
        }
        // A file that is not a sound database is no backup, and dates nothing.
        if (!ChronikDatabase::CheckFile(path.string(), -1, true))
            continue;
        if (!newest || *created > *newest)
            newest = created;
    }
    if (!newest)
        newest = DatabaseBirthTime();
    // A missing default database is reported by the open that follows.
    if (!newest || wholeDaysSince(*newest) < prefs_.daysTillBackup)
        return BackupOutcome::NotDue;

    const std::tm today = clock_.LocalTime(now);
    const std::string name = BackupFiles::FileName(today);
    std::string failure;
    if (!RotateDefaultDatabase((folder / name).string(), failure)) {
        platform::Ui().MessageBox(texts::kBackupFailed, platform::kMbOk | platform::kMbIconWarning);
        return BackupOutcome::Failed;
    }
    if (prefs_.backupInform == 1 && noticeSink_) {
        noticeSink_(BackupNotice{texts::kNoticeCaption, texts::kNoticeHeading, texts::kNoticeFilePrefix + name,
                                 texts::kNoticeTimePrefix + FormatTime(texts::kNoticeTimeFormat, today)});
    }
    return BackupOutcome::Made;
}

void CChronikDoc::RemoveBackupLeftovers(const std::string& folder)
{
    // A program that holds the default database may be making a backup right now.
    {
        ChronikDatabase probe;
        try {
            probe.Open(defaultPath_);
        } catch (const DatabaseError& e) {
            if (e.Number() == DatabaseError::kInUse || e.Number() == DatabaseError::kInUseElsewhere)
                return;
        }
    }
    const std::string rotating = fs::path(defaultPath_).filename().string() + kRotatingSuffix;
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The emptied copy of a backup that has its name: the backup holds every event up to
        // its last, so they leave the live file now, as the replacement would have done.
        const std::string prefix = rotating + ".";
        if (StartsWith(name, prefix) && BackupFiles::IsBackupName(name.substr(prefix.size())))
            FinishNamedBackup((fs::path(folder) / name.substr(prefix.size())).string());
        const auto part = name.find(kPartialSuffix);
        // The files themselves and the engine's journals beside them.
        if (StartsWith(name, rotating) ||
            (part != std::string::npos && BackupFiles::IsBackupName(name.substr(0, part))))
            leftovers.push_back(entry.path());
    }
    for (const auto& path : leftovers)
        fs::remove(path, ec);
}

void CChronikDoc::FinishNamedBackup(const std::string& backupPath)
{
    std::error_code ec;
    if (!fs::is_regular_file(backupPath, ec) || !ChronikDatabase::CheckFile(backupPath, -1))
        return;
    const auto last = ChronikDatabase::LastEventIdInFile(backupPath);
    if (!last)
        return;
    try {
        ChronikDatabase live;
        live.Open(defaultPath_);
        live.DeleteEventsUpTo(*last);
    } catch (const DatabaseError&) {
        // The live file keeps its events; the next backup saves them again.
    }
}

std::optional<std::time_t> CChronikDoc::DatabaseBirthTime()
{
    if (auto born = creationTime_(defaultPath_))
        return born;
    const auto identity = FileIdentity(defaultPath_);
    if (!identity)
        return std::nullopt;
    // Without a birth time the last-write time would not do: every event moves it on, and the
    // first backup would never be due. The first sight of this very file stands in for it.
    if (const auto stored = settings_.ReadString(kFirstSeenName)) {
        const auto space = stored->find(' ');
        long long seen = 0;
        const char* first = stored->data();
        const auto [end, error] = std::from_chars(first, first + stored->size(), seen);
        if (error == std::errc() && space != std::string::npos && end == first + space &&
            stored->substr(space + 1) == *identity)
            return static_cast<std::time_t>(seen);
    }
    const std::time_t now = clock_.Now();
    RecordDatabaseBirth(now);
    return now;
}

void CChronikDoc::RecordDatabaseBirth(std::time_t when)
{
    if (const auto identity = FileIdentity(defaultPath_))
        settings_.WriteString(kFirstSeenName, std::to_string(static_cast<long long>(when)) + " " + *identity);
}

// The live database is never deleted and never left incomplete, and no file under a backup's
// name is ever unchecked: the compaction goes to a temporary name and is checked there; a copy
// of it is emptied of events and checked; then one link gives the backup its name and one
// rename puts the emptied copy in place of the live file, so the backup and the emptying are
// one step. On any failure the files made so far are removed and the live file is as it was.
bool CChronikDoc::RotateDefaultDatabase(const std::string& backupPath, std::string& failure)
{
    std::error_code ec;
    if (fs::exists(backupPath, ec)) {
        failure = backupPath + " exists already";
        return false;
    }
    // Held open (and exclusively locked) until the switch, so nothing can change the live
    // file between the compaction and the rename.
    ChronikDatabase live;
    try {
        live.Open(defaultPath_);
        // The file is about to be replaced while it is open: a log left beside it would be
        // read into its replacement after a crash.
        live.EndWriteAheadLog();
    } catch (const DatabaseError& e) {
        failure = e.what();
        return false;
    }
    const std::string partial = backupPath + kPartialSuffix;
    const std::string rotating = RotatingPath(defaultPath_, fs::path(backupPath).filename().string());
    bool named = false;
    auto abandon = [&](std::string why) {
        fs::remove(partial, ec);
        fs::remove(rotating, ec);
        if (named)
            fs::remove(backupPath, ec);
        failure = std::move(why);
        return false;
    };
    fs::remove(partial, ec);
    fs::remove(rotating, ec);
    try {
        const std::int64_t events = live.EventCount();
        compact_(live, partial);
        if (!ChronikDatabase::CheckFile(partial, events) || !BackupFiles::SyncFile(partial))
            return abandon("the backup file failed its check");
        if (!copy_(partial, rotating) || !BackupFiles::SameContents(partial, rotating))
            return abandon("the copy of the backup file failed");
        ChronikDatabase::DeleteEventsInFile(rotating);
        if (!ChronikDatabase::CheckFile(rotating, events < 0 ? -1 : 0) || !BackupFiles::SyncFile(rotating))
            return abandon("the emptied copy failed its check");
    } catch (const DatabaseError& e) {
        return abandon(e.what());
    }
    // A link never replaces a file of that name that came meanwhile.
    if (::link(partial.c_str(), backupPath.c_str()) != 0)
        return abandon("the backup file could not be named");
    named = true;
    fs::remove(partial, ec);
    if (!replace_(rotating, defaultPath_))
        return abandon("the copy could not replace the database");
    BackupFiles::SyncFolder(fs::path(defaultPath_).parent_path().string());
    live.Close();
    RecordDatabaseBirth(clock_.Now());
    return true;
}

}  // namespace korvalin
