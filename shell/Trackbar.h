#pragma once

#include "uikit/Window.h"

#include <functional>

namespace korvalin {

/// @brief A horizontal trackbar drawn without a window of its own: a sunken channel with a tick
/// every tenth of the range and a thumb the user drags, clicks to, or moves with the arrow,
/// Page Up/Down, Home and End keys.
class CTrackbar : public uikit::Window {
public:
    CTrackbar(int low, int high) : low_(low), high_(high), position_(low) {}

    int Position() const { return position_; }
    /// Kept within the range; the program's own change does not call `onChanged`.
    void SetPosition(int position);
    /// The user moved the thumb.
    std::function<void(int)> onChanged;

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    bool OnKeyDown(int key, unsigned modifiers) override;

    /// The thumb's rectangle in the client area.
    gfx::Rect ThumbRect() const;

private:
    static constexpr int kThumbWidth = 10;
    static constexpr int kMargin = kThumbWidth / 2 + 2;
    int XOf(int position) const;
    int PositionAt(int x) const;
    void UserMoves(int position);

    int low_;
    int high_;
    int position_;
};

}  // namespace korvalin
