#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// @brief A named block of data of the library (pictures of dialogs and controls).
struct ResourceDescriptorRecord {
    /// Name, 32-bit size, then the bytes; the size is checked against the file first.
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;
    std::uint32_t Size = 0;
    std::vector<std::uint8_t> Data;
};

}  // namespace korvalin
