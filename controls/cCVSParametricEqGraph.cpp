/*
 * Shows an equaliser's response curve and lets the mouse edit its bands, each a filter section
 * with a handle on a frequency and gain plot. On a bound graph band i stands for aspect cluster i:
 * mouse edits are written to the cluster, and OnClusterNotice brings value changes back into
 * bands_. An unbound graph works on bands_ alone. A press sets grabbed_ and tracking_, moves then
 * drag the handle or, with Shift, change the bandwidth, and EndDrag sends, snaps or removes. After
 * a change of a band's numbers SetUp has to recompute its section, and PlaceHandle its handle.
 */
#include "controls/cCVSParametricEqGraph.h"

#include "classlib/OptionSettings.h"
#include "controls/Bandwidth.h"
#include "controls/ControlClock.h"
#include "gfx/DeviceContext.h"
#include "mapwin/ControlPages.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/MapWindowServices.h"
#include "uikit/MenuTable.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"
#include "values/ManagedValue.h"
#include "values/NetworkObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace korvalin::controls {
namespace {

// The constructor passes the count 6 along with this table, so the two must change together.
constexpr mapwin::AspectSpec kParametricAspects[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
// LimitedGain alters gains when the gain aspect reports this law type; with another law they pass
// unchanged.
constexpr std::int32_t kNotchLaw = 7;
constexpr double kNotchThreshold = -19.9;  // bells below it are drawn as notches
constexpr double kNotchDepth = -76.0;
constexpr double kNotchLawFloor = -19.2;
constexpr double kNotchLawShelfFloor = -19.0;
constexpr double kFlatWithin = 0.01;  // dB
// The filter maths' own Q limits: the bandwidth axis never runs past them, whatever range a
// damaged value reports (a Q of 0 is an infinite bandwidth).
constexpr double kLowestQ = 0.1;
constexpr double kHighestQ = 30.0;
// MakeBand gives this Q to new bands; it matches the bandwidth of 1.0 that a press and RemoveBand
// write to the cluster. The optional is dereferenced at start-up, so QOfBandwidth must have a
// result for one octave.
const double kOneOctaveQ = *QOfBandwidth(1.0);

// Rounds to float precision but returns a double, so 0.1 becomes about 0.1000000015. Frequencies
// and gains taken from a pixel and those read from a value thus end up with the same precision.
double Single(double v) { return static_cast<float>(v); }

/// The section type of a shape state: 1 high shelf, 2 low shelf, any other a bell.
std::int32_t TypeOfShape(int shape, std::int32_t bellType)
{
    // The caller supplies the bell type because there are two, plain and asymmetric, and the shape
    // state does not tell them apart.
    return shape == 1 ? FilterSection::kHighShelf : shape == 2 ? FilterSection::kLowShelf : bellType;
}

}  // namespace

// ---------------------------------------------------------------------------- handles

void CDiagramHandle::MoveTo(gfx::Point p)
{
    // Both rectangles are derived from the point here, so hit testing and drawing stay centred on
    // the same position.
    position_ = p;
    hit_ = {p.x - kHitHalf, p.y - kHitHalf, p.x + kHitHalf, p.y + kHitHalf};
    draw_ = {p.x - kDrawHalf, p.y - kDrawHalf, p.x + kDrawHalf, p.y + kDrawHalf};
}

void CDiagramHandle::Draw(gfx::DeviceContext& dc, int zeroDbY) const
{
    // An unselected handle on the 0 dB line is left out, yet its band can still be picked up:
    // BandAt accepts a press near the line for it. A selected one is drawn even there.
    if (hidden || (!selected && Straddles(zeroDbY)))
        return;
    const gfx::Colour c = bypassed ? bypassedColour : activeColour;
    if (selected)
        dc.FillSolidRect(draw_, c);
    else
        dc.FrameRect(draw_, gfx::Brush::Solid(c));
}

// ------------------------------------------------------------------------------ graph

cCVSParametricEqGraph::cCVSParametricEqGraph() : cCVSGraphControl(6, kParametricAspects, true)
{
    // SetRect computes the scales when the rectangle differs from scaledFor_; the direct call sets
    // up plot_ in either case.
    SetRect({0, 0, 200, 100});
    ComputeScales();
}

cCVSParametricEqGraph::cCVSParametricEqGraph(cCVSParametricEqGraph& source)
    : cCVSAttributeBase(source), cCVSGraphControl(source), activeColour(source.activeColour),
      bypassedColour(source.bypassedColour), curveColour(source.curveColour), markersColour(source.markersColour),
      zeroLineColour(source.zeroLineColour), asymmetric(source.asymmetric), markerLeft(source.markerLeft),
      markerRight(source.markerRight), markerTop(source.markerTop), markerBottom(source.markerBottom),
      lowerFrequency(source.lowerFrequency), upperFrequency(source.upperFrequency), maxDb(source.maxDb),
      minDb(source.minDb), bellQMaximum(source.bellQMaximum), bellQMinimum(source.bellQMinimum),
      bands_(source.bands_), plot_(source.plot_), scaledFor_(source.scaledFor_)
{
    // Each copied band becomes a bell of the kind BellType() gives, a former shelf too, and its
    // section is computed anew from the copied frequency, gain and Q.
    for (Band& band : bands_) {
        band.section.SetType(BellType());
        SetUp(band);
    }
}

// The order is the file format: the base's data, a 32-bit flag, five colours, four marker flags.
// Storing and loading must go through the same sequence, so a field added to one side has to be
// added to the other at the same place.
void cCVSParametricEqGraph::Serialize(platform::Archive& ar)
{
    cCVSGraphControl::Serialize(ar);
    // Storing writes the current state of broken; loading reads the number to get past it and
    // drops it, leaving broken as it is.
    std::int32_t unbound = broken;
    if (ar.IsStoring())
        ar << unbound;
    else
        ar >> unbound;  // the binding has already told from its values
    for (gfx::Colour* c : {&activeColour, &bypassedColour, &curveColour, &markersColour, &zeroLineColour})
        SerializeColour(ar, *c);
    if (ar.IsStoring()) {
        ar << markerLeft << markerRight << markerTop << markerBottom;
        return;
    }
    // Handles keep their own copies of two of the colours, so bands that exist already must be
    // given the loaded ones.
    ar >> markerLeft >> markerRight >> markerTop >> markerBottom;
    for (Band& band : bands_)
        band.handle.SetColours(activeColour, bypassedColour);
}

gfx::Rect cCVSParametricEqGraph::PlotRect() const
{
    // The negative inflation shrinks the item's rectangle by kPlotInset on each side; the marker
    // triangles that Draw adds point outwards from this inner rectangle.
    const gfx::Rect r = const_cast<cCVSParametricEqGraph*>(this)->ItemRect();
    return r.Inflate(-kPlotInset, -kPlotInset);
}

void cCVSParametricEqGraph::ComputeScales()
{
    const gfx::Rect plot = PlotRect();
    // The top of the plot stands for maxDb and the bottom for minDb, so a higher gain has a
    // smaller y.
    plot_.SetGainRange(maxDb, minDb, plot.top, plot.bottom);
    // While the Q limits form no range, plot_ keeps the frequency range it had.
    if (bellQMaximum > bellQMinimum)
        plot_.SetFrequencyRange(lowerFrequency, upperFrequency, plot.left, plot.right);
}

void cCVSParametricEqGraph::PlaceHandle(Band& band)
{
    // Goes from values to pixels. DragTo goes the other way, putting the handle at the pointer and
    // taking the values from it, so it does not call this.
    band.handle.MoveTo({plot_.PixelOfFrequency(band.frequency), plot_.PixelOfGain(band.gain)});
}

void cCVSParametricEqGraph::SetUp(Band& band)
{
    if (band.section.IsBell())
        band.section.SetBell(band.frequency, band.gain, band.q);
    else
        band.section.SetShelf(band.frequency, band.gain, 0.2 * (band.slope + 2));
}

void cCVSParametricEqGraph::SetRect(const gfx::Rect& r)
{
    cCVSGraphControl::SetRect(r);
    // An unchanged rectangle needs no work. On a change the scales come first, because the handles
    // are stored as pixels and are placed again through them.
    if (r == scaledFor_)
        return;
    scaledFor_ = r;
    ComputeScales();
    for (Band& band : bands_)
        PlaceHandle(band);
}

// Makes a bell one octave wide without placing its handle, which stays at (0, 0). The caller
// places it; a press on a graph with no cluster left takes that position as the sign of an unused
// band.
cCVSParametricEqGraph::Band cCVSParametricEqGraph::MakeBand(double frequency, double gain) const
{
    Band band;
    band.frequency = frequency;
    band.gain = gain;
    band.q = kOneOctaveQ;
    band.section.SetType(BellType());
    // The limits go in before SetUp computes the bell. The lower one is raised to kLowestQ when
    // the range gives less.
    band.section.SetBellQLimits(std::max(bellQMinimum, kLowestQ), bellQMaximum);
    band.handle.SetColours(activeColour, bypassedColour);
    SetUp(band);
    return band;
}

// Adds a band for an unbound graph, with no cluster claimed, and returns its index, which is the
// last one.
int cCVSParametricEqGraph::AddLocalBand(double frequency, double gain)
{
    bands_.push_back(MakeBand(frequency, gain));
    PlaceHandle(bands_.back());
    Invalidate();
    return static_cast<int>(bands_.size()) - 1;
}

// Grows bands_ until `index` exists and claims one cluster for each band added, which keeps the
// two in step: with 2 bands and index 3, bands 2 and 3 are added and two clusters claimed. Growing
// can move the elements, so take references to bands after this call.
void cCVSParametricEqGraph::EnsureBand(int index)
{
    while (static_cast<int>(bands_.size()) <= index) {
        // A placeholder at (0, 0) until its values place it.
        bands_.push_back(MakeBand(1000.0, 0.0));
        AllocateCluster();
    }
}

// Returns the lowest selected index, or -1 when no handle is selected.
int cCVSParametricEqGraph::SelectedBand() const
{
    for (std::size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i].handle.selected)
            return static_cast<int>(i);
    return -1;
}

