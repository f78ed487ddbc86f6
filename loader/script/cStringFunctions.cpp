/*
 * Cuts words, comma fields, quoted texts and numbers out of single lines of text. Word lookups all
 * go through one scanner, which yields a start and an exclusive end; the public methods differ in
 * whether leading blanks are skipped first and in what they do with that span. Numbers follow a
 * similar path: a word is cut out, then read as decimal or hexadecimal with a range check at each
 * digit. Outputs are written only after the checks have passed, so a caller's variable keeps its
 * old value when a method reports failure.
 */
#include "loader/script/cStringFunctions.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace korvalin {

namespace {

constexpr char kBlank = ' ';


// Returns line.size() when only blanks remain, so callers must check the position before they
// index with it.
std::size_t SkipBlanks(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && line[pos] == kBlank)
        ++pos;
    return pos;
}

std::size_t SkipWord(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && line[pos] != kBlank)
        ++pos;
    return pos;
}

/// Start and end (exclusive) of word n counted from pos, where word 0 begins at pos itself.
bool WordFrom(std::string_view line, std::size_t pos, int n, std::size_t& start, std::size_t& end)
{
    // An empty line has no word 0, not even an empty one.
    if (n < 0 || pos >= line.size())
        return false;
    for (int k = 0; k < n; ++k) {
        // If pos stands on a blank, SkipWord does not move and only the blanks are passed. In " ab
        // cd" word 0 is therefore empty, word 1 is "ab" and word 2 is "cd". Blanks at the end of a
        // line add no further word.
        pos = SkipBlanks(line, SkipWord(line, pos));
        if (pos >= line.size())
            return false;
    }
    start = pos;
    end = SkipWord(line, pos);
    return true;
}

bool WordSpan(std::string_view line, int n, std::size_t& start, std::size_t& end)
{
    return WordFrom(line, 0, n, start, end);
}

// Skips leading blanks before counting, so word 0 of " ab" is "ab", where WordSpan gives an empty
// word.
bool VisibleWordSpan(std::string_view line, int n, std::size_t& start, std::size_t& end)
{
    return WordFrom(line, SkipBlanks(line, 0), n, start, end);
}

