#pragma once

#include "gfx/Bitmap.h"
#include "uikit/Window.h"

#include <memory>

namespace korvalin {

/// @brief Who shows the splash window on screen: the main frame's window.
class SplashPresenter {
public:
    virtual ~SplashPresenter() = default;
    /// Shows the splash centred over the frame (or the screen), painted at once.
    virtual void ShowSplash(uikit::Window& splash, gfx::Size size) = 0;
    virtual void HideSplash(uikit::Window& splash) = 0;
};

/// @brief The splash window shown while the program starts: its picture (bitmap 103) and a
/// white progress strip of the class-library file being read. At most one exists; any key or
/// mouse button anywhere, or a timer of its own, closes it for good.
class CAPPSplashWindow : public uikit::Window {
public:
    static constexpr std::uint32_t kPictureId = 103;
    /// The strip in window coordinates.
    static constexpr gfx::Rect kStrip{4, 192, 476, 199};

    /// Whether a splash may be shown at all.
    static void Enable(bool allowed);
    /// Creates and shows the splash through `presenter` when allowed and none exists.
    static void ShowIfEnabled(SplashPresenter& presenter);
    /// What a program-wide message filter asks: a key or mouse button down closes the splash
    /// and is consumed (true). False while there is no splash.
    static bool FilterInput();
    static void Destroy();
    /// The percentage of the library file being read; 0 draws no strip.
    static void SetProgress(int percent);
    /// The splash now shown, or null.
    static CAPPSplashWindow* Current();

    int Progress() const { return progress_; }
    gfx::Size PictureSize() const;
    void OnPaint(gfx::DeviceContext& dc) override;
    void OnTimer(int id) override;

private:
    explicit CAPPSplashWindow(SplashPresenter& presenter);

    SplashPresenter& presenter_;
    std::shared_ptr<const gfx::Bitmap> picture_;
    int progress_ = 0;
};

}  // namespace korvalin
