/*
 * Keeps settings in a text file without caching it: each lookup or change reads the whole file
 * into lines, finds the section's range and scans it for the key. A change edits that list of
 * lines and writes all of it back, so comments, blank lines and unknown entries survive. Because
 * no state is held between calls, an edit made to the file by hand is seen by the next call. A
 * failed write ends in one place, which tells the handler and gives the false that the caller
 * returns. The path helper at the end stands apart and looks at the file system, not at a profile.
 */
#include "platform/Profile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace korvalin::platform {

namespace {
std::string Trim(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    // The cast matters: isspace is undefined for a negative char, which bytes above 127 are where
    // char is signed.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // The size test comes first because std::equal reads b for the whole length of a.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A header's name without its brackets, so "[ Main ]" gives "Main"; nullopt marks an ordinary
// line. "[]" is a header with an empty name.
std::optional<std::string> SectionName(const std::string& line)
{
    std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return Trim(t.substr(1, t.size() - 2));
    return std::nullopt;
}

// Splits "key=value"; comments (;) and lines without '=' give no key.
bool SplitKey(const std::string& line, std::string& key, std::string& value)
{
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';')
        return false;
    // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c". On false, key and
    // value keep what they held, so callers test the result before using them.
    std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Finds [begin, end) of a section's lines (after its header); begin == npos when absent.
std::pair<std::size_t, std::size_t> FindSection(const std::vector<std::string>& lines, const std::string& section)
{
    // The first matching header wins; a later section of the same name is not reached. A header
    // with nothing under it gives begin == end, which differs from an absent section.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(lines[i]);
        if (name && EqualNoCase(*name, section)) {
            std::size_t end = i + 1;
            while (end < lines.size() && !SectionName(lines[end]))
                ++end;
            return {i + 1, end};
        }
    }
    return {std::string::npos, std::string::npos};
}
}  // namespace

Profile::Profile(std::string path) : path_(std::move(path)) {}

std::vector<std::string> Profile::ReadLines() const
{
    std::vector<std::string> lines;
    // A file that cannot be opened gives no lines, so lookups return their fallback and the first
    // write creates the file.
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        // Files with CR LF line ends are accepted; WriteLines puts back plain LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Profile::WriteFailed() const
{
    if (onWriteFailure_)
        onWriteFailure_(*this);
    return false;
}

bool Profile::WriteLines(const std::vector<std::string>& lines) const
{
    // The temporary file lies beside the target, since rename cannot cross file systems; the
    // process id keeps two programs from writing to the same one.
    std::string temp = path_ + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out)
            return WriteFailed();
        for (const auto& l : lines)
            out << l << '\n';
        // Buffered text may reach the disk only here, so a full disk shows up in the test that
        // follows and the old file is left as it was.
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return WriteFailed();
        }
    }
    if (std::rename(temp.c_str(), path_.c_str()) != 0) {
        std::remove(temp.c_str());
        return WriteFailed();
    }
    return true;
}

std::string Profile::GetStringUnquoted(const std::string& section, const std::string& key,
                                       const std::string& fallback) const
{
    // GetString has already taken off one matching pair, so this deals with what is left, in the
    // fallback too. A stored ""/a" becomes "/a and then /a.
    std::string text = GetString(section, key, fallback);
    const std::size_t first = text.find_first_not_of('"');
    if (first == std::string::npos)
        return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of('"') + 1);
    return text;
}

std::string Profile::GetString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    auto lines = ReadLines();
    auto [begin, end] = FindSection(lines, section);
    if (begin == std::string::npos)
        return fallback;
    std::string k, v;
    for (std::size_t i = begin; i < end; ++i) {
        if (SplitKey(lines[i], k, v) && EqualNoCase(k, key)) {
            // The size test keeps a value of one lone quote from counting as both ends of a pair.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return fallback;
}

int Profile::GetInt(const std::string& section, const std::string& key, int fallback) const
{
    std::string v = GetString(section, key, {});
    // A key that is present but empty counts as absent here.
    if (v.empty())
        return fallback;
    // Like the platform's profile reader: leading digits count, anything else reads as 0.
    try {
        std::size_t used = 0;
        long n = std::stol(v, &used, 10);
        return static_cast<int>(n);
    } catch (...) {
        // stol throws when no digits lead the text or the number does not fit a long: "12abc"
        // reads as 12, "abc" as 0, not as the fallback.
        return 0;
    }
}

bool Profile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    auto lines = ReadLines();
    auto [begin, end] = FindSection(lines, section);
    std::string entry = key + "=" + value;
    if (begin == std::string::npos) {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
        return WriteLines(lines);
    }
    std::string k, v;
    for (std::size_t i = begin; i < end; ++i) {
        if (SplitKey(lines[i], k, v) && EqualNoCase(k, key)) {
            // The whole line is replaced, so the key takes the caller's spelling. Only the first
            // of duplicate keys changes, the same one that GetString reads.
            lines[i] = entry;
            return WriteLines(lines);
        }
    }
    // Append after the section's last non-blank line.
    std::size_t at = end;
    // Blank lines that separate this section from the next stay below the new entry. Stopping at
    // begin puts the entry right under the header when the section holds nothing but blanks.
    while (at > begin && Trim(lines[at - 1]).empty())
        --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return WriteLines(lines);
}

bool Profile::WriteInt(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

// A missing section or key counts as success and leaves the file unwritten. Only the first match
// goes, so a duplicate further down becomes the one that is read.
bool Profile::DeleteKey(const std::string& section, const std::string& key)
{
    auto lines = ReadLines();
    auto [begin, end] = FindSection(lines, section);
    if (begin == std::string::npos)
        return true;
    std::string k, v;
    for (std::size_t i = begin; i < end; ++i) {
        if (SplitKey(lines[i], k, v) && EqualNoCase(k, key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return WriteLines(lines);
        }
    }
    return true;
}

std::vector<std::string> Profile::GetKeys(const std::string& section) const
{
    std::vector<std::string> keys;
    auto lines = ReadLines();
    auto [begin, end] = FindSection(lines, section);
    if (begin == std::string::npos)
        return keys;
    std::string k, v;
    // Keys come in file order with their stored spelling, duplicates included.
    for (std::size_t i = begin; i < end; ++i)
        if (SplitKey(lines[i], k, v))
            keys.push_back(k);
    return keys;
}

std::string NormalizeDirectoryPath(const std::string& path)
{
    const std::size_t first = path.find_first_not_of('"');
    if (first == std::string::npos)
        return {};
    std::string text = path.substr(first);
    // A character other than a quote is known to exist by now, so the search succeeds and text is
    // not empty.
    text.erase(text.find_last_not_of('"') + 1);
    if (text.empty() || text.back() == '/')
        return text;
    const std::size_t slash = text.find_last_of('/');
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    const std::size_t dot = last.find('.');
    // A leading dot is no extension, so ".config" and ".." stay folders, and neither is a name
    // ending in a dot.
    const bool hasExtension = dot != std::string::npos && dot != 0 && last.back() != '.';
    std::error_code error;
    // The error_code overloads turn a missing or unreadable path into false instead of an
    // exception. With nothing on disk, "/u/plan.ini" gives "/u/" and "/u/plans" gives "/u/plans/".
    const bool namesFile = std::filesystem::is_regular_file(text, error) ||
                           (hasExtension && !std::filesystem::is_directory(text, error));
    if (namesFile)
        return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    return text + '/';
}

}  // namespace korvalin::platform
