#include "loader/EncoderCommandLine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "loader/DistributionFile.h"
#include "platform/Text.h"

namespace korvalin {


namespace {

/// A unit type: decimal digits only, of a value that fits 32 bits ("-1" is not 4294967295).
bool ParseUnitType(const std::string& text, std::uint32_t& value)
{
    std::uint64_t read = 0;
    if (text.empty())
        return false;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        read = read * 10 + static_cast<std::uint64_t>(c - '0');
        if (read > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::uint32_t>(read);
    return true;
}

/// A product code, read as the header reader reads the file's four characters: only the last
/// four count, and any character that is no hexadecimal digit ends the number ("1A3Z" is 0x1A3).
std::uint16_t ParseProductCodeOption(std::string_view text)
{
    constexpr std::size_t kCounted = 4;
    return ParseProductCode(text.size() > kCounted ? text.substr(text.size() - kCounted) : text);
}

/// Digits with a decimal fraction, at least one digit: "1.05", "2", ".5", "3.". No sign,
/// exponent or hexadecimal form: such a text is no version number of the encoder's.
bool IsDecimalWithFraction(std::string_view text)
{
    bool digit = false;
    bool point = false;
    for (char c : text) {
        if (IsDigit(c))
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

/// What a required value reads as when it holds the mark of a value not given.
const char* NotGivenText(char letter)
{
    switch (letter) {
    case 'p':
        return "FFFF";
    case 'f':
        return "65535";
    default:
        return "655.35";
    }
}

}  // namespace

bool ParseEncoderVersion(const std::string& text, std::uint32_t& value)
{
    // The whole text is the number: "abc" is no version 0, nor "1.5x" version 1.5, nor "0x10"
    // version 16.
    if (!IsDecimalWithFraction(text))
        return false;
    const double read = std::strtod(text.c_str(), nullptr);
    double scaled = std::floor(read * 100 + 0.5);
    // A negative, huge or not-a-number value has no 32-bit form: converting it is undefined.
    if (!(scaled >= 0 && scaled <= 4294967295.0))
        return false;
    value = static_cast<std::uint32_t>(scaled);
    return true;
}

bool EncoderCommandLine::Parse(const std::vector<std::string>& arguments, EncoderOptions& options)
{
    if (arguments.empty())
        return false;
    openFiles_.clear();
    given_.clear();
    return ParseWords(arguments, options) && Complete(options);
}

bool EncoderCommandLine::Complete(const EncoderOptions& options)
{
    if (options.IsComplete())
        return true;
    const std::pair<char, bool> required[] = {
        {'o', !options.outputName.empty()},
        {'p', options.productCode != EncoderOptions::kNotGiven},
        {'f', options.unitType != EncoderOptions::kNotGiven},
        {'v', options.applicationVersion != EncoderOptions::kNotGiven},
        {'s', options.designerVersion != EncoderOptions::kNotGiven},
    };
    for (const auto& [letter, present] : required) {
        if (present)
            continue;
        // An empty output name is no name at all.
        auto given = given_.find(letter);
        if (given == given_.end() || letter == 'o')
            out_ << Format("Option -%c is missing\n", letter);
        else
            out_ << Format("Option -%c: \"%s\" is %s, which stands for a value not given\n", letter,
                           given->second.c_str(), NotGivenText(letter));
    }
    return false;
}

bool EncoderCommandLine::ParseWords(const std::vector<std::string>& words, EncoderOptions& options)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.empty())
            continue;
        if (word[0] == '@') {
            if (!ParseOptionFile(word.substr(1), options))
                return false;
            continue;
        }
        if (word[0] != '-')
            continue;
        const char letter = word.size() > 1 ? word[1] : '\0';
        if (std::string_view("iopfvs").find(letter) == std::string_view::npos || letter == '\0') {
            out_ << Format("Unknown option type \"%s\"\n", std::string(letter ? 1 : 0, letter).c_str());
            return false;
        }
        if (i + 1 >= words.size())
            return false;
        if (!ParseOption(letter, words[++i], options))
            return false;
    }
    return true;
}

bool EncoderCommandLine::ParseOption(char letter, const std::string& value, EncoderOptions& options)
{
    bool good = true;
    const char* expected = "";
    given_[letter] = value;
    switch (letter) {
    case 'i':
        options.inputName = value;
        return true;
    case 'o':
        options.outputName = value;
        return true;
    case 'p':
        options.productCode = ParseProductCodeOption(value);
        return true;
    case 'f':
        good = ParseUnitType(value, options.unitType);
        expected = "a unit type from 0 to 4294967295";
        break;
    case 'v':
    case 's':
        good = ParseEncoderVersion(value, letter == 'v' ? options.applicationVersion : options.designerVersion);
        expected = "a decimal version from 0 to 42949672.95";
        break;
    default:
        return false;
    }
    // A value that is no number of its field is refused, never written as some other number.
    if (!good)
        out_ << Format("Option -%c: \"%s\" is not %s\n", letter, value.c_str(), expected);
    return good;
}

bool EncoderCommandLine::Invalid(const std::string& name)
{
    out_ << Format("Option File \"%s\" is invalid\n", name.c_str());
    return false;
}

bool EncoderCommandLine::ParseOptionFile(const std::string& name, EncoderOptions& options)
{
    // Option files may name option files: a file met again inside itself, or a chain deeper
    // than the bound, is reported instead of being read without end.
    std::error_code error;
    std::string key = std::filesystem::weakly_canonical(name, error).string();
    if (error)
        key = name;
    if (std::find(openFiles_.begin(), openFiles_.end(), key) != openFiles_.end()) {
        out_ << Format("Option File \"%s\" includes itself\n", name.c_str());
        return Invalid(name);
    }
    if (openFiles_.size() >= kMaxOptionFileDepth) {
        out_ << Format("Option Files nest deeper than %d files at \"%s\"\n", static_cast<int>(kMaxOptionFileDepth),
                       name.c_str());
        return Invalid(name);
    }
    std::vector<std::string> words;
    if (!ReadOptionWords(name, words))
        return Invalid(name);
    openFiles_.push_back(key);
    bool parsed = ParseWords(words, options);
    openFiles_.pop_back();
    return parsed || Invalid(name);
}

bool EncoderCommandLine::ReadOptionWords(const std::string& name, std::vector<std::string>& words)
{
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        out_ << Format("Could not open option file \"%s\"\n", name.c_str());
        return false;
    }
    std::string word;
    auto endWord = [&] {
        if (!word.empty())
            words.push_back(std::move(word));
        word.clear();
        return words.size() <= kMaxOptionFileWords;
    };
    try {
        for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
            const char c = *it;
            if (c == ' ' || c == '\n') {
                if (!endWord())
                    return false;
            } else if (std::isprint(static_cast<unsigned char>(c))) {
                // Words are stored in fixed fields: a longer one does not fit and is refused.
                if (word.size() == kMaxOptionWordLength)
                    return false;
                word.push_back(c);
            }
        }
    } catch (const std::ios_base::failure&) {
        // A name that opens but cannot be read, such as a folder's.
        out_ << Format("Could not read option file \"%s\"\n", name.c_str());
        return false;
    }
    return endWord();
}

}  // namespace korvalin
