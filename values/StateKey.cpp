/*
 * Turns a state's name into its device key through its position in the list.
 */
#include "values/StateKey.h"

#include <algorithm>

namespace korvalin {

std::optional<std::uint32_t> FindStateKey(std::uint16_t storeId, const std::vector<std::string>& stateNames,
                                          const std::string& name)
{
    const auto at = std::find(stateNames.begin(), stateNames.end(), name);
    // Index 65535 still fits the key's lower half; 65536 would wrap to 0.
    if (at == stateNames.end() || at - stateNames.begin() > 0xFFFF)
        return std::nullopt;
    return MakeStateKey(storeId, static_cast<std::uint16_t>(at - stateNames.begin()));
}

}  // namespace korvalin
