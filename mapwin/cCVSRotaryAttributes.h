#pragma once

#include "mapwin/cCVSBorderAttributes.h"

namespace korvalin::mapwin {

/// The angle constants as the stored designs' maths uses them (not std::numbers: a knob must
/// land on the same pixel as it always did).
inline constexpr double kRotaryTwoPi = 6.28318530718;
inline constexpr double kRotaryThreeHalfPi = 4.712388980385;
inline constexpr double kRotaryPi = 3.14159265359;

/// How a drag holds the knob: free, or held at one end of the arc.
enum RotaryDragState : std::int32_t { kRotaryFree = 0, kRotaryAtMinimum = 1, kRotaryAtMaximum = 2 };

/// @brief The knob of a rotary control: it turns over an arc with a gap at the bottom (the
/// angle of inoperation). The set owns the geometry: the angle of a value, the value of an
/// angle, the angle of a point, the tracking of a drag that sticks at the two ends, and the
/// drawing of the knob with its scale ticks.
///
/// Angles are radians counter-clockwise from the positive x axis with y up, so 3π/2 points
/// down. Values grow clockwise from the minimum angle (below left) over the top to the maximum
/// (below right).
class cCVSRotaryAttributes : public virtual cCVSAttributeBase {
public:
    cCVSRotaryAttributes() = default;
    /// Copies the settings; a drag belongs to its knob and is not copied.
    cCVSRotaryAttributes(const cCVSRotaryAttributes& other);
    cCVSRotaryAttributes& operator=(const cCVSRotaryAttributes& other);

    virtual void ApplyDescriptor(const DialogBoxElement& element);
    virtual DialogBoxElement& FillDescriptor(DialogBoxElement& element) const;
    virtual void StoreFromPage(const ControlPages& pages);
    virtual void LoadIntoPage(ControlPages& pages) const;
    /// int32 show scale, int16 dead angle, int32 transparent.
    virtual void Serialize(platform::Archive& ar);

    /// The usable arc, and the angles of its minimum and maximum ends.
    double Span() const;
    double StartAngle() const;
    double EndAngle() const;

    /// The angle of `v` on the arc from a (minimum) to b (maximum); -1.0 when v lies outside
    /// the range. A range of one value puts it at the minimum.
    double AngleOfValue(double v, double a, double b) const;
    /// The value of an angle; an angle in the gap gives the nearer end (down and right of
    /// straight down: the maximum).
    double ValueOfAngle(double angle, double a, double b) const;
    /// The angle of `p` around `centre` (screen coordinates), in [0, 2π).
    static double AngleOfPoint(gfx::Point p, gfx::Point centre);

    /// A drag begins with the pointer at `grab` on a knob whose value sits at `value`.
    void BeginDrag(double grab, double value);
    /// The pointer moved to `pointer`: true with `out` the value's new angle, false when the
    /// knob stays held at its end.
    bool TrackDrag(double pointer, double& out);
    RotaryDragState DragState() const { return dragState_; }

    /// Draws the scale ticks (when shown) and the knob in `r`. When the scale is drawn, `r`
    /// comes back shrunk by the scale's margin.
    void DrawKnob(gfx::DeviceContext& dc, gfx::Rect& r, int marks, int firstMajor, int minorsPerMajor,
                  gfx::Colour knobColour) const;
    /// One engraved tick from radius r1 to r2 at `angle` around (cx, cy).
    static void DrawTick(gfx::DeviceContext& dc, double r1, double r2, double angle, int cx, int cy);

    std::int32_t showScale = 1;
    std::int16_t deadAngle = 90;
    std::int32_t transparent = 0;

private:
    /// The distance along the arc from the minimum end; negative inside the gap.
    double ArcPosition(double angle) const;

    RotaryDragState dragState_ = kRotaryFree;
    double arcPosition_ = 0.0;
    double lastFreeArcPosition_ = 0.0;
    double grabOffset_ = 0.0;
};

}  // namespace korvalin::mapwin
