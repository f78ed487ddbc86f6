#pragma once

#include "model/ByteOrderArchive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

/// A block of memory stored with its size: the stand-in for a movable global memory block.
using GlobalBlock = std::vector<std::uint8_t>;

/// Writes the block's size as a 32-bit number (the archive's own order, no swap), then its bytes.
void WriteGlobalBlock(platform::Archive& archive, const GlobalBlock& block);
/// Reads a 32-bit size and that many bytes. A size larger than what remains of the file is a
/// format error, never an allocation.
GlobalBlock ReadGlobalBlock(platform::Archive& archive);
/// Writes the memory file to a new file at path (created or truncated); does nothing but rewind
/// when the file cannot be created. The memory file is rewound in every case. Returns whether
/// the whole file was written.
bool SaveMemFileAs(const std::string& path, platform::MemFile& file);

}  // namespace korvalin
