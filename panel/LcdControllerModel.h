#pragma once

#include "panel/LcdBus.h"

#include <array>
#include <cstdint>

namespace korvalin::panel {

/// @brief A model of the two controller chips: page and column registers, display memory, and
/// the glass mounted turned by 180 degrees, so what arrives is mirrored back into place.
class LcdControllerModel : public LcdBus {
public:
    explicit LcdControllerModel(LcdPixelSink& sink) : sink_(sink) {}

    std::uint8_t Status(int chip) override;
    void Command(int chip, std::uint8_t byte) override;
    void Data(int chip, std::uint8_t byte) override;

    int Page(int chip) const { return page_[chip & 1]; }
    int Column(int chip) const { return column_[chip & 1]; }

private:
    LcdPixelSink& sink_;
    std::array<int, 2> page_{};
    std::array<int, 2> column_{};
    std::array<std::array<std::uint8_t, 512>, 2> memory_{};
};

/// Reverses the order of the bits of a byte (bit 0 becomes bit 7).
std::uint8_t ReverseBits(std::uint8_t byte);

}  // namespace korvalin::panel
