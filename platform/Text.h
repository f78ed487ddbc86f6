#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace korvalin {

/// printf-style formatting into a string of any length: widths pad and never cut. Pass texts
/// as `const char*`.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0)
        return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

/// The text with its ASCII letters in lower case (other bytes unchanged).
inline std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// The text with its ASCII letters in upper case (other bytes unchanged).
inline std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

/// A decimal digit, whatever the locale.
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace korvalin
