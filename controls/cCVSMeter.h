#pragma once

#include "controls/cCVSContinuousControl.h"

#include <cstdint>
#include <vector>

namespace korvalin {
class CCOMManagedBitmap;
}

namespace korvalin::controls {

/// The settings a meter's face is laid out from, apart from its rectangle.
struct MeterGeometry {
    bool vertical = true;
    bool reversed = false;
    bool peakOnly = false;
    int segments = 11;
    double minimum = 0.0;
    double maximum = 100.0;
    double current = 0.0;
};

/// The colours of one segment: its outline and its fill.
struct MeterColours {
    gfx::Colour outline;
    gfx::Colour fill;
};

/// One segment of the bar: where it lies, its colour band (0 to 9, counted from the low end)
/// and whether it is lit.
struct MeterSegment {
    gfx::Rect r;
    int band = 0;
    bool lit = false;
};

/// The number of lit segments. A level outside the range is drawn at the nearer end (devices
/// report levels beyond a meter's range); an empty range or no segments light nothing.
int MeterLitCount(const MeterGeometry& g);
/// The band of segment i of n: i * 10 / n.
int MeterBand(int i, int n);
/// The outline and fill of a band lit or unlit: green up to band 5, yellow 6 to 8, red 9.
MeterColours MeterBandColours(int band, bool lit);
/// Every segment, from the low end, with truncating divisions. No segments: an empty list.
std::vector<MeterSegment> LayoutMeter(const gfx::Rect& r, const MeterGeometry& g);
/// The part of the rectangle and of a bitmap of `picture` size the level reveals.
struct MeterReveal {
    gfx::Rect target;
    gfx::Rect source;
};
MeterReveal MeterBitmapReveal(const gfx::Rect& r, gfx::Size picture, const MeterGeometry& g);

/// @brief The level meter (object type 4): a bar of segments in green, yellow and red bands,
/// or a bitmap revealed in proportion to the level, showing one continuous value in law
/// positions. It takes no input; it repaints only when what it shows changes.
class cCVSMeter : public cCVSContinuousControl {
public:
    /// 32 by 160, vertical, 11 segments.
    cCVSMeter();
    /// Copies the flags and holds the same bitmap.
    cCVSMeter(cCVSMeter& source);
    ~cCVSMeter() override;

    int GetKind() const override { return mapwin::kMapMeter; }
    std::int32_t GetDescriptorCode() const override { return IsVertical() ? 257 : 259; }
    std::uint32_t GetPropertyPageMask() const override { return 0x83; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSMeter(*this); }

    /// The continuous form; then by design-file version: int32 reversed (after 4), int32 peak
    /// only and transparent (after 34), the bitmap's identity (from 43).
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    /// The continuous pages, then the "Meter" page: orientation, the flags, then the bitmap by
    /// name among the design's images.
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    /// The bitmap going away is forgotten; a new level redraws only when the face changes.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    bool IsVertical() const { return borderSetting != 0; }
    MeterGeometry Geometry() const;
    /// The bitmap shown instead of segments, or null.
    CCOMManagedBitmap* Bitmap() const { return bitmap_; }
    /// Holds `image` (registered) instead of the current bitmap; null for segments.
    void SetBitmap(CCOMManagedBitmap* image);

    std::int32_t reversed = 0;
    std::int32_t peakOnly = 0;
    std::int32_t meterTransparent = 0;

private:
    /// What the face shows: the lit count, or the revealed pixels of a bitmap.
    int ShownLevel() const;
    void DrawSegments(gfx::DeviceContext& dc, const gfx::Rect& r) const;

    CCOMManagedBitmap* bitmap_ = nullptr;
    int shownLevel_ = -1;
};

}  // namespace korvalin::controls
