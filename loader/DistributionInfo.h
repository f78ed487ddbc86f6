#pragma once

#include <cstdint>
#include <string>

namespace korvalin {

/// @brief The header of a distribution file as the readers fill it: what the image is for.
struct DistributionInfo {
    std::string path;                      ///< the file the header was read from
    std::uint32_t unitType = 0;            ///< product family * 100 + type within the family
    std::uint32_t applicationVersion = 0;  ///< application version * 100
    std::uint16_t productCode = 0;
    std::uint32_t designerVersion = 0;     ///< lowest designer version * 100 the firmware needs
};

}  // namespace korvalin
