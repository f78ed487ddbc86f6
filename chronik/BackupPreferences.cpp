/*
 * Loads, checks and stores the three backup preferences through the settings store. Load replaces
 * a value that is missing or out of range with its default, so what it returns is within the
 * limits. Save writes whatever the object holds without checking it, so Validate has to come
 * first, as it does in CChronikDoc::ApplyPreferences.
 */
#include "chronik/BackupPreferences.h"

#include "chronik/ChronikSettings.h"
#include "chronik/ChronikTexts.h"

#include <cstdint>

namespace korvalin {

namespace {

// A stored value outside [low, high] counts as missing: a hand-edited 0 days would otherwise
// delete every backup, or back up and empty the live database, at each start.
std::int32_t LoadOne(ChronikSettings& settings, const char* name, std::int32_t fallback,
                     std::int32_t low = INT32_MIN, std::int32_t high = INT32_MAX)
{
    // With the limits 1 to 31, a stored 0 fails the test, so 7 is written back and returned.
    if (auto value = settings.ReadInt(name); value && *value >= low && *value <= high)
        return *value;
    // The result is ignored: the default applies even when it cannot be stored.
    settings.WriteInt(name, fallback);
    return fallback;
}

std::string RangeMessage(std::int32_t low, std::int32_t high)
{
    // Fills the placeholders %1 and %2 of the standard message.
    std::string text;
    for (const char* c = chronik_texts::kIntegerRange; *c; ++c) {
        // Reading c[1] stays inside the text, because after a final '%' it is the terminating
        // zero.
        if (c[0] == '%' && (c[1] == '1' || c[1] == '2')) {
            text += std::to_string(c[1] == '1' ? low : high);
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

}  // namespace

BackupPreferences BackupPreferences::Load(ChronikSettings& settings)
{
    BackupPreferences prefs;
    // The member's own initial value serves as the fallback, so each default is kept in one place.
    prefs.daysTillBackup =
        LoadOne(settings, kDaysTillBackupName, prefs.daysTillBackup, kMinDaysTillBackup, kMaxDaysTillBackup);
    prefs.fileMaxDaysOld =
        LoadOne(settings, kFileMaxDaysOldName, prefs.fileMaxDaysOld, kMinFileMaxDaysOld, kMaxFileMaxDaysOld);
    // No limits here: any integer is kept, and only 1 brings the notice.
    prefs.backupInform = LoadOne(settings, kBackupInformName, prefs.backupInform);
    return prefs;
}

bool BackupPreferences::Save(ChronikSettings& settings) const
{
    bool ok = settings.WriteInt(kDaysTillBackupName, daysTillBackup);
    // The write stands before "&& ok" so that an earlier failure does not skip it.
    ok = settings.WriteInt(kFileMaxDaysOldName, fileMaxDaysOld) && ok;
    ok = settings.WriteInt(kBackupInformName, backupInform) && ok;
    return ok;
}

std::optional<std::string> BackupPreferences::Validate() const
{
    if (daysTillBackup < kMinDaysTillBackup || daysTillBackup > kMaxDaysTillBackup)
        return RangeMessage(kMinDaysTillBackup, kMaxDaysTillBackup);
    if (fileMaxDaysOld < kMinFileMaxDaysOld || fileMaxDaysOld > kMaxFileMaxDaysOld)
        return RangeMessage(kMinFileMaxDaysOld, kMaxFileMaxDaysOld);
    return std::nullopt;
}

}  // namespace korvalin
