/*
 * Fills the control in two parts, caption colour up to the percentage and face colour after it,
 * with a timer asking for the repaints that pick up a new value.
 */
#include "widgets/CProgressStatic.h"

#include <algorithm>

namespace korvalin {

namespace {
// The active caption colour of the classic desktop scheme.
constexpr gfx::Colour kActiveCaption = gfx::Rgb(0, 0, 128);
}  // namespace

void CProgressStatic::Start()
{
    SetTimer(kTimerId, 1000);
    InvalidateAll();
}

void CProgressStatic::Stop()
{
    KillTimer(kTimerId);
    InvalidateAll();
}

int CProgressStatic::Percent() const
{
    return percent_ ? std::clamp(*percent_, 0, 100) : 0;
}

void CProgressStatic::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect r = ClientRect();
    const int pct = Percent();
    // The division rounds down: 33 % of a width of 150 gives 49 pixels.
    const int split = pct == 0 ? r.left : pct == 100 ? r.right : r.left + r.Width() * pct / 100;
    if (split < r.right)
        dc.FillSolidRect({split, r.top, r.right, r.bottom}, gfx::GetSystemColour(gfx::SystemColour::Face));
    if (split > r.left)
        dc.FillSolidRect({r.left, r.top, split, r.bottom}, kActiveCaption);
}

void CProgressStatic::OnTimer(int id)
{
    if (id == kTimerId)
        InvalidateAll();
}

}  // namespace korvalin