void cCVSParametricEqGraph::SelectOnly(int band)
{
    // A band of -1 matches no index and so clears the selection. The cluster is selected only when
    // it differs from the current one, which spares a repeated selection.
    for (std::size_t i = 0; i < bands_.size(); ++i)
        bands_[i].handle.selected = static_cast<int>(i) == band;
    if (IsBound() && GetSelectedCluster() != band)
        SelectCluster(band);
}

// ---------------------------------------------------------------------------- the rules

double cCVSParametricEqGraph::LimitedGain(const Band& band, double gain) const
{
    // For a bound graph with the notch law, a shelf goes no lower than -19.0, and a bell may not
    // rest between -19.9 and -19.2. A bell at -19.5 becomes -19.2 while one at -25 stays, to be
    // drawn as a notch; a shelf at -25 becomes -19.0.
    if (!IsBound() || GetAspectLawType(kGain) != kNotchLaw)
        return gain;
    if (!band.section.IsBell() && gain < kNotchLawShelfFloor)
        return kNotchLawShelfFloor;
    if (gain > kNotchThreshold && gain < kNotchLawFloor)
        return kNotchLawFloor;
    return gain;
}

void cCVSParametricEqGraph::ApplyShapeRules(int index)
{
    // Limits the gain and writes it back, then takes the section type from the cluster's shape
    // state, which decides on a bound graph. An unbound band keeps the type it has.
    Band& band = bands_[static_cast<std::size_t>(index)];
    band.gain = LimitedGain(band, band.gain);
    if (IsBound())
        SetClusterAspectReal(band.gain, kGain, index, true);
    // A band this close to 0 dB stops here, with its enables and section left alone by this call.
    // ApplyBandCommand therefore sets the type before calling and runs SetUp again afterwards.
    if (std::fabs(band.gain) < kFlatWithin)
        return;
    if (IsBound()) {
        int shape = 0;
        GetClusterAspectState(shape, kShape, index);
        band.section.SetType(TypeOfShape(shape, BellType()));
    }
    RefreshEnables(index);
    SetUp(band);
}

