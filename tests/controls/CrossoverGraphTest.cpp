// The crossover graph: a corner that moves the wrong frequency, a junction that moves only one
// side, a selection two graphs disagree on or a side switched off that still drags would send
// the wrong crossover to the loudspeakers.
#include "GraphFixture.h"

#include "controls/cCVSCrossoverGraph.h"
#include "mapwin/ControlPages.h"

#include <cmath>
#include <tuple>

namespace korvalin::test {
namespace {

using controls::cCVSCrossoverGraph;
using controls::CrossoverBand;
using Graph = cCVSCrossoverGraph;

// The default 200 x 100 graph: the plot runs from (5, 5) to (194, 94), 90 pixels high.
std::vector<CrossoverBand> Bands(std::initializer_list<std::pair<double, double>> frequencies)
{
    std::vector<CrossoverBand> bands;
    for (auto [lower, upper] : frequencies)
        bands.push_back({lower, upper});
    return bands;
}

TEST(CrossoverGraph, BandLevelsCrossedBandsAndSidesSwitchedOff)
{
    Graph g;
    const gfx::Rect plot = g.Plot();
    ASSERT_EQ(plot, (gfx::Rect{5, 5, 194, 94}));
    g.SetBands(Bands({{100, 200}, {200, 400}, {400, 800}, {800, 1600}, {1600, 3200}}));
    for (int i = 0; i < 5; ++i) {
        const double level = 0.5 - i * 0.5 / 5;
        EXPECT_EQ(g.ShapeOf(i).lowerCorner.y, 5 + static_cast<int>(90 * level)) << "band " << i;
        EXPECT_EQ(g.ShapeOf(i).upperCorner.y, g.ShapeOf(i).lowerCorner.y);
    }

    std::vector<CrossoverBand> bands = Bands({{2000, 500}, {500, 5000}});
    bands[1].upperOff = true;
    g.SetBands(bands);
    const auto crossed = g.ShapeOf(0);
    EXPECT_TRUE(crossed.crossed);
    EXPECT_EQ(crossed.lowerCorner.y, 5 + static_cast<int>(90 * 0.6)) << "a crossed band lies at 60 %";
    const auto off = g.ShapeOf(1);
    EXPECT_EQ(off.upperSide.slope, 0.0);
    EXPECT_EQ(off.upperFoot, (gfx::Point{plot.right, off.upperCorner.y})) << "a side off runs flat to the edge";
    EXPECT_EQ(off.lowerSide.slope, -3.0);
    EXPECT_EQ(off.lowerFoot.y, plot.bottom);

    // Drawn: the crossed band has no top line, the pen only moves between its corners.
    gfx::RecordingDeviceContext dc;
    dc.SetRecordState(false);
    g.Draw(dc, {});
    const auto moves = dc.CallsNamed("MoveTo");
    const std::string toUpper = "MoveTo(" + std::to_string(crossed.upperCorner.x) + "," + std::to_string(crossed.upperCorner.y) + ")";
    EXPECT_NE(std::find(moves.begin(), moves.end(), toUpper), moves.end());
}

struct PressCase {
    const char* name;
    gfx::Point press;
    int selection;
    int moveBy;
    double lower0, upper0, lower1;  // after the drag; 0 = unchanged
};

TEST(CrossoverGraph, HitTestsAndDrags)
{
    Graph reference;
    reference.SetBands(Bands({{50, 1000}, {300, 15000}}));
    const auto s0 = reference.ShapeOf(0);
    const auto s1 = reference.ShapeOf(1);
    const auto junction = reference.JunctionOf(0);
    ASSERT_TRUE(junction.shown) << "the two bands overlap";
    const PressCase cases[] = {
        {"nothing under the press", {100, 10}, -1, 20, 50, 1000, 300},
        {"band 0's lower corner", s0.lowerCorner, 0, 20, 0, 1000, 300},
        {"band 0's upper corner, 6 pixels off", {s0.upperCorner.x + 6, s0.upperCorner.y - 6}, 2, -20, 50, 0, 300},
        {"band 1's lower corner", s1.lowerCorner, 4, 10, 50, 1000, 0},
        {"the junction moves both sides", junction.point, 1, 15, 50, 0, 0},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g;
        g.SetBands(Bands({{50, 1000}, {300, 15000}}));
        const std::vector<CrossoverBand> before = g.Bands();
        g.OnOperateLButtonDown(0, c.press, {});
        EXPECT_EQ(g.Selection(), c.selection);
        g.OnOperateMouseMove(0, {c.press.x + c.moveBy, c.press.y});
        g.OnOperateLButtonUp(0, {});
        EXPECT_FALSE(g.IsOperateTracking());
        const auto& b = g.Bands();
        auto check = [&](double expected, double actual, double was, int x0) {
            if (expected != 0)
                EXPECT_EQ(actual, expected);
            else  // moved by the drag's distance along the axis, to the pixel
                EXPECT_NEAR(g.XOfFrequency(actual), g.XOfFrequency(was) + x0, 1);
        };
        check(c.lower0, b[0].lowerFrequency, before[0].lowerFrequency, c.moveBy);
        check(c.upper0, b[0].upperFrequency, before[0].upperFrequency, c.moveBy);
        check(c.lower1, b[1].lowerFrequency, before[1].lowerFrequency, c.moveBy);
    }
}

TEST(CrossoverGraph, RightClicksStepTheSelection)
{
    Graph g;
    g.SetBands(Bands({{50, 1000}, {300, 15000}}));
    g.OnOperateRButtonDown(0, {}, {});
    EXPECT_EQ(g.Selection(), -1) << "nothing selected: nothing happens";
    g.Select(0);
    for (int expected : {2, 1, 4, 6, 0}) {
        g.OnOperateRButtonDown(0, {}, {});
        EXPECT_EQ(g.Selection(), expected);
    }
}

class BoundCrossoverTest : public GraphFixture {
protected:
    /// Two bands: the master, the selected frequency and side switch, then per aspect the row
    /// and both bands' values.
    Graph* PlaceTwoBands()
    {
        auto* g = new Graph;
        std::vector<CCOMManagedAES24Link*> v{frequencies[8], frequencies[6], switches[0]};
        v.insert(v.end(), {frequencies[7], frequencies[0], frequencies[1]});        // lower
        v.insert(v.end(), {frequencies[7], frequencies[2], frequencies[3]});        // upper
        v.insert(v.end(), {others[0], others[1], others[2]});                       // unused reals
        v.insert(v.end(), {others[3], others[4], others[5]});
        v.insert(v.end(), {switches[1], switches[2], switches[3]});                 // lower side
        v.insert(v.end(), {switches[4], switches[5], switches[6]});                 // upper side
        for (int i = 1; i <= 6; ++i)
            switches[static_cast<std::size_t>(i)]->intValue = 1;
        frequencies[0]->law.SetValue(50.0);
        frequencies[1]->law.SetValue(300.0);
        frequencies[2]->law.SetValue(1000.0);
        frequencies[3]->law.SetValue(15000.0);
        Bind(*g, v, 2);
        g->SetRect({0, 0, 200, 100});
        page->AddItem(g, {});
        Show();
        return g;
    }
};

TEST_F(BoundCrossoverTest, DragsGoToTheValuesAndGraphsShareTheSelection)
{
    Graph* first = PlaceTwoBands();
    ASSERT_TRUE(first->IsBound());
    ASSERT_EQ(first->Bands().size(), 2u);
    EXPECT_EQ(first->Selection(), 0) << "alone, band 0's lower corner";
    EXPECT_EQ(first->GetDescriptorCode(), 834);
    EXPECT_NEAR(first->Bands()[1].upperFrequency, 15000.0, 1.0);

    Graph* second = PlaceTwoBands();
    EXPECT_EQ(second->Selection(), 0) << "adopted from the first";
    first->Select(2);
    EXPECT_EQ(second->Selection(), 2) << "selecting in one selects in the other";

    // Band 0's upper corner dragged: its value follows at once, and so does the mirror.
    const gfx::Point corner = first->ShapeOf(0).upperCorner;
    first->OnOperateLButtonDown(0, corner, {});
    first->OnOperateMouseMove(0, {corner.x + 20, corner.y});
    first->OnOperateLButtonUp(0, {});
    EXPECT_GT(frequencies[2]->law.GetValue(), 1000.0);
    EXPECT_NEAR(frequencies[6]->law.GetValue(), first->Bands()[0].upperFrequency, 1e-6);
    EXPECT_NEAR(second->Bands()[0].upperFrequency, frequencies[2]->law.GetValue(), 1e-6);

    // The selected side switched off through the mirror: flat at the limit, and it no longer
    // drags.
    switches[0]->intValue = 0;
    PossessionValueNotice off(kNoticeValueChanged, 0);
    switches[0]->NotifyHolders(off, nullptr, true, false);
    EXPECT_EQ(switches[5]->intValue, 0) << "band 0's upper side";
    EXPECT_TRUE(first->Bands()[0].upperOff);
    EXPECT_EQ(first->Bands()[0].upperFrequency, first->upperLimit);
    EXPECT_EQ(first->ShapeOf(0).upperSide.slope, 0.0);
    const double held = frequencies[2]->law.GetValue();
    const gfx::Point flat = first->ShapeOf(0).upperCorner;
    first->OnOperateLButtonDown(0, flat, {});
    first->OnOperateMouseMove(0, {flat.x - 30, flat.y});
    first->OnOperateLButtonUp(0, {});
    EXPECT_EQ(frequencies[2]->law.GetValue(), held);
}

TEST_F(BoundCrossoverTest, RebuildGivesTheMirrorsTheLawsOfTheBandValues)
{
    // Made without a method of their own, the mirrors know nothing of the bands: ten states
    // all offered, and a law over 0 to 255.
    auto* mirroredSide = dynamic_cast<CCOMManagedDiscrete*>(switches[0]);
    auto* lowerSide = dynamic_cast<CCOMManagedDiscrete*>(switches[2]);  // band 0's, aspect 6
    ASSERT_TRUE(mirroredSide && lowerSide);
    mirroredSide->stateCount = 10;
    mirroredSide->AllocateData();
    ASSERT_EQ(lowerSide->stateCount, 2);
    lowerSide->WritableStateFlags()[0] = 0;  // the sides offer "on" only
    frequencies[6]->law = ValueLaw();

    Graph* g = PlaceTwoBands();
    ASSERT_TRUE(g->IsBound());
    double low = 0, high = 0, bandLow = 0, bandHigh = 0;
    frequencies[6]->law.GetValueRange(low, high);
    frequencies[0]->law.GetValueRange(bandLow, bandHigh);  // band 0's lower frequency, aspect 2
    EXPECT_EQ(frequencies[6]->law.GetLawType(), frequencies[0]->law.GetLawType());
    EXPECT_EQ(std::pair(low, high), std::pair(bandLow, bandHigh));
    EXPECT_EQ(mirroredSide->stateCount, 2) << "the sides' states, not ten";
    EXPECT_FALSE(mirroredSide->IsStateOffered(0));
    EXPECT_TRUE(mirroredSide->IsStateOffered(1));
}

TEST_F(BoundCrossoverTest, ADraggedCornerHoldsTheCursorToItsRowAndThePlot)
{
    Graph* g = PlaceTwoBands();
    const gfx::Rect plot = g->Plot();
    // The view scrolled or not: the cursor goes where the corner shows in the window.
    for (const gfx::Point scroll : {gfx::Point{0, 0}, gfx::Point{30, 12}}) {
        SCOPED_TRACE(scroll.x);
        g->Select(0);
        const gfx::Point corner = g->ShapeOf(0).upperCorner;
        const gfx::Point next = g->ShapeOf(1).lowerCorner;
        ASSERT_NE(next.y, corner.y);
        const gfx::Point shown{corner.x - scroll.x, corner.y - scroll.y};
        g->OnOperateLButtonDown(0, {shown.x + 3, shown.y - 4}, scroll);  // off the corner's centre
        ASSERT_EQ(g->Selection(), 2);
        EXPECT_EQ(windowHost.CursorOverWindow(), shown) << "put on the corner";
        EXPECT_EQ(windowHost.CursorClip(), (gfx::Rect{plot.left + 7 - scroll.x, shown.y, plot.right - 8 - scroll.x + 1, shown.y + 1}))
            << "its row, as far as the handle stays within the plot";
        // A host that could not hold the cursor: the corner still keeps to its row and the plot.
        g->OnOperateMouseMove(0, {next.x + 400, next.y + 60});
        EXPECT_EQ(g->ShapeOf(0).upperCorner.y, corner.y);
        EXPECT_NEAR(g->ShapeOf(0).upperCorner.x, plot.right - 8, 1);
        g->OnOperateLButtonUp(0, {});
        EXPECT_EQ(windowHost.CursorClip(), std::nullopt) << "free again on release";
        EXPECT_FALSE(windowHost.HasCapture());
        // Back where it was for the next round.
        frequencies[2]->law.SetValue(1000.0);
        PossessionNotice changed(kNoticeValueChanged);
        frequencies[2]->Notify(changed, nullptr, true);
    }
}

TEST_F(BoundCrossoverTest, ASelectionToldThroughTheMasterIsCheckedAgainstItsOwnBands)
{
    Graph* g = PlaceTwoBands();
    auto tell = [&](PossessionNotice& notice) { frequencies[8]->Notify(notice, nullptr, true); };
    struct Case {
        int told;
        int selection;
    };
    // Two bands: their corners and junctions are numbered 0 to 7.
    for (const Case& c : {Case{6, 6}, Case{8, -1}, Case{1000, -1}, Case{-7, -1}, Case{1, 1}}) {
        SCOPED_TRACE(c.told);
        PossessionValueNotice notice(kNoticeGraph576, c.told);
        tell(notice);
        EXPECT_EQ(g->Selection(), c.selection);
        gfx::RecordingDeviceContext dc;
        g->Draw(dc, {});
    }
    // Asked, it tells only a selection it holds.
    g->Select(4);
    PossessionValueNotice question(kNoticeGraph579, -2);
    tell(question);
    EXPECT_EQ(question.value, 4);
}

TEST_F(BoundCrossoverTest, TheSelectedFrequencyMovesTheCornerAndIsSentBackUnlessMarkedReserved)
{
    Graph* g = PlaceTwoBands();
    g->Select(2);  // band 0's upper corner
    for (const auto& [reserved, frequency, sentBack] :
         {std::tuple{1, 2000.0, false}, std::tuple{0, 3000.0, true}}) {
        const double before = frequencies[2]->law.GetValue();
        frequencies[6]->law.SetValue(frequency);
        PossessionNotice changed(kNoticeValueChanged);
        changed.reserved = reserved;
        frequencies[6]->NotifyHolders(changed, nullptr, true, false);
        EXPECT_NEAR(g->Bands()[0].upperFrequency, frequency, 1.0) << reserved;
        EXPECT_NEAR(frequencies[2]->law.GetValue(), sentBack ? frequency : before, 1.0) << reserved;
    }
}

TEST_F(BoundCrossoverTest, AGoneValueTakesTheGraphAndClearsTheSideMirror)
{
    Graph* g = PlaceTwoBands();
    ASSERT_TRUE(g->IsBound());
    switches[0]->intValue = 1;
    const std::size_t before = page->ItemList().size();
    PossessionNotice gone(kNoticeGoingAway);  // band 1's upper frequency leaves the design
    frequencies[3]->NotifyHolders(gone, nullptr, true, false);
    EXPECT_EQ(page->ItemList().size(), before - 1) << "the graph left its page";
    EXPECT_EQ(switches[0]->intValue, 0) << "the selected side's mirror shows nothing on";
}

TEST_F(BoundCrossoverTest, ItsPageHoldsTheColoursOfTheBandsItHas)
{
    Graph* g = PlaceTwoBands();
    mapwin::ControlPages pages;
    g->LoadAttributes(pages);
    EXPECT_EQ(pages.crossover.bands[1].count, 1);
    EXPECT_EQ(pages.crossover.bands[2].count, 0) << "no third band: its button stays disabled";
    pages.crossover.bands[1].Set(0x0000FF);
    pages.crossover.selected.Set(0x00FF00);
    g->StoreAttributes(pages);
    EXPECT_EQ(g->Bands()[1].colour, 0x0000FFu);
    EXPECT_EQ(g->selectedColour, 0x00FF00u);
    EXPECT_EQ(g->Bands()[0].colour, Graph::kDefaultColours[0]);
}

TEST_F(BoundCrossoverTest, StoredFormsOfEachVersion)
{
    Graph* g = PlaceTwoBands();
    g->bandColours[1] = 0x102030;
    g->selectedColour = 0x0000FF;
    g->unselectedColour = 0x00FF00;
    Graph back;
    StoreAndReadBack(*g, back);
    EXPECT_EQ(back.bandColours[1], 0x102030u);
    EXPECT_EQ(back.selectedColour, 0x0000FFu);
    EXPECT_EQ(back.unselectedColour, 0x00FF00u);

    // Version 5 stored no handle colours: they come back white.
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        g->Serialize(out);
    }
    std::vector<std::uint8_t> bytes = file.Data();
    bytes.resize(bytes.size() - 8);
    bytes[bytes.size() - 21] = 5;
    platform::MemFile old;
    old.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    old.SeekToBegin();
    Graph fromOld;
    platform::Archive in(old, platform::Archive::Mode::Load);
    fromOld.Serialize(in);
    EXPECT_EQ(fromOld.bandColours[1], 0x102030u);
    EXPECT_EQ(fromOld.selectedColour, 0xFFFFFFu);
    EXPECT_EQ(fromOld.unselectedColour, 0xFFFFFFu);
}

}  // namespace
}  // namespace korvalin::test
