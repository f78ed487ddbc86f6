#pragma once

#include "controls/ContinuousButton.h"

#include <cstdint>

namespace korvalin::controls {

/// @brief The map-window spin button (object type 20): each press adds its increment to the
/// bound value (a negative increment makes a decrement button); held, it repeats after a second
/// with steps growing to three increments.
class cCVSSpinButton : public ContinuousButton {
public:
    cCVSSpinButton() { forcedOff = 1; }
    /// Copies the increments and the stepping mode; one-state, spare setting back to -1.
    cCVSSpinButton(cCVSSpinButton& source);

    int GetKind() const override { return mapwin::kMapSpinButton; }
    std::int32_t GetDescriptorCode() const override { return 262; }
    std::uint32_t GetPropertyPageMask() const override { return 0x20001; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSSpinButton(*this); }

    /// The button's stream, int32 whole increment, double increment, int32 step in positions,
    /// then (design files from version 9) int32 spare setting.
    void Serialize(platform::Archive& ar) override;
    /// The face only: a spin button shows no link marker.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;

    /// Steps once at once and holds the press.
    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// A fast second click is a second press.
    void OnOperateDblClk(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// Moving off the button pauses the repeat; moving back resumes it.
    void OnOperateMouseMove(unsigned flags, gfx::Point p) override;
    /// Snaps the value to its law's step and tells it once more.
    void OnOperateLButtonUp(unsigned flags, gfx::Point p) override;
    /// Counts the ticks of the repeat: a second's pause, then a step every 100 ms whose
    /// multiplier grows by one each second up to three.
    void OnOperateTimer(int id) override;

    /// One step of `multiplier` increments (a frequency law's positions step by exactly one).
    void Step();

    static constexpr int kPressPeriod = 50;    // ms, the timer while waiting to repeat
    static constexpr int kRepeatPeriod = 100;  // ms, the timer while repeating
    static constexpr int kTicksPerMultiplier = 10;
    static constexpr int kMaxMultiplier = 3;

    double increment = 10.0;
    std::int32_t wholeIncrement = 10;
    /// Menu-made spins step the law position: a nudge of the same share of any law's travel.
    std::int32_t stepInPositions = 1;
    std::int32_t multiplier = 1;
    std::int32_t spare = -1;

protected:
    bool UsesMonostatePage() const override { return true; }

private:
    int ticks_ = 0;
};

}  // namespace korvalin::controls
