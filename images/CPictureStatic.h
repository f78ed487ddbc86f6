#pragma once

#include "gfx/Bitmap.h"
#include "uikit/Window.h"

#include <functional>
#include <optional>

namespace korvalin {

class CCOMManagedResource;

/// @brief The picture control of the image dialogs: shows a shared image on grey, fitted (an
/// image smaller than the control keeps its size) or stretched. The owner repaints it after a
/// change.
class CPictureStatic : public uikit::Window {
public:
    static constexpr gfx::Colour kBackground = 0xC0C0C0;

    void SetImage(CCOMManagedResource* image);
    CCOMManagedResource* GetImage() const { return image_; }
    /// 0 fits, 1 stretches.
    int stretch = 0;

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    /// Repaints the control (the owner's call after a change).
    void Refresh() { InvalidateAll(); }
    /// The cursor over the picture (the dialog's colour pick shows its own).
    void ShowCursor(int cursorId) { SetCursor(cursorId); }

    /// Where the picture is drawn in a client area of `client`: empty without a picture.
    gfx::Rect PictureRect(gfx::Rect client) const;
    /// The colour the control shows at a client point of a client area of `client`.
    gfx::Colour ColourAt(gfx::Rect client, gfx::Point p) const;
    /// Clicks reach the owner (the picture takes no mouse input of its own).
    std::function<void(gfx::Point)> onClick;

private:
    CCOMManagedResource* image_ = nullptr;
};

}  // namespace korvalin
