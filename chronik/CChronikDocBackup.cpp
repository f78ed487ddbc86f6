// The daily backup of the default database and the backup preferences.
#include "chronik/CChronikDoc.h"

#include "chronik/BackupFiles.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikTexts.h"
#include "chronik/DatabaseError.h"
#include "platform/UiServices.h"

#include <cstdio>
#include <filesystem>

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
    return RunBackup() == BackupOutcome::Made;
}

BackupOutcome CChronikDoc::RunBackup()
{
    const std::time_t now = clock_.Now();
    const fs::path live(defaultPath_);
    const fs::path folder = live.parent_path().empty() ? fs::path(".") : live.parent_path();
    auto wholeDaysSince = [now](std::time_t t) { return static_cast<long long>(now - t) / 86400; };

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
        const auto created = creationTime_(path.string());
        if (!created)
            continue;
        if (wholeDaysSince(*created) >= prefs_.fileMaxDaysOld) {
            fs::remove(path, ec);
            continue;
        }
        if (!newest || *created > *newest)
            newest = created;
    }
    if (!newest)
        newest = creationTime_(defaultPath_);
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

// The live database is never deleted and never left incomplete: the compacted backup and a copy
// of it are each checked before one rename puts the copy in place of the live file. On any
// failure the files made so far are removed and the live file is as it was.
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
    } catch (const DatabaseError& e) {
        failure = e.what();
        return false;
    }
    const std::string temp = defaultPath_ + ".rotating";
    auto abandon = [&](std::string why) {
        fs::remove(temp, ec);
        fs::remove(backupPath, ec);
        failure = std::move(why);
        return false;
    };
    try {
        const std::int64_t events = live.EventCount();
        live.CompactInto(backupPath);
        if (!ChronikDatabase::CheckFile(backupPath, events))
            return abandon("the backup file failed its check");
    } catch (const DatabaseError& e) {
        return abandon(e.what());
    }
    fs::remove(temp, ec);
    if (!copy_(backupPath, temp) || !BackupFiles::SameContents(backupPath, temp) || !BackupFiles::SyncFile(temp))
        return abandon("the copy of the backup file failed");
    if (std::rename(temp.c_str(), defaultPath_.c_str()) != 0)
        return abandon("the copy could not replace the database");
    BackupFiles::SyncFolder(fs::path(defaultPath_).parent_path().string());
    live.Close();
    return true;
}

}  // namespace korvalin
