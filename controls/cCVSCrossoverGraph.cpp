/*
 * Shows crossover bands over a frequency axis and lets the user drag their corners and the
 * junctions between them. Validate reads the bound values into bands_; drawing, hit testing and
 * dragging derive their geometry from there through ShapeOf and JunctionOf, and drags go out
 * through SendBand. One integer, selection_, names the chosen handle: 4b for band b's lower
 * corner, 4b + 2 for its upper one, 2j + 1 for the junction of bands j and j + 1. Graphs on one
 * object share it by notices. SetUpAxis has to run before frequencies and columns are converted
 * through law_.
 */
#include "controls/cCVSCrossoverGraph.h"

#include "gfx/DeviceContext.h"
#include "mapwin/ControlPages.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"
#include "values/ManagedValue.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cmath>

namespace korvalin::controls {
namespace {

constexpr mapwin::AspectSpec kCrossoverAspects[] = {{1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0},
                                           {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}};
constexpr std::uint8_t kFormatVersion = 7;
constexpr std::uint8_t kFirstVersionWithHandleColours = 6;
// Share of the plot height, from the top, at which a crossed band's corners sit. SetBands gives
// levels of at most 0.5, so these corners lie below the tops of bands drawn normally.
constexpr double kCrossedHeight = 0.6;
// Share of the plot height by which a junction lies below the upper corner of the band to its
// left.
constexpr double kJunctionOffset = 0.4;

int Round(double v) { return static_cast<int>(std::lround(v)); }

// The plain value that mirrors the selected side takes the sides' law: a real value the law
// itself, a state value the sides' number of states and which of them are offered (made
// without a method of its own, it would otherwise offer states the sides do not have).
void GiveLaw(CCOMManagedAES24Link* to, const CCOMManagedAES24Link* from)
{
    if (to == nullptr || from == nullptr || to == from)
        return;
    // Laws are copied between two real values and states between two state values; with a mixed
    // pair the target stays as it was.
    auto* toReal = dynamic_cast<CCOMManagedContinuous*>(to);
    if (const auto* fromReal = dynamic_cast<const CCOMManagedContinuous*>(from); toReal && fromReal) {
        toReal->law = fromReal->law;
        return;
    }
    auto* toState = dynamic_cast<CCOMManagedDiscrete*>(to);
    const auto* fromState = dynamic_cast<const CCOMManagedDiscrete*>(from);
    if (toState == nullptr || fromState == nullptr)
        return;
    toState->stateCount = fromState->stateCount;
    toState->AllocateData();
    // A source without flag bytes offers every state, so the loop does not run. Otherwise just the
    // states not offered are cleared, and the target's other flags are left alone.
    for (int state = 0; fromState->stateFlags && state < fromState->stateCount; ++state)
        if (!fromState->IsStateOffered(state))
            if (std::uint8_t* flags = toState->WritableStateFlags())
                flags[state] = 0;
    // A current state beyond the new count is pulled back to the last one: with 3 states, 5
    // becomes 2.
    if (toState->intValue >= toState->stateCount)
        toState->intValue = toState->stateCount - 1;
}

void DrawHandle(gfx::DeviceContext& dc, gfx::Rect box, bool selected, gfx::Colour on, gfx::Colour off)
{
    if (selected)
        dc.FillSolidRect(box, on);
    else
        dc.FrameRect(box, gfx::Brush::Solid(off));
}

}  // namespace

cCVSCrossoverGraph::cCVSCrossoverGraph() : cCVSGraphControl(kAspectCount, kCrossoverAspects, true)
{
    // Besides placing the item this runs SetUpAxis, so law_ describes an axis before any value is
    // bound.
    SetRect({0, 0, 200, 100});
}

// The drag fields tracking_, lastX_ and grabOffset_ are left out, as they belong to the pointer
// that is dragging the source.
cCVSCrossoverGraph::cCVSCrossoverGraph(cCVSCrossoverGraph& source)
    : cCVSAttributeBase(source), cCVSGraphControl(source), bandColours(source.bandColours),
      selectedColour(source.selectedColour), unselectedColour(source.unselectedColour), lowerLimit(source.lowerLimit),
      upperLimit(source.upperLimit), bands_(source.bands_), law_(source.law_), selection_(source.selection_)
{
}

void cCVSCrossoverGraph::Serialize(platform::Archive& ar)
{
    cCVSGraphControl::Serialize(ar);
    std::uint8_t version = kFormatVersion;
    if (ar.IsStoring())
        ar << version;
    else
        ar >> version;
    for (gfx::Colour& c : bandColours)
        SerializeColour(ar, c);
    // A stream older than version 6 holds no handle colours, and reading them anyway would take
    // bytes that belong to whatever follows. Such a graph gets white for both.
    if (ar.IsStoring() || version >= kFirstVersionWithHandleColours) {
        SerializeColour(ar, selectedColour);
        SerializeColour(ar, unselectedColour);
    } else {
        selectedColour = unselectedColour = gfx::kWhite;
    }
    // Each band carries its own copy of its colour, so a load has to hand the colours on again.
    // Bands beyond the number of colours start over from the first.
    if (ar.IsLoading())
        for (std::size_t i = 0; i < bands_.size(); ++i)
            bands_[i].colour = bandColours[i % bandColours.size()];
}

// ---------------------------------------------------------------------------- geometry

gfx::Rect cCVSCrossoverGraph::Plot() const
{
    const gfx::Rect r = const_cast<cCVSCrossoverGraph*>(this)->ItemRect();
    // right and bottom are the last column and row inside the plot, not one past them, which is
    // why heights are worked out as bottom - top + 1.
    return {r.left + kInset, r.top + kInset, r.right - kInset - 1, r.bottom - kInset - 1};
}

int cCVSCrossoverGraph::JunctionOffset() const
{
    const gfx::Rect p = Plot();
    return static_cast<int>(kJunctionOffset * (p.bottom - p.top + 1));
}

void cCVSCrossoverGraph::SetUpAxis()
{
    // A bound graph takes the law of the selected frequency value, to which Validate has just
    // given the law of the bands' frequencies. Without one, a logarithmic law over the graph's own
    // limits stands in.
    const auto* selected = IsBound() ? dynamic_cast<const CCOMManagedContinuous*>(GetClusterAspectValue(kSelectedFrequency, 0)) : nullptr;
    if (selected != nullptr) {
        law_ = selected->law;
    } else {
        law_ = ValueLaw();
        law_.SetLawType(kLawLog);
        law_.SetValueRange(lowerLimit, upperLimit);
        law_.SetLimits(lowerLimit, upperLimit);
    }
    const gfx::Rect p = Plot();
    // The position range is the plot's columns, so a position of law_ is an x and the reverse. It
    // depends on the rectangle, which is why SetRect sets the axis up again.
    law_.SetPositionRange(p.left, p.right);
}

// Uses law_ as a calculator: the call overwrites its current value, so nothing may rely on what
// law_ held before. Fractions of a column are cut off, so 120.9 gives 120.
int cCVSCrossoverGraph::XOfFrequency(double hz) const
{
    law_.SetValue(hz);
    const double x = law_.GetPosition();
    // Casting an infinity or a NaN to int is undefined, so such a result goes to the plot's left
    // edge.
    return std::isfinite(x) ? static_cast<int>(x) : Plot().left;
}

double cCVSCrossoverGraph::FrequencyOfX(int x) const
{
    law_.SetPosition(x);
    return law_.GetValue();
}

// Works out one band's outline from its level and frequencies. In a plot with rows 0 to 99, a
// level of 0.5 puts the top at row 50 and the frequency line at 50 + 49 * 50 / 100 = 74, about
// halfway to the bottom. Each side passes through its frequency's column on that line, so the
// corners lie (74 - 50) / kSlope columns further in.
CrossoverBandShape cCVSCrossoverGraph::ShapeOf(int index) const
{
    const CrossoverBand& band = bands_[static_cast<std::size_t>(index)];
    const gfx::Rect p = Plot();
    const int h = p.bottom - p.top + 1;
    const int yLevel = p.top + static_cast<int>(h * band.level);
    const int yFreq = yLevel + (p.bottom - yLevel) * 50 / 100;
    CrossoverBandShape s;
    // With the lower frequency above the upper one the band has no top to draw, so its corners go
    // to a fixed height instead of its level: row 60 in a plot of 100 rows.
    s.crossed = band.lowerFrequency > band.upperFrequency;
    const int yCorner = s.crossed ? p.top + static_cast<int>(h * kCrossedHeight) : yLevel;
    const int xLower = XOfFrequency(band.lowerFrequency);
    const int xUpper = XOfFrequency(band.upperFrequency);
    // Each side through its frequency's point on the frequency line; the corner where it
    // meets the band's top.
    s.lowerCorner = {Round(xLower + (yFreq - yCorner) / static_cast<double>(kSlope)), yCorner};
    s.upperCorner = {Round(xUpper - (yFreq - yCorner) / static_cast<double>(kSlope)), yCorner};
    auto through = [](gfx::Point corner, double slope) {
        return SideLine{slope, corner.y - slope * corner.x};
    };
    // A side off, or one whose frequency point is off the plot, lies flat.
    const bool lowerFlat = band.lowerOff || xLower < p.left;
    const bool upperFlat = band.upperOff || xUpper > p.right;
    // Rows grow downwards, so with a positive kSlope the lower side falls away to the left and the
    // upper side to the right.
    s.lowerSide = lowerFlat ? through(s.lowerCorner, 0.0) : through(s.lowerCorner, -kSlope);
    s.upperSide = upperFlat ? through(s.upperCorner, 0.0) : through(s.upperCorner, kSlope);
    // The foot is where a side leaves the plot. A flat side runs level to the edge and is handled
    // first, since it has no single column at the bottom row. A sloping one ends at the bottom
    // row, or at the plot's edge if it gets there first.
    auto foot = [&](const SideLine& side, gfx::Point corner, bool upper) -> gfx::Point {
        const int edge = upper ? p.right : p.left;
        if (side.slope == 0.0)
            return {edge, corner.y};
        const double atBottom = side.XAt(p.bottom);
        if (atBottom >= p.left && atBottom <= p.right)
            return {Round(atBottom), p.bottom};
        return {edge, Round(side.YAt(edge))};
    };
    s.lowerFoot = foot(s.lowerSide, s.lowerCorner, false);
    s.upperFoot = foot(s.upperSide, s.upperCorner, true);
    return s;
}

CrossoverJunction cCVSCrossoverGraph::JunctionOf(int j) const
{
    CrossoverJunction junction;
    if (j < 0 || j + 1 >= static_cast<int>(bands_.size()))
        return junction;
    const CrossoverBandShape lower = ShapeOf(j);
    const CrossoverBandShape upper = ShapeOf(j + 1);
    const SideLine& a = lower.upperSide;
    const SideLine& b = upper.lowerSide;
    // A flat side or a crossed band gives no pair of slopes to join, and equal slopes would make
    // the division below one by zero.
    if (lower.crossed || upper.crossed || a.slope == 0.0 || b.slope == 0.0 || a.slope == b.slope)
        return junction;
    // The column where both lines have the same row. With slopes 2 and -2 and intercepts -100 and
    // 300, x is 400 / 4 = 100, and both lines give row 100 there.
    const double x = (b.intercept - a.intercept) / (a.slope - b.slope);
    // Bands whose facing sides meet in the plot between them need no junction.
    if (x >= lower.upperCorner.x && a.YAt(x) < Plot().bottom && upper.lowerCorner.x >= lower.upperCorner.x)
        return junction;
    junction.shown = true;
    const int y = lower.upperCorner.y + JunctionOffset();
    // The two slopes are equal and opposite, so before rounding this column lies midway between
    // the guide's two ends.
    junction.point = {Round(x), y};
    junction.guideStart = {Round(a.XAt(y)), y};
    junction.guideEnd = {Round(b.XAt(y)), y};
    return junction;
}

// Corners are tried before junctions, low bands before high ones and a band's lower corner before
// its upper, so that order decides where handles overlap. Draw and the mouse code use the same
// selection codes.
int cCVSCrossoverGraph::HitTest(gfx::Point p) const
{
    auto hits = [&](gfx::Point c) { return gfx::Rect{c.x - kHandleHalf, c.y - kHandleHalf, c.x + kHandleHalf, c.y + kHandleHalf}.Contains(p); };
    for (int b = 0; b < static_cast<int>(bands_.size()); ++b) {
        const CrossoverBandShape s = ShapeOf(b);
        if (hits(s.lowerCorner))
            return 4 * b;
        if (hits(s.upperCorner))
            return 4 * b + 2;
    }
    for (int j = 0; j + 1 < static_cast<int>(bands_.size()); ++j)
        if (const CrossoverJunction junction = JunctionOf(j); junction.shown && hits(junction.point))
            return 2 * j + 1;
    return kNoSelection;
}

void cCVSCrossoverGraph::SetRect(const gfx::Rect& r)
{
    cCVSGraphControl::SetRect(r);
    SetUpAxis();
}

void cCVSCrossoverGraph::SetBands(std::vector<CrossoverBand> bands)
{
    bands_ = std::move(bands);
    const int n = static_cast<int>(bands_.size());
    for (int i = 0; i < n; ++i) {
        // The level is a share of the plot height from the top, and the bands step upwards: 4
        // bands get 0.5, 0.375, 0.25 and 0.125. Their tops therefore do not fall on one line.
        bands_[static_cast<std::size_t>(i)].level = 0.5 - i * 0.5 / n;
        bands_[static_cast<std::size_t>(i)].colour = bandColours[static_cast<std::size_t>(i) % bandColours.size()];
    }
    Invalidate();
}

// --------------------------------------------------------------------------- selection

void cCVSCrossoverGraph::RefreshEnables()
{
    // Makes the enabled aspects follow the selection. With nothing selected all are disabled; a
    // junction leaves just the selected frequency; a corner enables all, less the frequency when
    // its side is off.
    if (!IsBound())
        return;
    // The lock spans the whole change and is lifted at the end, so no return may be added in
    // between.
    LockOtherGraphs(true);
    if (selection_ < 0) {
        for (int i = 0; i < kAspectCount; ++i)
            EnableAspect(i, false);
    } else if (IsJunction(selection_)) {
        EnableAspect(kSelectedFrequency, true);
        // Starting at 1 spares the frequency enabled just above, which relies on
        // kSelectedFrequency being aspect 0.
        for (int i = 1; i < kAspectCount; ++i)
            EnableAspect(i, false);
    } else {
        for (int i = 0; i < kAspectCount; ++i)
            EnableAspect(i, true);
        const int band = selection_ / 4;
        SelectCluster(band);
        int state = 0;
        // The chosen side's on/off state is copied into the mirror value. It counts as off if the
        // read leaves state untouched.
        GetClusterAspectState(state, IsUpper(selection_) ? kUpperSide : kLowerSide, band);
        SetAspectState(state, kSelectedSide, false);
        if (state == 0)
            EnableAspect(kSelectedFrequency, false);
    }
    LockOtherGraphs(false);
}

double cCVSCrossoverGraph::SelectedFrequency() const
{
    if (selection_ < 0)
        return 0.0;
    // A junction stores no frequency of its own, so the one at its column stands for it.
    if (IsJunction(selection_))
        return FrequencyOfX(JunctionOf(selection_ / 2).point.x);
    const CrossoverBand& band = bands_[static_cast<std::size_t>(selection_ / 4)];
    return IsUpper(selection_) ? band.upperFrequency : band.lowerFrequency;
}

void cCVSCrossoverGraph::Select(int selection)
{
    selection_ = Checked(selection);
    SendSelection();
}

int cCVSCrossoverGraph::Checked(int selection) const
{
    // Codes lie below four per band: with 3 bands 0 to 11 pass, and the last corner is 4 * 2 + 2 =
    // 10. Anything else becomes kNoSelection, because a larger corner code would index past the
    // end of bands_.
    const int handles = 2 * static_cast<int>(bands_.size()) * 2;
    return selection >= 0 && selection < handles ? selection : kNoSelection;
}

void cCVSCrossoverGraph::SendSelection()
{
    // Other graphs take the selection over in OnMasterNotice without sending it on, so the notice
    // does not go round in circles.
    PossessionValueNotice notice(kNoticeGraph576, selection_);
    SendMaster(notice);
    RefreshEnables();
    if (selection_ >= 0)
        SetAspectReal(SelectedFrequency(), kSelectedFrequency, false);
    Invalidate();
}

// ------------------------------------------------------------------------------- mouse

void cCVSCrossoverGraph::OnOperateLButtonDown(unsigned, gfx::Point viewPoint, gfx::Point offset)
{
    // Handles are laid out in the same coordinates as ItemRect, so the offset is added to the
    // click here and taken off again for the cursor calls below.
    const gfx::Point p{viewPoint.x + offset.x, viewPoint.y + offset.y};
    const int hit = HitTest(p);
    if (hit == kNoSelection)
        return;
    selection_ = hit;
    SendSelection();
    tracking_ = true;
    // For a junction the shape is not used; band 0 merely gives ShapeOf a valid index.
    const CrossoverBandShape shape = ShapeOf(IsJunction(hit) ? 0 : hit / 4);
    const gfx::Point handle = IsJunction(hit) ? JunctionOf(hit / 2).point : IsUpper(hit) ? shape.upperCorner : shape.lowerCorner;
    lastX_ = handle.x;
    uikit::WindowHost* host = view != nullptr ? view->Host() : nullptr;
    // Without a host, a handle at column 100 grabbed at 97 gives a grabOffset_ of 3, so a later
    // pointer x of 110 puts the handle at 113.
    if (host == nullptr) {
        // No cursor to move: the handle keeps its distance from the pointer instead.
        grabOffset_ = lastX_ - p.x;
        return;
    }
    host->SetCapture();
    // The cursor goes onto the handle and keeps to its row, as far as the handle may go: the
    // drag moves the handle sideways only, and never off the plot.
    grabOffset_ = 0;
    const auto [from, to] = DragRange();
    const gfx::Point client{handle.x - offset.x, handle.y - offset.y};
    host->SetCursorPos(client);
    host->ClipCursor(gfx::Rect{from - offset.x, client.y, to - offset.x + 1, client.y + 1});
}

std::pair<int, int> cCVSCrossoverGraph::DragRange() const
{
    const gfx::Rect p = Plot();
    if (!IsJunction(selection_))
        return {p.left + kHandleHalf, p.right - kHandleHalf - 1};
    // A junction moves band j's upper corner and band j + 1's lower corner by the same
    // distance: it goes as far as keeps both their handles within the plot.
    const int j = selection_ / 2;
    const int jx = JunctionOf(j).point.x;
    const int a = ShapeOf(j).upperCorner.x;
    const int b = ShapeOf(j + 1).lowerCorner.x;
    // The junction's limit is the column at which the outermost corner touches its own. With the
    // plot's left at 10, the junction at 60 and the leftmost corner at 40, from is 30 +
    // kHandleHalf, which brings that corner to 10 + kHandleHalf.
    const int from = p.left + jx - (std::min(a, b) - kHandleHalf);
    const int to = p.right - 1 + jx - (std::max(a, b) + kHandleHalf);
    // Corners too far apart for the plot would put to below from, and std::clamp in DragTo
    // requires its bounds in order.
    return {from, std::max(from, to)};
}

void cCVSCrossoverGraph::OnOperateMouseMove(unsigned, gfx::Point p)
{
    // Validate or another graph's notice can clear selection_ in the middle of a drag, so
    // tracking_ alone is not enough.
    if (tracking_ && selection_ >= 0)
        DragTo(p.x);
}

void cCVSCrossoverGraph::OnOperateLButtonUp(unsigned, gfx::Point)
{
    if (!tracking_)
        return;
    // Cleared before the capture is released, so that anything the release sets off finds no drag
    // going on. The clip has to be lifted as well, or the cursor would stay confined to one row.
    tracking_ = false;
    if (view != nullptr && view->Host() != nullptr) {
        view->Host()->ReleaseCapture();
        view->Host()->ClipCursor(std::nullopt);
    }
}

void cCVSCrossoverGraph::DragTo(int x)
{
    const gfx::Rect p = Plot();
    // Where the cursor is kept; a host that cannot keep it there is followed no further.
    const auto [from, to] = DragRange();
    x = std::clamp(x + grabOffset_, from, to);
    if (IsJunction(selection_)) {
        // A junction is moved by the step since the last call, so lastX_ has to follow every move
        // or the same distance would be applied twice.
        MoveJunction(selection_ / 2, x - lastX_);
        lastX_ = x;
    } else {
        const int b = selection_ / 4;
        const bool upper = IsUpper(selection_);
        CrossoverBand& band = bands_[static_cast<std::size_t>(b)];
        if (upper ? band.upperOff : band.lowerOff)
            return;
        // The side through the corner's new x meets the frequency line where the frequency is.
        const CrossoverBandShape s = ShapeOf(b);
        const int h = p.bottom - p.top + 1;
        const int yLevel = p.top + static_cast<int>(h * band.level);
        const int yFreq = yLevel + (p.bottom - yLevel) * 50 / 100;
        // This undoes ShapeOf: run is the sideways distance from a corner to its side's point on
        // the frequency line, so the frequency lies at x - run for a lower corner and x + run for
        // an upper one. Both corners share one row, so lowerCorner.y serves for either.
        const double run = (yFreq - s.lowerCorner.y) / static_cast<double>(kSlope);
        const double frequency = FrequencyOfX(Round(upper ? x + run : x - run));
        (upper ? band.upperFrequency : band.lowerFrequency) = frequency;
        SendBand(b, !upper, upper);
    }
    SetAspectReal(SelectedFrequency(), kSelectedFrequency, false);
    Invalidate();
}

void cCVSCrossoverGraph::MoveJunction(int j, int dx, bool send)
{
    // A step of 0 has to stop here: XOfFrequency cuts to whole columns, so converting there and
    // back would shift both frequencies slightly without any move.
    if (j < 0 || j + 1 >= static_cast<int>(bands_.size()) || dx == 0)
        return;
    CrossoverBand& lower = bands_[static_cast<std::size_t>(j)];
    CrossoverBand& upper = bands_[static_cast<std::size_t>(j + 1)];
    // Both frequencies move by the same number of columns, not of hertz, so the sides keep their
    // distance on the screen.
    lower.upperFrequency = FrequencyOfX(XOfFrequency(lower.upperFrequency) + dx);
    upper.lowerFrequency = FrequencyOfX(XOfFrequency(upper.lowerFrequency) + dx);
    if (!send)
        return;
    SendBand(j, false, true);
    SendBand(j + 1, true, false);
}

void cCVSCrossoverGraph::SendBand(int b, bool lower, bool upper)
{
    const CrossoverBand& band = bands_[static_cast<std::size_t>(b)];
    // A side that is off is not sent, because its local frequency may be just the axis limit that
    // RefreshSide put there.
    if (lower && !band.lowerOff)
        SetClusterAspectReal(band.lowerFrequency, kLowerFrequency, b, true);
    if (upper && !band.upperOff)
        SetClusterAspectReal(band.upperFrequency, kUpperFrequency, b, true);
}

void cCVSCrossoverGraph::OnOperateRButtonDown(unsigned, gfx::Point, gfx::Point)
{
    if (selection_ < 0 || bands_.empty())
        return;
    // Steps through the handles from left to right. With 3 bands and both junctions shown the
    // codes run 0, 2, 1, 4, 6, 3, 8, 10 and back to 0.
    const int last = static_cast<int>(bands_.size()) - 1;
    int next = kNoSelection;
    if (IsJunction(selection_)) {
        next = 4 * (selection_ / 2 + 1);
    } else {
        const int b = selection_ / 4;
        if (!IsUpper(selection_))
            next = 4 * b + 2;
        else
            next = b < last ? 2 * b + 1 : 0;
    }
    // A junction not shown is passed over to the next band's lower corner.
    if (IsJunction(next) && !JunctionOf(next / 2).shown)
        next = 4 * (next / 2 + 1);
    selection_ = next;
    SendSelection();
}

// ------------------------------------------------------------------- binding callbacks

void cCVSCrossoverGraph::Validate()
{
    AspectClusterSet::Validate();
    if (IsBound()) {
        GetAspectRange(lowerLimit, upperLimit, kLowerFrequency);
        // The logarithmic axis cannot start at zero or below, so a lower limit under 1 becomes 1.
        // An upper limit under 1 becomes 2, which keeps it above that.
        if (lowerLimit < 1.0)
            lowerLimit = 1.0;
        if (upperLimit < 1.0)
            upperLimit = 2.0;
        // The mirror values get their laws before SetUpAxis runs below, because the axis is copied
        // from the selected frequency's law.
        GiveLaw(GetClusterAspectValue(kSelectedFrequency, 0), GetClusterAspectValue(kLowerFrequency, 0));
        GiveLaw(GetClusterAspectValue(kSelectedSide, 0), GetClusterAspectValue(kLowerSide, 0));
    }
    // An old code may name a band the new binding lacks, so nothing is selected until the bands
    // have been read.
    selection_ = kNoSelection;
    RefreshEnables();
    SetUpAxis();
    if (!IsBound())
        return;
    const int n = BandCount();
    std::vector<CrossoverBand> bands(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        CrossoverBand& band = bands[static_cast<std::size_t>(i)];
        GetClusterAspectReal(band.lowerFrequency, kLowerFrequency, i);
        GetClusterAspectReal(band.upperFrequency, kUpperFrequency, i);
        // Preset to 1, so a side counts as on if the read leaves the number untouched; the same
        // goes for the upper side below.
        int on = 1;
        GetClusterAspectState(on, kLowerSide, i);
        band.lowerOff = on == 0;
        on = 1;
        GetClusterAspectState(on, kUpperSide, i);
        band.upperOff = on == 0;
    }
    SetBands(std::move(bands));
    // The other graphs on the object say what is selected; alone, band 0's lower corner.
    PossessionValueNotice ask(kNoticeGraph579, kNoAnswer);
    SendMaster(ask);
    // kNoAnswer still standing in the notice means no graph replied. A reply is checked, since the
    // other graph may have more bands.
    selection_ = ask.value == kNoAnswer ? 0 : Checked(ask.value);
    RefreshEnables();
    Invalidate();
}

void cCVSCrossoverGraph::RefreshClusters()
{
    AspectClusterSet::RefreshClusters();
    RefreshEnables();
}

void cCVSCrossoverGraph::OnValueGone()
{
    // The binding is broken by now: the value is cleared directly.
    if (auto* side = dynamic_cast<CCOMManagedDiscrete*>(GetAspectValue(kSelectedSide)))
        side->intValue = 0;
}

void cCVSCrossoverGraph::RefreshSide(int b, bool upper)
{
    CrossoverBand& band = bands_[static_cast<std::size_t>(b)];
    const bool off = upper ? band.upperOff : band.lowerOff;
    const int corner = 4 * b + (upper ? 2 : 0);
    // A side that is off takes the limit at its own end of the axis. That number stays local, as
    // SendBand skips such a side; once on again, the selected corner reads its frequency back from
    // the bound value.
    if (off)
        (upper ? band.upperFrequency : band.lowerFrequency) = upper ? upperLimit : lowerLimit;
    else if (selection_ == corner)
        GetClusterAspectReal(upper ? band.upperFrequency : band.lowerFrequency, upper ? kUpperFrequency : kLowerFrequency, b);
    if (selection_ >= 0 && !IsJunction(selection_) && selection_ / 4 == b && locked == 0) {
        LockOtherGraphs(true);
        EnableAspect(kSelectedFrequency, !off);
        LockOtherGraphs(false);
    }
}

void cCVSCrossoverGraph::OnClusterNotice(int index, int cluster, PossessionNotice& notice)
{
    // The cluster number is used as an index into bands_, so one the list does not reach is
    // dropped.
    if (!IsValueNotice(notice) || cluster < 0 || cluster >= static_cast<int>(bands_.size()))
        return;
    CrossoverBand& band = bands_[static_cast<std::size_t>(cluster)];
    if (index == kLowerFrequency || index == kUpperFrequency) {
        GetClusterAspectReal(index == kUpperFrequency ? band.upperFrequency : band.lowerFrequency, index, cluster);
    } else if (index == kLowerSide || index == kUpperSide) {
        const bool upper = index == kUpperSide;
        // Starts from the state already known, so a read that yields nothing changes nothing.
        int state = upper ? !band.upperOff : !band.lowerOff;
        GetClusterAspectState(state, index, cluster);
        (upper ? band.upperOff : band.lowerOff) = state == 0;
        RefreshSide(cluster, upper);
        // The mirror is written only when this side is the selected corner and the two differ,
        // which keeps the mirrored values from setting each other in turn.
        int mirrored = state;
        GetAspectState(mirrored, kSelectedSide);
        if (selection_ == 4 * cluster + (upper ? 2 : 0) && mirrored != state)
            SetAspectState(state, kSelectedSide, false);
    }
    Invalidate();
}

void cCVSCrossoverGraph::OnAspectNotice(int index, PossessionNotice& notice)
{
    if (!IsValueNotice(notice) || selection_ < 0)
        return;
    if (index == kSelectedSide && !IsJunction(selection_)) {
        const int b = selection_ / 4;
        const bool upper = IsUpper(selection_);
        int state = 0;
        GetAspectState(state, kSelectedSide);
        // Only a change goes on: graphs on one object mirror each other's sides.
        int side = state;
        GetClusterAspectState(side, upper ? kUpperSide : kLowerSide, b);
        if (side != state)
            SetClusterAspectState(state, upper ? kUpperSide : kLowerSide, b, true);
        (upper ? bands_[static_cast<std::size_t>(b)].upperOff : bands_[static_cast<std::size_t>(b)].lowerOff) = state == 0;
        RefreshSide(b, upper);
    } else if (index == kSelectedFrequency) {
        double frequency = SelectedFrequency();
        GetAspectReal(frequency, kSelectedFrequency);
        // A notice marked in its reserved field is not sent back to the band values.
        const bool sendBack = notice.reserved == 0;
        if (IsJunction(selection_)) {
            const int j = selection_ / 2;
            // The new frequency is turned into a step in columns: with the junction at column 120
            // and the frequency at 131, both facing sides move 11 columns to the right.
            MoveJunction(j, XOfFrequency(frequency) - JunctionOf(j).point.x, sendBack);
        } else {
            const int b = selection_ / 4;
            const bool upper = IsUpper(selection_);
            (upper ? bands_[static_cast<std::size_t>(b)].upperFrequency : bands_[static_cast<std::size_t>(b)].lowerFrequency) = frequency;
            if (sendBack)
                SendBand(b, !upper, upper);
        }
    }
    Invalidate();
}

void cCVSCrossoverGraph::OnMasterNotice(PossessionNotice& notice)
{
    // The graphs send these two kinds as value notices only; the selection another graph
    // tells may name a band this one lacks.
    if (notice.kind == kNoticeGraph576) {
        selection_ = Checked(static_cast<PossessionValueNotice&>(notice).value);
        RefreshEnables();
        Invalidate();
    } else if (notice.kind == kNoticeGraph579) {
        if (selection_ >= 0)  // a graph with nothing selected has nothing to tell
            static_cast<PossessionValueNotice&>(notice).value = selection_;
    } else {
        AspectClusterSet::OnMasterNotice(notice);
    }
}

// ------------------------------------------------------------------------------ drawing

void cCVSCrossoverGraph::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    const gfx::Rect r = ItemRect();
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    // The saved state is restored before the base draws, so the pens and background mode set here
    // do not carry over into its drawing.
    dc.SaveState();
    for (int b = 0; b < static_cast<int>(bands_.size()); ++b) {
        const CrossoverBandShape s = ShapeOf(b);
        dc.SelectPen(gfx::Pen::Solid(bands_[static_cast<std::size_t>(b)].colour));
        dc.MoveTo(s.lowerFoot);
        dc.LineTo(s.lowerCorner);
        // A crossed band is drawn as two separate sides: moving to the upper corner without a line
        // leaves out the top.
        if (s.crossed)
            dc.MoveTo(s.upperCorner);
        else
            dc.LineTo(s.upperCorner);
        dc.LineTo(s.upperFoot);
        for (auto [corner, code] : {std::pair{s.lowerCorner, 4 * b}, {s.upperCorner, 4 * b + 2}})
            DrawHandle(dc, {corner.x - 2, corner.y - 2, corner.x + 3, corner.y + 3}, selection_ == code, selectedColour,
                       unselectedColour);
    }
    // Keeps the gaps in the dotted guides clear, so the bands drawn before them show through.
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    for (int j = 0; j + 1 < static_cast<int>(bands_.size()); ++j) {
        const CrossoverJunction junction = JunctionOf(j);
        if (!junction.shown)
            continue;
        dc.SelectPen(gfx::Pen::Styled(gfx::PenStyle::Dot, gfx::kWhite));
        dc.MoveTo(junction.guideStart);
        dc.LineTo(junction.guideEnd);
        const gfx::Point c = junction.point;
        // A junction's box reaches one pixel further on every side than a corner's.
        DrawHandle(dc, {c.x - 3, c.y - 3, c.x + 4, c.y + 4}, selection_ == 2 * j + 1, selectedColour, unselectedColour);
    }
    dc.RestoreState();
    cCVSGraphControl::Draw(dc, offset);
}

// ------------------------------------------------------------------------ property pages

void cCVSCrossoverGraph::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSGraphControl::LoadAttributes(pages);
    mapwin::CrossoverPage& p = pages.crossover;
    // Only as many colours as there are bands go to the page; the fields for the rest are not
    // loaded.
    for (int i = 0; i < std::min(BandCount(), static_cast<int>(bandColours.size())); ++i)
        p.bands[static_cast<std::size_t>(i)].Load(bandColours[static_cast<std::size_t>(i)]);
    p.selected.Load(selectedColour);
    p.unselected.Load(unselectedColour);
}

void cCVSCrossoverGraph::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSGraphControl::StoreAttributes(pages);
    const mapwin::CrossoverPage& p = pages.crossover;
    for (std::size_t i = 0; i < bandColours.size(); ++i)
        p.bands[i].Store(bandColours[i]);
    p.selected.Store(selectedColour);
    p.unselected.Store(unselectedColour);
    // The bands draw with their own copies of the colours, so the new ones have to reach them
    // before the redraw.
    for (std::size_t i = 0; i < bands_.size(); ++i)
        bands_[i].colour = bandColours[i % bandColours.size()];
    Invalidate();
}

}  // namespace korvalin::controls
