/*
 * Lays text out in fixed stages: strip prefix marks, expand tabs, split into paragraphs, break at
 * words, shorten with an ellipsis, then place each line. Widths come only from the measure
 * callback and line heights from lineHeight, so the code needs no device and keeps nothing between
 * calls. The order matters, since each stage measures or cuts what the one before left behind.
 */
#include "gfx/TextLayout.h"

#include "gfx/DrawingTools.h"

#include <algorithm>

namespace korvalin::gfx {
namespace {

constexpr std::string_view kEllipsis = "...";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Drops the prefix marks: "&x" shows x, "&&" shows one '&'.
std::string StripPrefixes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping the mark lets the next character through unexamined, which is how "&&" leaves
        // one '&'. A single '&' at the very end has nothing to mark and is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

std::string ExpandTabs(std::string_view line)
{
    std::string out;
    for (char c : line) {
        if (c == '\t') {
            // Adds at least one space and goes on to the next multiple of 8 bytes: after "ab" a
            // tab adds six, after eight bytes it adds eight.
            do
                out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// Shortens `line` from its end, character by character, until it plus "..." fits.
std::string EndEllipsis(const std::string& line, int width, const std::function<int(std::string_view)>& measure)
{
    if (measure(line) <= width)
        return line;
    std::string head = line;
    while (!head.empty()) {
        head.pop_back();
        while (!head.empty() && IsContinuation(head.back()))
            head.pop_back();
        if (measure(head + std::string(kEllipsis)) <= width)
            break;
    }
    // When even the shortest form is too wide, head is empty and "..." is returned although it
    // exceeds the width.
    return head + std::string(kEllipsis);
}

// Keeps the last path component and shortens what comes before it.
std::string PathEllipsis(const std::string& line, int width, const std::function<int(std::string_view)>& measure)
{
    if (measure(line) <= width)
        return line;
    std::size_t slash = line.find_last_of("/\\");
    if (slash == std::string::npos)
        return EndEllipsis(line, width, measure);
    // The tail keeps its separator and is never shortened, so "C:\dir\file.txt" always ends in
    // "\file.txt" and the result can stay wider than asked. With nothing before the separator,
    // "/name" becomes ".../name".
    std::string tail = line.substr(slash);
    std::string head = line.substr(0, slash);
    while (!head.empty()) {
        head.pop_back();
        while (!head.empty() && IsContinuation(head.back()))
            head.pop_back();
        if (measure(head + std::string(kEllipsis) + tail) <= width)
            break;
    }
    return head + std::string(kEllipsis) + tail;
}

// Breaks one paragraph at spaces so that each piece fits `width` where it can; a word wider
// than the width stays whole on its own line.
void BreakWords(const std::string& para, int width, const std::function<int(std::string_view)>& measure,
                std::vector<std::string>& out)
{
    std::size_t start = 0;
    while (true) {
        std::size_t lastFit = std::string::npos;
        std::size_t pos = start;
        while (true) {
            std::size_t space = para.find(' ', pos);
            std::size_t end = space == std::string::npos ? para.size() : space;
            // The piece grows word by word until it no longer fits. The lastFit test accepts the
            // first word whatever its width, which also guarantees progress. At one unit per
            // character and width 5, "aa bb cc" gives "aa bb" and then "cc".
            if (measure(std::string_view(para).substr(start, end - start)) > width && lastFit != std::string::npos)
                break;
            lastFit = end;
            if (space == std::string::npos)
                break;
            pos = space + 1;
        }
        out.push_back(para.substr(start, lastFit - start));
        if (lastFit >= para.size())
            return;
        // Spaces at the break belong to neither line, and if only spaces remain no empty line
        // follows.
        start = lastFit;
        while (start < para.size() && para[start] == ' ')
            ++start;
        if (start >= para.size())
            return;
    }
}

}  // namespace

TextLayoutResult LayoutText(std::string_view text, const Rect& r, unsigned flags,
                            const std::function<int(std::string_view)>& measure, int lineHeight)
{
    // Marks go before tabs are expanded, so a hidden '&' does not count towards a tab stop.
    std::string body = (flags & kDtNoPrefix) ? std::string(text) : StripPrefixes(text);
    if (flags & kDtExpandTabs)
        body = ExpandTabs(body);

    std::vector<std::string> paragraphs;
    if (flags & kDtSingleLine) {
        // Each character is replaced by itself, so "\r\n" becomes two spaces.
        std::replace(body.begin(), body.end(), '\n', ' ');
        std::replace(body.begin(), body.end(), '\r', ' ');
        paragraphs.push_back(body);
    } else {
        // Empty text gives one empty paragraph and "a\n" gives "a" and an empty one, so there is
        // at least one line to place.
        std::size_t start = 0;
        while (true) {
            std::size_t nl = body.find('\n', start);
            std::string para = body.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!para.empty() && para.back() == '\r')
                para.pop_back();
            paragraphs.push_back(para);
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }

    const int width = r.Width();
    std::vector<std::string> lines;
    for (const std::string& para : paragraphs) {
        if ((flags & kDtWordBreak) && !(flags & kDtSingleLine) && !para.empty())
            BreakWords(para, width, measure, lines);
        else
            lines.push_back(para);
    }
    // When only the size is wanted the lines stay whole, so the result tells how much room the
    // full text needs.
    if (!(flags & kDtCalcRect)) {
        for (std::string& line : lines) {
            if (flags & kDtPathEllipsis)
                line = PathEllipsis(line, width, measure);
            else if (flags & (kDtEndEllipsis | kDtWordEllipsis))
                line = EndEllipsis(line, width, measure);
        }
    }

    TextLayoutResult result;
    const int height = lineHeight * static_cast<int>(lines.size());
    int top = r.top;
    if (flags & kDtSingleLine) {
        // With a height of 20 and a line of 11 the text starts 4 below the top. A line taller than
        // r starts above it.
        if (flags & kDtVCenter)
            top = r.top + (r.Height() - lineHeight) / 2;
        else if (flags & kDtBottom)
            top = r.bottom - lineHeight;
    }
    int widest = 0;
    int y = top;
    for (std::string& line : lines) {
        TextLine out;
        out.width = measure(line);
        widest = std::max(widest, out.width);
        int x = r.left;
        if (flags & kDtCenter)
            x = r.left + (width - out.width) / 2;
        else if (flags & kDtRight)
            x = r.right - out.width;
        out.at = {x, y};
        out.text = std::move(line);
        result.lines.push_back(std::move(out));
        y += lineHeight;
    }
    result.height = height;
    if (flags & kDtCalcRect) {
        // Alignment is ignored here: the rectangle keeps r's top-left corner and takes its size
        // from the widest line and the line count.
        result.bounds = {r.left, r.top, r.left + widest, r.top + height};
    } else {
        // The bounds keep at least r's full width and grow sideways for text that sticks out: a
        // centred line of 16 in a width of 10 starts 3 to the left of r.
        int left = r.right;
        for (const TextLine& l : result.lines)
            left = std::min(left, l.at.x);
        result.bounds = {std::min(left, r.left), top, std::max(r.right, left + widest), top + height};
    }
    return result;
}

}  // namespace korvalin::gfx
