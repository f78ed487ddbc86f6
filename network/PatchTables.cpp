/*
 * Reads upgrade tables from numbered files as 32-bit words, parses them into structures, and turns
 * such structures back into words for writing. Loading and parsing are separate steps:
 * LoadPatchResource checks only the file's size and byte count, and the two Parse functions judge
 * the content. Each Encode function emits the layout its Parse counterpart reads, so a change to
 * one side must be matched on the other. Parsing runs through WordReader, whose bounds checks come
 * before any resize driven by a count from the file. Failures come back as an empty optional with
 * a message in `error`, or as false from the writer.
 */
#include "network/PatchTables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace korvalin {

namespace {

// The shipped tables are a few kilobytes; anything far larger is not an upgrade table.
constexpr long kMaxPatchBytes = 1L << 20;

/// Reads words one at a time, each read checked against the end.
class WordReader {
public:
    // Both limits are clamped, `end` to the vector's size and `from` to `end`, so at_ <= end_
    // holds from the start and the subtraction in Holds cannot wrap.
    explicit WordReader(const std::vector<std::uint32_t>& words, std::size_t from = 0, std::size_t end = SIZE_MAX)
        : words_(words), end_(std::min(end, words.size())), at_(std::min(from, end_))
    {
    }
    bool Read(std::uint32_t& out)
    {
        if (at_ >= end_)
            return false;
        // Position advances only on success; a failed read leaves both it and `out` untouched.
        out = words_[at_++];
        return true;
    }
    /// Whether `count` more groups of `each` words can be there.
    bool Holds(std::uint64_t count, std::uint64_t each) const { return count * each <= end_ - at_; }
    std::size_t Position() const { return at_; }

private:
    // Held by reference, so the vector must outlive the reader.
    const std::vector<std::uint32_t>& words_;
    std::size_t end_;
    std::size_t at_;
};

/// One table at `at`: entry count, the length in words of the rest, the entries. `next` is
/// where the following table begins.
bool ReadCodeTable(const std::vector<std::uint32_t>& words, std::size_t at, std::vector<MethodCodeEntry>& table,
                   std::size_t& next)
{
    WordReader head(words, at);
    std::uint32_t count = 0, length = 0;
    if (!head.Read(count) || !head.Read(length) || !head.Holds(length, 1))
        return false;
    // The next table's start comes from the stored length, not from where the entries stop, so
    // surplus words inside a table are skipped. With count 1 and length 4 at word 0, the entries
    // start at word 2 and `next` is 6.
    next = head.Position() + length;
    // A second reader ending at `next` keeps a wrong entry or pair count from running into the
    // following table.
    WordReader in(words, head.Position(), next);
    // An entry takes at least two words, its class key and its pair count, so this rejects an
    // impossible count before the loop starts.
    if (!in.Holds(count, 2))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        MethodCodeEntry entry;
        std::uint32_t pairs = 0;
        // Checking the pair count against the words left keeps the resize below bounded by the
        // file's size. In a table of length 4, an entry claiming two pairs fails: two words remain
        // and four are needed.
        if (!in.Read(entry.classKey) || !in.Read(pairs) || !in.Holds(pairs, 2))
            return false;
        entry.pairs.resize(pairs);
        for (auto& [oldCode, newCode] : entry.pairs)
            if (!in.Read(oldCode) || !in.Read(newCode))
                return false;
        table.push_back(std::move(entry));
    }
    return true;
}

void EncodeCodeTable(const std::vector<MethodCodeEntry>& table, std::vector<std::uint32_t>& out)
{
    out.push_back(static_cast<std::uint32_t>(table.size()));
    // The length is not known until the entries are written, so a zero holds its place and is
    // overwritten at the end.
    const std::size_t lengthAt = out.size();
    out.push_back(0);
    for (const MethodCodeEntry& entry : table) {
        out.push_back(entry.classKey);
        out.push_back(static_cast<std::uint32_t>(entry.pairs.size()));
        for (auto [oldCode, newCode] : entry.pairs) {
            out.push_back(oldCode);
            out.push_back(newCode);
        }
    }
    // Counts the words after the length slot. For one entry with one pair, the slot is at index 1
    // and the size is 6, giving 6 - 1 - 1 = 4.
    out[lengthAt] = static_cast<std::uint32_t>(out.size() - lengthAt - 1);
}

std::string Damaged(std::uint32_t id)
{
    return "The upgrade table PATCH " + std::to_string(id) + " is damaged.";
}

}  // namespace

std::optional<std::vector<std::uint32_t>> LoadPatchResource(const std::string& folder, std::uint32_t id,
                                                            std::string& error)
{
    const std::string path = folder + "/PATCH/" + std::to_string(id);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    const long size = std::ftell(file.get());
    // A file must be a whole number of 4-byte words. An empty file passes here and yields no
    // words, which both parsers then reject because they cannot read a count.
    if (size < 0 || size > kMaxPatchBytes || size % 4 != 0) {
        error = Damaged(id);
        return std::nullopt;
    }
    std::rewind(file.get());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    std::vector<std::uint32_t> words(bytes.size() / 4);
    // Words are assembled from the low byte up, so the result does not depend on the host's byte
    // order: 18 08 00 00 in hex becomes 0x0818, or 2072.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint32_t>(bytes[4 * i]) | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                   static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    return words;
}

