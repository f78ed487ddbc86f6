/*
 * Writes drawing calls as the records of a Windows metafile held in memory. Overrides put their
 * arguments into 16-bit words, low byte first, and Emit or EmitBytes appends them to records_ as
 * one record; Finish wraps the result in a header and an end record. Pens, brushes and fonts
 * become numbered objects, with objects_ as the next number. State changes also go to
 * DeviceContext, because FillRect and GetTextMetrics read the current tools from State().
 * Parameters mostly run in reverse, the last argument of the matching GDI call first.
 */
#include "gfx/WmfRecorder.h"
#include "gfx/detail/Saturate.h"

#include "gfx/DibImage.h"
#include "gfx/detail/TextCodec.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cstdlib>

namespace korvalin::gfx {
namespace {

// Metafile coordinates are signed 16-bit, so a value out of range sticks at the limit instead of
// wrapping to the other side: 40000 becomes 32767.
int Clamp16(int v) { return std::clamp(v, -32768, 32767); }

void Put16(std::vector<std::uint8_t>& out, int v)
{
    auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(Clamp16(v)));
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Keeps the low 16 bits without clamping, unlike Put16. The halves built by Put32 need this, since
// they can use all 16 bits.
void Put16u(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16u(out, v & 0xFFFF);
    Put16u(out, v >> 16);
}

std::uint32_t RopOf(BlitOp op)
{
    switch (op) {
    case BlitOp::SrcAnd: return wmf::kSrcAnd;
    case BlitOp::SrcPaint: return wmf::kSrcPaint;
    case BlitOp::SrcInvert: return wmf::kSrcInvert;
    case BlitOp::SrcCopy: break;
    }
    // Also the answer for a value outside the enumeration: a plain copy.
    return wmf::kSrcCopy;
}

}  // namespace

WmfRecorder::WmfRecorder(const Rect& frame) : frame_(frame)
{
    Emit(wmf::kSetMapMode, {8});  // anisotropic: whoever plays it scales the window to fit
    // Vertical before horizontal, as in the other coordinate records.
    Emit(wmf::kSetWindowOrg, {frame.top, frame.left});
    Emit(wmf::kSetWindowExt, {frame.Height(), frame.Width()});
    SetWindowOrigin(frame.TopLeft());
    // Start from the recorder's own state, so the player sees every tool that is used.
    const DrawState& s = State();
    // The base already holds this pen and brush, so only their records are written. A font has no
    // such helper, so SelectFont writes its records and hands the base the font it already has.
    CreatePenObject(s.pen);
    CreateBrushObject(s.brush);
    SelectFont(s.font);
}

void WmfRecorder::EmitBytes(std::uint16_t function, const std::vector<std::uint8_t>& params)
{
    std::vector<std::uint8_t> p = params;
    // Record sizes are counted in words, so an odd byte count gets a zero byte.
    if (p.size() % 2)
        p.push_back(0);
    // The size counts the record's own header: two words of length and one of function number.
    // Five parameter bytes are padded to six and give 3 + 3 = 6 words.
    const std::uint32_t words = 3 + static_cast<std::uint32_t>(p.size() / 2);
    maxRecordWords_ = std::max(maxRecordWords_, words);
    Put32(records_, words);
    Put16u(records_, function);
    records_.insert(records_.end(), p.begin(), p.end());
}

// Each word passes through Put16, so a coordinate out of range is clamped, not cut.
void WmfRecorder::Emit(std::uint16_t function, std::initializer_list<int> words)
{
    std::vector<std::uint8_t> p;
    for (int w : words)
        Put16(p, w);
    EmitBytes(function, p);
}

std::vector<std::uint8_t> WmfRecorder::Finish()
{
    std::vector<std::uint8_t> out;
    // Nine words of header and three of end record: 20 bytes of records give 9 + 10 + 3 = 22.
    const std::uint32_t totalWords = 9 + static_cast<std::uint32_t>(records_.size() / 2) + 3;
    Put16u(out, 1);       // in memory
    Put16u(out, 9);       // header words
    Put16u(out, 0x0300);  // version
    Put32(out, totalWords);
    // The header field has 16 bits, so the count is capped at 65535.
    Put16u(out, static_cast<std::uint32_t>(std::min(objects_, 0xFFFF)));
    // The end record does not pass through EmitBytes, so its three words are allowed for here.
    Put32(out, std::max<std::uint32_t>(maxRecordWords_, 3));
    Put16u(out, 0);
    out.insert(out.end(), records_.begin(), records_.end());
    // The end record goes into out and not into records_, so Finish leaves the recording as it was
    // and can be called again.
    Put32(out, 3);
    Put16u(out, wmf::kEof);
    return out;
}

int WmfRecorder::CreatePenObject(const Pen& pen)
{
    std::vector<std::uint8_t> p;
    Put16u(p, static_cast<std::uint32_t>(pen.style));
    Put16(p, pen.width);
    // The format stores the width as a point; x carries the width and y stays 0.
    Put16(p, 0);
    Put32(p, RgbOnly(pen.colour));
    EmitBytes(wmf::kCreatePenIndirect, p);
    // A player puts a new object in the lowest free slot. No record here deletes one, so the
    // running count is the new object's slot, and creation records must keep their order.
    // CreateBrushObject and SelectFont share the same count.
    Emit(wmf::kSelectObject, {objects_});
    return objects_++;
}

int WmfRecorder::CreateBrushObject(const Brush& brush)
{
    std::vector<std::uint8_t> p;
    // The format's brush codes: 1 null, 2 hatched, 0 solid. A pattern brush falls under 0 and is
    // written as a solid brush of its colour.
    std::uint32_t style = brush.style == BrushStyle::Null ? 1 : brush.style == BrushStyle::Hatched ? 2 : 0;
    Put16u(p, style);
    Put32(p, RgbOnly(brush.colour));
    Put16u(p, static_cast<std::uint32_t>(brush.hatch));
    EmitBytes(wmf::kCreateBrushIndirect, p);
    Emit(wmf::kSelectObject, {objects_});
    return objects_++;
}

Pen WmfRecorder::SelectPen(const Pen& pen)
{
    // Each selection makes a new object, even for a pen selected before, so the object count grows
    // with every call.
    CreatePenObject(pen);
    return DeviceContext::SelectPen(pen);
}

Brush WmfRecorder::SelectBrush(const Brush& brush)
{
    CreateBrushObject(brush);
    return DeviceContext::SelectBrush(brush);
}

LogFont WmfRecorder::SelectFont(const LogFont& f)
{
    std::vector<std::uint8_t> p;
    // Field order follows the 16-bit LOGFONT: five words, eight single bytes, then the face name.
    // A player reads by position, so the order must not change.
    Put16(p, f.height);
    Put16(p, f.width);
    Put16(p, f.escapement);
    Put16(p, f.orientation);
    Put16(p, f.weight);
    for (std::uint8_t b : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality,
                           f.pitchAndFamily})
        p.push_back(b);
    p.insert(p.end(), f.faceName.begin(), f.faceName.end());
    EmitBytes(wmf::kCreateFontIndirect, p);
    Emit(wmf::kSelectObject, {objects_++});
    return DeviceContext::SelectFont(f);
}

