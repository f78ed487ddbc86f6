#pragma once

#include <cstdint>

#include "platform/WireBytes.h"

// Holders of a 16-bit and a 32-bit word kept in big-endian byte order, whatever the host's
// order: set from a host number and read back as one, or filled from and copied to the wire.
// The same holder serves both directions.
namespace korvalin {

class endians16 {
public:
    endians16() = default;
    explicit endians16(std::uint16_t value) { Set(value); }
    void Set(std::uint16_t value) { wire::PutBe16(bytes_, value); }
    std::uint16_t Get() const { return wire::GetBe16(bytes_); }
    /// The two bytes as they travel.
    const std::uint8_t* Bytes() const { return bytes_; }
    void SetBytes(const std::uint8_t* wireBytes) { bytes_[0] = wireBytes[0], bytes_[1] = wireBytes[1]; }

private:
    std::uint8_t bytes_[2] = {};
};

class endians32 {
public:
    endians32() = default;
    explicit endians32(std::uint32_t value) { Set(value); }
    void Set(std::uint32_t value) { wire::PutBe32(bytes_, value); }
    std::uint32_t Get() const { return wire::GetBe32(bytes_); }
    const std::uint8_t* Bytes() const { return bytes_; }
    void SetBytes(const std::uint8_t* wireBytes)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[i] = wireBytes[i];
    }

private:
    std::uint8_t bytes_[4] = {};
};

}  // namespace korvalin
