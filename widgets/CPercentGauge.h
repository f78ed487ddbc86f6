#pragma once

#include "uikit/Window.h"

namespace korvalin {

/// @brief A percentage gauge (a configuration's DSP resource use): a bar over a tiled
/// background, the percentage centred, white over the bar and in the bar's colour beside it,
/// dark red when the value exceeds the maximum. The owner sets the members and repaints.
class CPercentGauge : public uikit::Window {
public:
    /// The shared bitmap tiled behind the bar.
    static constexpr std::uint32_t kTileBitmap = 216;

    int minimum = 0;
    int maximum = 100;
    int value = 0;
    bool updating = false;

    /// "Updating...", "> max%" or "value%".
    std::string Text() const;
    /// The right edge of the bar within the client rectangle.
    int BarRight(const gfx::Rect& client) const;

    void OnPaint(gfx::DeviceContext& dc) override;
};

}  // namespace korvalin