Colour WmfRecorder::SetTextColour(Colour c)
{
    Emit(wmf::kSetTextColor, {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)});
    return DeviceContext::SetTextColour(c);
}

Colour WmfRecorder::SetBackgroundColour(Colour c)
{
    Emit(wmf::kSetBkColor, {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)});
    return DeviceContext::SetBackgroundColour(c);
}

BackgroundMode WmfRecorder::SetBackgroundMode(BackgroundMode mode)
{
    // The enumerator's number goes straight into the record, so its values must be the format's
    // own codes. The raster operation and fill mode depend on this too.
    Emit(wmf::kSetBkMode, {static_cast<int>(mode)});
    return DeviceContext::SetBackgroundMode(mode);
}

RasterOp WmfRecorder::SetRasterOp(RasterOp op)
{
    Emit(wmf::kSetRop2, {static_cast<int>(op)});
    return DeviceContext::SetRasterOp(op);
}

FillMode WmfRecorder::SetFillMode(FillMode mode)
{
    Emit(wmf::kSetPolyFillMode, {static_cast<int>(mode)});
    return DeviceContext::SetFillMode(mode);
}

int WmfRecorder::SaveState()
{
    Emit(wmf::kSaveDc, {});
    return DeviceContext::SaveState();
}

bool WmfRecorder::RestoreState(int level)
{
    // The base goes first, so a restore it refuses leaves no record and playback does not restore
    // a state that was never saved.
    if (!DeviceContext::RestoreState(level))
        return false;
    Emit(wmf::kRestoreDc, {level});
    return true;
}

