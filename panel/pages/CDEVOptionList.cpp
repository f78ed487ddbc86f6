/*
 * Keeps the option texts of the keys in one byte buffer and returns the offset where a key's list
 * starts, stepping over whole entries with the lengths from OptionEntryLengths.
 */
#include "panel/pages/CDEVOptionList.h"

#include "model/Possession.h"
#include "network/DevicePage.h"
#include "panel/pages/detail/PanelSection.h"

#include <algorithm>
#include <cstring>

namespace korvalin
{

std::vector<std::size_t> OptionEntryLengths(const std::uint8_t* list, std::size_t size)
{
    std::vector<std::size_t> lengths;
    std::size_t at = 0;
    while (at + 4 < size) {
        const void* nul = std::memchr(list + at + 4, 0, size - at - 4);
        if (!nul)
            break;
        std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - list) + 1;
        // Four value bytes, "On" and the NUL make 7, padded to 8, while "Off" makes 8 already. The
        // next line covers a missing pad at the buffer's end.
        end += end % 2;
        end = std::min(end, size);
        lengths.push_back(end - at);
        at = end;
    }
    return lengths;
}

std::uint32_t CDEVOptionList::FindOrAppend(const std::vector<std::uint8_t>& keyList)
{
    if (keyList.empty())
        return 0;
    const std::size_t entries = OptionEntryLengths(keyList.data(), keyList.size()).size();
    const std::vector<std::size_t> lengths = OptionEntryLengths(bytes_.data(), bytes_.size());
    // A window of as many whole entries as the key's list slides one entry at a time.
    std::size_t start = 0, windowBytes = 0;
    for (std::size_t i = 0; i < std::min(entries, lengths.size()); ++i)
        windowBytes += lengths[i];
    // Only entry starts are tried, so a match never begins inside a text, yet it may lie within a
    // longer list. With stored lengths 8, 8, 10 and two entries the window is 16 bytes at 0, then
    // 18 at 8.
    for (std::size_t first = 0; entries > 0 && first + entries <= lengths.size(); ++first) {
        if (windowBytes == keyList.size() &&
            std::equal(keyList.begin(), keyList.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(start)))
            return static_cast<std::uint32_t>(start);
        windowBytes -= lengths[first];
        start += lengths[first];
        // At the last position no further entry is left to join the window.
        if (first + entries < lengths.size())
            windowBytes += lengths[first + entries];
    }
    const std::size_t offset = bytes_.size();
    bytes_.insert(bytes_.end(), keyList.begin(), keyList.end());
    return static_cast<std::uint32_t>(offset);
}

void CDEVOptionList::Write(ByteOrderArchive& ar) const
{
    detail::WritePanelSection(ar, "OL", [&] {
        if (!bytes_.empty())
            ar.Write(bytes_.data(), bytes_.size());
    });
}

} // namespace korvalin
