/*
 * Turns drawing calls into lines of text and measures text with simple arithmetic, so no real
 * device is needed. Overrides that draw format their arguments and hand the line to Record; those
 * that change state use RecordState and then pass the call on to DeviceContext, which keeps the
 * current values. That second step matters because LineHeight and CharWidth read the selected font
 * back from State(), and the measuring methods are built on those two. The lines collect in calls_
 * in call order, and the two flags recording_ and recordState_ decide whether a finished line is
 * kept.
 */
#include "gfx/RecordingDeviceContext.h"
#include "gfx/detail/Saturate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace korvalin::gfx {
namespace {

const char* PenStyleName(PenStyle s)
{
    switch (s) {
    case PenStyle::Solid: return "solid";
    case PenStyle::Dash: return "dash";
    case PenStyle::Dot: return "dot";
    case PenStyle::DashDot: return "dashdot";
    case PenStyle::DashDotDot: return "dashdotdot";
    case PenStyle::Null: return "null";
    case PenStyle::InsideFrame: return "insideframe";
    }
    // Reached only by a value that is none of the listed styles, so the call still gets a line.
    return "?";
}

// Joins the points into one flat list: (1,2) and (3,4) give "1,2,3,4". An empty span gives an
// empty string, so the call reads "Polyline()".
std::string Points(std::span<const Point> points)
{
    std::string out;
    for (const Point& p : points) {
        if (!out.empty())
            out += ',';
        out += RecordingDeviceContext::Describe(p);
    }
    return out;
}

// The text goes in as it is, inner quotes and line ends included, so an expected line must hold it
// unescaped.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// No zero padding here, unlike DescribeColour: 15 becomes "0xF".
std::string Hex(unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

// Only the size is written, so two bitmaps of equal size but different pixels read the same.
std::string BitmapText(const Bitmap& b) { return std::to_string(b.Width()) + "x" + std::to_string(b.Height()); }

const char* BlitName(BlitOp op)
{
    switch (op) {
    case BlitOp::SrcCopy: return "copy";
    case BlitOp::SrcAnd: return "and";
    case BlitOp::SrcPaint: return "or";
    case BlitOp::SrcInvert: return "xor";
    }
    return "?";
}

}  // namespace

// The size serves DeviceBounds alone; calls outside it are recorded like the others.
RecordingDeviceContext::RecordingDeviceContext(Size deviceSize) : size_(deviceSize) {}

// A line matches when the name is followed directly by '(', so "Draw" does not pick up
// "DrawEdge(...)". The length test comes before the index, and matches keep the order of the
// calls.
std::vector<std::string> RecordingDeviceContext::CallsNamed(const std::string& name) const
{
    std::vector<std::string> out;
    for (const std::string& c : calls_)
        if (c.compare(0, name.size(), name) == 0 && c.size() > name.size() && c[name.size()] == '(')
            out.push_back(c);
    return out;
}

// Follows the font currently selected in the base's state, so a text expectation depends on the
// SelectFont calls before it.
int RecordingDeviceContext::LineHeight() const
{
    int h = detail::Magnitude(State().font.height);
    return h == 0 ? 13 : h;
}

int RecordingDeviceContext::CharWidth() const
{
    int h = detail::Magnitude(State().font.height);
    // Half the height, rounded down: 11 gives 5. A height of 1 would give 0, so the width is
    // raised to 1 and text that has characters never measures as nothing. Height 0 gives 6, which
    // is half of LineHeight's 13.
    return h == 0 ? 6 : std::max(1, h / 2);
}

// Pads to six digits, so 0xFF becomes "0x0000FF". Six is a minimum: a value with its top byte set,
// such as 0xFFFFFFFF, shows all eight.
std::string RecordingDeviceContext::DescribeColour(Colour c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%06X", static_cast<unsigned>(c));
    return buffer;
}

std::string RecordingDeviceContext::Describe(const Pen& pen)
{
    return std::string(PenStyleName(pen.style)) + "," + std::to_string(pen.width) + "," + DescribeColour(pen.colour);
}

// The number of fields depends on the style. A null brush shows no colour, so two null brushes
// with different colours read the same, and a pattern brush shows its bitmap's size or "none" when
// it has no bitmap.
std::string RecordingDeviceContext::Describe(const Brush& brush)
{
    switch (brush.style) {
    case BrushStyle::Solid: return "solid," + DescribeColour(brush.colour);
    case BrushStyle::Null: return "null";
    case BrushStyle::Hatched:
        return "hatched," + std::to_string(static_cast<int>(brush.hatch)) + "," + DescribeColour(brush.colour);
    case BrushStyle::Pattern: return "pattern," + (brush.pattern ? BitmapText(*brush.pattern) : std::string("none"));
    }
    return "?";
}

// Writes the four edges, not a width and height: left 10 with a width of 40 shows 50 as its third
// number.
std::string RecordingDeviceContext::Describe(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::string RecordingDeviceContext::Describe(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Looks at recording_ alone, so drawing calls are still written down when state recording is off.
void RecordingDeviceContext::Record(std::string call)
{
    if (recording_)
        calls_.push_back(std::move(call));
}

// Needs both flags: switching recording_ off silences state changes whatever recordState_ says.
// The base's state is updated by the callers either way.
void RecordingDeviceContext::RecordState(std::string call)
{
    if (recording_ && recordState_)
        calls_.push_back(std::move(call));
}

Pen RecordingDeviceContext::SelectPen(const Pen& pen)
{
    // The line is written first; the base then takes the new pen and supplies the return value.
    // The other state overrides follow the same order.
    RecordState("SelectPen(" + Describe(pen) + ")");
    return DeviceContext::SelectPen(pen);
}

Brush RecordingDeviceContext::SelectBrush(const Brush& brush)
{
    RecordState("SelectBrush(" + Describe(brush) + ")");
    return DeviceContext::SelectBrush(brush);
}

LogFont RecordingDeviceContext::SelectFont(const LogFont& font)
{
    // Face name, height and weight are all that shows, so a font differing only in italic or
    // underline gives an identical line.
    RecordState("SelectFont(" + font.FaceName() + "," + std::to_string(font.height) + "," +
                std::to_string(font.weight) + ")");
    return DeviceContext::SelectFont(font);
}

Colour RecordingDeviceContext::SetTextColour(Colour c)
{
    RecordState("SetTextColour(" + DescribeColour(c) + ")");
    return DeviceContext::SetTextColour(c);
}

Colour RecordingDeviceContext::SetBackgroundColour(Colour c)
{
    RecordState("SetBackgroundColour(" + DescribeColour(c) + ")");
    return DeviceContext::SetBackgroundColour(c);
}

BackgroundMode RecordingDeviceContext::SetBackgroundMode(BackgroundMode mode)
{
    RecordState(std::string("SetBackgroundMode(") +
                (mode == BackgroundMode::Transparent ? "transparent" : "opaque") + ")");
    return DeviceContext::SetBackgroundMode(mode);
}

RasterOp RecordingDeviceContext::SetRasterOp(RasterOp op)
{
    RecordState("SetRasterOp(" + std::to_string(static_cast<int>(op)) + ")");
    return DeviceContext::SetRasterOp(op);
}

FillMode RecordingDeviceContext::SetFillMode(FillMode mode)
{
    RecordState("SetFillMode(" + std::to_string(static_cast<int>(mode)) + ")");
    return DeviceContext::SetFillMode(mode);
}

Point RecordingDeviceContext::SetBrushOrigin(Point origin)
{
    RecordState("SetBrushOrigin(" + Describe(origin) + ")");
    return DeviceContext::SetBrushOrigin(origin);
}

int RecordingDeviceContext::SaveState()
{
    RecordState("SaveState()");
    return DeviceContext::SaveState();
}

bool RecordingDeviceContext::RestoreState(int level)
{
    // Written before the base is asked, so a restore that returns false also leaves a line.
    RecordState("RestoreState(" + std::to_string(level) + ")");
    return DeviceContext::RestoreState(level);
}

void RecordingDeviceContext::SetMapping(const Mapping& m)
{
    // Eight numbers in this order: window origin x and y, window extent, viewport origin x and y,
    // viewport extent.
    RecordState("SetMapping(" + Describe(m.windowOrigin) + "," + std::to_string(m.windowExtent.cx) + "," +
                std::to_string(m.windowExtent.cy) + "," + Describe(m.viewportOrigin) + "," +
                std::to_string(m.viewportExtent.cx) + "," + std::to_string(m.viewportExtent.cy) + ")");
    DeviceContext::SetMapping(m);
}

void RecordingDeviceContext::SelectClipRegion(const Region* deviceRegion)
{
    // A region shows only as its bounding rectangle, so an L-shaped one reads like the full
    // rectangle around it. A null pointer reads "none".
    RecordState("SelectClipRegion(" + (deviceRegion ? Describe(deviceRegion->Bounds()) : std::string("none")) + ")");
    DeviceContext::SelectClipRegion(deviceRegion);
}

void RecordingDeviceContext::IntersectClipRect(const Rect& r)
{
    RecordState("IntersectClipRect(" + Describe(r) + ")");
    DeviceContext::IntersectClipRect(r);
}

void RecordingDeviceContext::ExcludeClipRect(const Rect& r)
{
    RecordState("ExcludeClipRect(" + Describe(r) + ")");
    DeviceContext::ExcludeClipRect(r);
}

Point RecordingDeviceContext::MoveTo(Point p)
{
    // Counted as drawing rather than state, so it stays in the list after SetRecordState(false).
    Record("MoveTo(" + Describe(p) + ")");
    return DeviceContext::MoveTo(p);
}

void RecordingDeviceContext::LineTo(Point p)
{
    Record("LineTo(" + Describe(p) + ")");
    // Moves the base's current position to the line's end. The qualified call goes past the
    // override above, so no extra "MoveTo" line appears.
    DeviceContext::MoveTo(p);
}

void RecordingDeviceContext::Polyline(std::span<const Point> points) { Record("Polyline(" + Points(points) + ")"); }

void RecordingDeviceContext::Polygon(std::span<const Point> points) { Record("Polygon(" + Points(points) + ")"); }

void RecordingDeviceContext::Rectangle(const Rect& r) { Record("Rectangle(" + Describe(r) + ")"); }

void RecordingDeviceContext::RoundRect(const Rect& r, Size corner)
{
    Record("RoundRect(" + Describe(r) + "," + std::to_string(corner.cx) + "," + std::to_string(corner.cy) + ")");
}

void RecordingDeviceContext::Ellipse(const Rect& r) { Record("Ellipse(" + Describe(r) + ")"); }

void RecordingDeviceContext::Arc(const Rect& r, Point start, Point end)
{
    Record("Arc(" + Describe(r) + "," + Describe(start) + "," + Describe(end) + ")");
}

void RecordingDeviceContext::Chord(const Rect& r, Point start, Point end)
{
    Record("Chord(" + Describe(r) + "," + Describe(start) + "," + Describe(end) + ")");
}

void RecordingDeviceContext::Pie(const Rect& r, Point start, Point end)
{
    Record("Pie(" + Describe(r) + "," + Describe(start) + "," + Describe(end) + ")");
}

Colour RecordingDeviceContext::SetPixel(Point p, Colour c)
{
    Record("SetPixel(" + Describe(p) + "," + DescribeColour(c) + ")");
    return c;
}

// No pixels are kept, so the answer is the same whatever SetPixel was given, and the query leaves
// no line.
Colour RecordingDeviceContext::GetPixel(Point) const { return 0xFFFFFFFF; }

void RecordingDeviceContext::FillRect(const Rect& r, const Brush& brush)
{
    // The brush is written inside the call and never selected: no SelectBrush line appears and
    // State() keeps its own brush.
    Record("FillRect(" + Describe(r) + "," + Describe(brush) + ")");
}

void RecordingDeviceContext::FrameRect(const Rect& r, const Brush& brush)
{
    Record("FrameRect(" + Describe(r) + "," + Describe(brush) + ")");
}

void RecordingDeviceContext::PatBlt(const Rect& r, PatternOp op)
{
    // Indexed by the value of PatternOp, so the names must stand in the order of the enumerators,
    // and a new enumerator needs an entry here.
    static const char* const names[] = {"patcopy", "patinvert", "dstinvert", "blackness", "whiteness"};
    Record("PatBlt(" + Describe(r) + "," + names[static_cast<int>(op)] + ")");
}

void RecordingDeviceContext::DrawFocusRect(const Rect& r) { Record("DrawFocusRect(" + Describe(r) + ")"); }

void RecordingDeviceContext::DrawEdge(Rect& r, unsigned edge, unsigned flags)
{
    // Written before the base adjusts r, so the line holds the rectangle as the caller passed it.
    Record("DrawEdge(" + Describe(r) + "," + Hex(edge) + "," + Hex(flags) + ")");
    // Work out the adjusted rectangle without recording the fills underneath.
    std::vector<std::string> keep;
    // The real list is set aside and the base draws into an empty one. The second swap brings the
    // real list back, and what the base recorded goes away with keep.
    keep.swap(calls_);
    DeviceContext::DrawEdge(r, edge, flags);
    calls_.swap(keep);
}

void RecordingDeviceContext::TextOut(Point p, std::string_view text)
{
    Record("TextOut(" + Describe(p) + "," + Quoted(text) + ")");
}

int RecordingDeviceContext::DrawText(std::string_view text, Rect& r, unsigned flags)
{
    // As in DrawEdge, the line comes first and shows r as it was before the base could change it.
    Record("DrawText(" + Quoted(text) + "," + Describe(r) + "," + Hex(flags) + ")");
    int height = DeviceContext::DrawText(text, r, flags);
    return height;
}

void RecordingDeviceContext::DrawTextRun(Point, std::string_view, const Rect*)
{
    // DrawText was written down as one call; its lines are the layout's business.
}

Size RecordingDeviceContext::GetTextExtent(std::string_view text) const
{
    int chars = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes look like 10xxxxxx and are skipped,
    // so a two-byte "é" counts once. With the width at 5, "abc" measures 15. The product is taken
    // in 64 bits before it is brought into int range. Empty text is 0 wide but still one line
    // high.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++chars;
    return {detail::SaturateToInt(std::int64_t{chars} * CharWidth()), LineHeight()};
}

TextMetrics RecordingDeviceContext::GetTextMetrics() const
{
    TextMetrics m;
    m.height = LineHeight();
    // Four fifths, rounded down, multiplied in 64 bits so that a huge height does not overflow.
    // Height 11 gives ascent 8, and descent takes the remaining 3, so the two add up to the
    // height.
    m.ascent = static_cast<int>(std::int64_t{m.height} * 4 / 5);
    m.descent = m.height - m.ascent;
    m.aveCharWidth = CharWidth();
    m.maxCharWidth = CharWidth();
    return m;
}

void RecordingDeviceContext::DrawBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, BlitOp op)
{
    Record("DrawBitmap(" + BitmapText(bitmap) + "," + Describe(dest) + "," + Describe(src) + "," + BlitName(op) + ")");
}

void RecordingDeviceContext::TileBitmap(const Bitmap& bitmap, const Rect& dest, Point origin)
{
    // One line for the whole call, however many tiles would fill dest.
    Record("TileBitmap(" + BitmapText(bitmap) + "," + Describe(dest) + "," + Describe(origin) + ")");
}

void RecordingDeviceContext::DrawTransparentBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src,
                                                   Colour transparent)
{
    Record("DrawTransparentBitmap(" + BitmapText(bitmap) + "," + Describe(dest) + "," + Describe(src) + "," +
           DescribeColour(transparent) + ")");
}

}  // namespace korvalin::gfx
