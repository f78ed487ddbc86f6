/*
 * Cuts a File into lines through one block buffer of 64 KiB: Next looks for a line feed in the
 * unread range from pos_ to end_ and calls Fill once that range is empty, so a line may be pieced
 * together from several blocks. The view handed out points into line_ and holds until the next
 * call of Next or RestIsBlank.
 */
#include "loader/detail/TextLineReader.h"

#include <algorithm>
#include <cstring>

namespace korvalin::detail {

TextLineReader::TextLineReader(platform::File& in, std::size_t maxChars)
    : in_(in), maxChars_(maxChars), buffer_(64 * 1024)
{
}

bool TextLineReader::Fill()
{
    pos_ = 0;
    end_ = in_.Read(buffer_.data(), buffer_.size());
    return end_ > 0;
}

bool TextLineReader::Next(std::string_view& line)
{
    line_.clear();
    bool any = false;
    while (line_.size() < maxChars_) {
        if (pos_ == end_ && !Fill())
            break;
        any = true;
        // The line feed is sought within the limit: with maxChars_ 4, "abcd\n" gives "abcd" and
        // then an empty line.
        std::size_t room = std::min(end_ - pos_, maxChars_ - line_.size());
        const char* start = buffer_.data() + pos_;
        const void* newline = std::memchr(start, '\n', room);
        if (newline) {
            std::size_t n = static_cast<const char*>(newline) - start;
            line_.append(start, n);
            pos_ += n + 1;
            line = line_;
            return true;
        }
        line_.append(start, room);
        pos_ += room;
    }
    line = line_;
    return any;
}

bool TextLineReader::RestIsBlank()
{
    std::string_view line;
    while (Next(line))
        if (!IsBlankText(line))
            return false;
    return true;
}

bool IsBlankText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace korvalin::detail
