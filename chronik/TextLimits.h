#pragma once

#include <string>

namespace korvalin {

// Texts are cut by characters, never inside a UTF-8 sequence; a stray byte counts as one
// character of its own.

/// The first n characters of the text.
std::string KeepFirstChars(const std::string& text, int n);
/// The last n characters of the text.
std::string KeepLastChars(const std::string& text, int n);

}  // namespace korvalin
