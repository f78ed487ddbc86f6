#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/script/cFileFunctions.h"

namespace korvalin {

/// @brief A script text file read without its comment lines and with the names that its
/// "#define" lines define replaced by their values, everywhere in the file.
///
/// A comment line begins with ";", or with "//" and has at least three characters. A line
/// "#define NAME value..." defines NAME as all the text after the blanks that follow it.
class cEnhancedFile : public cFileFunctions {
public:
    static constexpr int kMaxDefinitions = 300;
    /// Replacements allowed in one line: definitions that name each other in a circle never
    /// make the line longer, so without a bound they would be replaced for ever.
    static constexpr int kMaxReplacements = 10000;

    /// The next line that is not a comment, after substitution. -1 at the end of the file, and
    /// when a substitution would not fit the buffer or keeps going round.
    int ReadLine(char* buffer, int size) override;
    /// Opens through LoadDefines.
    int Open(const char* name) override;

    /// Opens the file, collects its definitions (at most 300) and rewinds; 0 when the file
    /// cannot be opened.
    int LoadDefines(const char* name);

    std::uint16_t GetDefinitionCount() const { return static_cast<std::uint16_t>(names_.size()); }

private:
    int Substitute(char* buffer, int size) const;

    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

}  // namespace korvalin
