/*
 * Paints a row of five cells from a frame number that a timer advances. Play loops the frames,
 * Finish jumps past the loop and runs to the last frame, and Stop leaves the picture as it stands.
 */
#include "cfgedit/dialogs/CompileAnimation.h"

namespace korvalin {

namespace {
constexpr int kCells = 5;
constexpr gfx::Colour kLit = gfx::Rgb(0, 0, 128);
constexpr gfx::Colour kDim = gfx::Rgb(160, 160, 192);
}  // namespace

void CompileAnimation::Play()
{
    frame_ = 0;
    finishing_ = false;
    SetTimer(kTimerId, kFrameMs);
    InvalidateAll();
}

void CompileAnimation::Finish()
{
    frame_ = kLoopFrames;
    finishing_ = true;
    SetTimer(kTimerId, kFrameMs);
    InvalidateAll();
}

void CompileAnimation::Stop()
{
    KillTimer(kTimerId);
}

void CompileAnimation::OnTimer(int id)
{
    if (id != kTimerId)
        return;
    if (finishing_) {
        // Tested before the step, so the last frame is painted and the next tick ends the timer.
        if (frame_ >= kLastFrame) {
            KillTimer(kTimerId);
            return;
        }
        ++frame_;
    } else {
        frame_ = (frame_ + 1) % kLoopFrames;
    }
    InvalidateAll();
}

void CompileAnimation::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect r = ClientRect();
    dc.FillSolidRect(r, gfx::GetSystemColour(gfx::SystemColour::Face));
    const int cell = r.Width() / kCells;
    // Each cell loses a pixel on either side, so at this width nothing would be left to fill.
    if (cell <= 2)
        return;
    // While looping one cell runs along the row; finishing fills the row cell by cell.
    const int lit = finishing_ ? frame_ - kLoopFrames + 1 : -1;
    // Each cell stays lit for two frames, so 20 frames make two full sweeps and the loop restarts
    // without a jump.
    const int runner = (frame_ / 2) % kCells;
    for (int i = 0; i < kCells; ++i) {
        // Frame 20 lights one cell and frame 24 all five.
        const bool on = finishing_ ? i < lit : i == runner;
        const gfx::Rect c{r.left + i * cell + 1, r.top + 2, r.left + (i + 1) * cell - 1, r.bottom - 2};
        dc.FillSolidRect(c, on ? kLit : kDim);
    }
}

}  // namespace korvalin
