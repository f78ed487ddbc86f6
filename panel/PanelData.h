#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvalin::panel {

using Bytes = std::vector<std::uint8_t>;

/// @brief What a panel is loaded with: one "pf" image per page (page n is the n-th), and the
/// "PB", "TI" and "OL" blocks, each a whole section as the designer wrote it.
struct PanelData {
    std::vector<Bytes> pages;
    Bytes parameterBlock;
    Bytes typeBlock;
    Bytes optionBlock;
};

/// The body of a section (2-byte tag, u32 length of what follows it, u16 0, body, "**"), or
/// nothing when the tag differs or a length points outside the block.
std::optional<std::span<const std::uint8_t>> SectionBody(std::span<const std::uint8_t> block, const char* tag);

}  // namespace korvalin::panel
