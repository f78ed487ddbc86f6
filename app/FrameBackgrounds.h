#pragma once

#include "gfx/Bitmap.h"
#include "uikit/Window.h"

#include <memory>

namespace korvalin {

/// @brief The top dock area of the main frame: filled with the colour of "OEM_INFO" entry 3,
/// with the logo (bitmap 194) at its right end when the area is at least as wide as high and
/// as wide as the logo.
class CAPPLogoDockBar : public uikit::Window {
public:
    static constexpr std::uint32_t kLogoId = 194;
    /// The fill when the resources have no "OEM_INFO" entry 3.
    static constexpr gfx::Colour kDefaultFill = gfx::Rgb(192, 192, 192);

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnSize(gfx::Size) override { InvalidateAll(); }

private:
    std::shared_ptr<const gfx::Bitmap> logo_;
    bool loaded_ = false;
};

/// @brief The preset bar's background: light grey.
class CAPPLogoToolBar : public uikit::Window {
public:
    void OnPaint(gfx::DeviceContext& dc) override;
};

/// @brief The area behind the design's windows: bitmap 180 tiled over it.
class CAPPMDIClientWnd : public uikit::Window {
public:
    static constexpr std::uint32_t kBackgroundId = 180;
    void OnPaint(gfx::DeviceContext& dc) override;

private:
    static std::shared_ptr<const gfx::Bitmap>& Background();
    bool loaded_ = false;
};

}  // namespace korvalin