// Bandwidth has a meaning for bells and slope for shelves, so exactly one of the two is enabled,
// according to the section type. Set the type before calling.
void cCVSParametricEqGraph::RefreshEnables(int index)
{
    if (!IsBound())
        return;
    const bool bell = bands_[static_cast<std::size_t>(index)].section.IsBell();
    LockOtherGraphs(true);
    EnableClusterAspect(kBandwidth, index, bell);
    EnableClusterAspect(kSlope, index, !bell);
    LockOtherGraphs(false);
}

void cCVSParametricEqGraph::EnableNewBand(int index)
{
    if (!IsBound())
        return;
    // The loop relies on the aspect numbers from kFrequency to kShape being consecutive. The slope
    // is disabled last because a new band is a bell. The lock on the other graphs must be released
    // on each way out.
    LockOtherGraphs(true);
    for (int aspect = kFrequency; aspect <= kShape; ++aspect)
        EnableClusterAspect(aspect, index, true);
    EnableClusterAspect(kSlope, index, false);
    LockOtherGraphs(false);
}

void cCVSParametricEqGraph::ApplyAsymmetricOption(std::uint16_t option)
{
    // Options other than 0 and 1 are ignored. The new option is stored before the loop, which asks
    // BellType() for the type to set.
    if (option > 1)
        return;
    asymmetric = option;
    // This is the bell kind being replaced: option 1 looks for plain bells, option 0 for
    // asymmetric ones. Shelves match neither and keep their type.
    const std::int32_t from = option == 1 ? FilterSection::kBell : FilterSection::kBellAsymmetricCut;
    for (Band& band : bands_)
        if (band.section.Type() == from) {
            band.section.SetType(BellType());
            SetUp(band);
        }
    Invalidate();
}

void cCVSParametricEqGraph::ApplyBandCommand(int index, EqBandCommand command)
{
    // The index may have gone stale, since ShowBandMenu waits for a choice between taking it and
    // calling here.
    if (index < 0 || index >= static_cast<int>(bands_.size()))
        return;
    Band& band = bands_[static_cast<std::size_t>(index)];
    if (command == EqBandCommand::kBypass) {
        // Bypass is toggled from the section's state and set on both section and handle: the one
        // counts for the filter, the other picks the handle's colour.
        const bool bypassed = !band.section.Bypassed();
        band.section.SetBypass(bypassed);
        band.handle.bypassed = bypassed;
        if (IsBound())
            SetClusterAspectState(bypassed ? 1 : 0, kBypass, index, true);
    } else {
        // The shape state is written before ApplyShapeRules, which reads it back from the cluster.
        // Setting the type here as well covers the unbound graph and the early return for a flat
        // band.
        const int shape = command == EqBandCommand::kHighShelf ? 1 : command == EqBandCommand::kLowShelf ? 2 : 0;
        if (IsBound())
            SetClusterAspectState(shape, kShape, index, true);
        band.section.SetType(TypeOfShape(shape, BellType()));
        ApplyShapeRules(index);
    }
    SetUp(band);
    Invalidate();
}

// ------------------------------------------------------------------- binding callbacks

void cCVSParametricEqGraph::Validate()
{
    AspectClusterSet::Validate();
    if (!IsBound())
        return;
    // The order counts: ranges first, then the Q limits, because ComputeScales compares those
    // before it takes the frequency range, and the handles last, because they are placed through
    // the new scales.
    GetAspectRange(lowerFrequency, upperFrequency, kFrequency);
    GetAspectRange(minDb, maxDb, kGain);
    double narrowest = 0.0, widest = 0.0;
    GetAspectRange(narrowest, widest, kBandwidth);
    // A range with no Q at one end (zero, negative or damaged) keeps that end's limit.
    if (const auto q = QOfBandwidth(narrowest))
        bellQMaximum = *q;
    if (const auto q = QOfBandwidth(widest))
        bellQMinimum = *q;
    for (Band& band : bands_)
        band.section.SetBellQLimits(std::max(bellQMinimum, kLowestQ), bellQMaximum);
    ComputeScales();
    for (Band& band : bands_)
        PlaceHandle(band);
    Invalidate();
}

void cCVSParametricEqGraph::RefreshClusters()
{
    AspectClusterSet::RefreshClusters();
    // The option notice is handled by this graph itself first, so its bells take the current
    // option, and is then sent to the master with the other graphs locked.
    PossessionNotice option(kNoticeGraph518);
    OnMasterNotice(option);
    LockOtherGraphs(true);
    SendMaster(option);
    LockOtherGraphs(false);
    SelectCluster(0);
    // Selects the last band's handle; with no bands nothing is selected.
    for (std::size_t i = 0; i < bands_.size(); ++i)
        bands_[i].handle.selected = i + 1 == bands_.size();
    Invalidate();
}

void cCVSParametricEqGraph::OnMasterNotice(PossessionNotice& notice)
{
    if (notice.kind != kNoticeGraph518) {
        AspectClusterSet::OnMasterNotice(notice);
        return;
    }
    // The option is read from the processing object behind the first cluster's frequency and then
    // applied to all bells. Without that value or object the bells stay as they are.
    const CCOMManagedAES24Link* first = GetClusterAspectValue(kFrequency, 0);
    if (const ValueObject* object = first != nullptr ? first->GetProcessingObject() : nullptr)
        ApplyAsymmetricOption(object->GetOptionSettings().GetOptionValueByName(kAsymmetricOption));
}

