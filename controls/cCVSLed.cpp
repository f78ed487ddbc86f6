/*
 * Draws a two-state lamp as an image or as one of several shapes. Draw picks visibility and colour
 * from the lit state, fills the background, and hands an inset rectangle to DrawLamp, which sends
 * the line shape on to DrawLines. Solid shapes are painted twice, first in a dark shade and then
 * smaller in the lamp colour, so the dark part left over forms the rim.
 */
#include "controls/cCVSLed.h"

#include "controls/ValueControls.h"
#include "gfx/DeviceContext.h"
#include "model/Possession.h"

namespace korvalin::controls {

namespace {

constexpr gfx::Colour kLedHighlight = 0xFFFFFF;

/// Selects a pen and a brush of one colour and puts the old ones back when done.
class SolidTools {
public:
    // The initialisers do the selecting and keep the previous tools, which the destructor puts
    // back. A copy would restore them a second time, hence the deleted copy operations.
    SolidTools(gfx::DeviceContext& dc, gfx::Colour c)
        : dc_(dc), pen_(dc.SelectPen(gfx::Pen::Solid(c))), brush_(dc.SelectBrush(gfx::Brush::Solid(c)))
    {
    }
    ~SolidTools()
    {
        dc_.SelectBrush(brush_);
        dc_.SelectPen(pen_);
    }
    SolidTools(const SolidTools&) = delete;
    SolidTools& operator=(const SolidTools&) = delete;

private:
    gfx::DeviceContext& dc_;
    gfx::Pen pen_;
    gfx::Brush brush_;
};

void Line(gfx::DeviceContext& dc, gfx::Pen pen, gfx::Point from, gfx::Point to)
{
    const gfx::Pen old = dc.SelectPen(pen);
    dc.MoveTo(from);
    dc.LineTo(to);
    dc.SelectPen(old);
}

// Side bits of the "Line" shape.
constexpr std::int32_t kLeft = 0x1, kTop = 0x2, kRight = 0x4, kBottom = 0x8, kDiagonals = 0x10, kMiddleBar = 0x20,
                       kCentreBar = 0x40;

}  // namespace

cCVSLed::cCVSLed() { SetRect({0, 0, 20, 10}); }

int cCVSLed::GetKind() const { return mapwin::kMapLed; }

void cCVSLed::PrepareContextMenu(uikit::MenuItem& menu)
{
    // The morph item is offered only to a lamp that is lit at 0 and unlit at 1.
    if (LitState() == 0 && UnlitState() == 1)
        AppendMorphItem(menu);
}

void cCVSLed::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    gfx::Rect r = ItemRect();
    const bool lit = IsLit();
    const bool unlit = IsUnlit();
    const int saved = dc.SaveState();
    // A lit lamp goes with visibleWhenOff and offColour, an unlit one with visibleWhenOn and
    // onColour. In neither state only the base class draws.
    if ((lit && visibleWhenOff != 0) || (unlit && visibleWhenOn != 0)) {
        DrawBackground(dc, r);
        if (Image() != nullptr) {
            DrawImage(r, dc);
            DrawEdges(dc, r);
        } else {
            DrawEdges(dc, r);
            // `invisible` holds back just the drawn lamp; background and edges are painted all the
            // same, and an image ignores it.
            if (invisible == 0)
                DrawLamp(dc, r.Inflate(-2, -2), lit ? offColour : onColour);
        }
    }
    dc.RestoreState(saved);
    cCVSDiscreteControl::Draw(dc, offset);
}

