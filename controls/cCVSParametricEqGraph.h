#pragma once

#include "controls/FilterSection.h"
#include "controls/ResponsePlot.h"
#include "controls/cCVSGraphControl.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvalin::controls {

/// @brief The draggable box of one equaliser band: a hit rectangle of ±7 pixels and a drawn
/// box of ±3 around its position.
class CDiagramHandle {
public:
    static constexpr int kHitHalf = 7;
    static constexpr int kDrawHalf = 3;

    void MoveTo(gfx::Point p);
    gfx::Point Position() const { return position_; }
    const gfx::Rect& HitRect() const { return hit_; }
    const gfx::Rect& DrawRect() const { return draw_; }
    /// Whether the drawn box strictly straddles the row `y` (a band at 0 dB on the 0 dB line).
    bool Straddles(int y) const { return draw_.top < y && y < draw_.bottom; }
    /// Nothing when hidden, or when unselected and lying on the 0 dB line; else a filled box
    /// (selected) or its outline, in the bypassed or the active colour.
    void Draw(gfx::DeviceContext& dc, int zeroDbY) const;
    void SetColours(gfx::Colour active, gfx::Colour bypassed)
    {
        activeColour = active;
        bypassedColour = bypassed;
    }

    bool hidden = false;
    bool selected = false;
    bool bypassed = false;
    gfx::Colour activeColour = 0x808080;
    gfx::Colour bypassedColour = 0xFFFFFF;

private:
    gfx::Point position_{};
    gfx::Rect hit_{};
    gfx::Rect draw_{};
};

/// The commands of a band's context menu.
enum class EqBandCommand { kBell, kHighShelf, kLowShelf, kBypass };

/// @brief The parametric-equaliser graph (object type 18): the combined response of 1 to 12
/// bands on a log-frequency axis with one handle per band. In Operate mode a handle drags the
/// band's frequency and gain, Shift drags a bell's bandwidth, a click on the 0 dB line makes a
/// band and dropping one there removes it. Every change goes to the bound values; every value
/// change moves the curve. Unbound, it is a free-standing local equaliser.
class cCVSParametricEqGraph : public cCVSGraphControl {
public:
    // Aspects, all per band.
    enum Aspect : int { kFrequency = 0, kGain = 1, kBandwidth = 2, kBypass = 3, kShape = 4, kSlope = 5 };
    static constexpr int kPlotInset = 10;
    static constexpr int kLineReach = 7;  // a click this close to the 0 dB line makes a band
    static constexpr int kTimerId = 1;
    static constexpr int kTimerPeriod = 50;    // ms
    static constexpr int kSendInterval = 100;  // ms between sends on mouse moves
    static constexpr std::int32_t kNoticeBandRemoved = 528;
    static constexpr const char* kAsymmetricOption = "Asymetric boost/cut";

    /// One band: what the section is set up from, the section, its handle.
    struct Band {
        double frequency = 1000.0;
        double gain = 0.0;
        double q = 0.0;  // set from a bandwidth of one octave
        std::int32_t slope = 2;
        FilterSection section;
        CDiagramHandle handle;
    };

    cCVSParametricEqGraph();
    /// Copies colours, flags, ranges and every band (set up as a bell until its values come).
    cCVSParametricEqGraph(cCVSParametricEqGraph& source);

    int GetKind() const override { return mapwin::kMapParametricEqGraph; }
    std::int32_t GetDescriptorCode() const override { return 800 + BandCount(); }
    std::uint32_t GetPropertyPageMask() const override { return 0x1001; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSParametricEqGraph(*this); }

