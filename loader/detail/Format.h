#pragma once

#include <cstdio>
#include <string>

namespace korvalin::detail {

/// printf-style formatting into a string, for the fixed texts that are written that way.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0)
        return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

}  // namespace korvalin::detail