// Takes a change of one value into the band of the same index. Depending on the aspect it updates
// numbers, type or bypass; the common tail then selects the band, refreshes the enables and
// recomputes the section.
void cCVSParametricEqGraph::OnClusterNotice(int index, int cluster, PossessionNotice& notice)
{
    if (cluster < 0)
        return;
    // The notice RemoveBand sends arrives here. Band and cluster go together, and the later bands
    // move down by one index. The size check covers a cluster that has no band yet.
    if (notice.kind == kNoticeBandRemoved) {
        if (cluster < static_cast<int>(bands_.size()))
            bands_.erase(bands_.begin() + cluster);
        ReleaseCluster(cluster, true);
        Invalidate();
        return;
    }
    if (!IsValueNotice(notice))
        return;
    // This must come before the reference is taken, because adding bands can move the vector's
    // elements.
    EnsureBand(cluster);
    Band& band = bands_[static_cast<std::size_t>(cluster)];
    switch (index) {
    case kFrequency:
    case kGain: {
        // A change of either value reads both, since the handle's place depends on the two
        // together. A gain the limits alter is written back to the cluster, so the value and the
        // handle agree.
        double frequency = band.frequency, gain = band.gain;
        GetClusterAspectReal(frequency, kFrequency, cluster);
        GetClusterAspectReal(gain, kGain, cluster);
        const double limited = LimitedGain(band, gain);
        if (limited != gain)
            SetClusterAspectReal(limited, kGain, cluster, true);
        band.frequency = Single(frequency);
        band.gain = Single(limited);
        PlaceHandle(band);
        break;
    }
    case kBandwidth: {
        // The 0.0 has no Q, so a read that leaves it untouched also leaves the band's Q as it was.
        double octaves = 0.0;
        GetClusterAspectReal(octaves, kBandwidth, cluster);
        // A bandwidth with no Q (zero, negative, damaged) is refused: the band keeps its Q.
        if (const auto q = QOfBandwidth(octaves))
            band.q = *q;
        break;
    }
    case kBypass: {
        int state = 0;
        GetClusterAspectState(state, kBypass, cluster);
        band.section.SetBypass(state != 0);
        band.handle.bypassed = state != 0;
        break;
    }
    case kShape: {
        int shape = 0;
        GetClusterAspectState(shape, kShape, cluster);
        band.section.SetType(TypeOfShape(shape, BellType()));
        break;
    }
    case kSlope: GetClusterAspectState(band.slope, kSlope, cluster); break;
    default: return;
    }
    // A change of bypass leaves the selection alone; the other aspects handled here make their
    // band the selected one.
    if (index != kBypass)
        SelectOnly(cluster);
    RefreshEnables(cluster);
    SetUp(band);
    Invalidate();
}

// ------------------------------------------------------------------------------ drawing

void cCVSParametricEqGraph::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    // The layers go from back to front: background, zero line, bandwidth readout, curve, handles
    // with their markers, and last the base control's own drawing.
    const gfx::Rect r = ItemRect();
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    ComputeScales();
    const gfx::Rect plot = PlotRect();
    const int zero = ZeroDbY();

    dc.SaveState();
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(0);
    dc.SelectPen(gfx::Pen::Styled(gfx::PenStyle::Dot, zeroLineColour));
    dc.MoveTo({plot.left, zero});
    dc.LineTo({plot.right, zero});

    // During a bandwidth change a vertical line runs through the band's frequency, a short tick
    // marks the position on the bandwidth axis, and the number beside it is the bandwidth in
    // octaves.
    if (shiftMode_) {
        dc.SelectPen(gfx::Pen::Solid(curveColour));
        dc.MoveTo({readout_.x, plot.top});
        dc.LineTo({readout_.x, plot.bottom});
        dc.MoveTo({readout_.x - 5, readout_.y});
        dc.LineTo({readout_.x + 6, readout_.y});
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", readoutValue_);
        gfx::Rect box{readout_.x + 10, readout_.y - 10, readout_.x + 60, readout_.y + 10};
        dc.SetTextColour(gfx::kWhite);
        dc.DrawText(text, box, gfx::kDtLeft);
        dc.SetTextColour(0);
    }

    // Deep bell cuts are drawn as the notch the device makes of them: -76 dB at half the
    // bandwidth.
    std::vector<FilterSection> shown;
    // The curve is drawn from copies, so turning a deep cut into a notch leaves the bands' own
    // sections and gains alone.
    shown.reserve(bands_.size());
    for (const Band& band : bands_) {
        FilterSection& s = shown.emplace_back(band.section);
        if (s.IsBell() && band.gain < kNotchThreshold) {
            s.SetType(FilterSection::kBellAsymmetricCut);
            // The bandwidth is halved in octaves and turned back into a Q: a band of 1 octave is
            // drawn with the Q of 0.5 octave. Where a conversion has no result the band's own Q is
            // used.
            const auto octaves = BandwidthOfQ(band.q);
            s.SetBell(band.frequency, kNotchDepth, octaves ? QOfBandwidth(*octaves / 2.0).value_or(band.q) : band.q);
        }
    }
    // This inner state confines the clipping to the curve; restoring it lets the markers and
    // numbers be drawn without it.
    dc.SaveState();
    dc.IntersectClipRect(r);
    dc.SelectPen(gfx::Pen::Solid(curveColour));
    DrawResponseCurve(dc, plot_, plot.left, plot.right, shown, curveColour);
    dc.RestoreState();

    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const CDiagramHandle& h = bands_[i].handle;
        h.Draw(dc, zero);
        // The markers and the number belong to a selected, visible handle. Left and right
        // triangles show its gain, top and bottom ones its frequency.
        if (!h.selected || h.hidden)
            continue;
        const gfx::Point c = h.Position();
        dc.SelectPen(gfx::Pen::Solid(markersColour));
        auto triangle = [&](gfx::Point a, gfx::Point b, gfx::Point apex) {
            // The first point is repeated to close the outline.
            const std::array<gfx::Point, 4> points{a, b, apex, a};
            dc.Polyline(points);
        };
        if (markerLeft)
            triangle({plot.left, c.y - 5}, {plot.left, c.y + 5}, {plot.left - 9, c.y});
        if (markerRight)
            triangle({plot.right - 1, c.y - 5}, {plot.right - 1, c.y + 5}, {plot.right + 7, c.y});
        if (markerTop)
            triangle({c.x - 5, plot.top}, {c.x + 5, plot.top}, {c.x, plot.top - 9});
        if (markerBottom)
            triangle({c.x - 5, plot.bottom - 1}, {c.x + 5, plot.bottom - 1}, {c.x, plot.bottom + 7});
        // Numbers shown start at 1: band 0 of an unbound graph reads 1. A bound band shows its
        // cluster's own number plus 1, which need not follow its index.
        const int number = (IsBound() && i < clusters.size() ? clusters[i]->number : static_cast<int>(i)) + 1;
        char text[16];
        std::snprintf(text, sizeof text, "%d", number);
        gfx::Rect box{c.x - 10, c.y + 2, c.x + 40, c.y + 22};
        dc.SetTextColour(gfx::kWhite);
        dc.DrawText(text, box, gfx::kDtLeft);
    }
    dc.RestoreState();
    cCVSGraphControl::Draw(dc, offset);
}

