#pragma once

#include <ctime>
#include <string>

namespace korvalin {

/// @brief Names of the daily backup files and the file operations of the backup.
class BackupFiles {
public:
    /// "Chronik" + DDMMYYYY + ".sqlite" for the day.
    static std::string FileName(const std::tm& day);
    /// True for "Chronik" followed by exactly eight digits and the database extension
    /// (case-sensitive): the only files the backup ever dates or deletes.
    static bool IsBackupName(const std::string& fileName);
    /// Copies source to a new or truncated destination through a 64 KiB buffer, and makes the
    /// copy durable before returning; false on any failure.
    static bool CopyFile(const std::string& source, const std::string& destination);
    /// True when both files exist and hold the same bytes.
    static bool SameContents(const std::string& a, const std::string& b);
    /// Makes a file's contents durable; false when it cannot.
    static bool SyncFile(const std::string& path);
    /// Makes a rename in the folder durable.
    static void SyncFolder(const std::string& folder);
};

}  // namespace korvalin
