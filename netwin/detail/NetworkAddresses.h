#pragma once
// The addresses the network window's files share.

#include <cstdint>

namespace korvalin::detail {

/// The all-ones address: every device.
inline constexpr std::uint32_t kEveryDevice = 0xFFFFFFFFu;

}  // namespace korvalin::detail
