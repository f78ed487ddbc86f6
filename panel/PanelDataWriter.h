#pragma once

#include "panel/PanelData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin::panel {

/// @brief One key entry of a page image, in the terms of the image (item type T and the
/// fields after the common header). T 0 writes the 8-byte empty item.
struct KeyEntry {
    int type = 0;
    bool framed = true;
    int x1 = 0, x2 = 0;
    bool hasIcon = false, hasBar = false;
    int icon = 0;
    int labelX = 255, labelY = 0;
    std::string label;
    bool autoRepeat = false, deferred = false, actOnPress = false;
    // body
    std::uint32_t parameter = 0;  ///< parameter number, target page, or preset number (kind 9)
    std::uint32_t preset = 0xFFFF;  ///< kinds 1 and 2
    std::string password;  ///< kinds 1 and 2: written with its length (0, 6 or 8 normally)
    int valueX = 255, valueY = 0;
    std::uint16_t optionOffset = 0;
    bool wrap = false;
    bool flag = false;  ///< pop-up / has list (6, 7, 4, 5), inverted (8)
};

/// @brief The encoder entry ("ed") of a page image.
struct EncoderEntry {
    int kind = 16;
    bool deferred = false;
    int labelX = 0, labelY = 0;
    std::string label;
    std::uint32_t parameter = 0;
    int valueX = 0, valueY = 0;
    std::uint16_t optionOffset = 0;
    bool wrap = false;
};

/// @brief A page as its image describes it: title, value line, optional bitmap (64 rows of 16
/// bytes, top row first, bit 0 the leftmost pixel, set = dark), six keys and the encoder.
struct PageEntry {
    std::string title;
    int titleX = 1, titleY = 1;
    int valueX = 255, valueY = 0;
    std::uint32_t valueSource = 0xFFFF0000;
    bool frame = false;
    std::string secondText;
    std::optional<std::array<std::uint8_t, 1024>> bitmap;
    std::array<KeyEntry, 6> keys{};
    EncoderEntry encoder;
};

/// @brief One record of the "TI" block.
struct TypeRecord {
    std::string unit, unitThousands;
    int decimals = 0;
    bool showPlus = false;
    int format = 8;
    std::int32_t lowSpecial = 0, lowestRegular = 0, highestRegular = 0, highSpecial = 0;
    std::string lowText, highText;
};

/// @brief One parameter group of the "PB" block.
struct ParameterGroup {
    std::uint32_t object = 1, handle = 0;
    std::uint32_t address = 0;
    std::int32_t current = 0, rangeStart = 0, rangeEnd = 0, step = 1;
    std::uint32_t typeIndex = 0;
};

/// @brief Writes panel data in the big-endian section form the panel reads: page images, the
/// parameter table, the type table and the option list. Used for the panel's own built-in
/// pages and by tests; the designer's compiler writes the same layout from its page model.
class PanelDataWriter {
public:
    static Bytes PageImage(const PageEntry& page);
    /// The groups go to their objects' entries in order; returns the block, and each group's
    /// parameter number (word index) in `numbers`.
    static Bytes ParameterBlock(const std::vector<ParameterGroup>& groups,
                                std::vector<std::uint32_t>* numbers = nullptr);
    static Bytes TypeBlock(const std::vector<TypeRecord>& records);
    /// Entries of value and text; `offsets` gets each list's byte offset.
    static Bytes OptionBlock(const std::vector<std::vector<std::pair<std::int32_t, std::string>>>& lists,
                             std::vector<std::uint16_t>* offsets = nullptr);
    /// Appends one option entry (value, text, NUL, pad to even) to raw option bytes.
    static void AppendOption(Bytes& out, std::int32_t value, std::string_view text);
};

}  // namespace korvalin::panel
