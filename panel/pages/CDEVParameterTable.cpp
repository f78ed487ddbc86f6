/*
 * Builds the panel's parameter table as one flat word vector: AddReference finds or inserts a
 * seven-word group, and FixBackPointers repairs the links after an insertion into an existing
 * entry.
 */
#include "panel/pages/CDEVParameterTable.h"

#include "panel/pages/detail/PanelSection.h"

#include <algorithm>
#include <iterator>

namespace korvalin
{

namespace
{
constexpr std::size_t kEntryHeader = 3; // object number, handle, group count
}

void CDEVParameterTable::Clear()
{
    // Word 0 is the entry count, so the first entry starts at word 1.
    words_.assign(1, 0);
}

void CDEVParameterTable::FixBackPointers()
{
    for (std::size_t at = 1; at + kEntryHeader <= words_.size();) {
        const std::size_t groups = words_[at + 2];
        for (std::size_t g = 0; g < groups; ++g)
            words_[at + kEntryHeader + g * kGroupWords] = static_cast<std::uint32_t>(at);
        // An entry at word 1 with two groups has them at 4 and 11, and the next entry starts at 1
        // + 3 + 14 = 18.
        at += kEntryHeader + groups * kGroupWords;
    }
}

std::uint32_t CDEVParameterTable::AddReference(const std::array<std::int32_t, 8>& reference)
{
    auto word = [&](std::size_t i) { return static_cast<std::uint32_t>(reference[i]); };
    // Words 0 and 1 of the reference, handle and object number, belong to the entry header
    // instead. The leading 0 holds the place of the back-pointer, set after insertion.
    const std::uint32_t group[kGroupWords] = {0, word(2), word(3), word(4), word(5), word(6), word(7)};
    std::size_t at = 1;
    for (std::uint32_t entry = 0; entry < words_[0]; ++entry) {
        const std::size_t groups = words_[at + 2];
        const std::size_t first = at + kEntryHeader;
        if (words_[at] != word(1)) {
            at = first + groups * kGroupWords;
            continue;
        }
        for (std::size_t g = 0; g < groups; ++g) {
            const std::size_t index = first + g * kGroupWords;
            if (words_[index + 1] != word(2))
                continue;
            // Compares everything from the current value to the type index, so a different current
            // value alone is refused too.
            const bool same = std::equal(group + 2, std::end(group),
                                         words_.begin() + static_cast<std::ptrdiff_t>(index + 2));
            return same ? static_cast<std::uint32_t>(index) : kRefused;
        }
        const std::size_t index = first + groups * kGroupWords;
        words_.insert(words_.begin() + static_cast<std::ptrdiff_t>(index), std::begin(group),
                      std::end(group));
        ++words_[at + 2];
        FixBackPointers();
        return static_cast<std::uint32_t>(index);
    }
    const std::size_t index = words_.size() + kEntryHeader;
    words_.insert(words_.end(), {word(1), word(0), 1});
    words_.insert(words_.end(), std::begin(group), std::end(group));
    ++words_[0];
    // In an empty table the group lands at word 4 and points back to word 1.
    words_[index] = static_cast<std::uint32_t>(index - kEntryHeader);
    return static_cast<std::uint32_t>(index);
}

void CDEVParameterTable::Write(ByteOrderArchive& ar) const
{
    detail::WritePanelSection(ar, "PB", [&] {
        for (std::uint32_t w : words_)
            ar.WriteLong(w);
    });
}

} // namespace korvalin
