#pragma once

#include "gfx/Bitmap.h"
#include "gfx/DrawingTools.h"
#include "gfx/GfxTypes.h"
#include "gfx/LogFont.h"
#include "gfx/Region.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin::gfx {

/// @brief How logical coordinates map to device pixels:
/// device = (logical - windowOrigin) * viewportExtent / windowExtent + viewportOrigin.
/// The default maps one to one. Scroll views pass their scroll position as a negative viewport
/// origin (or as the window origin); printing scales with the extents.
struct Mapping {
    Point windowOrigin;
    Size windowExtent{1, 1};
    Point viewportOrigin;
    Size viewportExtent{1, 1};

    friend bool operator==(const Mapping&, const Mapping&) = default;
    bool IsIdentityScale() const
    {
        return windowExtent.cx == viewportExtent.cx && windowExtent.cy == viewportExtent.cy;
    }
    Point ToDevice(Point p) const;
    Point ToLogical(Point p) const;
    /// Both corners mapped, normalised.
    Rect ToDevice(const Rect& r) const;
    Rect ToLogical(const Rect& r) const;
    /// A logical length along x mapped to device pixels (absolute, at least 1 for non-zero).
    int LengthToDevice(int logical) const;
};

/// Block-transfer operations for bitmaps: copy, AND, OR and XOR with what is drawn.
enum class BlitOp { SrcCopy, SrcAnd, SrcPaint, SrcInvert };

/// Measures of the selected font, in logical units.
struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

/// Everything a device context remembers between calls; SaveState keeps a copy.
struct DrawState {
    Pen pen;
    Brush brush = Brush::Solid(kWhite);
    LogFont font = DefaultGuiFont();
    Colour textColour = kBlack;
    Colour backgroundColour = kWhite;
    BackgroundMode backgroundMode = BackgroundMode::Opaque;
    RasterOp rasterOp = RasterOp::CopyPen;
    FillMode fillMode = FillMode::Alternate;
    Point brushOrigin;  // device pixels
    Point position;     // current position of MoveTo/LineTo
    Mapping mapping;
    std::optional<Region> clip;  // device pixels; none: the whole device
};

/// @brief The one drawing surface of the programs: what windows, views, controls, previews and
/// the printer draw through. Parts draw in the style they were written: select a pen, brush
/// and font, set colours and the mix mode, draw, and put the state back (SaveState and
/// RestoreState, or the returned previous tools). Coordinates are logical and go through the
/// mapping; the clip region is kept in device pixels. Implementations: RecordingDeviceContext
/// (tests compare the calls) and the Qt context of the hosts.
///
/// Lines leave out their last pixel and closed figures cover [left, right) x [top, bottom) with
/// the outline inside, so that XOR drawing twice restores the picture and neighbouring
/// rectangles meet without overlap.
class DeviceContext {
public:
    virtual ~DeviceContext() = default;

    // --- state -----------------------------------------------------------------------------
    const DrawState& State() const { return state_; }
    /// Each returns what was selected before.
    virtual Pen SelectPen(const Pen& pen);
    virtual Brush SelectBrush(const Brush& brush);
    virtual LogFont SelectFont(const LogFont& font);
    virtual Colour SetTextColour(Colour c);
    virtual Colour SetBackgroundColour(Colour c);
    virtual BackgroundMode SetBackgroundMode(BackgroundMode mode);
    virtual RasterOp SetRasterOp(RasterOp op);
    virtual FillMode SetFillMode(FillMode mode);
    /// In device pixels, as the origin of hatches and pattern brushes.
    virtual Point SetBrushOrigin(Point origin);

    /// Saves the whole state; returns the new depth (1 for the first save).
    virtual int SaveState();
    /// Restores the state saved at `level` (negative: counted back from the last save, -1 the
    /// last) and drops the later saves. An unknown level changes nothing and returns false.
    virtual bool RestoreState(int level = -1);

    // --- mapping ---------------------------------------------------------------------------
    virtual void SetMapping(const Mapping& mapping);
    const Mapping& GetMapping() const { return state_.mapping; }
    Point SetViewportOrigin(Point origin);
    Point SetWindowOrigin(Point origin);
    Point LogicalToDevice(Point p) const { return state_.mapping.ToDevice(p); }
    Point DeviceToLogical(Point p) const { return state_.mapping.ToLogical(p); }

    // --- clipping --------------------------------------------------------------------------
    /// Replaces the clip region (device pixels); null removes clipping.
    virtual void SelectClipRegion(const Region* deviceRegion);
    /// Narrows the clip region to a logical rectangle.
    virtual void IntersectClipRect(const Rect& r);
    /// Takes a logical rectangle out of the clip region.
    virtual void ExcludeClipRect(const Rect& r);
    /// The logical rectangle that bounds what can still be drawn.
    Rect GetClipBox() const;
    /// Whether any part of a logical rectangle can be drawn.
    bool RectVisible(const Rect& r) const;

