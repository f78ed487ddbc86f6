// Plays the records of enhanced and Windows metafiles through a device context. Every read of a
// record's fields is bounded by the record's size; a record too short for what it says is
// skipped, as is every record kind the program does not draw.
#include "gfx/DeviceContext.h"
#include "gfx/detail/Saturate.h"
#include "gfx/DibImage.h"
#include "gfx/Metafile.h"
#include "gfx/WmfRecorder.h"
#include "gfx/detail/TextCodec.h"
#include "platform/WireBytes.h"

#include <cmath>
#include <cstring>

namespace korvalin::gfx {
namespace {

using wire::GetLe16;
using wire::GetLe32;

// Enhanced-metafile record types the player draws.
enum Emr : std::uint32_t {
    kEmrPolyBezier = 2,
    kEmrPolygon = 3,
    kEmrPolyline = 4,
    kEmrPolyBezierTo = 5,
    kEmrPolylineTo = 6,
    kEmrPolyPolyline = 7,
    kEmrPolyPolygon = 8,
    kEmrSetWindowExtEx = 9,
    kEmrSetWindowOrgEx = 10,
    kEmrSetViewportExtEx = 11,
    kEmrSetViewportOrgEx = 12,
    kEmrEof = 14,
    kEmrSetPixelV = 15,
    kEmrSetMapMode = 17,
    kEmrSetBkMode = 18,
    kEmrSetPolyFillMode = 19,
    kEmrSetRop2 = 20,
    kEmrSetTextAlign = 22,
    kEmrSetTextColor = 24,
    kEmrSetBkColor = 25,
    kEmrMoveToEx = 27,
    kEmrExcludeClipRect = 29,
    kEmrIntersectClipRect = 30,
    kEmrSaveDc = 33,
    kEmrRestoreDc = 34,
    kEmrSelectObject = 37,
    kEmrCreatePen = 38,
    kEmrCreateBrushIndirect = 39,
    kEmrDeleteObject = 40,
    kEmrEllipse = 42,
    kEmrRectangle = 43,
    kEmrRoundRect = 44,
    kEmrArc = 45,
    kEmrChord = 46,
    kEmrPie = 47,
    kEmrLineTo = 54,
    kEmrStretchDiBits = 81,
    kEmrExtCreateFontIndirectW = 82,
    kEmrExtTextOutA = 83,
    kEmrExtTextOutW = 84,
    // The 16-bit point records are numbered from here up and the 32-bit ones lie below, so
    // EnhancedRecord tells the two layouts apart with a single comparison within each group of
    // cases.
    kEmrPolyBezier16 = 85,
    kEmrPolygon16 = 86,
    kEmrPolyline16 = 87,
    kEmrPolyBezierTo16 = 88,
    kEmrPolylineTo16 = 89,
    kEmrPolyPolyline16 = 90,
    kEmrPolyPolygon16 = 91,
    kEmrExtCreatePen = 95,
};

// Limits the object table, since an enhanced record names its own slot and AddObject grows the
// table to reach it. The highest usable slot is 65535.
constexpr int kMaxObjects = 65536;

// A record's parameters: reads past their end give 0 and mark the record bad.
struct Params {
    // For an enhanced record this points at the record's type field, so offsets count its 8-byte
    // header. For a Windows record it points past the 6-byte header, so offsets start at the
    // parameters.
    const std::uint8_t* p;
    std::size_t n;
    // Once set it stays set for the record, so a handler can read several fields and test it once
    // before it draws or stores anything.
    bool bad = false;

    // The length is compared with what is left after `off`, not added to it, so a huge length from
    // the file cannot wrap round. With n = 20, off = 16 and len = 8, only 4 bytes are left and the
    // record is marked bad.
    bool Has(std::size_t off, std::size_t len)
    {
        if (off > n || len > n - off) {
            bad = true;
            return false;
        }
        return true;
    }
    int I16(std::size_t off) { return Has(off, 2) ? static_cast<std::int16_t>(GetLe16(p + off)) : 0; }
    int U16(std::size_t off) { return Has(off, 2) ? GetLe16(p + off) : 0; }
    int I32(std::size_t off) { return Has(off, 4) ? static_cast<std::int32_t>(GetLe32(p + off)) : 0; }
    std::uint32_t U32(std::size_t off) { return Has(off, 4) ? GetLe32(p + off) : 0; }
    // Gives a view into the metafile's own bytes, not a copy. An empty result can also mean that a
    // length of 0 was asked for, so test `bad` to tell a failure from an empty field.
    std::span<const std::uint8_t> Bytes(std::size_t off, std::size_t len)
    {
        return Has(off, len) ? std::span<const std::uint8_t>(p + off, len) : std::span<const std::uint8_t>();
    }
};

// One slot of the object table. `kind` says which of the members holds data; None marks a slot
// that FreeSlot may hand out again.
struct Object {
    enum class Kind { None, Pen, Brush, Font, Other } kind = Kind::None;
    Pen pen;
    Brush brush;
    LogFont font;
};

// The eight one-byte fields of a logical font: italic, underline, ... pitch and family.
void SetFontFlags(LogFont& f, std::span<const std::uint8_t> b)
{
    // Indexes eight bytes without checking the length. Callers must therefore test `bad` after
    // taking the span, because a short record gives an empty one.
    f.italic = b[0];
    f.underline = b[1];
    f.strikeOut = b[2];
    f.charSet = b[3];
    f.outPrecision = b[4];
    f.clipPrecision = b[5];
    f.quality = b[6];
    f.pitchAndFamily = b[7];
}

// A slot taken by an object the player does not draw with, so later indices stay right.
Object Placeholder()
{
    Object o;
    o.kind = Object::Kind::Other;
    return o;
}

// The part of the drawing state that the player keeps for itself. Save and Restore move it in step
// with the context's state. The defaults give a scale of 1 with no offset.
struct MapState {
    int mapMode = 1;
    Point windowOrigin;
    Size windowExtent{1, 1};
    Point viewportOrigin;
    Size viewportExtent{1, 1};
    // Set by the window origin and extent records of a Windows metafile; it makes Recompute scale
    // that window into the target in place of the source box.
    bool windowSet = false;
    int textAlign = 0;
};

// Operations other than the three listed are drawn as a plain copy.
BlitOp BlitOf(std::uint32_t rop)
{
    switch (rop) {
    case wmf::kSrcAnd: return BlitOp::SrcAnd;
    case wmf::kSrcPaint: return BlitOp::SrcPaint;
    case wmf::kSrcInvert: return BlitOp::SrcInvert;
    default: return BlitOp::SrcCopy;
    }
}

// Plays one metafile into one context. Coordinates are mapped here, so the context receives points
// already scaled into the target. Both the context and the replacer are held by reference or
// pointer and must outlive the player.
class Player {
public:
    Player(DeviceContext& dc, const Rect& target, const Rect& source, bool enhanced,
           const Metafile::TextReplacer* replace)
        : dc_(dc), target_(target), source_(source), enhanced_(enhanced), replace_(replace)
    {
        Recompute();
    }

