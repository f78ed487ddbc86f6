#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvalin {

class ChronikSettings;

/// @brief The three backup preferences and their limits.
struct BackupPreferences {
    static constexpr const char* kDaysTillBackupName = "DaysTillBackup";
    static constexpr const char* kFileMaxDaysOldName = "FileMaxDaysOld";
    static constexpr const char* kBackupInformName = "BackupInform";
    static constexpr std::int32_t kMinDaysTillBackup = 1;
    static constexpr std::int32_t kMaxDaysTillBackup = 31;
    static constexpr std::int32_t kMinFileMaxDaysOld = 2;
    static constexpr std::int32_t kMaxFileMaxDaysOld = 356;

    std::int32_t daysTillBackup = 7;  ///< a backup is due when the newest is this many days old
    std::int32_t fileMaxDaysOld = 31;  ///< backups this many days old are deleted
    std::int32_t backupInform = 1;  ///< 1: a notice after each backup

    /// Reads the three values; a missing one is written back with its default, and when the
    /// store cannot be read the defaults apply.
    static BackupPreferences Load(ChronikSettings& settings);
    /// Writes the three values; false when the store cannot be written.
    bool Save(ChronikSettings& settings) const;
    /// The Preferences dialog's check on OK: empty when both numbers are in range, else the
    /// range message of the first one that is not.
    std::optional<std::string> Validate() const;
};

}  // namespace korvalin
