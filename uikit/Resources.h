#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvalin::uikit {

/// Name of the resource folder beside the programs.
inline constexpr const char* kResourceFolderName = "Resources";

/// @brief One entry of the "OEM_INFO" table: 16 bytes, read as a zero-terminated text or as
/// a little-endian 32-bit word at its start.
struct OemInfoEntry {
    static constexpr std::size_t kSize = 16;
    std::uint8_t bytes[kSize] = {};

    static OemInfoEntry Text(const std::string& text);
    static OemInfoEntry Word(std::uint32_t value);
};

/// @brief The program's resources: the string table by id, the "OEM_INFO" table, and the
/// bitmaps and cursors by id, read from a folder shipped beside the programs.
///
/// Layout of the folder:
/// - `strings.txt`: one `<id><TAB><text>` per line; `\n`, `\t` and `\\` in the text stand for
///   a line break, a tab and a backslash; lines starting with `#` are comments.
/// - `OEM_INFO`: the table as it is, a whole number of 16-byte entries.
/// - `bitmaps/<id>.bmp`: bitmaps.
/// - `cursors/<id>.bmp` with `cursors.txt`, one `<id> <hot x> <hot y>` per line; magenta
///   (255, 0, 255) pixels of a cursor are transparent.
class Resources {
public:
    struct Cursor {
        std::string path;
        int hotX = 0;
        int hotY = 0;
    };

    /// Reads the folder. Throws std::runtime_error naming what is missing or malformed.
    static Resources Open(const std::string& folder);

    const std::string& Folder() const { return folder_; }

    /// The text of string `id`, or none.
    std::optional<std::string> String(std::uint32_t id) const;
    /// The text of string `id`, or `fallback` when the table has none.
    std::string StringOr(std::uint32_t id, const std::string& fallback) const;

    std::size_t OemInfoCount() const { return oemInfo_.size() / OemInfoEntry::kSize; }
    /// The zero-terminated text of entry `index`; none when the entry does not exist.
    std::optional<std::string> OemInfoText(std::size_t index) const;
    /// The first 32-bit word of entry `index`; none when the entry does not exist.
    std::optional<std::uint32_t> OemInfoWord(std::size_t index) const;

    /// Path of bitmap `id`, or none when the folder has no such bitmap.
    std::optional<std::string> BitmapPath(std::uint32_t id) const;
    /// The bytes of bitmap `id` (a BMP file), or none.
    std::optional<std::vector<std::uint8_t>> BitmapBytes(std::uint32_t id) const;
    std::optional<Cursor> CursorResource(std::uint32_t id) const;

    /// An empty set of resources (no strings, no table, no pictures): what code sees before
    /// a program installs its own, and what tests start from.
    Resources() = default;
    void SetString(std::uint32_t id, std::string text) { strings_[id] = std::move(text); }
    /// Only tests call it.
    void SetOemInfo(const std::vector<OemInfoEntry>& entries);

    /// Parses the string table's text form (see the class comment).
    static std::map<std::uint32_t, std::string> ParseStrings(const std::string& text);

private:
    std::string folder_;
    std::map<std::uint32_t, std::string> strings_;
    std::vector<std::uint8_t> oemInfo_;
    std::map<std::uint32_t, Cursor> cursors_;
};

/// Writes the "OEM_INFO" table to `path`; throws platform::FileException on failure.
void WriteOemInfo(const std::string& path, const std::vector<OemInfoEntry>& entries);

/// The program's resources (an empty set until a program installs its own).
const Resources& ProgramResources();
/// Installs `resources` (not owned) as the program's; null restores the empty set.
void SetProgramResources(const Resources* resources);

/// Start-up: reads the resource folder beside the program (the caller keeps it and installs
/// it with SetProgramResources). When it cannot be read, tells the user "Failed to load \"Resources\"" (the only fatal start-up failure) and
/// returns none; the program then ends.
std::optional<Resources> LoadProgramResources(const std::string& programDirectory);

}  // namespace korvalin::uikit
