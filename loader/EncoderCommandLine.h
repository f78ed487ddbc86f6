#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "loader/EncoderOptions.h"

namespace korvalin {

/// How deep option files may name further option files before the encoder gives up.
inline constexpr std::size_t kMaxOptionFileDepth = 8;
/// An option file holds at most this many words of at most kMaxOptionWordLength characters.
inline constexpr std::size_t kMaxOptionFileWords = 19;
inline constexpr std::size_t kMaxOptionWordLength = 79;

/// @brief Parses the encoder's options: "-i", "-o", "-p", "-f", "-v", "-s" with their values,
/// and "@name" option files, which may name further option files down to a bounded depth.
class EncoderCommandLine {
public:
    explicit EncoderCommandLine(std::ostream& out) : out_(out) {}

    /// Parses the arguments after the program name into options. False when the command line
    /// is wrong: no arguments, an unknown option, an option without its value, a value that is
    /// no number of its option's field (said so), a bad option file, or a required value
    /// missing. Messages go to the stream given at construction.
    bool Parse(const std::vector<std::string>& arguments, EncoderOptions& options);

private:
    bool ParseWords(const std::vector<std::string>& words, EncoderOptions& options);
    bool ParseOption(char letter, const std::string& value, EncoderOptions& options);
    bool ParseOptionFile(const std::string& name, EncoderOptions& options);
    bool ReadOptionWords(const std::string& name, std::vector<std::string>& words);
    bool Invalid(const std::string& name);
    /// Whether every required value was given; names each one that was not.
    bool Complete(const EncoderOptions& options);

    std::ostream& out_;
    /// The option files being read, outermost first, to find one that names itself again.
    std::vector<std::string> openFiles_;
    /// The value last given to each option, to name it when it marks a value not given.
    std::map<char, std::string> given_;
};

/// Parses a version given as decimal digits with a fraction into version * 100, rounded; false
/// for a text that is not wholly such a number (a sign, an exponent, a hexadecimal form), or a
/// value that does not fit 32 bits unsigned.
bool ParseEncoderVersion(const std::string& text, std::uint32_t& value);

}  // namespace korvalin
