#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvalin::platform {

/// @brief A private profile (.INI) file: [Section] headers and key=value lines.
///
/// Sections and keys match without regard to case. Values are written as passed; on reading,
/// surrounding blanks and one pair of surrounding double quotes are removed. Every write goes
/// to the file at once (through a temporary file renamed over it, so a crash never leaves half
/// a file), as the programs expect their settings to survive a crash.
class Profile {
public:
    explicit Profile(std::string path);

    const std::string& GetPath() const { return path_; }
    std::string GetString(const std::string& section, const std::string& key, const std::string& fallback = {}) const;
    /// The text of the key, or `fallback` when it is absent, with every leading and then every
    /// trailing double quote removed (users put quotes around paths, not always in pairs).
    std::string GetStringUnquoted(const std::string& section, const std::string& key,
                                  const std::string& fallback = {}) const;
    int GetInt(const std::string& section, const std::string& key, int fallback) const;
    /// A flag: true only when the stored integer (1 or 0 from `fallback` when absent) is 1.
    bool GetBool(const std::string& section, const std::string& key, bool fallback) const
    {
        return GetInt(section, key, fallback ? 1 : 0) == 1;
    }
    /// Returns false when the file could not be written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInt(const std::string& section, const std::string& key, int value);
    /// A flag as 1 or 0.
    bool WriteBool(const std::string& section, const std::string& key, bool on) { return WriteInt(section, key, on ? 1 : 0); }
    /// Removes a key; returns false when the file could not be written. Only tests call it.
    bool DeleteKey(const std::string& section, const std::string& key);
    std::vector<std::string> GetKeys(const std::string& section) const;
    /// Called after every write that failed (a full disk, a folder that cannot be written), so
    /// that the program can tell the user that its settings are not being kept.
    void SetWriteFailureHandler(std::function<void(const Profile&)> handler)
    {
        onWriteFailure_ = std::move(handler);
    }

private:
    std::vector<std::string> ReadLines() const;
    bool WriteLines(const std::vector<std::string>& lines) const;
    /// Reports a failed write; false.
    bool WriteFailed() const;

    std::string path_;
    std::function<void(const Profile&)> onWriteFailure_;
};

/// A directory path as the programs keep it in their profiles: surrounding double quotes
/// removed, a last component that names a file dropped, and a trailing '/' added. The last
/// component names a file when it is an existing file, or when it has an extension and is not
/// an existing directory (a folder such as "My.Designs" stays whole). An empty path stays empty.
std::string NormalizeDirectoryPath(const std::string& path);

}  // namespace korvalin::platform