    void PlayEnhanced(const std::vector<std::uint8_t>& bytes);
    void PlayWindows(const std::vector<std::uint8_t>& bytes);

private:
    void Recompute();
    Point Map(int x, int y) const
    {
        return {detail::RoundToInt(ax_ * x + bx_), detail::RoundToInt(ay_ * y + by_)};
    }
    // A negative extent in the file gives a negative scale, which swaps the sides of the mapped
    // box, hence the normalizing.
    Rect MapRect(int l, int t, int r, int b) const
    {
        Point a = Map(l, t);
        Point c = Map(r, b);
        return Rect{a.x, a.y, c.x, c.y}.Normalized();
    }
    // Keeps a thin line from vanishing when the picture shrinks: at a scale of 0.1 a width of 3
    // rounds to 0 and is raised to 1. A width of 0 is passed through as 0.
    int MapWidth(int w) const { return w == 0 ? 0 : std::max(1, detail::RoundToInt(std::abs(ax_) * w)); }

    void AddObject(int slot, Object o);
    int FreeSlot() const;
    void Select(const Object& o);
    void SelectStock(std::uint32_t index);
    void Text(Point at, const std::string& text);
    void Bitmap(const DibImage& dib, const Rect& dest, int xSrc, int ySrc, int cxSrc, int cySrc, std::uint32_t rop);
    void Save();
    void Restore(int level);

    void EnhancedRecord(std::uint32_t type, Params& r);
    void WindowsRecord(std::uint16_t function, Params& r);

    DeviceContext& dc_;
    Rect target_;
    Rect source_;
    bool enhanced_;
    const Metafile::TextReplacer* replace_;
    // The mapping x * ax_ + bx_, y * ay_ + by_. Derived from target_, source_ and map_ by
    // Recompute, which has to run again after a change to map_.
    double ax_ = 1, bx_ = 0, ay_ = 1, by_ = 0;
    MapState map_;
    // Holds one entry for each context save made while playing, so its size is the number of saves
    // a restore record may undo.
    std::vector<MapState> saved_;
    std::vector<Object> objects_;
    // Current position of an enhanced metafile in the record's own units, not mapped, so that a
    // "To" record maps it with the mapping in force when it is drawn.
    Point position_;
};

// Rebuilds the mapping from record coordinates to the target. Points are mapped as their record is
// played, so a new mapping affects later records and leaves what is already drawn alone.
void Player::Recompute()
{
    const double tw = detail::Extent(target_.left, target_.right);
    const double th = detail::Extent(target_.top, target_.bottom);
    if (!enhanced_ && map_.windowSet) {
        // A Windows metafile's window is what is scaled into the target.
        ax_ = map_.windowExtent.cx ? tw / map_.windowExtent.cx : 1.0;
        // A zero extent gives a scale of 1 instead of a division by zero.
        ay_ = map_.windowExtent.cy ? th / map_.windowExtent.cy : 1.0;
        // With window origin 100, window width 200 and a target from 0 to 400, ax_ is 2 and bx_ is
        // -200: x = 100 lands on 0 and x = 300 on 400.
        bx_ = target_.left - map_.windowOrigin.x * ax_;
        by_ = target_.top - map_.windowOrigin.y * ay_;
        return;
    }
    double kx = 1.0, ky = 1.0;
    double ox = -map_.windowOrigin.x, oy = -map_.windowOrigin.y;
    if (enhanced_) {
        // Modes 7 and 8 take their scale from the two extents; in other modes, or with a zero
        // window extent, the scale stays 1 and the origins alone count.
        if ((map_.mapMode == 7 || map_.mapMode == 8) && map_.windowExtent.cx && map_.windowExtent.cy) {
            kx = static_cast<double>(map_.viewportExtent.cx) / map_.windowExtent.cx;
            ky = static_cast<double>(map_.viewportExtent.cy) / map_.windowExtent.cy;
        }
        // With a window width of 100, a viewport width of 50, window origin 20 and viewport origin
        // 10, kx is 0.5 and ox is 0, so x = 20 lands on 10, the viewport origin.
        ox = map_.viewportOrigin.x - map_.windowOrigin.x * kx;
        oy = map_.viewportOrigin.y - map_.windowOrigin.y * ky;
    }
    // Then the picture's box (pixels of the device it was made on) into the target.
    // The source box is the file's: its sides may lie a whole int's range apart.
    const double sw = detail::Extent(source_.left, source_.right);
    const double sh = detail::Extent(source_.top, source_.bottom);
    // An empty source box, as a picture without bounds has, is drawn unscaled from the target's
    // corner.
    const double fx = sw > 0 ? tw / sw : 1.0;
    const double fy = sh > 0 ? th / sh : 1.0;
    // Joins the two steps into one: first to the picture's pixels (kx, ox), then from the source
    // box to the target (fx). With a source from 10 to 110 and a target from 0 to 200, fx is 2 and
    // pixel 60 lands on 100.
    ax_ = kx * fx;
    ay_ = ky * fy;
    bx_ = target_.left + (ox - source_.left) * fx;
    by_ = target_.top + (oy - source_.top) * fy;
}

// Windows metafile records create objects without naming a slot; later records count on each new
// object taking the lowest free one. After objects 0, 1 and 2 are made and 1 is deleted, the next
// goes into 1. With no gap the result is one past the end, and AddObject grows the table.
int Player::FreeSlot() const
{
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].kind == Object::Kind::None)
            return static_cast<int>(i);
    return static_cast<int>(objects_.size());
}

