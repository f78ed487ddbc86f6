#pragma once

#include <cstddef>
#include <vector>

namespace korvalin {

/// Visits `objects` in the list's order, asking for the object a few places on while one is
/// visited (only asking: nothing is read from it). The values of a design read from a file
/// lie in memory that other objects freed, in no order a list of them follows, and a walk
/// of every one of them waited on memory for each.
template <class T, class Visit>
void ForEachFetchingAhead(const std::vector<T*>& objects, Visit&& visit)
{
    constexpr std::size_t kAhead = 8;
    // A managed value spans three cache lines, wherever it starts.
    constexpr std::size_t kLines = 3;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i + kAhead < objects.size()) {
            const char* ahead = reinterpret_cast<const char*>(objects[i + kAhead]);
            for (std::size_t line = 0; line < kLines; ++line)
                __builtin_prefetch(ahead + 64 * line);
        }
        visit(objects[i]);
    }
}

}  // namespace korvalin
