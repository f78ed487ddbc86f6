#pragma once

#include "platform/Archive.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvalin {

class CStringList;

/// The first design-file version whose string lists are a count and counted strings; older
/// files hold an object list of `String` objects.
inline constexpr int kFirstCountedStringListVersion = 21;

/// The design file's text form: a 32-bit length counting the terminating NUL, then the
/// characters and the NUL; an empty text is a 32-bit 0 alone. Loading takes the text up to its
/// NUL, never beyond the bytes the length names; a length of 0 or below is an empty text.
void SerializeCountedString(platform::Archive& archive, std::string& text);
/// The storing half of the same, for a text the writer has no string of.
void StoreCountedString(platform::Archive& archive, std::string_view text);
/// Loading: reads the counted strings that follow one another (one per element of `texts`) as
/// SerializeCountedString reads them, but as views into the archive's buffer, without copying,
/// when the buffer holds them all whole; the views last until the archive next reads. Returns
/// false, having read nothing, when it does not: the caller then reads them one by one.
bool ViewCountedStrings(platform::Archive& archive, std::span<std::string_view> texts);

/// The byte constant of the transformed text form: each byte b of the text and its NUL is
/// stored as (kTransformKey - b) mod 256.
inline constexpr std::uint8_t kTransformKey = 0xA7;

/// The counted-string frame with every byte of the text and of its NUL transformed (the
/// length word is not). Names and passwords of users are stored this way: the form only keeps
/// them from being read at a glance, it protects nothing.
void SerializeTransformedString(platform::Archive& archive, std::string& text);

/// A list of texts as a 32-bit count, then each text as a counted string. Loading empties the
/// list first and reads the old form (an object list of `String`) from design files of
/// version 20 and below, accepting any class there and taking each object as a `String`.
void SerializeStringList(CStringList& list, platform::Archive& archive);

/// The same, but the old form admits objects of the class `String` only: another class there
/// is a format error. Only tests call it.
void SerializeTextList(CStringList& list, platform::Archive& archive);

}  // namespace korvalin