// Puts an object in a slot, replacing what was there. Slots skipped while growing stay None. An
// index of 0x80000000 or more arrives here as a negative int and is dropped with the others out of
// range.
void Player::AddObject(int slot, Object o)
{
    if (slot < 0 || slot >= kMaxObjects)
        return;
    if (static_cast<std::size_t>(slot) >= objects_.size())
        objects_.resize(static_cast<std::size_t>(slot) + 1);
    objects_[static_cast<std::size_t>(slot)] = std::move(o);
}

// Scales pens and fonts with the mapping in force at the moment of selection. The stored object
// keeps the file's units, so selecting it again after a mapping change gives the right size. Empty
// and placeholder slots leave the current selection as it is.
void Player::Select(const Object& o)
{
    switch (o.kind) {
    case Object::Kind::Pen: {
        Pen pen = o.pen;
        pen.width = MapWidth(pen.width);
        dc_.SelectPen(pen);
        break;
    }
    case Object::Kind::Brush: dc_.SelectBrush(o.brush); break;
    case Object::Kind::Font: {
        LogFont f = o.font;
        // The absolute scale keeps the sign of the height, which carries meaning in a logical
        // font: -20 at a scale of 1.5 becomes -30.
        f.height = detail::RoundToInt(f.height * std::abs(ay_));
        f.width = detail::RoundToInt(f.width * std::abs(ax_));
        dc_.SelectFont(f);
        break;
    }
    default: break;
    }
}

void Player::SelectStock(std::uint32_t index)
{
    // The top bit only marks a stock object and is removed to get its number: 0x80000005 becomes
    // 5, the empty brush. Numbers not listed change nothing.
    switch (index & 0x7FFFFFFF) {
    case 0: dc_.SelectBrush(Brush::Solid(kWhite)); break;
    case 1: dc_.SelectBrush(Brush::Solid(0xC0C0C0)); break;
    case 2: dc_.SelectBrush(Brush::Solid(0x808080)); break;
    case 3: dc_.SelectBrush(Brush::Solid(0x404040)); break;
    case 4: dc_.SelectBrush(Brush::Solid(kBlack)); break;
    case 5: dc_.SelectBrush(Brush::None()); break;
    case 6: dc_.SelectPen(Pen::Solid(kWhite, 0)); break;
    case 7: dc_.SelectPen(Pen::Solid(kBlack, 0)); break;
    case 8: dc_.SelectPen(Pen::None()); break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: dc_.SelectFont(DefaultGuiFont()); break;
    default: break;
    }
}

// Applies the text alignment by moving the point, so that the context can draw from the text's top
// left. The size is measured with the font selected at that moment.
void Player::Text(Point at, const std::string& text)
{
    if (text.empty())
        return;
    Point p = at;
    if (map_.textAlign & 0x6) {
        int w = dc_.GetTextExtent(text).cx;
        // Both bits set centre the text, one alone puts its right edge on the point. For a width
        // of 40 at x = 100 the text starts at 80 or at 60. The sum is made in 64 bits because a
        // mapped point may lie at the end of int's range.
        p.x = detail::SaturateToInt(std::int64_t{p.x} - ((map_.textAlign & 0x6) == 6 ? w / 2 : w));
    }
    // Baseline alignment (24) includes the bottom bit (8), so it has to be tested first; otherwise
    // such text would be raised by its whole height instead of its ascent.
    if ((map_.textAlign & 24) == 24)
        p.y = detail::SaturateToInt(std::int64_t{p.y} - dc_.GetTextMetrics().ascent);
    else if (map_.textAlign & 8)
        p.y = detail::SaturateToInt(std::int64_t{p.y} - dc_.GetTextMetrics().height);
    dc_.TextOut(p, text);
}

void Player::Bitmap(const DibImage& dib, const Rect& dest, int xSrc, int ySrc, int cxSrc, int cySrc, std::uint32_t rop)
{
    // Widened before taking the absolute value, since the lowest int has no positive counterpart.
    const std::int64_t h = std::abs(std::int64_t{dib.Height()});
    // Source rows of a bottom-up DIB are counted from its bottom.
    const int top = dib.Height() > 0 ? detail::SaturateToInt(h - (std::int64_t{ySrc} + cySrc)) : ySrc;
    Rect src{xSrc, top, detail::SaturateToInt(std::int64_t{xSrc} + cxSrc), detail::SaturateToInt(std::int64_t{top} + cySrc)};
    dc_.DrawBitmap(dib.ToBitmap(), dest, src.Normalized(), BlitOf(rop));
}

