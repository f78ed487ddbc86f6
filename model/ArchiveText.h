#pragma once

#include "platform/Archive.h"

#include <string>

namespace korvalin {

/// The design file's text form: a 32-bit length counting the terminating NUL, then the
/// characters and the NUL; an empty text is a 32-bit 0 alone. Loading takes the text up to its
/// NUL, never beyond the bytes the length names; a length of 0 or below is an empty text.
void SerializeCountedString(platform::Archive& archive, std::string& text);

}  // namespace korvalin
