#pragma once

#include "controls/cCVSGraphControl.h"
#include "model/ValueLaw.h"

#include <array>
#include <utility>
#include <vector>

namespace korvalin::controls {

/// A side of a crossover band in pixels: y = slope x + intercept.
struct SideLine {
    double slope = 0.0;
    double intercept = 0.0;
    double YAt(double x) const { return slope * x + intercept; }
    /// Nothing sensible for a flat line: callers ask only sloped ones.
    double XAt(double y) const { return (y - intercept) / slope; }
};

/// Where one band of a crossover lies for its frequencies: a trapezoid whose sloped sides
/// stand on the band's lower and upper crossover frequencies.
struct CrossoverBandShape {
    gfx::Point lowerCorner, upperCorner;
    gfx::Point lowerFoot, upperFoot;
    SideLine lowerSide, upperSide;
    bool crossed = false;  // lower frequency above the upper: drawn low, without its top
};

/// One band of a crossover: its frequencies, height and sides switched off.
struct CrossoverBand {
    double lowerFrequency = 0.0;
    double upperFrequency = 0.0;
    double level = 0.5;  // of the plot's height, from the top
    bool lowerOff = false;
    bool upperOff = false;
    gfx::Colour colour = 255;
};

/// The handle between two neighbouring bands, shown when their facing sides overlap.
struct CrossoverJunction {
    bool shown = false;
    gfx::Point point{};
    gfx::Point guideStart{}, guideEnd{};
};

/// @brief The crossover graph (object type 23): each band of a crossover as a trapezoid, its
/// corners (and the junctions of neighbouring bands) dragged in Operate mode to change the
/// crossover frequencies. Two plain values mirror the selected handle's frequency and side
/// switch so other controls can show and change them; graphs on one object share the
/// selection through the master value.
class cCVSCrossoverGraph : public cCVSGraphControl {
public:
    enum Aspect : int {
        kSelectedFrequency = 0,
        kSelectedSide = 1,
        kLowerFrequency = 2,
        kUpperFrequency = 3,
        kLowerSide = 6,
        kUpperSide = 7,
    };
    static constexpr int kAspectCount = 8;
    static constexpr int kInset = 5;
    static constexpr int kSlope = 3;
    static constexpr int kHandleHalf = 7;
    static constexpr int kNoSelection = -1;
    static constexpr int kNoAnswer = -2;
    static constexpr std::array<gfx::Colour, 5> kDefaultColours{0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00, 0x0000FF};

    cCVSCrossoverGraph();
    /// Copies the binding, the colours and the selection.
    cCVSCrossoverGraph(cCVSCrossoverGraph& source);

    int GetKind() const override { return mapwin::kMapCrossoverGraph; }
    std::int32_t GetDescriptorCode() const override { return 832 + BandCount(); }
    std::uint32_t GetPropertyPageMask() const override { return 0x2001; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSCrossoverGraph(*this); }

    /// The graph's base form, then byte version 7, five band colours and the two handle
    /// colours (files before version 6 have none: white).
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    void SetRect(const gfx::Rect& r) override;
    /// The colours of the bands the graph has, and the two handle colours.
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    /// Selects the corner or junction under the point and drags it until the button comes up.
    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// Steps the selection: lower corner, upper corner, junction, next band's lower corner.
    void OnOperateRButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;
    bool IsOperateTracking() const override { return tracking_; }
    void OnOperateMouseMove(unsigned flags, gfx::Point p) override;
    void OnOperateLButtonUp(unsigned flags, gfx::Point p) override;

    // The binding's callbacks.
    /// Resolves the values, takes the frequency limits and law, builds the bands and agrees the
    /// selection with the other graphs on the object.
    void Validate() override;
    /// Resends every band value, then refreshes the enables.
    void RefreshClusters() override;
    /// A bound value went: the mirrored side switch, when it is still held, is cleared (off).
    void OnValueGone() override;
    void OnClusterNotice(int index, int cluster, PossessionNotice& notice) override;
    void OnAspectNotice(int index, PossessionNotice& notice) override;
    /// 576 takes a selection, 579 answers with this graph's; others lock and unlock.
    void OnMasterNotice(PossessionNotice& notice) override;

    // Geometry.
    /// The plot for lines and clipping: the rectangle inset by 5, right and bottom one less.
    gfx::Rect Plot() const;
    int XOfFrequency(double hz) const;
    double FrequencyOfX(int x) const;
    CrossoverBandShape ShapeOf(int band) const;
    /// The junction between band j and band j + 1.
    CrossoverJunction JunctionOf(int j) const;
    /// The selection under a point (corners first, then junctions), or kNoSelection.
    int HitTest(gfx::Point p) const;

    /// Selection codes: 4b lower corner of band b, 4b + 2 its upper corner, 2j + 1 junction j.
    int Selection() const { return selection_; }
    /// Selects a handle as a press on it does, telling the graphs that share the selection.
    /// Only tests call it: the user selects by pressing a handle.
    void Select(int selection);
    const std::vector<CrossoverBand>& Bands() const { return bands_; }
    /// Bands of an unbound graph (tests and previews); a bound graph takes them from its values.
    void SetBands(std::vector<CrossoverBand> bands);

    std::array<gfx::Colour, 5> bandColours = kDefaultColours;
    gfx::Colour selectedColour = 0xFFFFFF;
    gfx::Colour unselectedColour = 0xFFFFFF;
    double lowerLimit = 20.0, upperLimit = 20000.0;

private:
    static bool IsJunction(int selection) { return selection >= 0 && selection % 2 == 1; }
    /// The selection when it names a corner or junction of these bands, else kNoSelection.
    int Checked(int selection) const;
    static bool IsUpper(int selection) { return selection >= 0 && selection % 4 == 2; }
    int JunctionOffset() const;
    void SetUpAxis();
    void RefreshEnables();
    /// A side switched off lies flat at its frequency limit; one switched on rereads its value
    /// when its corner is the selection.
    void RefreshSide(int band, bool upper);
    double SelectedFrequency() const;
    void SendSelection();
    /// The selected handle to follow the pointer's x.
    void DragTo(int x);
    /// How far the pointer may take the selected handle, as the first and last x of the plot.
    std::pair<int, int> DragRange() const;
    /// Moves junction j by dx pixels; `send` sends the two new frequencies.
    void MoveJunction(int j, int dx, bool send = true);
    void SendBand(int band, bool lower, bool upper);

    std::vector<CrossoverBand> bands_;
    mutable ValueLaw law_;
    int selection_ = kNoSelection;
    bool tracking_ = false;
    int lastX_ = 0;
    int grabOffset_ = 0;
};

}  // namespace korvalin::controls