// ----------------------------------------------------------------------------- the mouse

int cCVSParametricEqGraph::BandAt(gfx::Point p) const
{
    const int zero = ZeroDbY();
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const CDiagramHandle& h = bands_[i].handle;
        if (h.hidden)
            continue;
        if (h.HitRect().Contains(p) || (h.Position().y == zero && std::abs(p.y - zero) < kLineReach))
            return static_cast<int>(i);
    }
    return -1;
}

// Picks up the band under the pointer, or makes one when the press is near the 0 dB line, and
// starts tracking it. A press elsewhere clears the handles' selection and starts nothing.
void cCVSParametricEqGraph::OnOperateLButtonDown(unsigned flags, gfx::Point viewPoint, gfx::Point offset)
{
    const gfx::Point p{viewPoint.x + offset.x, viewPoint.y + offset.y};
    const int zero = ZeroDbY();
    int band = BandAt(p);
    if (band >= 0 && !bands_[static_cast<std::size_t>(band)].handle.HitRect().Contains(p)) {
        // Picked up off the 0 dB line: the band comes to the click's x.
        Band& b = bands_[static_cast<std::size_t>(band)];
        b.frequency = Single(plot_.FrequencyOfPixel(p.x));
        PlaceHandle(b);
        SetUp(b);
        // moved_ makes EndDrag send the position even if the mouse does not move again; a plain
        // press on a handle has nothing to send.
        moved_ = true;
    } else {
        moved_ = false;
    }
    if (band < 0) {
        if (std::abs(p.y - zero) >= kLineReach) {
            for (Band& b : bands_)
                b.handle.selected = false;
            Invalidate();
            return;
        }
        const double frequency = Single(plot_.FrequencyOfPixel(p.x));
        const double gain = Single(plot_.GainOfPixel(p.y));
        if (!IsBound()) {
            band = AddLocalBand(frequency, gain);
        } else if (const int cluster = AllocateCluster(); cluster >= 0) {
            band = cluster;
            // The claimed cluster's index may lie beyond the last band, so the gap is filled with
            // placeholders until the index exists.
            while (static_cast<int>(bands_.size()) <= cluster)
                bands_.push_back(MakeBand(1000.0, 0.0));
            // The band is made afresh, dropping what an earlier user of this index left. Its shape
            // and bandwidth are written now; its frequency and gain follow through SendPosition.
            bands_[static_cast<std::size_t>(band)] = MakeBand(frequency, gain);
            PlaceHandle(bands_[static_cast<std::size_t>(band)]);
            EnableNewBand(band);
            SetClusterAspectState(0, kShape, band, true);
            SetClusterAspectReal(1.0, kBandwidth, band, true);
        } else {
            // Every band is claimed: the first one never placed is taken as it is.
            const auto unplaced = std::find_if(bands_.begin(), bands_.end(),
                                               [](const Band& b) { return b.handle.Position() == gfx::Point{}; });
            if (unplaced == bands_.end())
                return;
            band = static_cast<int>(unplaced - bands_.begin());
            EnableNewBand(band);
        }
        // A band placed just now counts as moved, so its frequency and gain reach the cluster even
        // without a drag. One still at (0, 0) counts only once DragTo places it.
        moved_ = band >= 0 && !(bands_[static_cast<std::size_t>(band)].handle.Position() == gfx::Point{});
    }
    SelectOnly(band);
    ApplyShapeRules(band);
    // grabbed_ and press_ must be set before EnterShiftMode, which reads both.
    grabbed_ = band;
    press_ = p;
    dragging_ = false;
    tracking_ = true;
    lastSend_ = ControlClockNow();
    if ((flags & uikit::kMkShift) != 0 && bands_[static_cast<std::size_t>(band)].section.IsBell())
        EnterShiftMode();
    if (view != nullptr && view->Host() != nullptr) {
        // Capturing the mouse brings in the release even outside the window. EndDrag undoes both
        // the capture and the timer.
        view->Host()->SetCapture();
        view->Host()->SetTimer(kTimerId, kTimerPeriod);
    }
    Invalidate();
}