// Both stacks must grow together, because Restore pops them in pairs.
void Player::Save()
{
    saved_.push_back(map_);
    dc_.SaveState();
}

void Player::Restore(int level)
{
    // Only the saves made while playing can be undone; the caller's stay.
    int depth = static_cast<int>(saved_.size());
    // A negative level counts back from the latest save, a positive one names a save from 1 up.
    // With three saves, -1 gives 3 and undoes one, while 2 undoes the third and the second. Level
    // 0 and levels beyond the saves are ignored.
    int target = level < 0 ? depth + 1 + level : level;
    if (target < 1 || target > depth)
        return;
    // Undoes the saves one by one down to and including the wanted one, so map_ ends as it was
    // when that save was made.
    for (int i = depth; i >= target; --i) {
        map_ = saved_.back();
        saved_.pop_back();
        dc_.RestoreState(-1);
    }
    Recompute();
}

// Walks the records from the header on and hands each to EnhancedRecord, until the end record or
// until less than a record header is left.
void Player::PlayEnhanced(const std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t type = GetLe32(bytes.data() + at);
        const std::uint32_t size = GetLe32(bytes.data() + at + 4);
        // A size below 8 would not cover the header, and a size of 0 would keep the loop on the
        // same record for good.
        if (size < 8 || size > bytes.size() - at)
            break;
        Params r{bytes.data() + at, size};
        if (type == kEmrEof)
            break;
        EnhancedRecord(type, r);
        at += size;
    }
}

