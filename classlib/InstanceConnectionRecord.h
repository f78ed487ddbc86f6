#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// @brief A fixed wire of a device type's instance descriptor, by positions and port indexes.
struct InstanceConnectionRecord {
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    std::uint16_t FromObject = 0;
    std::uint16_t FromPort = 0;
    std::uint16_t ToObject = 0;
    std::uint16_t ToPort = 0;
    std::int32_t Loaded = 0;
};

}  // namespace korvalin
