#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace korvalin::panel {

/// @brief A panel text of at most 40 characters in fixed storage (the firmware allocates
/// nothing while it runs).
struct PanelText {
    static constexpr std::size_t kMax = 40;

    std::string_view View() const { return {chars.data(), length}; }
    void Assign(std::string_view s)
    {
        length = s.size() < kMax ? s.size() : kMax;
        for (std::size_t i = 0; i < length; ++i)
            chars[i] = s[i];
    }
    void Clear() { length = 0; }
    bool Empty() const { return length == 0; }

    std::array<char, kMax> chars{};
    std::size_t length = 0;
};

}  // namespace korvalin::panel
