#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"

namespace korvalin::detail {

/// @brief Reads text lines of at most a fixed number of characters from a File, as fgets does.
///
/// A line longer than the limit comes back in pieces, the rest with the next call. The line end
/// is counted against the limit but not returned; a carriage return before it is kept.
class TextLineReader {
public:
    TextLineReader(platform::File& in, std::size_t maxChars);

    /// The next line, or false at the end of the file.
    bool Next(std::string_view& line);
    /// Whether every line from the current position to the end is blank.
    bool RestIsBlank();

private:
    bool Fill();

    platform::File& in_;
    std::size_t maxChars_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::string line_;
};

/// Whether the text holds nothing but blanks, tabs and line-end characters.
bool IsBlankText(std::string_view text);

}  // namespace korvalin::detail