/// The decimal digits at the start of the text; nothing when their value does not fit 32 bits
/// (a number never wraps round to a small one). `end` is where the digits stop.
std::optional<std::uint32_t> DecimalValue(std::string_view text, std::size_t& end)
{
    // Wider than the result on purpose: the value is at most 0xFFFFFFFF before each step, so ten
    // times that plus a digit still fits and the check sees the true value. Without any digit the
    // result is 0 with end at 0, so callers test for a first digit or look at end.
    std::uint64_t value = 0;
    for (end = 0; end < text.size() && IsDigit(text[end]); ++end) {
        value = value * 10 + static_cast<std::uint64_t>(text[end] - '0');
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

int cStringFunctions::GetWord(std::string_view line, int n, std::string& out) const
{
    std::size_t start = 0, end = 0;
    if (!WordSpan(line, n, start, end))
        return 0;
    out.assign(line.substr(start, end - start));
    return 1;
}

int cStringFunctions::FindWordStart(std::string_view line, int n) const
{
    std::size_t start = 0, end = 0;
    return VisibleWordSpan(line, n, start, end) ? static_cast<int>(start) : -1;
}

int cStringFunctions::FindWordEnd(std::string_view line, int n) const
{
    std::size_t start = 0, end = 0;
    if (!VisibleWordSpan(line, n, start, end) || end >= line.size())
        return -1;
    return static_cast<int>(end) - 1;
}

int cStringFunctions::GetRestAfterWord(std::string_view line, std::string& out, int n, bool keepBlanks) const
{
    int last = FindWordEnd(line, n);
    // Position 0 is a valid end, that of a one-character word at the start of the line, so only
    // negative values mean failure.
    if (last < 0)
        return 0;
    std::size_t pos = static_cast<std::size_t>(last) + 1;
    out.assign(line.substr(keepBlanks ? pos : SkipBlanks(line, pos)));
    return 1;
}

int cStringFunctions::TruncateAtWord(std::string& line, std::string_view copy, int n) const
{
    int start = FindWordStart(copy, n);
    if (start < 0)
        return 0;
    // Blanks before the word are kept: "ab  cd" cut at word 1 becomes "ab  ".
    line.assign(copy.substr(0, static_cast<std::size_t>(start)));
    return 1;
}

int cStringFunctions::ReplaceWord(char* line, std::string_view value, int n, int size) const
{
    if (!line || size < 1)
        return 0;
    const std::size_t length = std::strlen(line);
    // The length of the old word is not deducted here, so a result that would fit can still be
    // refused. With size 8, putting "xyzw" for "ab" in "ab cd" needs 8 bytes, but 5 + 4 exceeds 8
    // and the line stays as it is.
    if (length + value.size() > static_cast<std::size_t>(size))
        return 0;
    std::size_t start = 0, end = 0;
    if (!WordSpan(std::string_view(line, length), n, start, end))
        return 0;
    // An empty word 0 grows the line by the whole value: the terminator must still fit.
    const std::size_t result = length - (end - start) + value.size();
    if (result + 1 > static_cast<std::size_t>(size))
        return 0;
    // The tail moves first, terminator included, because a longer value would otherwise overwrite
    // it. Source and target may overlap, hence memmove. The value must not point into the line
    // itself, since this move shifts those bytes before they are copied.
    std::memmove(line + start + value.size(), line + end, length - end + 1);
    std::memcpy(line + start, value.data(), value.size());
    return 1;
}

int SplitCommaField(int n, std::string& out, std::string_view line)
{
    std::size_t pos = 0;
    for (int k = 0; k < n; ++k) {
        std::size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos)
            return 0;
        pos = comma + 1;
    }
    // Only a line that ends right at the comma fails here. An empty field between two commas, or
    // one made of blanks, returns 1 with an empty text.
    if (pos >= line.size())
        return 0;
    pos = SkipBlanks(line, pos);
    std::size_t end = std::min(line.find(',', pos), line.size());
    out.assign(line.substr(pos, end - pos));
    return 1;
}

int cStringFunctions::FindLetterField(char letter, std::string& out, std::string_view line) const
{
    const int commas = static_cast<int>(std::count(line.begin(), line.end(), ','));
    std::string field;
    // There is one more field than there are commas, hence <=. With letter b, "a1, b22" has one
    // comma, and field 1 gives "22".
    for (int n = 0; n <= commas; ++n) {
        if (SplitCommaField(n, field, line) && !field.empty() && field[0] == letter) {
            out = field.substr(1);
            return 1;
        }
    }
    return 0;
}

int cStringFunctions::GetBetween(std::string_view line, char open, char close, std::string& out) const
{
    std::size_t first = line.find(open);
    if (first == std::string_view::npos)
        return 0;
    // The search starts behind the opening character, so open and close may be the same character.
    std::size_t last = line.find(close, first + 1);
    if (last == std::string_view::npos)
        return 0;
    out.assign(line.substr(first + 1, last - first - 1));
    return 1;
}

int cStringFunctions::NumberAfterChar(std::string_view line, char character, std::uint16_t& out) const
{
    std::size_t pos = line.find(character);
    if (pos == std::string_view::npos)
        return 0;
    pos = SkipBlanks(line, pos + 1);
    // DecimalValue would report 0 for a missing number, so the first digit is checked here.
    // Characters after the digits are ignored: "[ 12]" read after "[" gives 12.
    if (pos >= line.size() || !IsDigit(line[pos]))
        return 0;
    std::size_t end = 0;
    const std::optional<std::uint32_t> value = DecimalValue(line.substr(pos), end);
    if (!value || *value > 0xFFFF)
        return -1;
    out = static_cast<std::uint16_t>(*value);
    return 1;
}

std::optional<std::uint32_t> cStringFunctions::ParseHex(std::string_view text) const
{
    // Any character counts as a digit, so a step may also take the value below 0.
    std::int64_t value = 0;
    // Starts behind the two prefix characters without looking at them; a text with nothing after
    // them gives 0. "0x1F" runs 1, then 1 * 16 + 15 = 31.
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        int digit = c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c - '0';
        value = value * 16 + digit;
        if (value < 0 || value > 0xFFFFFFFF)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

int cStringFunctions::ReadNumber(std::string_view text, std::uint32_t& value) const
{
    if (text.empty() || !IsDigit(text[0]))
        return 0;
    std::optional<std::uint32_t> read;
    if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X')) {
        read = ParseHex(text);
    } else {
        std::size_t end = 0;
        read = DecimalValue(text, end);
        // "1e308" or "2.5" is not the number 1 or 2.
        if (end != text.size())
            read.reset();
    }
    if (!read)
        return -1;
    value = *read;
    return 1;
}

std::int32_t cStringFunctions::WordNumber(std::string_view line, int n) const
{
    std::string word;
    std::uint32_t value = 0;
    // Both 0 (no number) and -1 (bad number) from ReadNumber end up as -1 here. The cast below
    // keeps the 32 bits, so 0xFFFFFFFF comes out as -1 too.
    if (!GetWord(line, n, word) || ReadNumber(word, value) <= 0)
        return -1;
    return static_cast<std::int32_t>(value);
}

int cStringFunctions::IndexInTable(std::string_view text, const char* const* table) const
{
    if (!table)
        return -1;
    const std::string_view word = text.substr(0, std::min(text.find(kBlank), text.size()));
    for (int i = 0; table[i]; ++i) {
        const std::string_view entry(table[i]);
        const std::size_t k = entry.size();
        // A word shorter than the entry has no k characters to hold against it.
        if (k == 0 || word.size() < k)
            continue;
        // Characters are compared as a set, not in order: the first k of the word must each occur
        // somewhere in the entry, and the one after them must not. For the entry "max", the words
        // "max", "max]" and also "axm" match, while "maxa" does not. The first matching entry
        // wins, so table order matters. Empty entries never match but still count in the index.
        auto inEntry = [&](char c) { return entry.find(c) != std::string_view::npos; };
        if (!std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(k), inEntry))
            continue;
        if (word.size() == k || !inEntry(word[k]))
            return i;
    }
    return -1;
}

