/*
 * Draws the device context's operations through a QPainter, either its own on a QImage or one lent
 * by the caller. A drawing call normally brings the painter's transform and clip in line with the
 * DrawState, sets pen, brush and composition mode, then draws in logical coordinates and lets the
 * painter map them. Solid fills on 32-bit images can skip the painter and write pixels directly.
 * The context remembers the pen, plain brush, composition mode and geometry it last gave the
 * painter, so code that changes one of these directly must also update or reset what is
 * remembered.
 */
#include "gfx/ui/QtDeviceContext.h"

#include "gfx/ui/QtGfx.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

namespace korvalin::gfx {
namespace {

// Black and White fall to the default because PrepareFigure has already swapped the colours for
// black or white, so plain painting gives the result. Nop does not get this far: PrepareFigure
// returns first.
QPainter::CompositionMode CompositionOf(RasterOp op)
{
    switch (op) {
    case RasterOp::NotMergePen: return QPainter::RasterOp_NotSourceAndNotDestination;
    case RasterOp::MaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case RasterOp::NotCopyPen: return QPainter::RasterOp_NotSource;
    case RasterOp::MaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case RasterOp::Not: return QPainter::RasterOp_NotDestination;
    case RasterOp::XorPen: return QPainter::RasterOp_SourceXorDestination;
    case RasterOp::NotMaskPen: return QPainter::RasterOp_NotSourceOrNotDestination;
    case RasterOp::MaskPen: return QPainter::RasterOp_SourceAndDestination;
    case RasterOp::NotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case RasterOp::MergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case RasterOp::MergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case RasterOp::MergePen: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

QPainter::CompositionMode CompositionOf(BlitOp op)
{
    switch (op) {
    case BlitOp::SrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case BlitOp::SrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case BlitOp::SrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case BlitOp::SrcCopy: break;
    }
    return QPainter::CompositionMode_SourceOver;
}

Qt::PenStyle QtPenStyle(PenStyle s)
{
    switch (s) {
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Null: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle QtHatch(HatchStyle h)
{
    switch (h) {
    case HatchStyle::Horizontal: return Qt::HorPattern;
    case HatchStyle::Vertical: return Qt::VerPattern;
    case HatchStyle::FDiagonal: return Qt::BDiagPattern;  // top-left to bottom-right: Qt names it by its slope
    case HatchStyle::BDiagonal: return Qt::FDiagPattern;
    case HatchStyle::Cross: return Qt::CrossPattern;
    case HatchStyle::DiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::HorPattern;
}

// A figure's bounding rectangle as Qt's outline rectangle: the outline lies on the inside
// pixels of [left, right) x [top, bottom).
QRect OutlineRect(const Rect& r)
{
    // Qt draws the right and bottom lines at x + width and y + height, hence the minus one: {0, 0,
    // 10, 5} becomes a 9 by 4 rectangle whose outline covers columns 0 to 9 and rows 0 to 4.
    Rect n = r.Normalized();
    return QRect(n.left, n.top, std::max(0, n.Width() - 1), std::max(0, n.Height() - 1));
}

// The angle, in sixteenths of a degree counter-clockwise from three o'clock, of the ray from
// the centre of `r` towards `p`.
int AngleTowards(const Rect& r, Point p)
{
    double cx = (r.left + r.right) / 2.0;
    double cy = (r.top + r.bottom) / 2.0;
    // y is negated because it grows downwards while the angle grows counter-clockwise. For {0, 0,
    // 10, 10} and the point (5, 0) this is atan2(5, 0), 90 degrees, so the result is 1440. Only
    // the direction counts, so the point need not lie on the ellipse.
    double deg = std::atan2(-(p.y - cy), p.x - cx) * 180.0 / std::numbers::pi;
    return static_cast<int>(std::lround(deg * 16.0));
}

int SpanBetween(int start, int end)
{
    // The sweep runs counter-clockwise and must be positive, since Qt takes a negative span as
    // clockwise. From 1440 to 0 the difference of -1440 becomes 4320, three quarters of a turn;
    // equal angles give 5760, the full ellipse.
    int span = end - start;
    while (span <= 0)
        span += 360 * 16;
    return span;
}

// A two-colour picture as it draws: black in the text colour, white in the background colour.
QImage Recoloured(const Bitmap& bitmap, Colour fore, Colour back)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    const QRgb f = PixelOf(fore);
    const QRgb b = PixelOf(back);
    for (int y = 0; y < image.height(); ++y) {
        const Pixel* in = bitmap.Row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The top byte is masked off, so only the colour decides; whatever is not pure black takes
        // the background colour.
        for (int x = 0; x < image.width(); ++x)
            out[x] = (in[x] & 0xFFFFFF) == 0 ? f : b;
    }
    return image;
}

}  // namespace

// The image is held by pointer and painted on until this context is destroyed, so it has to
// outlive the context.
QtDeviceContext::QtDeviceContext(QImage& target) : image_(&target), size_{target.width(), target.height()}
{
    ownPainter_.emplace(&target);
    painter_ = &*ownPainter_;
    // Direct writing needs one 32-bit word per pixel that takes an opaque colour unchanged, which
    // holds for these three formats. For others pixels_ is not set here, and FillPixels leaves the
    // work to the painter.
    const QImage::Format format = target.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
        format == QImage::Format_ARGB32_Premultiplied) {
        // The painter has made the image its own on beginning: these are the pixels it draws on.
        pixels_ = const_cast<std::uint8_t*>(std::as_const(target).constBits());
        stride_ = static_cast<std::ptrdiff_t>(target.bytesPerLine());
    }
    Init();
}

// The painter remains the caller's and must outlive this context. No image is known here, so
// pixels cannot be read back, and the size has to be passed in because DeviceBounds depends on it.
QtDeviceContext::QtDeviceContext(QPainter& painter, Size deviceSize) : painter_(&painter), size_(deviceSize)
{
    Init();
}

// Destroying ownPainter_, where there is one, ends painting on the image. A borrowed painter stays
// active and keeps the transform, clip, pen and hints last set here.
QtDeviceContext::~QtDeviceContext() = default;

void QtDeviceContext::Init()
{
    QPaintEngine* engine = painter_->paintEngine();
    // Not every paint engine can do raster operations; SetComposition consults this flag before
    // using one.
    rasterOps_ = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    SyncGeometry();
}

// Only marks the geometry; the painter is touched at the next SyncGeometry, so several restores in
// a row cost one comparison.
void QtDeviceContext::StateReplaced() { geometryDirty_ = true; }

void QtDeviceContext::SyncGeometry()
{
    if (!geometryDirty_)
        return;
    geometryDirty_ = false;
    const DrawState& s = State();
    // Every restored save marks the geometry changed; most leave it as the painter has it.
    if (painterGeometry_ && painterGeometry_->mapping == s.mapping && painterGeometry_->clip == s.clip)
        return;
    painterGeometry_ = Geometry{s.mapping, s.clip};
    // The clip is kept in device pixels, but the painter reads a clip region through its current
    // transform. The transform must therefore be the identity while the clip is set, and the
    // mapping comes afterwards.
    painter_->resetTransform();
    if (s.clip) {
        QRegion region;
        for (const Rect& r : s.clip->Rects())
            region += ToQRect(r);
        painter_->setClipRegion(region);
    } else {
        painter_->setClipping(false);
    }
    const Mapping& m = s.mapping;
    // The offset makes the window origin land on the viewport origin. With a window extent of 200,
    // a viewport extent of 100, window origin 20 and viewport origin 5, the scale is 0.5 and the
    // offset 5 - 20 * 0.5 = -5, so logical 20 maps to 10 - 5 = 5.
    double sx = static_cast<double>(m.viewportExtent.cx) / m.windowExtent.cx;
    double sy = static_cast<double>(m.viewportExtent.cy) / m.windowExtent.cy;
    painter_->setTransform(QTransform(sx, 0, 0, sy, m.viewportOrigin.x - m.windowOrigin.x * sx,
                                      m.viewportOrigin.y - m.windowOrigin.y * sy));
}

void QtDeviceContext::SetComposition(QPainter::CompositionMode mode)
{
    // QPainter lists its raster operations after the blending modes, starting with
    // RasterOp_SourceOrDestination, so this comparison catches them all. An engine that lacks them
    // paints plainly instead.
    if (!rasterOps_ && mode >= QPainter::RasterOp_SourceOrDestination)
        mode = QPainter::CompositionMode_SourceOver;
    // composition_ mirrors the painter's mode. Changing the mode other than through here would
    // make later calls skip a change that is needed.
    if (mode != composition_) {
        painter_->setCompositionMode(mode);
        composition_ = mode;
    }
}

QBrush QtDeviceContext::MakeBrush(const Brush& brush) const
{
    const DrawState& s = State();
    switch (brush.style) {
    case BrushStyle::Solid: return QBrush(ToQColor(brush.colour));
    case BrushStyle::Null: return QBrush(Qt::NoBrush);
    case BrushStyle::Hatched: return QBrush(ToQColor(brush.colour), QtHatch(brush.hatch));
    case BrushStyle::Pattern: {
        if (!brush.pattern || brush.pattern->IsNull())
            return QBrush(Qt::NoBrush);
        // The copy gives the brush pixels of its own: PrepareFigure leaves the brush set on the
        // painter, where it may outlast the bitmap.
        if (!brush.pattern->IsMonochrome())
            return QBrush(WrapBitmap(*brush.pattern).copy());
        // The text and background colours of this moment are baked into the brush, so it has to be
        // made again when either changes.
        return QBrush(Recoloured(*brush.pattern, s.textColour, s.backgroundColour));
    }
    }
    return QBrush(Qt::NoBrush);
}

// Sets up the painter for one figure from the current state. False means that nothing is to be
// drawn, and callers must then return without drawing. Open figures pass false for withBrush,
// which removes any brush left by an earlier figure.
bool QtDeviceContext::PrepareFigure(bool withBrush)
{
    SyncGeometry();
    const DrawState& s = State();
    if (s.rasterOp == RasterOp::Nop)
        return false;
    PenKey pen;
    if (s.pen.style != PenStyle::Null) {
        pen.style = s.pen.style;
        pen.colour = s.rasterOp == RasterOp::Black ? kBlack : s.rasterOp == RasterOp::White ? kWhite : s.pen.colour;
        // Widths of 0 and 1 are one device pixel; wider pens scale with the mapping.
        pen.width = s.mapping.LengthToDevice(s.pen.width) <= 1 ? 0 : s.pen.width;
    }
    SetPen(pen);
    if (!withBrush) {
        SetPlainBrush({});
    } else if (s.rasterOp == RasterOp::Black || s.rasterOp == RasterOp::White) {
        SetPlainBrush({true, s.rasterOp == RasterOp::Black ? kBlack : kWhite});
    } else if (s.brush.style == BrushStyle::Solid || s.brush.style == BrushStyle::Null) {
        SetPlainBrush(s.brush.style == BrushStyle::Solid ? BrushKey{true, s.brush.colour} : BrushKey{});
    } else {
        painter_->setBrush(MakeBrush(s.brush));
        // A BrushKey can describe only a solid brush or none. Forgetting the key makes the next
        // SetPlainBrush set its brush even if it equals the one used before this hatch or pattern.
        painterBrush_.reset();
        // Only hatches and patterns have an origin to line up.
        painter_->setBrushOrigin(DeviceToLogical(s.brushOrigin).x, DeviceToLogical(s.brushOrigin).y);
    }
    // The background shows in hatch gaps and styled-pen gaps only.
    const bool patterned = s.pen.style != PenStyle::Solid || (withBrush && s.brush.style == BrushStyle::Hatched);
    if (patterned) {
        painter_->setBackgroundMode(s.backgroundMode == BackgroundMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
        painter_->setBackground(ToQColor(s.backgroundColour));
    }
    SetComposition(CompositionOf(s.rasterOp));
    return true;
}

void QtDeviceContext::SetPen(const PenKey& key)
{
    // After a reset painterPen_ is empty and equals no key, so the pen is set again.
    if (painterPen_ == key)
        return;
    painterPen_ = key;
    if (key.style == PenStyle::Null) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    // A flat cap does not cover the end point of the line, so consecutive LineTo calls do not draw
    // their shared point twice; under XorPen a second drawing would undo the first. Width 0 is
    // Qt's cosmetic pen, one device pixel at any scale.
    QPen pen(ToQColor(key.colour), key.width, QtPenStyle(key.style), Qt::FlatCap, Qt::MiterJoin);
    painter_->setPen(pen);
}

void QtDeviceContext::SetPlainBrush(const BrushKey& key)
{
    if (painterBrush_ == key)
        return;
    painterBrush_ = key;
    if (key.solid)
        painter_->setBrush(ToQColor(key.colour));
    else
        painter_->setBrush(Qt::NoBrush);
}

void QtDeviceContext::LineTo(Point p)
{
    // The start must be read before MoveTo replaces it. The position advances even when
    // PrepareFigure declines, so a following LineTo starts from the right place.
    Point from = State().position;
    MoveTo(p);
    if (PrepareFigure(false))
        painter_->drawLine(ToQPoint(from), ToQPoint(p));
}

void QtDeviceContext::Polyline(std::span<const Point> points)
{
    // A single point makes no line. The current position is neither used nor changed, unlike in
    // LineTo.
    if (points.size() < 2 || !PrepareFigure(false))
        return;
    QPolygon poly(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        poly.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    painter_->drawPolyline(poly);
}

void QtDeviceContext::Polygon(std::span<const Point> points)
{
    if (points.size() < 2 || !PrepareFigure(true))
        return;
    QPolygon poly(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        poly.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    // Qt joins the last point to the first itself, so callers need not repeat it. The fill mode
    // matters only where the outline crosses or overlaps itself.
    painter_->drawPolygon(poly, State().fillMode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
}

void QtDeviceContext::Rectangle(const Rect& r)
{
    // Normalizing first accepts rectangles with swapped edges; one without width or height draws
    // nothing and leaves the painter untouched. The other bounded figures start with the same
    // test.
    if (r.Normalized().IsEmpty() || !PrepareFigure(true))
        return;
    painter_->drawRect(OutlineRect(r));
}

void QtDeviceContext::RoundRect(const Rect& r, Size corner)
{
    if (r.Normalized().IsEmpty() || !PrepareFigure(true))
        return;
    // The corner size is that of the whole corner ellipse, while Qt wants radii: a corner of 10 by
    // 6 gives radii 5 and 3.
    painter_->drawRoundedRect(OutlineRect(r), corner.cx / 2.0, corner.cy / 2.0);
}

void QtDeviceContext::Ellipse(const Rect& r)
{
    if (r.Normalized().IsEmpty() || !PrepareFigure(true))
        return;
    painter_->drawEllipse(OutlineRect(r));
}

void QtDeviceContext::Arc(const Rect& r, Point start, Point end)
{
    if (r.Normalized().IsEmpty() || !PrepareFigure(false))
        return;
    // The original rectangle serves for the angles, since swapped edges have the same centre.
    // Chord and Pie find their angles in the same way and differ in how the ends are joined and in
    // being filled.
    int a = AngleTowards(r, start);
    painter_->drawArc(OutlineRect(r), a, SpanBetween(a, AngleTowards(r, end)));
}

void QtDeviceContext::Chord(const Rect& r, Point start, Point end)
{
    if (r.Normalized().IsEmpty() || !PrepareFigure(true))
        return;
    int a = AngleTowards(r, start);
    painter_->drawChord(OutlineRect(r), a, SpanBetween(a, AngleTowards(r, end)));
}

void QtDeviceContext::Pie(const Rect& r, Point start, Point end)
{
    if (r.Normalized().IsEmpty() || !PrepareFigure(true))
        return;
    int a = AngleTowards(r, start);
    painter_->drawPie(OutlineRect(r), a, SpanBetween(a, AngleTowards(r, end)));
}

Colour QtDeviceContext::SetPixel(Point p, Colour c)
{
    SyncGeometry();
    Point d = LogicalToDevice(p);
    const DrawState& s = State();
    // Writing to the image bypasses the painter's transform and clip, so the point is mapped and
    // both limits are tested here. It sets exactly one device pixel whatever the scale; other
    // points go to the painter, which does its own clipping.
    if (image_ && (!s.clip || s.clip->Contains(d)) && DeviceBounds().Contains(d)) {
        image_->setPixel(d.x, d.y, PixelOf(c));
        return c;
    }
    SetComposition(QPainter::CompositionMode_SourceOver);
    painter_->setPen(QPen(ToQColor(c), 0));
    // The pen was set without SetPen, so the remembered key no longer describes it.
    painterPen_.reset();
    painter_->drawPoint(p.x, p.y);
    return c;
}

Colour QtDeviceContext::GetPixel(Point p) const
{
    // The mapping comes from the state and not from the painter, so no SyncGeometry is needed. The
    // clip is not consulted: a pixel outside it can still be read, and 0xFFFFFFFF means that there
    // is no pixel to read.
    Point d = LogicalToDevice(p);
    if (!image_ || !DeviceBounds().Contains(d))
        return 0xFFFFFFFF;
    return ColourOf(image_->pixel(d.x, d.y));
}

void QtDeviceContext::FillRect(const Rect& r, const Brush& brush)
{
    Rect n = r.Normalized();
    if (n.IsEmpty() || brush.style == BrushStyle::Null)
        return;
    // Tried before SyncGeometry because it works from the state alone; a run of solid fills then
    // leaves the painter's geometry for later.
    if (brush.style == BrushStyle::Solid && FillPixels(n, brush.colour))
        return;
    SyncGeometry();
    SetComposition(QPainter::CompositionMode_SourceOver);
    if (brush.style == BrushStyle::Solid) {
        painter_->fillRect(ToQRect(n), ToQColor(brush.colour));
        return;
    }
    const DrawState& s = State();
    painter_->setBackgroundMode(s.backgroundMode == BackgroundMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_->setBackground(ToQColor(s.backgroundColour));
    painter_->setBrushOrigin(DeviceToLogical(s.brushOrigin).x, DeviceToLogical(s.brushOrigin).y);
    // fillRect takes its brush as an argument and does not replace the painter's own, so
    // painterBrush_ stays valid. The raster operation of the state plays no part in fills.
    painter_->fillRect(ToQRect(n), MakeBrush(brush));
}

// Returns false, with nothing drawn, when there are no direct pixels or the mapping scales; the
// caller then uses the painter. A mapping that only shifts is handled here. True also covers a
// rectangle that lies wholly outside the image or the clip.
bool QtDeviceContext::FillPixels(const Rect& r, Colour c)
{
    const DrawState& s = State();
    if (pixels_ == nullptr || !s.mapping.IsIdentityScale())
        return false;
    // An opaque colour copied over 32-bit pixels is the same pixel in every one of them, and
    // the painter goes through several layers per rectangle to put it there: the edges and
    // faces of a page of controls are thousands of small rectangles.
    const Rect device = s.mapping.ToDevice(r).Intersect(DeviceBounds());
    const std::uint32_t pixel = PixelOf(c);
    if (!s.clip) {
        FillDeviceRect(device, pixel);
        return true;
    }
    // Clip rectangles are already in device pixels. Filling each part with the same opaque pixel
    // gives the same result in whatever order they come.
    for (const Rect& part : s.clip->Rects())
        FillDeviceRect(device.Intersect(part), pixel);
    return true;
}

// The rectangle must already be cut to the image, as FillPixels does, because nothing is checked
// here. Right and bottom are exclusive.
void QtDeviceContext::FillDeviceRect(const Rect& device, std::uint32_t pixel)
{
    if (device.IsEmpty())
        return;
    // stride_ counts bytes while left and right count pixels. With a stride of 40, a rectangle at
    // top 2 and left 3 starts at byte 2 * 40 + 3 * 4 = 92.
    std::uint8_t* row = pixels_ + device.top * stride_;
    for (int y = device.top; y < device.bottom; ++y, row += stride_) {
        auto* line = reinterpret_cast<std::uint32_t*>(row);
        std::fill(line + device.left, line + device.right, pixel);
    }
}

void QtDeviceContext::PatBlt(const Rect& r, PatternOp op)
{
    Rect n = r.Normalized();
    if (n.IsEmpty())
        return;
    SyncGeometry();
    const DrawState& s = State();
    switch (op) {
    case PatternOp::PatCopy:
        FillRect(n, s.brush);
        return;
    case PatternOp::Blackness:
        FillSolidRect(n, kBlack);
        return;
    case PatternOp::Whiteness:
        FillSolidRect(n, kWhite);
        return;
    case PatternOp::DstInvert:
        SetComposition(QPainter::RasterOp_NotDestination);
        // The operation looks only at the destination, so the colour given has no effect.
        painter_->fillRect(ToQRect(n), Qt::white);
        return;
    case PatternOp::PatInvert:
        // XOR with the brush: white parts of it invert the destination and black parts leave it as
        // it is. Doing it twice restores the picture.
        SetComposition(QPainter::RasterOp_SourceXorDestination);
        painter_->setBrushOrigin(DeviceToLogical(s.brushOrigin).x, DeviceToLogical(s.brushOrigin).y);
        painter_->fillRect(ToQRect(n), MakeBrush(s.brush));
        return;
    }
}

void QtDeviceContext::DrawFocusRect(const Rect& r)
{
    Rect n = r.Normalized();
    if (n.IsEmpty())
        return;
    SyncGeometry();
    // Every other pixel of the frame is inverted (XOR with white), so a second call removes it.
    // The checkerboard is anchored at the device origin, whatever the mapping.
    QImage dots(2, 2, QImage::Format_RGB32);
    dots.setPixel(0, 0, 0xFFFFFFFF);
    dots.setPixel(1, 1, 0xFFFFFFFF);
    dots.setPixel(1, 0, 0xFF000000);
    dots.setPixel(0, 1, 0xFF000000);
    QBrush brush(dots);
    // The painter takes the brush origin in logical coordinates, so the device origin is mapped
    // back.
    Point origin = DeviceToLogical({0, 0});
    painter_->setBrushOrigin(origin.x, origin.y);
    SetComposition(QPainter::RasterOp_SourceXorDestination);
    // The sides must not overlap, since a pixel inverted twice would vanish from the frame. The
    // top and bottom rows own the corners and the columns run between them: a frame 5 wide and 4
    // high has rows 0 and 3 and columns over rows 1 and 2. At a height or width of 1 the second
    // row or column is empty and is skipped.
    const QRect sides[] = {
        QRect(n.left, n.top, n.Width(), 1),
        QRect(n.left, n.bottom - 1, n.Width(), n.Height() > 1 ? 1 : 0),
        QRect(n.left, n.top + 1, 1, std::max(0, n.Height() - 2)),
        QRect(n.right - 1, n.top + 1, n.Width() > 1 ? 1 : 0, std::max(0, n.Height() - 2)),
    };
    for (const QRect& side : sides)
        if (!side.isEmpty())
            painter_->fillRect(side, brush);
}

QFont QtDeviceContext::ToQFont(const LogFont& f)
{
    QFont font(QString::fromLatin1(f.FaceName().c_str()));
    // A negative height is the character height itself: -12 gives 12 pixels, while 12 gives 12 * 5
    // / 6 = 10. Zero selects 11 pixels. The escapement is not part of the QFont; DrawTextRun turns
    // the painter instead.
    int h = f.height == 0 ? 11 : std::abs(f.height);
    // A positive height is the whole cell; the character height is about five sixths of it.
    if (f.height > 0)
        h = std::max(1, h * 5 / 6);
    font.setPixelSize(std::max(1, h));
    // Zero or less means no particular weight and becomes normal; 1000 is the largest weight QFont
    // accepts.
    int weight = f.weight <= 0 ? kFontWeightNormal : std::min(f.weight, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

const QtDeviceContext::FontEntry& QtDeviceContext::CurrentFont() const
{
    const LogFont& want = State().font;
    // Most calls repeat the last font, so this comparison saves building the record and searching
    // the map. The members changed here are a cache, which is why the method can be const.
    if (currentFont_ && currentFontKey_ == want)
        return *currentFont_;
    auto key = want.ToRecord();
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        QFont font = ToQFont(want);
        // Entries are held by pointer so that currentFont_ stays valid as fonts_ grows.
        it = fonts_.emplace(key, std::make_unique<FontEntry>(FontEntry{font, QFontMetrics(font)})).first;
    }
    currentFont_ = it->second.get();
    currentFontKey_ = want;
    return *currentFont_;
}

Size QtDeviceContext::GetTextExtent(std::string_view text) const
{
    const FontEntry& f = CurrentFont();
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The size is that of unturned text, whatever the escapement. Empty text has width 0 but still
    // the full line height.
    return {f.metrics.horizontalAdvance(s), f.metrics.height()};
}

TextMetrics QtDeviceContext::GetTextMetrics() const
{
    const FontEntry& f = CurrentFont();
    TextMetrics m;
    m.height = f.metrics.height();
    m.ascent = f.metrics.ascent();
    m.descent = f.metrics.descent();
    m.externalLeading = f.metrics.leading();
    // What the line height adds to the character size: a 10-pixel font with a height of 12 has 2.
    // It is held at 0 for fonts whose height is below their pixel size.
    m.internalLeading = std::max(0, m.height - f.font.pixelSize());
    m.aveCharWidth = f.metrics.averageCharWidth();
    m.maxCharWidth = f.metrics.maxWidth();
    return m;
}

void QtDeviceContext::DrawTextRun(Point p, std::string_view text, const Rect* clip)
{
    if (text.empty())
        return;
    SyncGeometry();
    const DrawState& s = State();
    const FontEntry& f = CurrentFont();
    QString str = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    SetComposition(QPainter::CompositionMode_SourceOver);
    painter_->setBackgroundMode(Qt::TransparentMode);  // an opaque background is filled below
    painter_->setFont(f.font);
    // QPainter draws text with its pen, so the text colour goes there. Using SetPen keeps the
    // remembered key right, and the next figure puts its own pen back.
    SetPen({PenStyle::Solid, s.textColour, 0});
    const int width = f.metrics.horizontalAdvance(str);
    const QRect box(p.x, p.y, width, f.metrics.height());
    // Clip only when the text runs out of its rectangle: clipping costs a painter save.
    const bool clipped = clip && !ToQRect(*clip).contains(box);
    if (clipped) {
        painter_->save();
        // This clip is narrowed outside SyncGeometry. The restore below brings back the former
        // one, so painterGeometry_ still describes the painter afterwards.
        painter_->setClipRect(ToQRect(*clip), Qt::IntersectClip);
    }
    if (s.font.escapement != 0) {
        // Turned text: tenths of a degree counter-clockwise about the cell's top-left corner.
        painter_->save();
        // Moving before turning makes p the pivot; in the other order the offset itself would be
        // turned. The sign flips because QPainter rotates clockwise: an escapement of 900 becomes
        // -90 degrees.
        painter_->translate(p.x, p.y);
        painter_->rotate(-s.font.escapement / 10.0);
        if (s.backgroundMode == BackgroundMode::Opaque)
            painter_->fillRect(QRect(0, 0, width, f.metrics.height()), ToQColor(s.backgroundColour));
        painter_->drawText(0, f.metrics.ascent(), str);
        painter_->restore();
    } else {
        if (s.backgroundMode == BackgroundMode::Opaque)
            painter_->fillRect(box, ToQColor(s.backgroundColour));
        // drawText places the baseline at the given y, while p is the top of the cell, hence the
        // added ascent.
        painter_->drawText(p.x, p.y + f.metrics.ascent(), str);
    }
    if (clipped) {
        painter_->restore();
        // The restore also put back the painter's saved mode, so the remembered one is read again.
        composition_ = painter_->compositionMode();
    }
}

void QtDeviceContext::DrawBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, BlitOp op)
{
    if (bitmap.IsNull() || dest.IsEmpty() || src.IsEmpty())
        return;
    SyncGeometry();
    SetComposition(CompositionOf(op));
    const DrawState& s = State();
    // With black text on white, recolouring would give the same picture, so the bitmap is drawn
    // directly without building an image.
    if (bitmap.IsMonochrome() && (s.textColour != kBlack || s.backgroundColour != kWhite)) {
        painter_->drawImage(ToQRect(dest), Recoloured(bitmap, s.textColour, s.backgroundColour), ToQRect(src));
        return;
    }
    painter_->drawImage(ToQRect(dest), WrapBitmap(bitmap), ToQRect(src));
}

void QtDeviceContext::TileBitmap(const Bitmap& bitmap, const Rect& dest, Point origin)
{
    if (bitmap.IsNull() || dest.IsEmpty())
        return;
    SyncGeometry();
    SetComposition(QPainter::CompositionMode_SourceOver);
    // The origin is in logical coordinates here, unlike the brush origin of the state, which is in
    // device pixels. It is not remembered, so code that needs an origin sets it before each use.
    painter_->setBrushOrigin(origin.x, origin.y);
    // No copy of the pixels is needed: the brush is gone when this statement ends, while the
    // bitmap still exists.
    painter_->fillRect(ToQRect(dest), QBrush(WrapBitmap(bitmap)));
}

void QtDeviceContext::DrawTransparentBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src,
                                            Colour transparent)
{
    if (bitmap.IsNull() || dest.IsEmpty() || src.IsEmpty())
        return;
    SyncGeometry();
    // Cutting the source to the bitmap keeps the row reads below inside its pixels.
    Rect part = src.Intersect(bitmap.Bounds());
    if (part.IsEmpty())
        return;
    // Pixels of the transparent colour become fully transparent; the rest draws as it is.
    QImage masked(part.Width(), part.Height(), QImage::Format_ARGB32);
    // The comparison covers all 32 bits, so the top byte of the bitmap's pixels must match the one
    // PixelOf produces.
    const Pixel key = PixelOf(transparent);
    for (int y = 0; y < part.Height(); ++y) {
        const Pixel* in = bitmap.Row(part.top + y) + part.left;
        auto* out = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < part.Width(); ++x)
            out[x] = in[x] == key ? 0u : in[x];
    }
    // This mode blends by alpha, so the zeroed pixels leave the destination as it was.
    SetComposition(QPainter::CompositionMode_SourceOver);
    painter_->drawImage(ToQRect(dest), masked, QRect(0, 0, part.Width(), part.Height()));
}

}  // namespace korvalin::gfx
