#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvalin::uikit::detail {

/// Reads a whole file of at most `limit` bytes; none when it is missing or unreadable, and
/// std::runtime_error when it is larger than the limit (the size is checked before reading).
std::optional<std::vector<std::uint8_t>> ReadBoundedFile(const std::string& path, std::uint64_t limit);

}  // namespace korvalin::uikit::detail