// Gives the top and bottom pixel of the bandwidth axis: an item from 0 to 100 gives 5 to 95. Below
// 10 pixels the whole height is used, and an empty item has no axis. At exactly 10 both ends
// coincide, which BandwidthOfY checks for.
std::optional<std::pair<int, int>> cCVSParametricEqGraph::BandwidthAxis() const
{
    const gfx::Rect r = const_cast<cCVSParametricEqGraph*>(this)->ItemRect();
    if (r.bottom - r.top >= 10)
        return std::pair{r.top + 5, r.bottom - 5};
    if (r.bottom > r.top)
        return std::pair{r.top, r.bottom};
    return std::nullopt;
}

namespace {
/// The bandwidths at the top (narrowest, the highest Q) and bottom of the bandwidth axis.
std::pair<double, double> BandwidthEnds(double qMaximum, double qMinimum)
{
    // Limits that are not finite or lie outside 0.1 to 30 fall back to those bounds: 50 and 0.02
    // give the bandwidths of Q 30 and Q 0.1.
    const double high = std::isfinite(qMaximum) && qMaximum > 0.0 ? std::min(qMaximum, kHighestQ) : kHighestQ;
    const double low = std::isfinite(qMinimum) && qMinimum >= kLowestQ ? qMinimum : kLowestQ;
    // The low Q is kept from exceeding the high one, so the bottom of the axis is never narrower
    // than the top.
    return {*BandwidthOfQ(high), *BandwidthOfQ(std::min(low, high))};
}
}  // namespace

double cCVSParametricEqGraph::BandwidthOfY(int y) const
{
    const auto axis = BandwidthAxis();
    const auto [narrowest, widest] = BandwidthEnds(bellQMaximum, bellQMinimum);
    if (!axis || axis->second == axis->first)
        return narrowest;
    // The axis is linear in octaves. On an axis from 5 to 95 with ends of 0.1 and 4.1 octaves, y =
    // 50 gives t = 0.5 and 2.1 octaves; a y outside the axis gives the nearer end.
    const double t = static_cast<double>(std::clamp(y, axis->first, axis->second) - axis->first) /
                     (axis->second - axis->first);
    return narrowest + t * (widest - narrowest);
}

int cCVSParametricEqGraph::YOfBandwidth(double octaves) const
{
    const auto axis = BandwidthAxis();
    const auto [narrowest, widest] = BandwidthEnds(bellQMaximum, bellQMinimum);
    // The inverse of BandwidthOfY, rounded to a pixel. Ends that coincide would mean dividing by
    // zero, so that case and a bandwidth that is not finite give the top of the axis, or 0 without
    // one.
    if (!axis || widest == narrowest || !std::isfinite(octaves))
        return axis ? axis->first : 0;
    const double t = std::clamp((octaves - narrowest) / (widest - narrowest), 0.0, 1.0);
    return axis->first + static_cast<int>(std::lround(t * (axis->second - axis->first)));
}

// Needs a valid grabbed_ and a press_ at the current pointer. The readout starts at the band's
// present bandwidth, so entering the mode changes no value.
void cCVSParametricEqGraph::EnterShiftMode()
{
    const Band& band = bands_[static_cast<std::size_t>(grabbed_)];
    shiftMode_ = true;
    readoutValue_ = BandwidthOfQ(band.q).value_or(1.0);
    readout_ = {band.handle.Position().x, YOfBandwidth(readoutValue_)};
    // No pointer is warped: vertical movement from here moves along the bandwidth axis.
    shiftAnchorY_ = press_.y;
    shiftAnchorAxisY_ = readout_.y;
    Invalidate();
}

void cCVSParametricEqGraph::LeaveShiftMode()
{
    // The bandwidth is snapped to its step once, on leaving, so it moves freely while Shift is
    // held.
    shiftMode_ = false;
    if (IsBound())
        SnapAspectToStep(kBandwidth, true);
    Invalidate();
}

void cCVSParametricEqGraph::ShiftTo(int y)
{
    const auto axis = BandwidthAxis();
    if (!axis)
        return;
    // Movement is relative to the anchors: with the pointer anchored at 200 and the axis at 50, a
    // pointer at 210 gives 60. The result is held within the axis.
    const int axisY = std::clamp(shiftAnchorAxisY_ + (y - shiftAnchorY_), axis->first, axis->second);
    const double octaves = BandwidthOfY(axisY);
    readout_.y = axisY;
    // Movement that leaves the bandwidth the same, as beyond an end of the axis, stops here and
    // sends nothing.
    if (octaves == readoutValue_)
        return;
    readoutValue_ = octaves;
    Band& band = bands_[static_cast<std::size_t>(grabbed_)];
    band.q = QOfBandwidth(octaves).value_or(band.q);
    SetUp(band);
    if (IsBound())
        SetClusterAspectReal(octaves, kBandwidth, grabbed_, true);
    Invalidate();
}

void cCVSParametricEqGraph::DragTo(gfx::Point p)
{
    // Keeps the handle on the plot's own pixels, right - 1 and bottom - 1 being the last, then
    // reads frequency and gain from there. The gain is not limited here; SendPosition limits what
    // it writes.
    const gfx::Rect plot = PlotRect();
    p.x = std::clamp(p.x, plot.left, plot.right - 1);
    p.y = std::clamp(p.y, plot.top, plot.bottom - 1);
    Band& band = bands_[static_cast<std::size_t>(grabbed_)];
    band.handle.MoveTo(p);
    band.frequency = Single(plot_.FrequencyOfPixel(p.x));
    band.gain = Single(plot_.GainOfPixel(p.y));
    SetUp(band);
    moved_ = true;
    Invalidate();
}

void cCVSParametricEqGraph::SendPosition()
{
    // The time is noted even when there is nothing to write, so the interval counts from the last
    // attempt.
    lastSend_ = ControlClockNow();
    if (!IsBound() || grabbed_ < 0)
        return;
    const Band& band = bands_[static_cast<std::size_t>(grabbed_)];
    SetClusterAspectReal(band.frequency, kFrequency, grabbed_, true);
    SetClusterAspectReal(LimitedGain(band, band.gain), kGain, grabbed_, true);
}

