/*
 * Reads and writes profile values, chiefly rectangles as "left,top,right,bottom", and fits
 * rectangles onto the present screens. Reading only checks the form of the text; PlaceOnScreens
 * deals with absurd numbers, so callers that place windows run a rectangle through both.
 */
#include "app/ProfileServices.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>

namespace korvalin {

namespace profile {

std::string GetStringUnquoted(const platform::Profile& p, const std::string& section, const std::string& key,
                              const std::string& fallback)
{
    return p.GetStringUnquoted(section, key, fallback);
}

bool WriteValue(platform::Profile& p, const std::string& section, const std::string& key, const std::string& text)
{
    return p.WriteString(section, key, text);
}

std::string RectText(const gfx::Rect& rect)
{
    // Four numbers of up to 11 characters, three commas and the end mark need 48 bytes, so 64
    // can't cut the text.
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
    return text;
}

bool ParseRect(const std::string& text, gfx::Rect& rect)
{
    // Values are collected apart from the result, so a text that fails halfway leaves the caller's
    // rectangle whole.
    int values[4];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        while (at < end && *at == ' ')
            ++at;
        // A number too large for an int is an error here too, and rejects the text.
        auto [next, ec] = std::from_chars(at, end, values[i]);
        if (ec != std::errc())
            return false;
        at = next;
        while (at < end && *at == ' ')
            ++at;
        if (i < 3) {
            if (at == end || *at != ',')
                return false;
            ++at;
        }
    }
    // Anything after the fourth number, such as a fifth, rejects the text.
    if (at != end)
        return false;
    rect = {values[0], values[1], values[2], values[3]};
    return true;
}

void GetRect(const platform::Profile& p, const std::string& section, const std::string& key, gfx::Rect& rect)
{
    // The current rectangle is its own fallback, so a missing entry gives it back unchanged.
    ParseRect(p.GetString(section, key, RectText(rect)), rect);
}

bool WriteRect(platform::Profile& p, const std::string& section, const std::string& key, const gfx::Rect& rect)
{
    return p.WriteString(section, key, RectText(rect));
}

bool GetBool(const platform::Profile& p, const std::string& section, const std::string& key, bool fallback)
{
    return p.GetBool(section, key, fallback);
}

}  // namespace profile

gfx::Rect PlaceOnScreens(gfx::Rect rect, const std::vector<gfx::Rect>& screens, gfx::Size minimum)
{
    // A damaged profile may hold reversed or absurd values: make the rectangle sound first.
    static constexpr int kLimit = 1 << 20;
    // Bounded edges keep the later differences and sums well within an int.
    auto bound = [](int v) { return std::clamp(v, -kLimit, kLimit); };
    rect = gfx::Rect{bound(rect.left), bound(rect.top), bound(rect.right), bound(rect.bottom)}.Normalized();
    int width = std::max(rect.Width(), minimum.cx);
    int height = std::max(rect.Height(), minimum.cy);
    if (screens.empty())
        return gfx::Rect::FromSize(rect.TopLeft(), {width, height});

    // The screen the rectangle touches most, else the one nearest to its top-left corner.
    const gfx::Rect* best = nullptr;
    // Starting below zero lets even the first screen without overlap be taken; on equal areas the
    // earlier screen stays.
    long long bestScore = -1;
    for (const gfx::Rect& s : screens) {
        gfx::Rect common = s.Intersect(gfx::Rect::FromSize(rect.TopLeft(), {width, height}));
        long long area = static_cast<long long>(common.Width()) * common.Height();
        if (area > bestScore) {
            bestScore = area;
            best = &s;
        }
    }
    if (bestScore <= 0) {
        long long nearest = LLONG_MAX;
        for (const gfx::Rect& s : screens) {
            // The right edge is exclusive: for a screen from 0 to 1920, a left of 2000 is 81 away
            // from the last column, 1919.
            long long dx = std::max({0, s.left - rect.left, rect.left - (s.right - 1)});
            long long dy = std::max({0, s.top - rect.top, rect.top - (s.bottom - 1)});
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                best = &s;
            }
        }
    }
    const gfx::Rect& s = *best;
    // Size is cut to the screen before moving, so both edges can fit. At width 300 and left 1800
    // on a screen ending at 1920, the left becomes 1620.
    width = std::min(width, s.Width());
    height = std::min(height, s.Height());
    // Left of the screen moves right onto it; past its right edge moves left until the right
    // edge is the screen's; the same for top and bottom.
    int left = rect.left < s.left ? s.left : (rect.left + width > s.right ? s.right - width : rect.left);
    int top = rect.top < s.top ? s.top : (rect.top + height > s.bottom ? s.bottom - height : rect.top);
    return gfx::Rect::FromSize({left, top}, {width, height});
}

}  // namespace korvalin
