#pragma once

#include "model/ByteOrderArchive.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvalin
{

/// @brief The panel's option list ("OL"): the texts of every list the pages show, each entry
/// a 32-bit value, the text, NUL and a pad to even length. A key refers to its list by the
/// byte offset of its first entry; equal lists are stored once.
class CDEVOptionList
{
  public:
    void Clear() { bytes_.clear(); }
    /// The offset of the run of entries equal to `keyList` (appended when there is none); 0
    /// for an empty list.
    std::uint32_t FindOrAppend(const std::vector<std::uint8_t>& keyList);
    /// The "OL" block: tag, length, 0, the entries, "**".
    void Write(ByteOrderArchive& ar) const;

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

/// The byte length of each whole entry at the start of `list`, in order. A damaged list whose
/// last entry has no NUL ends the walk there.
std::vector<std::size_t> OptionEntryLengths(const std::uint8_t* list, std::size_t size);

} // namespace korvalin
