#pragma once

#include "uikit/Window.h"

namespace korvalin {

/// @brief The compile dialog's busy animation: frames 0 to 19 over and over while compiling,
/// then frames 20 to the last once when every device compiled, ending on a full bar.
class CompileAnimation : public uikit::Window {
public:
    static constexpr int kTimerId = 1;
    static constexpr int kFrameMs = 50;
    static constexpr int kLoopFrames = 20;
    static constexpr int kLastFrame = 24;

    void Play();
    void Finish();
    void Stop();
    int Frame() const { return frame_; }

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnTimer(int id) override;

private:
    int frame_ = 0;
    bool finishing_ = false;
};

}  // namespace korvalin
