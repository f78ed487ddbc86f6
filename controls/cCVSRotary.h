#pragma once

#include "controls/cCVSContinuousControl.h"
#include "mapwin/cCVSRotaryAttributes.h"

#include <cstdint>
#include <string>

namespace korvalin::controls {

/// How a drag turns a rotary, program-wide (the "RotaryMethod" preference).
enum RotaryDragMethod : int {
    kRotaryHorizontal = 0,  // the whole range per 150 pixels to the right
    kRotaryVertical = 1,    // the whole range per 200 pixels up
    kRotaryAngular = 2,     // the knob follows the mouse around its centre, held at the stops
};
RotaryDragMethod GetRotaryDragMethod();
/// Any other number leaves drags with no effect, as an unknown preference always has.
void SetRotaryDragMethod(int method);

/// The read-out of a law value while the knob turns: one decimal place, "-INF" below -100.
std::string RotaryReadOut(double value);

/// @brief The map-window rotary (object type 12): a knob in law positions with an etched
/// pointer, an optional ring of marks and an optional value read-out while it turns.
class cCVSRotary : public cCVSContinuousControl, public mapwin::cCVSRotaryAttributes {
public:
    cCVSRotary();
    /// Copies the knob's settings and the read-out flag; the copy is not turning.
    cCVSRotary(cCVSRotary& source);

    int GetKind() const override { return mapwin::kMapRotary; }
    std::int32_t GetDescriptorCode() const override { return 261; }
    std::uint32_t GetPropertyPageMask() const override { return 0x103; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSRotary(*this); }

    /// The continuous form, the knob's settings, then (design files from version 16) int32
    /// show value while turning.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    /// The continuous pages, then the "Rotary" page; only changed fields are taken back.
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;

    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// With Shift, back to the value's default; otherwise nothing.
    void OnOperateDblClk(unsigned flags, gfx::Point p, gfx::Point offset) override;
    bool IsOperateTracking() const override { return IsTracking(); }
    void OnOperateMouseMove(unsigned, gfx::Point p) override { TrackMove(p); }
    void OnOperateLButtonUp(unsigned, gfx::Point) override { EndTracking(); }
    void OnOperateTimer(int id) override { TrackTick(id); }

    // The turn, one event at a time (document coordinates).
    void BeginTracking(gfx::Point p);
    /// Turns the knob by the program's drag method; the value follows on the next tick.
    void TrackMove(gfx::Point p);
    /// A tick of the 50 ms timer sends the knob's position when it changed.
    void TrackTick(int id);
    /// Sends the final, snapped position and lets the mouse go.
    void EndTracking();
    bool IsTracking() const { return tracking != 0; }

    /// The centre the knob turns around.
    gfx::Point Centre();
    /// The pointer's angle: a position outside the range (a device may report one) points at
    /// the nearer stop.
    double PointerAngle() const;

    static constexpr int kTimerId = 1;
    static constexpr int kTimerPeriod = 50;           // ms
    static constexpr double kHorizontalPixels = 150;  // per whole range
    static constexpr double kVerticalPixels = 200;

    std::int32_t showValue = 1;
    std::int32_t tracking = 0;

private:
    gfx::Point last_{};
};

}  // namespace korvalin::controls
