/*
 * Keeps at most one splash window, owned by a file-level pointer, and draws its picture with a
 * progress strip over it. Enable must come before ShowIfEnabled; input or a timer tick then ends
 * the splash through Destroy.
 */
#include "app/SplashWindow.h"

#include "uikit/ResourceBitmaps.h"

#include <algorithm>

namespace korvalin {

namespace {
bool g_allowed = false;
std::unique_ptr<CAPPSplashWindow> g_splash;
}  // namespace

CAPPSplashWindow::CAPPSplashWindow(SplashPresenter& presenter) : presenter_(presenter)
{
    // Without the picture the window still works: PictureSize falls back to the strip's extent and
    // OnPaint draws the strip alone.
    if (auto picture = uikit::LoadResourceBitmap(kPictureId))
        picture_ = std::make_shared<const gfx::Bitmap>(std::move(*picture));
}

void CAPPSplashWindow::Enable(bool allowed)
{
    g_allowed = allowed;
}

void CAPPSplashWindow::ShowIfEnabled(SplashPresenter& presenter)
{
    if (!g_allowed || g_splash)
        return;
    g_splash.reset(new CAPPSplashWindow(presenter));
    presenter.ShowSplash(*g_splash, g_splash->PictureSize());
}

bool CAPPSplashWindow::FilterInput()
{
    if (!g_splash)
        return false;
    Destroy();
    return true;
}

void CAPPSplashWindow::Destroy()
{
    if (!g_splash)
        return;
    // The pointer is empty before the window goes, so nothing reaches a half-gone splash.
    std::unique_ptr<CAPPSplashWindow> splash = std::move(g_splash);
    // The local pointer keeps the window alive through this call; a nested Destroy finds nothing
    // and returns.
    splash->presenter_.HideSplash(*splash);
}

void CAPPSplashWindow::SetProgress(int percent)
{
    if (!g_splash)
        return;
    g_splash->progress_ = std::clamp(percent, 0, 100);
    g_splash->Invalidate(kStrip);
}

CAPPSplashWindow* CAPPSplashWindow::Current()
{
    return g_splash.get();
}

gfx::Size CAPPSplashWindow::PictureSize() const
{
    if (!picture_)
        return {kStrip.right + kStrip.left, kStrip.bottom + 8};
    return {picture_->Width(), picture_->Height()};
}

void CAPPSplashWindow::OnPaint(gfx::DeviceContext& dc)
{
    if (picture_)
        dc.DrawBitmap(*picture_, {0, 0});
    if (progress_ > 0) {
        // Multiplying before dividing keeps the fraction: 45 percent of a 200-wide strip gives 90,
        // where 45 / 100 would give 0.
        int right = kStrip.left + progress_ * kStrip.Width() / 100;
        dc.FillSolidRect({kStrip.left, kStrip.top, right, kStrip.bottom}, gfx::Rgb(255, 255, 255));
    }
}

void CAPPSplashWindow::OnTimer(int)
{
    // This deletes the object itself, so no member may be touched afterwards.
    Destroy();
}

}  // namespace korvalin
