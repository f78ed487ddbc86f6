#pragma once

#include <cstdint>

namespace korvalin::panel {

/// @brief The two LCD controller chips as the firmware sees them: a status read, a command
/// write and a data write per chip (chip 0 drives x 0..63, chip 1 x 64..127).
class LcdBus {
public:
    static constexpr std::uint8_t kBusy = 0x80;

    virtual ~LcdBus() = default;
    virtual std::uint8_t Status(int chip) = 0;
    virtual void Command(int chip, std::uint8_t byte) = 0;
    virtual void Data(int chip, std::uint8_t byte) = 0;
};

/// @brief Where the controller model puts the pixels it is sent (the simulator's LCD image).
class LcdPixelSink {
public:
    virtual ~LcdPixelSink() = default;
    virtual void SetLcdPixel(int x, int y, bool dark) = 0;
};

}  // namespace korvalin::panel
