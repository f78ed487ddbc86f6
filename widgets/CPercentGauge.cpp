/*
 * Draws the text twice in the same place, each time with its own clip: in the bar's colour over
 * the background, then in white within the bar. The text thus changes colour exactly at the bar's
 * edge, even in the middle of a letter.
 */
#include "widgets/CPercentGauge.h"

#include "widgets/DrawBitmap.h"
#include "uikit/ResourceBitmaps.h"

namespace korvalin {

std::string CPercentGauge::Text() const
{
    if (updating)
        return "Updating...";
    if (value > maximum)
        return "> " + std::to_string(maximum) + "%";
    return std::to_string(value) + "%";
}

int CPercentGauge::BarRight(const gfx::Rect& client) const
{
    gfx::Rect inner = client.Inflate(-2, -2);
    if (value > maximum)
        return inner.right;
    // The owner keeps maximum above minimum; a gauge set otherwise draws an empty bar rather
    // than dividing by zero.
    int span = maximum - minimum;
    if (span <= 0)
        return 0;
    // Widened to long long so that the product cannot overflow an int. With a client width of 104,
    // a range of 0 to 100 and value 50, the inner width is 100 and the bar ends at 52.
    return 2 + static_cast<int>(static_cast<long long>(inner.Width()) * value / span);
}

void CPercentGauge::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect client = ClientRect();
    const gfx::Rect inner = client.Inflate(-2, -2);
    const std::string text = Text();

    if (auto tile = uikit::ProgramBitmaps().Get(kTileBitmap))
        DrawBitmap(*tile, dc, inner.left, inner.top, inner.right, inner.bottom, kDrawBitmapTile);
    else
        dc.FillSolidRect(inner, gfx::GetSystemColour(gfx::SystemColour::Face));

    const gfx::Colour bar = value > maximum ? gfx::Rgb(128, 0, 0) : gfx::Rgb(0, 0, 128);
    const int barRight = BarRight(client);
    const gfx::Size extent = dc.GetTextExtent(text);
    const gfx::Point at{(inner.right - extent.cx) / 2, (inner.bottom - extent.cy) / 2};

    int saved = dc.SaveState();
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(bar);
    dc.IntersectClipRect(inner);
    dc.TextOut(at, text);
    dc.RestoreState(saved);

    if (barRight > 0) {
        const gfx::Rect barRect{0, 0, barRight, inner.bottom};
        dc.FillSolidRect(barRect, bar);
        saved = dc.SaveState();
        dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
        dc.SetTextColour(gfx::kWhite);
        dc.IntersectClipRect(barRect);
        dc.TextOut(at, text);
        dc.RestoreState(saved);
    }

    gfx::Rect edge = client;
    // Drawn last because the bar starts at 0,0 and would otherwise cover part of the sunken
    // border.
    dc.DrawEdge(edge, gfx::kEdgeSunken, gfx::kBfRect);
}

}  // namespace korvalin
