#pragma once

#include <cstdint>

namespace korvalin {

/// The primitive ids the compiler itself places or treats apart: the devices' firmware knows
/// its building blocks by these numbers.
inline constexpr std::int32_t kPrimInputConditioning = 1;
inline constexpr std::int32_t kPrimLongDelay = 3;
inline constexpr std::int32_t kPrimShortDelay = 7;
inline constexpr std::int32_t kPrimMetering = 9;
inline constexpr std::int32_t kPrimAnalogIn = 10;
inline constexpr std::int32_t kPrimChannelIn = 11;
inline constexpr std::int32_t kPrimAnalogOut = 12;
inline constexpr std::int32_t kPrimChannelOut = 13;
inline constexpr std::int32_t kPrimAnalogOutChain = 14;
inline constexpr std::int32_t kPrimTransferOut = 16;
inline constexpr std::int32_t kPrimTransferIn = 17;
inline constexpr std::int32_t kPrimSync = 19;
inline constexpr std::int32_t kPrimBankSelect = 28;

}  // namespace korvalin