void cCVSParametricEqGraph::OnOperateMouseMove(unsigned flags, gfx::Point p)
{
    if (!tracking_ || grabbed_ < 0)
        return;
    const bool shift = (flags & uikit::kMkShift) != 0;
    if (shift && !shiftMode_ && bands_[static_cast<std::size_t>(grabbed_)].section.IsBell()) {
        // The press point moves to the pointer, so a Shift pressed during a drag starts the
        // bandwidth change from here and not from where the button went down.
        press_ = p;
        EnterShiftMode();
    } else if (!shift && shiftMode_) {
        LeaveShiftMode();
    }
    // In this mode frequency and gain stay put. After Shift is let go, the same move goes on into
    // the drag code below.
    if (shiftMode_) {
        ShiftTo(p.y);
        return;
    }
    if (!dragging_) {
        // The drag starts once the mouse leaves the few pixels around the press.
        const gfx::Rect still{press_.x - 2, press_.y - 2, press_.x + 2, press_.y + 2};
        if (still.Contains(p))
            return;
        dragging_ = true;
    }
    DragTo(p);
    // The cursor tells whether letting go here removes the band.
    if (view != nullptr && view->Host() != nullptr)
        view->Host()->SetCursor(bands_[static_cast<std::size_t>(grabbed_)].handle.Straddles(ZeroDbY()) ? kCursorRemoveBand
                                                                                                        : kCursorDragBand);
    // Writes are spaced out by kSendInterval while the handle follows each move. The timer and
    // EndDrag deliver a position held back here.
    if (ControlClockNow() - lastSend_ >= kSendInterval)
        SendPosition();
}

void cCVSParametricEqGraph::OnOperateTimer(int id)
{
    // Keeps sending while the button is down, so the last position arrives even if the mouse
    // rests. Nothing is sent for a band not yet moved or during a bandwidth change.
    if (tracking_ && id == kTimerId && moved_ && !shiftMode_)
        SendPosition();
}

void cCVSParametricEqGraph::OnOperateLButtonUp(unsigned, gfx::Point) { EndDrag(); }

void cCVSParametricEqGraph::EndDrag()
{
    // tracking_ is cleared before the other work, so a second call during or after it returns at
    // once.
    if (!tracking_)
        return;
    tracking_ = false;
    dragging_ = false;
    if (shiftMode_)
        LeaveShiftMode();
    // The band may have gone during the drag, as a removal notice erases it from bands_, so the
    // index is checked again.
    if (grabbed_ >= 0 && grabbed_ < static_cast<int>(bands_.size())) {
        if (moved_) {
            // The final position is written first, so that the snapping works on it and not on an
            // older one.
            SendPosition();
            if (IsBound()) {
                SnapAspectToStep(kFrequency, true);
                SnapAspectToStep(kGain, true);
            }
        }
        // A band let go on the 0 dB line is removed, also after a press without a drag: clicking a
        // flat band is enough to take it away.
        if (bands_[static_cast<std::size_t>(grabbed_)].handle.Straddles(ZeroDbY()))
            RemoveBand(grabbed_);
    }
    grabbed_ = -1;
    moved_ = false;
    if (view != nullptr && view->Host() != nullptr) {
        view->Host()->KillTimer(kTimerId);
        view->Host()->ReleaseCapture();
    }
    Invalidate();
}

void cCVSParametricEqGraph::RemoveBand(int index)
{
    if (IsBound()) {
        // The cluster is put back to a flat one-octave bell at 1000 with slope state 2 and no
        // bypass, and the enables of a bell, before it is given up. Its next user finds these
        // values.
        SetClusterAspectReal(1000.0, kFrequency, index, true);
        SetClusterAspectReal(0.0, kGain, index, true);
        SetClusterAspectReal(1.0, kBandwidth, index, true);
        SetClusterAspectState(0, kShape, index, true);
        SetClusterAspectState(2, kSlope, index, true);
        SetClusterAspectState(0, kBypass, index, true);
        EnableClusterAspect(kBandwidth, index, true);
        EnableClusterAspect(kSlope, index, false);
        // The notice goes out through the frequency value and so has to come before the cluster is
        // released. A graph that receives it drops its band of that cluster in OnClusterNotice.
        if (CCOMManagedAES24Link* frequency = GetClusterAspectValue(kFrequency, index)) {
            PossessionNotice removed(kNoticeBandRemoved);
            frequency->Notify(removed, this, true);
        }
        DeselectCluster();
        ReleaseCluster(index, true);
    }
    // The bands after this one move down by one, so indices held from before no longer fit.
    bands_.erase(bands_.begin() + index);
}

void cCVSParametricEqGraph::OnOperateDblClk(unsigned flags, gfx::Point, gfx::Point)
{
    // Without Shift, or on an unbound graph, a double click changes nothing here.
    if ((flags & uikit::kMkShift) != 0 && IsBound())
        ResetClusterValues();
}

