#pragma once

#include <cstdint>
#include <string>

namespace korvalin {

/// @brief What the distribution-file encoder is asked to build: input, output and header values.
struct EncoderOptions {
    /// A required value that still holds this counts as not given.
    static constexpr std::uint32_t kNotGiven = 0xFFFF;

    std::string inputName = "pelk.a21";
    std::string outputName;
    std::uint16_t productCode = kNotGiven;
    std::uint32_t unitType = kNotGiven;
    std::uint32_t applicationVersion = kNotGiven;  ///< version * 100
    std::uint32_t designerVersion = kNotGiven;     ///< version * 100

    bool IsComplete() const
    {
        return productCode != kNotGiven && unitType != kNotGiven && applicationVersion != kNotGiven &&
               designerVersion != kNotGiven && !outputName.empty();
    }
};

}  // namespace korvalin
