/*
 * Loads strings, OEM entries and a cursor list from a folder, and reads bitmaps from it on
 * request. Open throws when the strings or the OEM entries are missing or malformed, but does
 * without the cursor list; LoadProgramResources turns the exception into a message box and an
 * empty result. SetProgramResources stores only a pointer, so the caller must keep the object
 * alive while it is installed.
 */
#include "uikit/Resources.h"

#include "platform/File.h"
#include "platform/UiServices.h"
#include "uikit/detail/BoundedFile.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace korvalin::uikit {

namespace {
// Far above what the shipped tables hold; a larger file is not ours.
constexpr std::uint64_t kMaxStringTable = 1u << 20;
// 65536 bytes, room for 4096 entries of 16 bytes.
constexpr std::uint64_t kMaxOemInfo = 64u * 1024u;
constexpr std::uint64_t kMaxBitmap = 16u << 20;
constexpr std::uint64_t kMaxCursorList = 64u * 1024u;

std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash before n or t gives a newline or tab; before another character it gives that
        // character, so two give one. A backslash at the very end has no partner and is kept.
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += c;
        }
    }
    return out;
}

std::string AsText(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::optional<std::uint32_t> ParseId(const std::string& text)
{
    // Ten digits are enough for 4294967295 and too few to overflow stoull, which would throw. The
    // digit test also refuses the signs and leading spaces that stoull accepts. 4294967296 passes
    // here and fails the range test below.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    unsigned long long v = std::stoull(text);
    if (v > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

const Resources* g_installed = nullptr;
}  // namespace

OemInfoEntry OemInfoEntry::Text(const std::string& text)
{
    OemInfoEntry e;
    // Zero-terminated within the entry.
    std::memcpy(e.bytes, text.data(), std::min(text.size(), kSize - 1));
    return e;
}

OemInfoEntry OemInfoEntry::Word(std::uint32_t value)
{
    OemInfoEntry e;
    // Lowest byte first on any machine: 0x12345678 is stored as 78 56 34 12, the order OemInfoWord
    // reads.
    for (int i = 0; i < 4; ++i)
        e.bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return e;
}

std::map<std::uint32_t, std::string> Resources::ParseStrings(const std::string& text)
{
    std::map<std::uint32_t, std::string> strings;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so that the number in the error
        // matches the file.
        ++number;
        // getline cuts at the newline only; the carriage return of a Windows line end would
        // otherwise become part of the string.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t tab = line.find('\t');
        // Without a tab this takes the whole line, and the next test refuses it before tab + 1 is
        // used.
        std::optional<std::uint32_t> id = ParseId(line.substr(0, tab));
        if (tab == std::string::npos || !id)
            throw std::runtime_error("string table line " + std::to_string(number) + " has no id and tab");
        // Later tabs stay in the text, and a repeated id keeps its last text.
        strings[*id] = Unescape(line.substr(tab + 1));
    }
    return strings;
}

Resources Resources::Open(const std::string& folder)
{
    Resources r;
    r.folder_ = folder;
    auto strings = detail::ReadBoundedFile(folder + "/strings.txt", kMaxStringTable);
    if (!strings)
        throw std::runtime_error(folder + "/strings.txt cannot be read");
    r.strings_ = ParseStrings(AsText(*strings));

    auto oem = detail::ReadBoundedFile(folder + "/OEM_INFO", kMaxOemInfo);
    if (!oem)
        throw std::runtime_error(folder + "/OEM_INFO cannot be read");
    // The readers find an entry at index times the entry size, so a cut-off last entry is refused
    // here. An empty file passes and gives no entries.
    if (oem->size() % OemInfoEntry::kSize != 0)
        throw std::runtime_error(folder + "/OEM_INFO is not a whole number of 16-byte entries");
    r.oemInfo_ = std::move(*oem);

    if (auto list = detail::ReadBoundedFile(folder + "/cursors.txt", kMaxCursorList)) {
        std::istringstream in(AsText(*list));
        std::string idText;
        int x = 0;
        int y = 0;
        // Fields are split at any white space. The list ends without an error at the first x or y
        // that is not a number, while a bad id skips only its own entry.
        while (in >> idText >> x >> y) {
            if (auto id = ParseId(idText))
                r.cursors_[*id] = Cursor{folder + "/cursors/" + idText + ".bmp", x, y};
        }
    }
    return r;
}

std::optional<std::string> Resources::String(std::uint32_t id) const
{
    auto it = strings_.find(id);
    if (it == strings_.end())
        return std::nullopt;
    return it->second;
}

std::string Resources::StringOr(std::uint32_t id, const std::string& fallback) const
{
    return String(id).value_or(fallback);
}

void Resources::SetOemInfo(const std::vector<OemInfoEntry>& entries)
{
    oemInfo_.clear();
    for (const OemInfoEntry& e : entries)
        oemInfo_.insert(oemInfo_.end(), std::begin(e.bytes), std::end(e.bytes));
}

std::optional<std::string> Resources::OemInfoText(std::size_t index) const
{
    if (index >= OemInfoCount())
        return std::nullopt;
    const char* entry = reinterpret_cast<const char*>(oemInfo_.data() + index * OemInfoEntry::kSize);
    // An entry that fills all 16 bytes has no terminator: the text stops at the entry's end.
    return std::string(entry, strnlen(entry, OemInfoEntry::kSize));
}

std::optional<std::uint32_t> Resources::OemInfoWord(std::size_t index) const
{
    if (index >= OemInfoCount())
        return std::nullopt;
    const std::uint8_t* p = oemInfo_.data() + index * OemInfoEntry::kSize;
    // The top byte is widened to unsigned first: as an int, a value of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

std::optional<std::string> Resources::BitmapPath(std::uint32_t id) const
{
    // An object that was not opened from a folder has no path to build on; without this test the
    // path would start at the root.
    if (folder_.empty())
        return std::nullopt;
    std::string path = folder_ + "/bitmaps/" + std::to_string(id) + ".bmp";
    // Opened only to learn whether the file can be read. BitmapBytes opens the path again, so it
    // can still come back empty after this succeeded.
    platform::DiskFile probe;
    if (!probe.TryOpen(path, platform::DiskFile::Mode::Read))
        return std::nullopt;
    return path;
}

std::optional<std::vector<std::uint8_t>> Resources::BitmapBytes(std::uint32_t id) const
{
    auto path = BitmapPath(id);
    if (!path)
        return std::nullopt;
    return detail::ReadBoundedFile(*path, kMaxBitmap);
}

std::optional<Resources::Cursor> Resources::CursorResource(std::uint32_t id) const
{
    auto it = cursors_.find(id);
    if (it == cursors_.end())
        return std::nullopt;
    return it->second;
}

void WriteOemInfo(const std::string& path, const std::vector<OemInfoEntry>& entries)
{
    platform::DiskFile file(path, platform::DiskFile::Mode::Write);
    // Entries follow each other with no header or count, the layout Open expects of OEM_INFO.
    for (const OemInfoEntry& e : entries)
        file.Write(e.bytes, OemInfoEntry::kSize);
    file.Close();
}

const Resources& ProgramResources()
{
    // Stands in while nothing is installed, so callers need no null test and their lookups find
    // nothing.
    static const Resources empty;
    return g_installed ? *g_installed : empty;
}

void SetProgramResources(const Resources* resources)
{
    g_installed = resources;
}

std::optional<Resources> LoadProgramResources(const std::string& programDirectory)
{
    try {
        return Resources::Open(programDirectory + "/" + kResourceFolderName);
    } catch (const std::exception&) {
        platform::Ui().MessageBox(std::string("Failed to load \"") + kResourceFolderName + "\"", platform::kMbOk);
        return std::nullopt;
    }
}

}  // namespace korvalin::uikit