void cCVSParametricEqGraph::ShowBandMenu(int index, gfx::Point viewPoint)
{
    mapwin::MapWindowServices* services = mapwin::GetMapWindowServices();
    if (services == nullptr)
        return;
    // Both bell kinds tick the Bell entry, as the menu does not tell them apart.
    const std::int32_t type = bands_[static_cast<std::size_t>(index)].section.Type();
    const int shapeCommand = type == FilterSection::kHighShelf  ? mapwin::kCmdEqBandHighShelf
                             : type == FilterSection::kLowShelf ? mapwin::kCmdEqBandLowShelf
                                                                : mapwin::kCmdEqBandBell;
    int bypassed = 0;
    if (IsBound())
        GetClusterAspectState(bypassed, kBypass, index);
    // The graph may leave its page while the menu is open (its values gone): the menu then
    // closes choosing nothing, and nothing of the graph is touched after.
    mapwin::ControlWatch watch({this});
    const int chosen = services->ChoosePopupMenu(
        mapwin::kMenuEqBand, 0, ClientToScreen(viewPoint), [&](uikit::MenuItem& menu) {
            for (uikit::MenuItem& item : menu.items) {
                if (item.id == static_cast<uikit::CommandId>(shapeCommand))
                    item.check = 1;
                if (item.id == static_cast<uikit::CommandId>(mapwin::kCmdEqBandBypass))
                    item.check = bypassed != 0 ? 1 : 0;
            }
        });
    if (watch.Lost())
        return;
    switch (chosen) {
    case mapwin::kCmdEqBandBell: ApplyBandCommand(index, EqBandCommand::kBell); break;
    case mapwin::kCmdEqBandHighShelf: ApplyBandCommand(index, EqBandCommand::kHighShelf); break;
    case mapwin::kCmdEqBandLowShelf: ApplyBandCommand(index, EqBandCommand::kLowShelf); break;
    case mapwin::kCmdEqBandBypass: ApplyBandCommand(index, EqBandCommand::kBypass); break;
    default: break;
    }
}

void cCVSParametricEqGraph::OnOperateRButtonDown(unsigned, gfx::Point viewPoint, gfx::Point offset)
{
    const gfx::Point p{viewPoint.x + offset.x, viewPoint.y + offset.y};
    // A right click on a handle selects its band and opens its menu. The return matters: the graph
    // may have left its page while the menu was open.
    for (std::size_t i = 0; i < bands_.size(); ++i)
        if (!bands_[i].handle.hidden && bands_[i].handle.HitRect().Contains(p)) {
            SelectOnly(static_cast<int>(i));
            Invalidate();
            ShowBandMenu(static_cast<int>(i), viewPoint);
            return;
        }
    if (bands_.empty())
        return;
    // The band next higher in frequency, round to the lowest.
    const int selected = SelectedBand();
    int next = -1;
    if (selected < 0) {
        next = 0;
    } else {
        // Looks for the nearest frequency above the selected one and, along the way, the lowest of
        // all. With bands at 100, 1000 and 5000, a selection at 1000 goes to 5000, and from there
        // to 100. A band at the very same frequency is not taken as higher.
        const double from = bands_[static_cast<std::size_t>(selected)].frequency;
        int lowest = 0;
        for (std::size_t i = 0; i < bands_.size(); ++i) {
            const double f = bands_[i].frequency;
            if (f < bands_[static_cast<std::size_t>(lowest)].frequency)
                lowest = static_cast<int>(i);
            if (f > from && (next < 0 || f < bands_[static_cast<std::size_t>(next)].frequency))
                next = static_cast<int>(i);
        }
        if (next < 0)
            next = lowest;
    }
    SelectOnly(next);
    Invalidate();
}

// ------------------------------------------------------------------------ property pages

void cCVSParametricEqGraph::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSGraphControl::ApplyDescriptor(element);
    curveColour = element.eqCurveColour;
    activeColour = element.eqActiveColour;
    bypassedColour = element.eqBypassedColour;
    markersColour = element.eqMarkerColour;
    zeroLineColour = element.eqZeroLineColour;
    // The four sides share one number, 1 left, 2 right, 4 top and 8 bottom, so 5 means left and
    // top. FillDescriptor packs them the same way, and the two must agree.
    markerLeft = (element.eqMarkerSides & 1) != 0 ? 1 : 0;
    markerRight = (element.eqMarkerSides & 2) != 0 ? 1 : 0;
    markerTop = (element.eqMarkerSides & 4) != 0 ? 1 : 0;
    markerBottom = (element.eqMarkerSides & 8) != 0 ? 1 : 0;
    for (Band& band : bands_)
        band.handle.SetColours(activeColour, bypassedColour);
}

mapwin::DialogBoxElement& cCVSParametricEqGraph::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSGraphControl::FillDescriptor(element);
    element.eqCurveColour = curveColour;
    element.eqActiveColour = activeColour;
    element.eqBypassedColour = bypassedColour;
    element.eqMarkerColour = markersColour;
    element.eqZeroLineColour = zeroLineColour;
    // A marker flag that is not 0 sets its bit, whatever its value, so reading it back gives 1.
    element.eqMarkerSides = (markerLeft != 0 ? 1 : 0) | (markerRight != 0 ? 2 : 0) | (markerTop != 0 ? 4 : 0) |
                            (markerBottom != 0 ? 8 : 0);
    return element;
}

void cCVSParametricEqGraph::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSGraphControl::LoadAttributes(pages);
    // Fills the page's fields from the graph. StoreAttributes is the counterpart, and a field
    // added here needs its line there for an edit to reach the graph.
    mapwin::ParametricEqPage& p = pages.parametricEq;
    p.active.Load(activeColour);
    p.bypassed.Load(bypassedColour);
    p.curve.Load(curveColour);
    p.markers.Load(markersColour);
    p.zeroDbLine.Load(zeroLineColour);
    p.markersLeft.Load(markerLeft);
    p.markersRight.Load(markerRight);
    p.markersTop.Load(markerTop);
    p.markersBottom.Load(markerBottom);
}

void cCVSParametricEqGraph::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSGraphControl::StoreAttributes(pages);
    const mapwin::ParametricEqPage& p = pages.parametricEq;
    p.active.Store(activeColour);
    p.bypassed.Store(bypassedColour);
    p.curve.Store(curveColour);
    p.markers.Store(markersColour);
    p.zeroDbLine.Store(zeroLineColour);
    p.markersLeft.Store(markerLeft);
    p.markersRight.Store(markerRight);
    p.markersTop.Store(markerTop);
    p.markersBottom.Store(markerBottom);
    // The handles draw with their own copies of the colours, so they need the new ones before the
    // redraw.
    for (Band& band : bands_)
        band.handle.SetColours(activeColour, bypassedColour);
    Invalidate();
}

}  // namespace korvalin::controls