    // --- device ----------------------------------------------------------------------------
    /// The device's pixel area (0, 0, width, height).
    virtual Rect DeviceBounds() const = 0;
    virtual int BitsPerPixel() const { return 32; }
    virtual int PixelsPerInchX() const { return 96; }
    virtual int PixelsPerInchY() const { return 96; }
    /// True while drawing for the printer or the print preview.
    bool IsPrinting() const { return printing_; }
    void SetPrinting(bool printing) { printing_ = printing; }

    // --- lines and figures (current pen, brush and mix mode) -------------------------------
    virtual Point MoveTo(Point p);
    /// A line from the current position to `p` (without `p`), which becomes the position.
    virtual void LineTo(Point p) = 0;
    virtual void Polyline(std::span<const Point> points) = 0;
    /// A closed figure outlined with the pen and filled with the brush (fill mode applies).
    virtual void Polygon(std::span<const Point> points) = 0;
    virtual void Rectangle(const Rect& r) = 0;
    virtual void RoundRect(const Rect& r, Size corner) = 0;
    virtual void Ellipse(const Rect& r) = 0;
    /// Arcs of the ellipse bounded by `r`, counter-clockwise from the ray towards `start` to
    /// the ray towards `end`; chords close with a straight line, pies through the centre.
    virtual void Arc(const Rect& r, Point start, Point end) = 0;
    virtual void Chord(const Rect& r, Point start, Point end) = 0;
    virtual void Pie(const Rect& r, Point start, Point end) = 0;
    /// Sets one pixel; returns the colour set.
    virtual Colour SetPixel(Point p, Colour c) = 0;
    /// The colour at a logical point; 0xFFFFFFFF outside the device or where it cannot be read.
    virtual Colour GetPixel(Point p) const = 0;

    // --- fills (ignore the pen and the mix mode) --------------------------------------------
    virtual void FillRect(const Rect& r, const Brush& brush) = 0;
    void FillSolidRect(const Rect& r, Colour c) { FillRect(r, Brush::Solid(c)); }
    /// A one-pixel frame just inside `r` in the brush.
    virtual void FrameRect(const Rect& r, const Brush& brush);
    /// Fills `r` with the selected brush combined as `op` says.
    virtual void PatBlt(const Rect& r, PatternOp op) = 0;
    void InvertRect(const Rect& r) { PatBlt(r, PatternOp::DstInvert); }
    /// A dotted frame drawn by XOR: drawing it twice removes it.
    virtual void DrawFocusRect(const Rect& r) = 0;
    /// 3-D edges in the system colours; with kBfAdjust `r` shrinks by the width drawn.
    virtual void DrawEdge(Rect& r, unsigned edge, unsigned flags);

    // --- text (selected font, text colour, background mode and colour) ----------------------
    /// One line of text with its cell's top-left corner at `p`.
    virtual void TextOut(Point p, std::string_view text);
    /// Lays out and draws text in `r` as the kDt flags say; returns the height of the text.
    /// With kDtCalcRect nothing is drawn: `r` is widened (single line) or lowered (word break)
    /// to fit the text.
    virtual int DrawText(std::string_view text, Rect& r, unsigned flags);
    /// Width and height of one line of text in the selected font (tabs not expanded).
    virtual Size GetTextExtent(std::string_view text) const = 0;
    virtual TextMetrics GetTextMetrics() const = 0;

    // --- bitmaps ---------------------------------------------------------------------------
    /// Draws `src` of the bitmap into `dest`, stretched when their sizes differ (nearest
    /// pixel). A monochrome bitmap draws its black in the text colour and its white in the
    /// background colour.
    virtual void DrawBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, BlitOp op = BlitOp::SrcCopy) = 0;
    void DrawBitmap(const Bitmap& bitmap, Point at) { DrawBitmap(bitmap, Rect::FromSize(at, bitmap.GetSize()), bitmap.Bounds()); }
    /// Repeats the bitmap over `dest`, a tile's top-left corner at `origin` (logical) and at
    /// whole multiples of the bitmap's size from it.
    virtual void TileBitmap(const Bitmap& bitmap, const Rect& dest, Point origin);
    /// Like DrawBitmap, leaving what is drawn where the bitmap has the colour `transparent`.
    virtual void DrawTransparentBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, Colour transparent) = 0;

protected:
    DrawState& MutableState() { return state_; }
    /// Called after SaveState/RestoreState or a mapping or clip change, for implementations
    /// that mirror the state into a painter.
    virtual void StateReplaced() {}
    /// Draws one laid-out line of text: the primitive under TextOut and DrawText; `clip` is
    /// the logical rectangle the text must stay in (null: none).
    virtual void DrawTextRun(Point p, std::string_view text, const Rect* clip) = 0;

private:
    DrawState state_;
    std::vector<DrawState> saved_;
    bool printing_ = false;
};

}  // namespace korvalin::gfx