int cStringFunctions::GetQuoted(std::string_view line, std::string& out, int size, int n) const
{
    // Keeps size - 1 below from going negative and turning into a huge length in the cast.
    if (size < 1)
        return 0;
    std::size_t pos = 0;
    // n counts single quotes, not pairs: the second quoted text of a line is reached with n = 2,
    // and n = 1 gives what stands between the two texts.
    for (int k = 0; k < n; ++k) {
        std::size_t quote = line.find('"', pos);
        if (quote == std::string_view::npos)
            return 0;
        pos = quote + 1;
    }
    std::size_t open = line.find('"', pos);
    if (open == std::string_view::npos)
        return 0;
    std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos)
        return 0;
    out.assign(line.substr(open + 1, std::min(close - open - 1, static_cast<std::size_t>(size - 1))));
    return 1;
}

int cStringFunctions::ValueAfterChar(std::string_view line, int n, char character, std::int32_t& out) const
{
    std::string word;
    if (!GetWord(line, n, word))
        return 0;
    std::size_t pos = word.find(character);
    if (pos == std::string::npos)
        return 0;
    std::size_t end = pos + 1;
    while (end < word.size() && (IsDigit(word[end]) || word[end] == 'x' || word[end] == 'X'))
        ++end;
    // When no digit follows the character, out becomes -1 and the method still returns 1.
    out = WordNumber(std::string_view(word).substr(pos + 1, end - pos - 1), 0);
    return 1;
}

void cStringFunctions::CutAtPoint(std::string& text) const
{
    std::size_t point = text.find('.');
    if (point == std::string::npos)
        return;
    // Keeps one decimal and drops the point, so "12.59" becomes "125". A point at the very end is
    // just removed, and a text without one is left unchanged.
    if (point + 1 < text.size()) {
        text[point] = text[point + 1];
        text.resize(point + 1);
    } else {
        text.resize(point);
    }
}

}  // namespace korvalin
