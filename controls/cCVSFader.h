#pragma once

#include "controls/ControlClock.h"
#include "controls/cCVSContinuousControl.h"

#include <cstdint>

namespace korvalin::controls {

/// Where a fader's parts lie for one rectangle and one position: the thumb's travel area, the
/// groove the thumb's centre runs along, the thumb, the mark lengths and their spacing.
struct FaderLayout {
    gfx::Rect travel;
    gfx::Rect groove;
    gfx::Rect thumb;
    int majorLength = 0;
    int minorLength = 0;
    int spacing = 0;
    int length = 0;  // travel of the thumb's centre in pixels
};

/// The settings the layout reads, apart from the rectangle.
struct FaderGeometry {
    bool vertical = true;
    bool smallThumb = false;
    bool scaleTopLeft = true;
    bool scaleBottomRight = true;
    int marks = 11;
    double minimum = 0.0;
    double maximum = 100.0;
    double current = 0.0;
};

/// The layout, with whole-number divisions truncating as the drawing always has. Fewer than two
/// marks lay out as two (the ends); a position outside the range is drawn at the nearer end.
FaderLayout LayoutFader(const gfx::Rect& r, const FaderGeometry& g);
/// The position under a point of a drag, clamped to the range; the minimum for an empty groove.
double FaderPositionAt(const FaderLayout& layout, bool vertical, double minimum, double maximum, gfx::Point p);

/// @brief The map-window fader (object type 5): a vertical or horizontal slider in law positions
/// with etched marks, optional slot and groove and seven thumb shapes.
class cCVSFader : public cCVSContinuousControl {
public:
    /// 30 by 160 pixels, as placed from the object bar.
    cCVSFader();
    /// Copies every setting; the copy is not tracking and lays out its thumb afresh.
    cCVSFader(cCVSFader& source);

    int GetKind() const override { return mapwin::kMapFader; }
    std::int32_t GetDescriptorCode() const override { return IsVertical() ? 256 : 258; }
    std::uint32_t GetPropertyPageMask() const override { return 0x43; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSFader(*this); }

    /// The continuous form, then int32 slot, trolley, both scale flags, force small, int16 shape.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// The continuous settings, then slot, trolley, both scale flags and shape; the descriptor
    /// has no field for the force-small flag, which keeps what the fader holds.
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    /// The continuous pages, then the "Fader" page: orientation, slot, trolley, scales, force
    /// small and shape; only the fields the user changed are taken back.
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;

    /// Starts tracking (the press) in operate mode.
    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// With Shift, back to the value's default; otherwise nothing.
    void OnOperateDblClk(unsigned flags, gfx::Point p, gfx::Point offset) override;

    bool IsOperateTracking() const override { return IsTracking(); }
    void OnOperateMouseMove(unsigned flags, gfx::Point p) override { TrackMove(p, flags, ControlClockNow()); }
    void OnOperateLButtonUp(unsigned, gfx::Point) override { EndTracking(); }
    void OnOperateTimer(int id) override { TrackTick(static_cast<unsigned>(id), ControlClockNow()); }

    // The tracking loop, one event at a time; `now` is the caller's millisecond clock.
    void BeginTracking(gfx::Point p, std::int64_t now);
    void TrackMove(gfx::Point p, unsigned keyFlags, std::int64_t now);
    /// A tick of timer `id` (1 is the fader's 50 ms timer).
    void TrackTick(unsigned id, std::int64_t now);
    void EndTracking();
    bool IsTracking() const { return tracking != 0; }

    bool IsVertical() const { return borderSetting != 0; }
    /// The layout for the rectangle and the current position.
    FaderLayout Layout() const;

    static constexpr int kTimerId = 1;
    static constexpr int kTimerPeriod = 50;      // ms
    static constexpr int kSendInterval = 100;    // ms between sends while dragging
    static constexpr int kTicksPerMultiplier = 10;
    static constexpr int kMaxMultiplier = 3;

    std::int32_t smallThumb = 0;
    std::int32_t forceSmall = 0;
    std::int16_t shape = 0;
    std::int32_t slot = 0;
    std::int32_t trolley = 1;
    std::int32_t scaleTopLeft = 1;
    std::int32_t scaleBottomRight = 1;
    std::uint8_t tracking = 0;

private:
    void DrawMarks(gfx::DeviceContext& dc, const FaderLayout& l) const;
    void DrawThumb(gfx::DeviceContext& dc, const FaderLayout& l) const;
    int PagingDirection(gfx::Point p) const;

    gfx::Point point_{};
    bool dragging_ = false;
    int direction_ = 0;
    int multiplier_ = -1;
    int ticks_ = 0;
    std::int64_t lastSend_ = 0;
};

}  // namespace korvalin::controls
