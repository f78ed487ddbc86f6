#include "chronik/TextLimits.h"

#include <optional>
#include <vector>

namespace korvalin {

namespace {

/// Byte offsets where the characters of the text start.
std::vector<std::size_t> CharacterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < text.size()) {
        starts.push_back(i);
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A sequence cut short or with a wrong continuation byte counts byte by byte.
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        }
        i += length;
    }
    return starts;
}

/// Where to cut the text so that n characters stay (the first or the last ones): a byte
/// offset, or empty when the text has no more than n characters.
std::optional<std::size_t> CutPoint(const std::string& text, int n, bool keepLast)
{
    const std::size_t limit = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (text.size() <= limit)
        return std::nullopt;  // fewer bytes than the limit: fewer characters as well
    const auto starts = CharacterStarts(text);
    if (starts.size() <= limit)
        return std::nullopt;
    if (!keepLast)
        return starts[limit];
    return limit == 0 ? text.size() : starts[starts.size() - limit];
}

}  // namespace

std::string KeepFirstChars(const std::string& text, int n)
{
    const auto cut = CutPoint(text, n, false);
    return cut ? text.substr(0, *cut) : text;
}

std::string KeepLastChars(const std::string& text, int n)
{
    const auto cut = CutPoint(text, n, true);
    return cut ? text.substr(*cut) : text;
}

}  // namespace korvalin
