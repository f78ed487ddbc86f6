#pragma once

#include "gfx/GfxTypes.h"

#include <memory>

// The tools a device context draws with: pens, brushes, mix modes and the flag sets of the
// edge, text and block-transfer calls. Values only: selecting a tool copies it.
namespace korvalin::gfx {

class Bitmap;

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null, InsideFrame };

/// @brief A pen. Width 0 and 1 both mean one pixel, whatever the mapping.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Colour colour = kBlack;

    static Pen Solid(Colour c, int w = 1) { return {PenStyle::Solid, w, c}; }
    static Pen Styled(PenStyle s, Colour c, int w = 1) { return {s, w, c}; }
    static Pen None() { return {PenStyle::Null, 1, kBlack}; }
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { Solid, Null, Hatched, Pattern };

/// Hatch lines of a hatched brush (horizontal, vertical, falling and rising diagonals, crosses).
enum class HatchStyle { Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };

/// @brief A brush: solid, hollow, hatched (lines in the brush colour, gaps in the background
/// colour when the background mode is opaque) or a pattern of a bitmap repeated from the brush
/// origin. A monochrome pattern takes the text colour for its black and the background colour
/// for its white pixels.
struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Colour colour = kWhite;
    HatchStyle hatch = HatchStyle::Horizontal;
    std::shared_ptr<const Bitmap> pattern;

    static Brush Solid(Colour c) { return {BrushStyle::Solid, c, HatchStyle::Horizontal, nullptr}; }
    static Brush None() { return {BrushStyle::Null, kWhite, HatchStyle::Horizontal, nullptr}; }
    static Brush Hatched(HatchStyle h, Colour c) { return {BrushStyle::Hatched, c, h, nullptr}; }
    static Brush Pattern(std::shared_ptr<const Bitmap> b) { return {BrushStyle::Pattern, kBlack, HatchStyle::Horizontal, std::move(b)}; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

/// How a pen or brush mixes with what is already drawn (binary raster operations). Numbered as
/// the mix modes of the stored designs and drawing code (1 = black ... 16 = white).
enum class RasterOp {
    Black = 1,
    NotMergePen = 2,  // ~(dest | pen)
    MaskNotPen = 3,   // dest & ~pen
    NotCopyPen = 4,   // ~pen
    MaskPenNot = 5,   // pen & ~dest
    Not = 6,          // ~dest
    XorPen = 7,       // dest ^ pen
    NotMaskPen = 8,   // ~(dest & pen)
    MaskPen = 9,      // dest & pen
    NotXorPen = 10,   // ~(dest ^ pen)
    Nop = 11,         // dest
    MergeNotPen = 12, // dest | ~pen
    CopyPen = 13,     // pen
    MergePenNot = 14, // pen | ~dest
    MergePen = 15,    // dest | pen
    White = 16,
};

/// Whether text, hatch gaps and styled-pen gaps fill with the background colour.
enum class BackgroundMode { Transparent = 1, Opaque = 2 };

/// Polygon filling rule.
enum class FillMode { Alternate = 1, Winding = 2 };

/// Block fills with the current brush (pattern operations of a block transfer).
enum class PatternOp { PatCopy, PatInvert, DstInvert, Blackness, Whiteness };

/// Edges of DrawEdge: inner and outer, raised or sunken, combined as the EDGE_ values.
enum EdgeKind : unsigned {
    kBdrRaisedOuter = 0x1,
    kBdrSunkenOuter = 0x2,
    kBdrRaisedInner = 0x4,
    kBdrSunkenInner = 0x8,
    kEdgeRaised = kBdrRaisedOuter | kBdrRaisedInner,
    kEdgeSunken = kBdrSunkenOuter | kBdrSunkenInner,
    kEdgeEtched = kBdrSunkenOuter | kBdrRaisedInner,
    kEdgeBump = kBdrRaisedOuter | kBdrSunkenInner,
};

/// Sides and options of DrawEdge.
enum EdgeFlags : unsigned {
    kBfLeft = 0x1,
    kBfTop = 0x2,
    kBfRight = 0x4,
    kBfBottom = 0x8,
    kBfRect = 0xF,
    kBfMiddle = 0x800,  // fill the inside with the face colour
    kBfSoft = 0x1000,
    kBfAdjust = 0x2000,  // shrink the rectangle by what was drawn
    kBfFlat = 0x4000,
    kBfMono = 0x8000,
};

/// Flags of DrawText.
enum DrawTextFlags : unsigned {
    kDtTop = 0x0,
    kDtLeft = 0x0,
    kDtCenter = 0x1,
    kDtRight = 0x2,
    kDtVCenter = 0x4,  // with kDtSingleLine only
    kDtBottom = 0x8,   // with kDtSingleLine only
    kDtWordBreak = 0x10,
    kDtSingleLine = 0x20,
    kDtExpandTabs = 0x40,
    kDtNoClip = 0x100,
    kDtExternalLeading = 0x200,
    kDtCalcRect = 0x400,  // measure only: widen or lower the rectangle, draw nothing
    kDtNoPrefix = 0x800,  // '&' is an ordinary character
    kDtPathEllipsis = 0x4000,
    kDtEndEllipsis = 0x8000,
    kDtWordEllipsis = 0x40000,
};

}  // namespace korvalin::gfx
