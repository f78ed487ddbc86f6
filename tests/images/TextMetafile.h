#pragma once

// Enhanced metafiles made of text records, as title blocks are drawn.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvalin::test {

inline void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

/// An enhanced metafile of bounds 0,0 - 99,49 with one text record per text: wide (type 84) or
/// narrow (type 83). Text record i is bounded from (10, 10 + 10 i).
inline std::vector<std::uint8_t> Emf(const std::vector<std::pair<std::string, bool>>& texts)
{
    std::vector<std::uint8_t> emf(88, 0);
    Put32(emf, 0, 1);
    Put32(emf, 4, 88);
    Put32(emf, 16, 99);
    Put32(emf, 20, 49);
    Put32(emf, 40, 0x464D4520);
    std::uint32_t top = 10;
    for (const auto& [text, wide] : texts) {
        const std::size_t chars = text.size();
        const std::size_t body = wide ? chars * 2 : chars;
        const std::size_t size = (76 + body + 3) / 4 * 4;
        std::vector<std::uint8_t> record(size, 0);
        Put32(record, 0, wide ? 84 : 83);
        Put32(record, 4, static_cast<std::uint32_t>(size));
        Put32(record, 8, 10);
        Put32(record, 12, top);
        top += 10;
        Put32(record, 44, static_cast<std::uint32_t>(chars));
        Put32(record, 48, 76);
        for (std::size_t i = 0; i < chars; ++i)
            record[76 + (wide ? 2 * i : i)] = static_cast<std::uint8_t>(text[i]);
        emf.insert(emf.end(), record.begin(), record.end());
    }
    std::vector<std::uint8_t> eof(20, 0);
    Put32(eof, 0, 14);
    Put32(eof, 4, 20);
    emf.insert(emf.end(), eof.begin(), eof.end());
    Put32(emf, 48, static_cast<std::uint32_t>(emf.size()));
    return emf;
}

}  // namespace korvalin::test
