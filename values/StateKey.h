#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

/// The key by which devices know one state of a parameter preset: the store's number in the
/// upper 16 bits, the state's index in the lower.
inline std::uint32_t MakeStateKey(std::uint16_t storeId, std::uint16_t index)
{
    return std::uint32_t{storeId} * 65536u + index;
}

/// The key of the state with that name (compared exactly), or none when the store has no such
/// state: a key for a state that does not exist would recall something else on the device, so
/// the caller must say that the name is unknown instead.
std::optional<std::uint32_t> FindStateKey(std::uint16_t storeId, const std::vector<std::string>& stateNames,
                                          const std::string& name);

}  // namespace korvalin
