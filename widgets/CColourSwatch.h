#pragma once

#include "uikit/Window.h"

namespace korvalin {

/// @brief A swatch showing a colour, or a white cross on black for "no colour".
class CColourSwatch : public uikit::Window {
public:
    bool hasColour = true;
    gfx::Colour colour = gfx::kBlack;

    void OnPaint(gfx::DeviceContext& dc) override;
};

}  // namespace korvalin