void cCVSLed::DrawLamp(gfx::DeviceContext& dc, const gfx::Rect& r, gfx::Colour c) const
{
    const gfx::Colour d = DarkShade(c);
    const int w = r.Width(), h = r.Height();
    // Integer division makes the rim vanish on small lamps: the default 20 by 10 item leaves 16 by
    // 6 here, so the rim is 1 pixel left and right and 0 above and below.
    const gfx::Rect inner = r.Inflate(-w / 16, -h / 16);
    switch (shape) {
    case mapwin::kShapeRectangle: {
        dc.FillSolidRect(r, d);
        dc.FillSolidRect(inner, c);
        const gfx::Pen white = gfx::Pen::Solid(kLedHighlight);
        const gfx::Pen old = dc.SelectPen(white);
        // The highlight is a corner mark a fifth of the face long on each arm; a 14 by 6 face gets
        // arms of 2 across and 1 down.
        dc.MoveTo({inner.left, inner.top + inner.Height() / 5});
        dc.LineTo({inner.left, inner.top});
        dc.LineTo({inner.left + inner.Width() / 5, inner.top});
        dc.SelectPen(old);
        break;
    }
    case mapwin::kShapeDiamond: {
        {
            // The inner scope ends before the face is painted, so the old pen and brush are back
            // before the next pair is selected.
            SolidTools dark(dc, d);
            dc.Polygon(mapwin::DiamondPoints(r));
        }
        {
            SolidTools face(dc, c);
            dc.Polygon(mapwin::DiamondPoints(inner));
        }
        const int middle = inner.left + (inner.Width() + 1) / 2;
        // For a 32 by 32 lamp at the origin the face is {2, 2, 30, 30} and the glint runs from
        // (16, 6) to (12, 10), along the upper left side.
        Line(dc, gfx::Pen::Solid(kLedHighlight), {middle, inner.top + h / 8}, {middle - w / 8, inner.top + h / 4});
        break;
    }
    case mapwin::kShapeCircle: {
        {
            SolidTools dark(dc, d);
            dc.Ellipse(r);
        }
        {
            SolidTools face(dc, c);
            dc.Ellipse(inner);
        }
        const gfx::Rect glint = r.Inflate(-w / 8, -h / 8);
        const int gw = glint.Width(), gh = glint.Height();
        const gfx::Pen old = dc.SelectPen(gfx::Pen::Solid(kLedHighlight));
        // The arc's end points lie on the top and left edges of the shrunken rectangle: at 32 by
        // 32 they are (10, 4) and (4, 10).
        dc.Arc(glint, {glint.left + gw / 4, glint.top}, {glint.left, glint.top + gh / 4});
        dc.SelectPen(old);
        break;
    }
    case mapwin::kShapeLine: DrawLines(dc, r, c); break;
    default: break;  // the arrows are buttons' shapes: a lamp draws none
    }
}

void cCVSLed::DrawLines(gfx::DeviceContext& dc, const gfx::Rect& r, gfx::Colour c) const
{
    // True only when all the given bits are set, which the corner pairs below depend on.
    auto has = [this](std::int32_t bits) { return (sides & bits) == bits; };
    if (has(kDiagonals)) {
        const gfx::Pen pen = gfx::Pen::Solid(c, 2);
        // Two adjacent sides name a corner, and the line runs through it to the opposite one.
        // Sides 0x19 (diagonals, bottom, left) draw the rising line and 0x1F draws both; diagonals
        // with a single side draw nothing.
        if (has(kBottom | kLeft) || has(kTop | kRight))
            Line(dc, pen, {r.left, r.bottom}, {r.right, r.top});
        if (has(kBottom | kRight) || has(kTop | kLeft))
            Line(dc, pen, {r.left, r.top}, {r.right, r.bottom});
        return;
    }
    // Each bar is 2 pixels thick, and the middle ones straddle the centre: in {2, 2, 18, 8} cy is
    // 5, so the bar fills rows 4 and 5.
    const int cx = r.left + r.Width() / 2, cy = r.top + r.Height() / 2;
    if (has(kTop))
        dc.FillSolidRect({r.left, r.top, r.right, r.top + 2}, c);
    if (has(kBottom))
        dc.FillSolidRect({r.left, r.bottom - 2, r.right, r.bottom}, c);
    if (has(kMiddleBar))
        dc.FillSolidRect({r.left, cy - 1, r.right, cy + 1}, c);
    if (has(kCentreBar))
        dc.FillSolidRect({cx - 1, r.top, cx + 1, r.bottom}, c);
    if (has(kLeft))
        dc.FillSolidRect({r.left, r.top, r.left + 2, r.bottom}, c);
    if (has(kRight))
        dc.FillSolidRect({r.right - 2, r.top, r.right, r.bottom}, c);
}

}  // namespace korvalin::controls
