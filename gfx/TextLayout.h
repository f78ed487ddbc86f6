#pragma once

#include "gfx/GfxTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin::gfx {

/// One line of laid-out text: where its cell's top-left corner goes and what it shows.
struct TextLine {
    Point at;
    std::string text;
    int width = 0;
};

struct TextLayoutResult {
    std::vector<TextLine> lines;
    /// The rectangle the text covers (for kDtCalcRect: the rectangle widened or lowered to fit).
    Rect bounds;
    int height = 0;
};

/// @brief Lays text out in a rectangle as the kDt flags of DrawText say: prefix characters,
/// tab expansion, line breaks, word breaking, the three ellipsis forms, horizontal alignment
/// and (single line only) vertical alignment. Every device context lays text out here, so text
/// breaks the same way on the screen, on the printer and in tests; only measuring differs.
/// Text is UTF-8; breaks fall only at spaces and line ends, ellipses cut between characters.
TextLayoutResult LayoutText(std::string_view text, const Rect& r, unsigned flags,
                            const std::function<int(std::string_view)>& measure, int lineHeight);

}  // namespace korvalin::gfx