void WmfRecorder::EmitRect(std::uint16_t function, const Rect& r)
{
    // The rectangle left 10, top 20, right 50, bottom 40 is written as 40, 50, 20, 10.
    Emit(function, {r.bottom, r.right, r.top, r.left});
}

void WmfRecorder::IntersectClipRect(const Rect& r)
{
    EmitRect(wmf::kIntersectClipRect, r);
    DeviceContext::IntersectClipRect(r);
}

void WmfRecorder::ExcludeClipRect(const Rect& r)
{
    EmitRect(wmf::kExcludeClipRect, r);
    DeviceContext::ExcludeClipRect(r);
}

Point WmfRecorder::MoveTo(Point p)
{
    Emit(wmf::kMoveTo, {p.y, p.x});
    return DeviceContext::MoveTo(p);
}

void WmfRecorder::LineTo(Point p)
{
    Emit(wmf::kLineTo, {p.y, p.x});
    // Only the current position changes. Calling the base directly avoids a MoveTo record after
    // the line.
    DeviceContext::MoveTo(p);
}

void WmfRecorder::EmitPoints(std::uint16_t function, std::span<const Point> points)
{
    std::vector<std::uint8_t> p;
    // Points past 16000 are not written. At that limit the count fits its signed word and the
    // parameters take 64002 bytes.
    const std::size_t n = std::min<std::size_t>(points.size(), 16000);
    Put16(p, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // Unlike the other coordinate records, point lists hold x before y.
        Put16(p, points[i].x);
        Put16(p, points[i].y);
    }
    EmitBytes(function, p);
}

void WmfRecorder::Polyline(std::span<const Point> points) { EmitPoints(wmf::kPolyline, points); }

void WmfRecorder::Polygon(std::span<const Point> points) { EmitPoints(wmf::kPolygon, points); }

void WmfRecorder::Rectangle(const Rect& r) { EmitRect(wmf::kRectangle, r); }

void WmfRecorder::RoundRect(const Rect& r, Size corner)
{
    Emit(wmf::kRoundRect, {corner.cy, corner.cx, r.bottom, r.right, r.top, r.left});
}

void WmfRecorder::Ellipse(const Rect& r) { EmitRect(wmf::kEllipse, r); }

void WmfRecorder::EmitArc(std::uint16_t function, const Rect& r, Point start, Point end)
{
    Emit(function, {end.y, end.x, start.y, start.x, r.bottom, r.right, r.top, r.left});
}

void WmfRecorder::Arc(const Rect& r, Point start, Point end) { EmitArc(wmf::kArc, r, start, end); }

void WmfRecorder::Chord(const Rect& r, Point start, Point end) { EmitArc(wmf::kChord, r, start, end); }

void WmfRecorder::Pie(const Rect& r, Point start, Point end) { EmitArc(wmf::kPie, r, start, end); }

Colour WmfRecorder::SetPixel(Point p, Colour c)
{
    Emit(wmf::kSetPixel, {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16), p.y, p.x});
    return c;
}

void WmfRecorder::FillRect(const Rect& r, const Brush& brush)
{
    // A fill is a pattern copy with that brush, the selected brush put back after.
    const Brush selected = State().brush;
    // CreateBrushObject writes records but leaves State() alone, so the base's brush never
    // changes. Each fill takes two object slots, one for its brush and one for putting the old one
    // back.
    CreateBrushObject(brush);
    Emit(wmf::kPatBlt, {static_cast<int>(wmf::kPatCopy & 0xFFFF), static_cast<int>(wmf::kPatCopy >> 16), detail::Extent(r.top, r.bottom),
                        detail::Extent(r.left, r.right), r.top, r.left});
    CreateBrushObject(selected);
}