// Plays one record. Cases that change the mapping leave with `break` and reach the Recompute at
// the end; the others return, as the mapping still holds.
void Player::EnhancedRecord(std::uint32_t type, Params& r)
{
    auto point32 = [&](std::size_t off) { return Map(r.I32(off), r.I32(off + 4)); };
    auto rect32 = [&](std::size_t off) { return MapRect(r.I32(off), r.I32(off + 4), r.I32(off + 8), r.I32(off + 12)); };
    // Point lists start with the count at 24 (after the bounds); 16-bit ones have 4-byte points.
    auto points = [&](std::size_t countAt, std::size_t count, bool small) {
        // `countAt` is the offset of the first point, just after the count: 28 for a single list.
        std::vector<Point> out;
        const std::size_t each = small ? 4 : 8;
        if (!r.Has(countAt, count * each))
            return out;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t off = countAt + i * each;
            out.push_back(small ? Map(r.I16(off), r.I16(off + 2)) : Map(r.I32(off), r.I32(off + 4)));
        }
        return out;
    };
    switch (type) {
    case kEmrPolygon: case kEmrPolygon16: case kEmrPolyline: case kEmrPolyline16:
    case kEmrPolyBezier: case kEmrPolyBezier16: case kEmrPolylineTo: case kEmrPolylineTo16:
    case kEmrPolyBezierTo: case kEmrPolyBezierTo16: {
        // Within this group the 32-bit types are 2 to 6 and the 16-bit types 85 to 89.
        const bool small = type >= kEmrPolyBezier16;
        auto pts = points(28, r.U32(24), small);
        if (r.bad || pts.empty())
            return;
        const bool to = type == kEmrPolylineTo || type == kEmrPolylineTo16 || type == kEmrPolyBezierTo ||
                        type == kEmrPolyBezierTo16;
        // The "To" records start at the current position, which is not in their list, so it is put
        // in front.
        if (to)
            pts.insert(pts.begin(), Map(position_.x, position_.y));
        if (type == kEmrPolygon || type == kEmrPolygon16)
            dc_.Polygon(pts);
        else
            dc_.Polyline(pts);  // curves are drawn through their control points
        if (to) {
            // Offset of the last point: with three 16-bit points, 28 + 2 * 4 = 36. The count is at
            // least 1 here, because an empty list has already returned.
            std::size_t last = 28 + (r.U32(24) - 1) * (small ? 4 : 8);
            position_ = small ? Point{r.I16(last), r.I16(last + 2)} : Point{r.I32(last), r.I32(last + 4)};
            // The context has its own current position, in mapped coordinates, and must follow so
            // that a later line starts where this one ended.
            dc_.MoveTo(pts.back());
        }
        return;
    }
    case kEmrPolyPolyline: case kEmrPolyPolygon: case kEmrPolyPolyline16: case kEmrPolyPolygon16: {
        const bool small = type >= kEmrPolyPolyline16;
        const std::uint32_t polys = r.U32(24);
        const std::uint32_t total = r.U32(28);
        if (!r.Has(32, static_cast<std::uint64_t>(polys) * 4))
            return;
        // The point counts of the parts stand from 32 on and the points of all parts follow in one
        // run: with two parts they start at 40.
        const std::size_t first = 32 + static_cast<std::size_t>(polys) * 4;
        auto all = points(first, total, small);
        std::size_t used = 0;
        for (std::uint32_t i = 0; i < polys && !r.bad; ++i) {
            std::uint32_t count = r.U32(32 + i * 4);
            // `used` never passes the number of points, so the subtraction cannot wrap. A part
            // that claims more points than are left ends the record; the parts before it stay
            // drawn.
            if (count > all.size() - used)
                return;
            std::span<const Point> part(all.data() + used, count);
            if (type == kEmrPolyPolygon || type == kEmrPolyPolygon16)
                dc_.Polygon(part);
            else
                dc_.Polyline(part);
            used += count;
        }
        return;
    }
    // This and the next four records change the mapping, so they leave the switch through `break`.
    case kEmrSetWindowExtEx: map_.windowExtent = {r.I32(8), r.I32(12)}; break;
    case kEmrSetWindowOrgEx: map_.windowOrigin = {r.I32(8), r.I32(12)}; break;
    case kEmrSetViewportExtEx: map_.viewportExtent = {r.I32(8), r.I32(12)}; break;
    case kEmrSetViewportOrgEx: map_.viewportOrigin = {r.I32(8), r.I32(12)}; break;
    case kEmrSetMapMode: map_.mapMode = r.I32(8); break;
    case kEmrSetPixelV: dc_.SetPixel(point32(8), r.U32(16)); return;
    case kEmrSetBkMode: dc_.SetBackgroundMode(r.I32(8) == 1 ? BackgroundMode::Transparent : BackgroundMode::Opaque); return;
    case kEmrSetPolyFillMode: dc_.SetFillMode(r.I32(8) == 2 ? FillMode::Winding : FillMode::Alternate); return;
    case kEmrSetRop2: {
        int op = r.I32(8);
        // Numbers outside 1 to 16 are ignored and the current operation stays. The cast relies on
        // RasterOp using the same numbers as the file.
        if (op >= 1 && op <= 16)
            dc_.SetRasterOp(static_cast<RasterOp>(op));
        return;
    }
    // Kept here and not passed to the context, since Text works out the alignment itself.
    case kEmrSetTextAlign: map_.textAlign = r.I32(8); return;
    case kEmrSetTextColor: dc_.SetTextColour(RgbOnly(r.U32(8))); return;
    case kEmrSetBkColor: dc_.SetBackgroundColour(RgbOnly(r.U32(8))); return;
    case kEmrMoveToEx:
        // The position is kept unmapped, while the context gets the mapped point.
        position_ = {r.I32(8), r.I32(12)};
        dc_.MoveTo(point32(8));
        return;
    case kEmrLineTo:
        position_ = {r.I32(8), r.I32(12)};
        dc_.LineTo(point32(8));
        return;
    case kEmrExcludeClipRect: {
        Rect c = rect32(8);
        // Missing fields read as 0, so a short record would otherwise clip with a box that is not
        // in the file.
        if (!r.bad)
            dc_.ExcludeClipRect(c);
        return;
    }
    case kEmrIntersectClipRect: {
        Rect c = rect32(8);
        if (!r.bad)
            dc_.IntersectClipRect(c);
        return;
    }
    case kEmrSaveDc: Save(); return;
    case kEmrRestoreDc: Restore(r.I32(8)); return;
    case kEmrSelectObject: {
        std::uint32_t index = r.U32(8);
        // The top bit tells a stock object from an index into the table. An index past the table
        // selects nothing.
        if (index & 0x80000000u)
            SelectStock(index);
        else if (index < objects_.size())
            Select(objects_[index]);
        return;
    }
    case kEmrDeleteObject: {
        std::uint32_t index = r.U32(8);
        // The slot is emptied, not erased, so the indexes of the objects after it do not shift.
        if (index < objects_.size())
            objects_[index] = Object{};
        return;
    }
    case kEmrCreatePen: case kEmrExtCreatePen: {
        Object o;
        o.kind = Object::Kind::Pen;
        // The two pen records hold the same fields at different offsets: style, width and colour
        // at 12, 16 and 24 in the plain record, at 28, 32 and 40 in the extended one.
        std::uint32_t style = type == kEmrCreatePen ? r.U32(12) : r.U32(28);
        // The low four bits hold the line style; values above 6 become 6, so the cast stays within
        // 0 to 6.
        o.pen.style = static_cast<PenStyle>(std::min<std::uint32_t>(style & 0xF, 6));
        o.pen.width = type == kEmrCreatePen ? r.I32(16) : r.I32(32);
        o.pen.colour = RgbOnly(type == kEmrCreatePen ? r.U32(24) : r.U32(40));
        if (!r.bad)
            AddObject(static_cast<int>(r.U32(8)), o);
        return;
    }
    case kEmrCreateBrushIndirect: {
        Object o;
        o.kind = Object::Kind::Brush;
        std::uint32_t style = r.U32(12);
        Colour c = RgbOnly(r.U32(16));
        // The hatch is read for style 2 alone, so a solid brush is not refused for lacking that
        // field. Hatch numbers above 5 are held at 5, and styles other than 1 and 2 become solid.
        o.brush = style == 1 ? Brush::None()
                  : style == 2 ? Brush::Hatched(static_cast<HatchStyle>(std::min<std::uint32_t>(r.U32(20), 5)), c)
                               : Brush::Solid(c);
        if (!r.bad)
            AddObject(static_cast<int>(r.U32(8)), o);
        return;
    }
    case kEmrExtCreateFontIndirectW: {
        Object o;
        o.kind = Object::Kind::Font;
        LogFont& f = o.font;
        f.height = r.I32(12);
        f.width = r.I32(16);
        f.escapement = r.I32(20);
        f.orientation = r.I32(24);
        f.weight = r.I32(28);
        auto flags = r.Bytes(32, 8);
        auto face = r.Bytes(40, 64);
        // Must come before SetFontFlags, which would index an empty span if the record were short.
        if (r.bad)
            return;
        SetFontFlags(f, flags);
        std::string name = detail::Utf16LeToUtf8(face);
        // The name field has a fixed size of 64 bytes, so the name ends at the first zero
        // character and what follows is dropped.
        f.SetFaceName(name.substr(0, name.find('\0')));
        AddObject(static_cast<int>(r.U32(8)), o);
        return;
    }
    case kEmrEllipse: case kEmrRectangle: {
        Rect box = rect32(8);
        if (r.bad)
            return;
        type == kEmrEllipse ? dc_.Ellipse(box) : dc_.Rectangle(box);
        return;
    }
    case kEmrRoundRect: {
        Rect box = rect32(8);
        // The corner width is at least 1 when the file gives one; the height is simply rounded and
        // may become 0.
        Size corner{MapWidth(r.I32(24)), detail::RoundToInt(std::abs(ay_) * r.I32(28))};
        if (!r.bad)
            dc_.RoundRect(box, corner);
        return;
    }
    case kEmrArc: case kEmrChord: case kEmrPie: {
        Rect box = rect32(8);
        Point a = point32(24);
        Point b = point32(32);
        if (r.bad)
            return;
        if (type == kEmrArc)
            dc_.Arc(box, a, b);
        else if (type == kEmrChord)
            dc_.Chord(box, a, b);
        else
            dc_.Pie(box, a, b);
        return;
    }
    case kEmrExtTextOutA: case kEmrExtTextOutW: {
        // The text record: reference point, character count and the string's offset, all
        // checked against the record before the characters are read.
        Point at = point32(36);
        std::uint32_t chars = r.U32(44);
        std::uint32_t offset = r.U32(48);
        // The count is in characters, so UTF-16 text takes two bytes for each: 5 characters at
        // offset 76 need bytes 76 to 85 inside the record.
        std::size_t bytes = static_cast<std::size_t>(chars) * (type == kEmrExtTextOutW ? 2 : 1);
        auto text = r.Bytes(offset, bytes);
        if (r.bad)
            return;
        if (replace_ && *replace_) {
            std::string narrowed;
            const std::size_t step = type == kEmrExtTextOutW ? 2 : 1;
            // Stepping by two keeps the low byte of each UTF-16 unit, so U+0041 and U+0141 both
            // become 'A'.
            for (std::size_t i = 0; i < text.size(); i += step)
                narrowed.push_back(static_cast<char>(text[i]));
            if (std::optional<std::string> instead = (*replace_)(narrowed)) {
                // Saved so that removing the clip region lasts for the replacement text alone.
                const int level = dc_.SaveState();
                dc_.SelectClipRegion(nullptr);
                dc_.TextOut(point32(8), *instead);
                dc_.RestoreState(level);
                return;
            }
        }
        Text(at, type == kEmrExtTextOutW ? detail::Utf16LeToUtf8(text) : detail::Latin1ToUtf8(text));
        return;
    }
    case kEmrStretchDiBits: {
        Rect dest = MapRect(r.I32(24), r.I32(28), detail::SaturateToInt(std::int64_t{r.I32(24)} + r.I32(72)),
                            detail::SaturateToInt(std::int64_t{r.I32(28)} + r.I32(76)));
        // Header and pixels stand at offsets of their own, with a possible gap between them. They
        // are joined below because the bitmap is loaded from one packed block.
        auto bmi = r.Bytes(r.U32(48), r.U32(52));
        auto bits = r.Bytes(r.U32(56), r.U32(60));
        if (r.bad || bmi.empty())
            return;
        std::vector<std::uint8_t> packed(bmi.begin(), bmi.end());
        packed.insert(packed.end(), bits.begin(), bits.end());
        // A bitmap that cannot be read costs only this record; playing goes on with the next.
        try {
            DibImage dib = DibImage::FromPacked(std::move(packed));
            Bitmap(dib, dest, r.I32(32), r.I32(36), r.I32(40), r.I32(44), r.U32(68));
        } catch (const DibFormatError&) {
        }
        return;
    }
    default: return;
    }
    // Reached only by the records that changed the window, the viewport or the map mode.
    Recompute();
}