    /// The graph's base form, then int32 unbound flag, five colours, four marker flags.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Recomputes the scales and moves the handles when the rectangle changed.
    void SetRect(const gfx::Rect& r) override;
    /// The graph's colours and marker sides travel with the element's style, after the base's.
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    // Operate mode. Points of presses are view points with the scroll offset; moves and
    // releases are page points.
    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// With Shift, every bound band value back to its default.
    void OnOperateDblClk(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// On a handle: selects its band (the band menu's commands then act on it); elsewhere:
    /// selects the band next higher in frequency.
    void OnOperateRButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// The cursors of a band's drag: moving it, and over the 0 dB line, where letting go
    /// removes it.
    static constexpr int kCursorDragBand = 197;
    static constexpr int kCursorRemoveBand = 198;
    bool IsOperateTracking() const override { return tracking_; }
    /// A right press during a drag ends it as a release would.
    void OnOperateRButtonWhileTracking() override { EndDrag(); }
    void OnOperateMouseMove(unsigned flags, gfx::Point p) override;
    void OnOperateLButtonUp(unsigned flags, gfx::Point p) override;
    void OnOperateTimer(int id) override;

    /// Bell, High Shelf or Low Shelf: the band's shape; Bypass toggles the band's bypass.
    void ApplyBandCommand(int band, EqBandCommand command);
    /// The band's context menu at a view point, checked for its shape and (bound) its bypass;
    /// the command chosen there is applied to the band.
    void ShowBandMenu(int band, gfx::Point viewPoint);

    // The binding's callbacks.
    /// Resolves the values and takes the ranges of frequency, gain and bandwidth.
    void Validate() override;
    /// Resends every band value, applies the object's asymmetric option, selects band 0.
    void RefreshClusters() override;
    void OnClusterNotice(int index, int cluster, PossessionNotice& notice) override;
    /// 518 rereads the object's asymmetric option; others lock and unlock.
    void OnMasterNotice(PossessionNotice& notice) override;

    /// Sets the asymmetric flag and turns bells into bells of that kind (0 or 1; other values
    /// leave everything alone).
    void ApplyAsymmetricOption(std::uint16_t option);

    const std::vector<Band>& Bands() const { return bands_; }
    int SelectedBand() const;
    const ResponsePlot& Plot() const { return plot_; }
    /// The plot: the rectangle inset by 10.
    gfx::Rect PlotRect() const;
    int ZeroDbY() const { return plot_.PixelOfGain(0.0); }
    /// A local band (unbound graphs) at a frequency and gain, set up as a bell of one octave.
    int AddLocalBand(double frequency, double gain);
    bool InShiftMode() const { return shiftMode_; }
    double ReadoutValue() const { return readoutValue_; }

    gfx::Colour activeColour = 0x808080;
    gfx::Colour bypassedColour = 0xFFFFFF;
    gfx::Colour curveColour = 0xFFFFFF;
    gfx::Colour markersColour = 0xFFFFFF;
    gfx::Colour zeroLineColour = 0xFFFFFF;
    std::int32_t asymmetric = 0;
    std::int32_t markerLeft = 1, markerRight = 1, markerTop = 1, markerBottom = 1;
    double lowerFrequency = 20.0, upperFrequency = 20000.0;
    double maxDb = 12.0, minDb = -12.0;
    double bellQMaximum = 30.0, bellQMinimum = 0.0;

private:
    void ComputeScales();
    void PlaceHandle(Band& band);
    /// The section set up again from the band's settings.
    static void SetUp(Band& band);
    /// The bell kind new bells take.
    std::int32_t BellType() const { return asymmetric != 0 ? FilterSection::kBellAsymmetricCut : FilterSection::kBell; }
    /// The gain a notch law allows for the band; unchanged without one.
    double LimitedGain(const Band& band, double gain) const;
    /// The shape and gain rules run on a band as a whole; the gain goes back to the value.
    void ApplyShapeRules(int band);
    /// Bandwidth only for bells, slope only for shelves.
    void RefreshEnables(int band);
    void EnableNewBand(int band);
    void SelectOnly(int band);
    Band MakeBand(double frequency, double gain) const;
    void EnsureBand(int index);
    int BandAt(gfx::Point p) const;
    void DragTo(gfx::Point p);
    void ShiftTo(int y);
    void EnterShiftMode();
    void LeaveShiftMode();
    void SendPosition();
    void EndDrag();
    void RemoveBand(int band);
    /// The bandwidth axis: y of a bandwidth and bandwidth of a y.
    std::optional<std::pair<int, int>> BandwidthAxis() const;
    double BandwidthOfY(int y) const;
    int YOfBandwidth(double octaves) const;

    std::vector<Band> bands_;
    ResponsePlot plot_;
    gfx::Rect scaledFor_{0, 0, 200, 100};
    int grabbed_ = -1;
    bool tracking_ = false;
    bool dragging_ = false;
    bool moved_ = false;
    bool shiftMode_ = false;
    gfx::Point press_{};
    int shiftAnchorY_ = 0;
    int shiftAnchorAxisY_ = 0;
    std::int64_t lastSend_ = 0;
    gfx::Point readout_{};
    double readoutValue_ = 0.0;
};

}  // namespace korvalin::controls