void WmfRecorder::PatBlt(const Rect& r, PatternOp op)
{
    // Indexed by the value of PatternOp, so the order must follow its enumerators.
    static const std::uint32_t rops[] = {wmf::kPatCopy, wmf::kPatInvert, wmf::kDstInvert, wmf::kBlackness,
                                         wmf::kWhiteness};
    std::uint32_t rop = rops[static_cast<int>(op)];
    Emit(wmf::kPatBlt, {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), detail::Extent(r.top, r.bottom), detail::Extent(r.left, r.right), r.top, r.left});
}

Size WmfRecorder::GetTextExtent(std::string_view text) const
{
    TextMetrics m = GetTextMetrics();
    // Counts the bytes left by the same conversion DrawTextRun uses, so measuring and writing see
    // the same characters.
    return {detail::SaturateToInt(static_cast<std::int64_t>(detail::Utf8ToLatin1(text).size()) * m.aveCharWidth), m.height};
}

TextMetrics WmfRecorder::GetTextMetrics() const
{
    // No device measures here: an average sans-serif face, half as wide as it is high.
    TextMetrics m;
    int h = detail::Magnitude(State().font.height);
    m.height = h == 0 ? 13 : h;
    // Height 13 gives ascent 10, descent 3 and an average width of 6.
    m.ascent = static_cast<int>(std::int64_t{m.height} * 4 / 5);
    m.descent = m.height - m.ascent;
    m.aveCharWidth = std::max(1, m.height / 2);
    m.maxCharWidth = m.height;
    return m;
}

void WmfRecorder::DrawTextRun(Point p, std::string_view text, const Rect*)
{
    std::string bytes = detail::Utf8ToLatin1(text);
    if (bytes.size() > 8000)
        bytes.resize(8000);
    std::vector<std::uint8_t> params;
    Put16(params, static_cast<int>(bytes.size()));
    params.insert(params.end(), bytes.begin(), bytes.end());
    // The padding belongs between the text and the coordinates, where the player expects the next
    // whole word. "abc" is written as the count 3, three bytes, one zero byte, then y and x; the
    // count leaves the padding out.
    if (params.size() % 2)
        params.push_back(0);
    Put16(params, p.y);
    Put16(params, p.x);
    EmitBytes(wmf::kTextOut, params);
}

void WmfRecorder::DrawBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, BlitOp op)
{
    if (bitmap.IsNull())
        return;
    DibImage dib = DibImage::FromBitmap(bitmap, 24);
    std::vector<std::uint8_t> p;
    Put32(p, RopOf(op));
    Put16u(p, 0);  // colours are RGB values
    // DIB source rows are counted from the bottom.
    Put16(p, detail::Extent(src.top, src.bottom));
    Put16(p, detail::Extent(src.left, src.right));
    // Distance from the bottom of the source to the bottom of the bitmap: with a height of 100 and
    // a source from 10 to 30 this is 70.
    Put16(p, detail::Extent(src.bottom, bitmap.Height()));
    Put16(p, src.left);
    Put16(p, detail::Extent(dest.top, dest.bottom));
    Put16(p, detail::Extent(dest.left, dest.right));
    Put16(p, dest.top);
    Put16(p, dest.left);
    p.insert(p.end(), dib.Packed().begin(), dib.Packed().end());
    EmitBytes(wmf::kStretchDib, p);
}

void WmfRecorder::DrawTransparentBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, Colour transparent)
{
    // The classic two passes: AND a mask that is white where transparent, then OR the picture
    // with its transparent pixels turned black.
    Bitmap mask(bitmap.Width(), bitmap.Height(), kBlack);
    Bitmap picture = bitmap;
    // Mask and picture cover the whole bitmap, not just src, so both passes can use the same
    // source rectangle.
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.GetPixel(x, y) == RgbOnly(transparent)) {
                mask.SetPixel(x, y, kWhite);
                picture.SetPixel(x, y, kBlack);
            }
    // The mask must go first. Its white pixels keep the destination and its black ones clear it;
    // the picture is then ORed onto the cleared pixels, while its black ones leave the rest alone.
    // In the other order the mask would wipe out the picture.
    DrawBitmap(mask, dest, src, BlitOp::SrcAnd);
    DrawBitmap(picture, dest, src, BlitOp::SrcPaint);
}

}  // namespace korvalin::gfx
