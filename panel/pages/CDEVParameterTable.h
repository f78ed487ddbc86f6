#pragma once

#include "model/ByteOrderArchive.h"

#include <array>
#include <cstdint>
#include <vector>

namespace korvalin
{

/// @brief The panel's parameter table ("PB"): every device parameter the pages of a panel
/// touch, grouped by the object that owns it. Word 0 counts the object entries; each entry is
/// its object number, its network handle, its group count n and n groups of seven words
/// (back-pointer to the entry's first word, parameter address, current value, the range's two
/// ends, step, type-information index). A key refers to a parameter by the word index of its
/// group, so the first group of the first entry is parameter 4.
class CDEVParameterTable
{
  public:
    /// What `AddReference` answers for a parameter already in the table with another description.
    static constexpr std::uint32_t kRefused = 0xFFFF;
    static constexpr std::size_t kGroupWords = 7;

    CDEVParameterTable() { Clear(); }
    void Clear();

    /// The word index of the reference's group, added when the table lacks it; `kRefused`
    /// when the table holds the same parameter described differently (two lists of one
    /// value with different entries, say).
    std::uint32_t AddReference(const std::array<std::int32_t, 8>& reference);
    /// The "PB" block: tag, length, 0, the words, "**".
    void Write(ByteOrderArchive& ar) const;

    const std::vector<std::uint32_t>& Words() const { return words_; }
    /// The bytes the table takes in the panel's parameter memory.
    std::size_t BodyBytes() const { return words_.size() * 4; }

  private:
    /// Rewrites every group's back-pointer (an insertion moves every later word).
    void FixBackPointers();

    std::vector<std::uint32_t> words_;
};

} // namespace korvalin
