#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvalin {

/// @brief The text functions the test harness takes words, fields and numbers out of lines with.
///
/// A word is a run of characters other than the blank (0x20); tabs are ordinary characters.
/// Word numbers of GetWord, ReplaceWord, WordNumber and ValueAfterChar count a line that begins
/// with a blank as having an empty word 0; the "visible" numbers of FindWordStart, FindWordEnd,
/// GetRestAfterWord and TruncateAtWord skip leading blanks first. Functions return 1 or 0 where
/// the harness expects a flag. No state: make one where needed.
class cStringFunctions {
public:
    /// Word n, runs of blanks separating words; 0 when the line has fewer than n + 1 words.
    int GetWord(std::string_view line, int n, std::string& out) const;
    /// Position of the first character of visible word n, or -1. Only tests call it.
    int FindWordStart(std::string_view line, int n) const;
    /// Position of the last character of visible word n when a blank follows it, else -1.
    int FindWordEnd(std::string_view line, int n) const;
    /// The text after visible word n, from the blank after it (keepBlanks) or after all the
    /// blanks after it; 0 when no blank follows the word.
    int GetRestAfterWord(std::string_view line, std::string& out, int n, bool keepBlanks) const;
    /// line becomes copy cut where copy's visible word n begins; 0 when there is no such word.
    /// Only tests call it.
    int TruncateAtWord(std::string& line, std::string_view copy, int n) const;
    /// Replaces word n of the zero-terminated line in place, everything around it kept; 0 when
    /// the line's length plus the value's length exceeds size, or the result would not fit.
    int ReplaceWord(char* line, std::string_view value, int n, int size) const;
    /// The first comma field that begins with the letter, without the letter; 0 when none.
    /// Only tests call it.
    int FindLetterField(char letter, std::string& out, std::string_view line) const;
    /// The text strictly between the first open character and the next close character.
    int GetBetween(std::string_view line, char open, char close, std::string& out) const;
    /// The decimal number after the first occurrence of the character (blanks skipped): 1, 0
    /// when the character is missing or no digit follows, -1 when the digits give more than
    /// 16 bits hold (out is then left alone).
    int NumberAfterChar(std::string_view line, char character, std::uint16_t& out) const;
    /// The characters after the first two ("0x") as hexadecimal digits: lower-case letters
    /// count from 10 at "a", upper-case from 10 at "A", any other character as a decimal digit;
    /// no character ends the number early. Nothing when the value leaves the 32-bit range on
    /// the way: a script's number never wraps round to another.
    std::optional<std::uint32_t> ParseHex(std::string_view text) const;
    /// A word as a script number, decimal or hexadecimal after "0x": 1 with its value; 0 when
    /// it does not begin with a decimal digit (no number); -1 when it does but is not one, a
    /// decimal followed by other characters ("1e308") or a value beyond 32 bits.
    int ReadNumber(std::string_view text, std::uint32_t& value) const;
    /// Word n as a number (ReadNumber), or -1 when it is missing, does not begin with a decimal
    /// digit or is not a 32-bit number. Callers that must tell a bad number from none use
    /// ReadNumber.
    std::int32_t WordNumber(std::string_view line, int n) const;
    /// Index of the first entry of a null-terminated table that the first word of the text
    /// matches (see the definition), or -1.
    int IndexInTable(std::string_view text, const char* const* table) const;
    /// Skips n double quotes, then takes the text between the next two, at most size - 1
    /// characters of it; 0 when either quote is missing.
    int GetQuoted(std::string_view line, std::string& out, int size, int n) const;
    /// Inside word n, the number after the first occurrence of the character, read up to the
    /// first character that is neither a digit nor "x"; 0 when the word or character is missing.
    /// Only tests call it.
    int ValueAfterChar(std::string_view line, int n, char character, std::int32_t& out) const;
    /// The first point is replaced by the character after it, and the text ends there. Only tests call it.
    void CutAtPoint(std::string& text) const;
};

/// Comma field n of the line, blanks before its first other character dropped; 0 when the
/// line has fewer than n commas or ends right after the n-th. Only tests call it.
int SplitCommaField(int n, std::string& out, std::string_view line);

}  // namespace korvalin