// Opening with "wb" empties an existing file first, so a false return after that point can leave a
// partial file behind.
bool WritePatchResource(const std::string& path, const std::vector<std::uint32_t>& words)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    for (std::uint32_t w : words) {
        // Low byte first, matching how LoadPatchResource puts words together.
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                                   static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24)};
        if (std::fwrite(b, 1, 4, file.get()) != 4)
            return false;
    }
    // Flushing here lets a failed write of buffered data reach the caller; the result of the
    // fclose run by the unique_ptr is not seen.
    return std::fflush(file.get()) == 0;
}

std::optional<MethodCodeTables> ParseMethodCodeTables(const std::vector<std::uint32_t>& words, std::string& error)
{
    // Table 2 follows table 1 right after it; a file that ends after table 1 has no table 2.
    MethodCodeTables tables;
    std::size_t next = 0;
    bool ok = ReadCodeTable(words, 0, tables.objects, next);
    // Any word left after table 1 must begin a full table 2, so a single stray word fails. Words
    // after table 2 are ignored.
    if (ok && next < words.size())
        ok = ReadCodeTable(words, next, tables.devices, next);
    if (!ok) {
        error = Damaged(kPatchMethodCodes);
        return std::nullopt;
    }
    return tables;
}

std::optional<std::vector<StoredValueGroup>> ParseStoredValueTables(const std::vector<std::uint32_t>& words,
                                                                    std::string& error)
{
    std::vector<StoredValueGroup> groups;
    WordReader in(words);
    std::uint32_t groupCount = 0;
    // The smallest group is two words, a zero mapping count and a zero class count. From here on
    // `ok` guards every read and loop, so the first failure stops further reading and the partly
    // built groups are dropped at the end.
    bool ok = in.Read(groupCount) && in.Holds(groupCount, 2);
    for (std::uint32_t g = 0; ok && g < groupCount; ++g) {
        StoredValueGroup group;
        std::uint32_t mappings = 0, classes = 0;
        ok = in.Read(mappings) && in.Holds(mappings, 1);
        if (ok)
            group.mappings.resize(mappings);
        for (std::uint32_t& m : group.mappings)
            ok = ok && in.Read(m);
        // A class needs at least two words, its key and its code count, even when it lists no
        // codes.
        ok = ok && in.Read(classes) && in.Holds(classes, 2);
        for (std::uint32_t c = 0; ok && c < classes; ++c) {
            StoredValueClass entry;
            std::uint32_t codes = 0;
            ok = in.Read(entry.classKey) && in.Read(codes) && in.Holds(codes, 1);
            if (ok)
                entry.codes.resize(codes);
            for (std::uint32_t& code : entry.codes)
                ok = ok && in.Read(code);
            group.classes.push_back(std::move(entry));
        }
        groups.push_back(std::move(group));
    }
    if (!ok) {
        error = Damaged(kPatchStoredValues);
        return std::nullopt;
    }
    return groups;
}

// Table 2 is written even when empty, as a zero count and a zero length. The shipped tables encode
// to 1, 4, 304, 1, 2072, 4096, 0, 0.
std::vector<std::uint32_t> EncodeMethodCodeTables(const MethodCodeTables& tables)
{
    std::vector<std::uint32_t> out;
    EncodeCodeTable(tables.objects, out);
    EncodeCodeTable(tables.devices, out);
    return out;
}

// Unlike the method code tables, groups carry no length word, so a reader finds each group only by
// walking the counts of those before it. The shipped group encodes to 1, 2, its two mappings, 1,
// 304, 1, 4096.
std::vector<std::uint32_t> EncodeStoredValueTables(const std::vector<StoredValueGroup>& groups)
{
    std::vector<std::uint32_t> out{static_cast<std::uint32_t>(groups.size())};
    for (const StoredValueGroup& group : groups) {
        out.push_back(static_cast<std::uint32_t>(group.mappings.size()));
        out.insert(out.end(), group.mappings.begin(), group.mappings.end());
        out.push_back(static_cast<std::uint32_t>(group.classes.size()));
        for (const StoredValueClass& entry : group.classes) {
            out.push_back(entry.classKey);
            out.push_back(static_cast<std::uint32_t>(entry.codes.size()));
            out.insert(out.end(), entry.codes.begin(), entry.codes.end());
        }
    }
    return out;
}

// The renumbering known for the oldest designs: the level code of class key 304 moved from
// 2072 to 4096, and its on/off states were inverted at the same time.
MethodCodeTables ShippedMethodCodeTables()
{
    MethodCodeTables tables;
    tables.objects.push_back({304, {{2072, 4096}}});
    return tables;
}

std::vector<StoredValueGroup> ShippedStoredValueTables()
{
    StoredValueGroup group;
    group.mappings = {0x00010000u, 0x00000001u};
    // The class is listed under 4096, the new code from ShippedMethodCodeTables, not under 2072;
    // the two functions must stay in step if that code changes.
    group.classes.push_back({304, {4096}});
    return {group};
}

}  // namespace korvalin
