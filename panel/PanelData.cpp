/*
 * Validates the framing of a tagged block and returns a view into it without copying, so the span
 * is usable only while the block's bytes live.
 */
#include "panel/PanelData.h"

#include "platform/WireBytes.h"

namespace korvalin::panel {

std::optional<std::span<const std::uint8_t>> SectionBody(std::span<const std::uint8_t> block, const char* tag)
{
    // tag 2 + length 4 + zero 2 + end mark 2
    if (block.size() < 10 || block[0] != static_cast<std::uint8_t>(tag[0]) ||
        block[1] != static_cast<std::uint8_t>(tag[1]))
        return std::nullopt;
    const std::uint32_t length = wire::GetBe32(block.data() + 2);
    // The length includes the zero word and end mark, hence at least 4; a 3-byte body has length
    // 7.
    if (length < 4 || length > block.size() - 6 || wire::GetBe16(block.data() + 6) != 0)
        return std::nullopt;
    const std::size_t end = 6 + std::size_t(length);
    if (block[end - 2] != '*' || block[end - 1] != '*')
        return std::nullopt;
    return block.subspan(8, length - 4);
}

}  // namespace korvalin::panel
