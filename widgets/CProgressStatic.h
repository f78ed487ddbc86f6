#pragma once

#include "uikit/Window.h"

namespace korvalin {

/// @brief A progress bar that reads its percentage through a pointer at every repaint and,
/// while started, repaints once a second (the compile dialog's progress).
class CProgressStatic : public uikit::Window {
public:
    static constexpr int kTimerId = 10;

    /// The int the owner keeps alive while the static exists (null shows 0 %).
    void SetValuePointer(const int* percent) { percent_ = percent; }
    void Start();
    void Stop();

    /// The percentage shown, held within 0 and 100.
    int Percent() const;
    void OnPaint(gfx::DeviceContext& dc) override;
    void OnTimer(int id) override;

private:
    const int* percent_ = nullptr;
};

}  // namespace korvalin
