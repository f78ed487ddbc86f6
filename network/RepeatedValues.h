#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace korvalin {

/// Drops every later listing of a value listed twice, keeping its first place. A repeat nearly
/// never exists, so the list is only rewritten when there is one. Distinct values lie at
/// distinct addresses, each a multiple of the type's alignment: one pass marking each address
/// in a map of bits finds a repeat exactly. Values spread too far apart for such a map (more
/// than 128 bits for each value) are found by a sorted copy instead.
template <class T>
void EraseRepeatedValues(std::vector<T*>& list)
{
    if (list.size() < 2)
        return;
    const auto address = [](const T* v) { return reinterpret_cast<std::uintptr_t>(v); };
    const auto [lowest, highest] = std::minmax_element(
        list.begin(), list.end(), [&](const T* a, const T* b) { return address(a) < address(b); });
    const std::uintptr_t low = address(*lowest);
    const std::uintptr_t slots = (address(*highest) - low) / alignof(T) + 1;
    bool repeated = false;
    if (slots / 128 < list.size()) {
        std::vector<std::uint64_t> marked(slots / 64 + 1);
        for (const T* v : list) {
            const std::uintptr_t slot = (address(v) - low) / alignof(T);
            const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
            if (marked[slot / 64] & bit) {
                repeated = true;
                break;
            }
            marked[slot / 64] |= bit;
        }
    } else {
        std::vector<T*> sorted(list);
        std::sort(sorted.begin(), sorted.end());
        repeated = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }
    if (!repeated)
        return;
    std::unordered_set<T*> seen;
    std::erase_if(list, [&](T* v) { return !seen.insert(v).second; });
}

}  // namespace korvalin
