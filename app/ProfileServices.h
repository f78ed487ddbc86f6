#pragma once

#include "gfx/GfxTypes.h"
#include "platform/Profile.h"

#include <string>

namespace korvalin {

/// @brief The designer's ways of reading and writing its profile, which every part of the shell
/// uses: texts read without the double quotes users put around paths, rectangles as
/// "left,top,right,bottom", and flags that count as set only when they are 1.
namespace profile {

/// The text of the key, or `fallback` when it is absent, with every leading and then every
/// trailing double quote removed.
std::string GetStringUnquoted(const platform::Profile& p, const std::string& section, const std::string& key,
                              const std::string& fallback);
/// Writes the text as it is (no quotes added).
bool WriteValue(platform::Profile& p, const std::string& section, const std::string& key, const std::string& text);
/// The rectangle stored under the key; `rect` stays as it was unless the text holds four integers.
void GetRect(const platform::Profile& p, const std::string& section, const std::string& key, gfx::Rect& rect);
bool WriteRect(platform::Profile& p, const std::string& section, const std::string& key, const gfx::Rect& rect);
/// True only when the stored integer (default 1 or 0 from `fallback`) is 1.
bool GetBool(const platform::Profile& p, const std::string& section, const std::string& key, bool fallback);

/// The "%d,%d,%d,%d" form of a rectangle, and its reading (none unless exactly four integers).
std::string RectText(const gfx::Rect& rect);
bool ParseRect(const std::string& text, gfx::Rect& rect);

}  // namespace profile

/// @brief Places a rectangle so that a user can reach it: sizes from a damaged profile are
/// bounded, and a rectangle that lies on no screen is moved onto the nearest one.
/// `screens` are the screens' available areas (none known: the rectangle is only bounded).
gfx::Rect PlaceOnScreens(gfx::Rect rect, const std::vector<gfx::Rect>& screens, gfx::Size minimum = {40, 20});

}  // namespace korvalin