// Walks the records that follow the 18-byte file header. Each starts with its size in 16-bit words
// and a function number, six bytes in all.
void Player::PlayWindows(const std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 18;
    while (at + 6 <= bytes.size()) {
        // Doubled in 64 bits: in 32 bits a size of 0x80000003 words would wrap to 6 bytes and pass
        // the test below.
        const std::uint64_t size = 2ull * GetLe32(bytes.data() + at);
        const std::uint16_t function = GetLe16(bytes.data() + at + 4);
        if (size < 6 || size > bytes.size() - at || function == wmf::kEof)
            break;
        // Offsets in WindowsRecord therefore count from the first parameter, not from the start of
        // the record.
        Params r{bytes.data() + at + 6, static_cast<std::size_t>(size - 6)};
        WindowsRecord(function, r);
        at += static_cast<std::size_t>(size);
    }
}

void Player::WindowsRecord(std::uint16_t function, Params& r)
{
    // Parameters of Windows metafile records mostly come last-first: y before x, bottom first.
    auto rect16 = [&](std::size_t off) {
        // The file holds bottom, right, top, left, so the left side is at off + 6 and the bottom
        // at off.
        return MapRect(r.I16(off + 6), r.I16(off + 4), r.I16(off + 2), r.I16(off));
    };
    // Point lists are the exception to the reversed order: x comes before y.
    auto points = [&](std::size_t off, std::size_t count) {
        std::vector<Point> out;
        if (!r.Has(off, count * 4))
            return out;
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(Map(r.I16(off + 4 * i), r.I16(off + 4 * i + 2)));
        return out;
    };
    switch (function) {
    case wmf::kSetWindowOrg:
        // Either window record switches Recompute to scaling the window into the target.
        map_.windowOrigin = {r.I16(2), r.I16(0)};
        map_.windowSet = true;
        break;
    case wmf::kSetWindowExt:
        map_.windowExtent = {r.I16(2), r.I16(0)};
        map_.windowSet = true;
        break;
    case wmf::kSetMapMode: map_.mapMode = r.I16(0); break;
    case wmf::kSetBkMode: dc_.SetBackgroundMode(r.I16(0) == 1 ? BackgroundMode::Transparent : BackgroundMode::Opaque); return;
    case wmf::kSetPolyFillMode: dc_.SetFillMode(r.I16(0) == 2 ? FillMode::Winding : FillMode::Alternate); return;
    case wmf::kSetRop2: {
        int op = r.I16(0);
        if (op >= 1 && op <= 16)
            dc_.SetRasterOp(static_cast<RasterOp>(op));
        return;
    }
    case wmf::kSetTextAlign: map_.textAlign = r.U16(0); return;
    case wmf::kSetTextColor: dc_.SetTextColour(RgbOnly(r.U32(0))); return;
    case wmf::kSetBkColor: dc_.SetBackgroundColour(RgbOnly(r.U32(0))); return;
    case wmf::kMoveTo: dc_.MoveTo(Map(r.I16(2), r.I16(0))); return;
    case wmf::kLineTo: dc_.LineTo(Map(r.I16(2), r.I16(0))); return;
    // The colour comes first, then y at 4 and x at 6.
    case wmf::kSetPixel: dc_.SetPixel(Map(r.I16(6), r.I16(4)), RgbOnly(r.U32(0))); return;
    case wmf::kExcludeClipRect: {
        Rect c = rect16(0);
        if (!r.bad)
            dc_.ExcludeClipRect(c);
        return;
    }
    case wmf::kIntersectClipRect: {
        Rect c = rect16(0);
        if (!r.bad)
            dc_.IntersectClipRect(c);
        return;
    }
    case wmf::kRectangle: case wmf::kEllipse: {
        Rect box = rect16(0);
        if (r.bad)
            return;
        function == wmf::kEllipse ? dc_.Ellipse(box) : dc_.Rectangle(box);
        return;
    }
    case wmf::kRoundRect: {
        // The corner's height and width come before the box, which therefore starts at 4.
        Rect box = rect16(4);
        Size corner{MapWidth(r.I16(2)), detail::RoundToInt(std::abs(ay_) * r.I16(0))};
        if (!r.bad)
            dc_.RoundRect(box, corner);
        return;
    }
    case wmf::kArc: case wmf::kChord: case wmf::kPie: {
        // Reversed as well: the end point stands before the start point, and the box comes last.
        Point end = Map(r.I16(2), r.I16(0));
        Point start = Map(r.I16(6), r.I16(4));
        Rect box = rect16(8);
        if (r.bad)
            return;
        if (function == wmf::kArc)
            dc_.Arc(box, start, end);
        else if (function == wmf::kChord)
            dc_.Chord(box, start, end);
        else
            dc_.Pie(box, start, end);
        return;
    }
    case wmf::kPolygon: case wmf::kPolyline: {
        auto pts = points(2, static_cast<std::size_t>(r.U16(0)));
        if (r.bad || pts.empty())
            return;
        function == wmf::kPolygon ? dc_.Polygon(pts) : dc_.Polyline(pts);
        return;
    }
    case wmf::kPolyPolygon: {
        const std::size_t polys = static_cast<std::size_t>(r.U16(0));
        // The counts come first, two bytes each, then the points of all polygons: with three
        // polygons the points start at 8.
        std::size_t off = 2 + polys * 2;
        for (std::size_t i = 0; i < polys && !r.bad; ++i) {
            std::size_t count = static_cast<std::size_t>(r.U16(2 + i * 2));
            auto pts = points(off, count);
            // Points are checked polygon by polygon here, so those before a short one have already
            // been drawn.
            if (r.bad)
                return;
            dc_.Polygon(pts);
            off += count * 4;
        }
        return;
    }
    case wmf::kTextOut: {
        std::size_t count = static_cast<std::size_t>(r.U16(0));
        auto text = r.Bytes(2, count);
        // The string is padded to an even length and the point follows it: 5 characters take 6
        // bytes and put y at 8 and x at 10.
        std::size_t after = 2 + ((count + 1) & ~std::size_t{1});
        Point at = Map(r.I16(after + 2), r.I16(after));
        if (!r.bad)
            Text(at, detail::Latin1ToUtf8(text));
        return;
    }
    case wmf::kExtTextOut: {
        Point at = Map(r.I16(2), r.I16(0));
        std::size_t count = static_cast<std::size_t>(r.U16(4));
        int options = r.U16(6);
        // Either of these option bits means that an 8-byte rectangle stands before the string. It
        // is stepped over and not used for drawing.
        std::size_t off = (options & 0x6) ? 16 : 8;
        auto text = r.Bytes(off, count);
        if (!r.bad)
            Text(at, detail::Latin1ToUtf8(text));
        return;
    }
    case wmf::kSaveDc: Save(); return;
    case wmf::kRestoreDc: Restore(r.I16(0)); return;
    case wmf::kSelectObject: {
        std::size_t index = static_cast<std::size_t>(r.U16(0));
        if (!r.bad && index < objects_.size())
            Select(objects_[index]);
        return;
    }
    case wmf::kDeleteObject: {
        std::size_t index = static_cast<std::size_t>(r.U16(0));
        if (!r.bad && index < objects_.size())
            objects_[index] = Object{};
        return;
    }
    case wmf::kCreatePenIndirect: {
        Object o;
        o.kind = Object::Kind::Pen;
        o.pen.style = static_cast<PenStyle>(std::min(r.U16(0) & 0xF, 6));
        o.pen.width = r.I16(2);
        o.pen.colour = RgbOnly(r.U32(6));
        // Even a record too short to use must take a slot, because the file numbers objects by the
        // order of creation; without it, later selections would pick the wrong ones. Enhanced
        // records name their slot, so there a bad one can simply be dropped.
        AddObject(FreeSlot(), r.bad ? Placeholder() : o);
        return;
    }
    case wmf::kCreateBrushIndirect: {
        Object o;
        o.kind = Object::Kind::Brush;
        int style = r.U16(0);
        Colour c = RgbOnly(r.U32(2));
        o.brush = style == 1 ? Brush::None()
                  : style == 2 ? Brush::Hatched(static_cast<HatchStyle>(std::min(r.U16(6), 5)), c)
                               : Brush::Solid(c);
        AddObject(FreeSlot(), r.bad ? Placeholder() : o);
        return;
    }
    case wmf::kCreateFontIndirect: {
        Object o;
        o.kind = Object::Kind::Font;
        LogFont& f = o.font;
        f.height = r.I16(0);
        f.width = r.I16(2);
        f.escapement = r.I16(4);
        f.orientation = r.I16(6);
        f.weight = r.I16(8);
        auto flags = r.Bytes(10, 8);
        if (r.bad) {
            AddObject(FreeSlot(), Placeholder());
            return;
        }
        SetFontFlags(f, flags);
        // The name is whatever follows the 18 fixed bytes, cut to fit the face name with its
        // closing zero. The check above has shown that at least 18 bytes are there, so the
        // subtraction cannot wrap.
        std::size_t faceBytes = std::min<std::size_t>(r.n - 18, LogFont::kFaceSize - 1);
        std::string face(reinterpret_cast<const char*>(r.p + 18), faceBytes);
        f.SetFaceName(face.substr(0, face.find('\0')));
        AddObject(FreeSlot(), o);
        return;
    }
    case wmf::kCreatePalette: case wmf::kCreatePatternBrush: case wmf::kDibCreatePatternBrush: case wmf::kCreateRegion:
        // None of these is drawn with, yet each takes a slot.
        AddObject(FreeSlot(), Placeholder());
        return;
    case wmf::kPatBlt: {
        std::uint32_t rop = r.U32(0);
        // Height, width, y and x stand at 4, 6, 8 and 10. They are 16-bit values, so their sums
        // cannot overflow an int.
        Rect box = MapRect(r.I16(10), r.I16(8), r.I16(10) + r.I16(6), r.I16(8) + r.I16(4));
        if (r.bad)
            return;
        // Operations not listed here fill with the current brush as a plain pattern copy.
        PatternOp op = rop == wmf::kPatInvert   ? PatternOp::PatInvert
                       : rop == wmf::kDstInvert ? PatternOp::DstInvert
                       : rop == wmf::kBlackness ? PatternOp::Blackness
                       : rop == wmf::kWhiteness ? PatternOp::Whiteness
                                                : PatternOp::PatCopy;
        dc_.PatBlt(box, op);
        return;
    }
    case wmf::kStretchDib: case wmf::kDibStretchBlt: {
        // The stretch record has a 16-bit colour usage after the operation; the blit does not.
        const std::size_t k = function == wmf::kStretchDib ? 6 : 4;
        std::uint32_t rop = r.U32(0);
        // With k = 6 the fields run from 6 and the bitmap starts at 22; with k = 4 they run from 4
        // and it starts at 20.
        int srcH = r.I16(k), srcW = r.I16(k + 2), ySrc = r.I16(k + 4), xSrc = r.I16(k + 6);
        int dstH = r.I16(k + 8), dstW = r.I16(k + 10), yDst = r.I16(k + 12), xDst = r.I16(k + 14);
        // At least one byte of bitmap must follow the fields; a blit record without a bitmap is
        // skipped here.
        if (r.bad || r.n <= k + 16)
            return;
        try {
            DibImage dib = DibImage::FromPacked(std::vector<std::uint8_t>(r.p + k + 16, r.p + r.n));
            Bitmap(dib, MapRect(xDst, yDst, xDst + dstW, yDst + dstH), xSrc, ySrc, srcW, srcH, rop);
        } catch (const DibFormatError&) {
        }
        return;
    }
    default: return;
    }
    Recompute();
}

}  // namespace

void Metafile::Play(DeviceContext& dc, const Rect& target) const
{
    // The empty function is tested for before each use, so text records are played unchanged.
    Play(dc, target, TextReplacer());
}

void Metafile::Play(DeviceContext& dc, const Rect& target, const TextReplacer& replace) const
{
    // A picture without records or an empty target draws nothing and leaves the context untouched.
    if (IsNull() || target.IsEmpty())
        return;
    // Going back to this level at the end also undoes saves that the metafile made and never
    // restored, along with the pens, colours and clipping it set.
    const int level = dc.SaveState();
    Player player(dc, target, bounds_, kind_ == Kind::Enhanced, &replace);
    if (kind_ == Kind::Enhanced)
        player.PlayEnhanced(bytes_);
    else
        player.PlayWindows(bytes_);
    dc.RestoreState(level);
}

}  // namespace korvalin::gfx
