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


bool ParseEncoderVersion(const std::string& text, std::uint32_t& value)
{
    double scaled = std::floor(std::strtod(text.c_str(), nullptr) * 100 + 0.5);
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
    return ParseWords(arguments, options) && options.IsComplete();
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
    switch (letter) {
    case 'i':
        options.inputName = value;
        return true;
    case 'o':
        options.outputName = value;
        return true;
    case 'p':
        options.productCode = ParseProductCode(value);
        return true;
    case 'f':
        options.unitType = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        return true;
    case 'v':
        return ParseEncoderVersion(value, options.applicationVersion);
    case 's':
        return ParseEncoderVersion(value, options.designerVersion);
    default:
        return false;
    }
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
