// The parametric equaliser graph: a handle that grabs the wrong band, a band made or removed
// where the engineer did not mean it, a drag that never reaches the device or a curve that
// does not follow the device would all mislead on a show day.
#include "GraphFixture.h"

#include "controls/Bandwidth.h"
#include "controls/ControlClock.h"
#include "controls/cCVSParametricEqGraph.h"
#include "mapwin/ControlPages.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/MapWindowServices.h"
#include "uikit/MenuTable.h"
#include "uikit/Window.h"

#include <cmath>
#include <optional>

namespace korvalin::test {
namespace {

using controls::cCVSParametricEqGraph;
using controls::EqBandCommand;
using controls::FilterSection;
using Graph = cCVSParametricEqGraph;

// The default 200 x 100 graph: the plot is inset by 10; +12 dB at y 10, 0 dB at y 50, -12 dB
// at y 90; 1000 Hz at x 111.
constexpr int kZero = 50;

struct Move {
    gfx::Point at;
    unsigned flags = 0;
};

struct StartBand {
    double frequency;
    double gain;
    std::optional<EqBandCommand> shape = std::nullopt;
};

struct DragCase {
    const char* name;
    std::vector<StartBand> start;
    gfx::Point press;
    unsigned pressFlags;
    std::vector<Move> moves;
    std::size_t bands;
    std::optional<gfx::Point> handle = std::nullopt;  // of band 0 afterwards
    std::optional<double> q = std::nullopt;           // of band 0 afterwards
};

void Drag(Graph& g, gfx::Point press, unsigned flags, const std::vector<Move>& moves)
{
    g.OnOperateLButtonDown(flags, press, {});
    for (const Move& m : moves)
        g.OnOperateMouseMove(m.flags, m.at);
    g.OnOperateLButtonUp(0, moves.empty() ? press : moves.back().at);
}

TEST(ParametricEqGraph, HitTestsAndDragsOfALocalGraph)
{
    const unsigned shift = uikit::kMkShift;
    const double oneOctave = *controls::QOfBandwidth(1.0);
    const DragCase cases[] = {
        {"a click on the empty 0 dB line makes a band the drag lifts", {}, {100, kZero}, 0, {{{100, 30}}}, 1,
         gfx::Point{100, 30}, oneOctave},
        {"a new band dropped back on the line is removed", {}, {100, kZero}, 0, {{{100, 30}}, {{100, kZero}}}, 0},
        {"a click 7 pixels off the line makes nothing", {}, {100, kZero - 7}, 0, {{{100, 20}}}, 0},
        {"a handle drags its band", {{1000, 6}}, {113, 32}, 0, {{{60, 70}}}, 1, gfx::Point{60, 70}},
        {"a 0 dB band is picked up 5 pixels above the line at the click's x", {{1000, 0}}, {60, kZero - 5}, 0,
         {{{60, 30}}}, 1, gfx::Point{60, 30}},
        {"moves within 2 pixels of the press do not drag", {{1000, 6}}, {111, 30}, 0, {{{112, 31}}}, 1,
         gfx::Point{111, 30}},
        {"the drag stays within the plot", {{1000, 6}}, {111, 30}, 0, {{{500, -40}}}, 1, gfx::Point{189, 10}},
        {"Shift drags a bell's bandwidth, not its place", {{1000, 6}}, {111, 30}, shift, {{{111, 40}, shift}}, 1,
         gfx::Point{111, 30}},
        {"Shift on a shelf drags its place", {{1000, 6, EqBandCommand::kLowShelf}}, {111, 30}, shift,
         {{{60, 70}, shift}}, 1, gfx::Point{60, 70}},
        // With no bound range the widest bandwidth is that of the maths' lowest Q (0.1), not
        // the infinite one of a Q of 0.
        {"Shift down to the axis's end gives the widest finite bandwidth", {{1000, 6}}, {111, 30}, shift,
         {{{111, 400}, shift}}, 1, gfx::Point{111, 30}, 0.1},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g;
        for (const StartBand& b : c.start) {
            const int band = g.AddLocalBand(b.frequency, b.gain);
            if (b.shape)
                g.ApplyBandCommand(band, *b.shape);
        }
        const double qBefore = g.Bands().empty() ? 0.0 : g.Bands()[0].q;
        Drag(g, c.press, c.pressFlags, c.moves);
        EXPECT_FALSE(g.IsOperateTracking());
        ASSERT_EQ(g.Bands().size(), c.bands);
        if (c.handle) {
            EXPECT_EQ(g.Bands()[0].handle.Position(), *c.handle);
        }
        if (c.q) {
            EXPECT_NEAR(g.Bands()[0].q, *c.q, 1e-9);
        } else if (c.pressFlags == shift && g.Bands()[0].section.IsBell()) {
            EXPECT_LT(g.Bands()[0].q, qBefore) << "moving down widens the bell";
        }
        if (!g.Bands().empty()) {
            EXPECT_TRUE(std::isfinite(g.Bands()[0].q));
            // Within the pixel the handle stands on (a pixel is 4 % of the axis's frequency).
            EXPECT_NEAR(g.Bands()[0].frequency, g.Plot().FrequencyOfPixel(g.Bands()[0].handle.Position().x),
                        g.Bands()[0].frequency * 0.04);
        }
    }
}

TEST(ParametricEqGraph, RightClicksSelectAHandleOrStepUpInFrequency)
{
    Graph g;
    for (double f : {1000.0, 100.0, 5000.0})
        g.AddLocalBand(f, 6.0);
    struct Step {
        gfx::Point at;
        int selected;
    };
    // Nothing selected: the first band; then up in frequency and round to the lowest.
    for (const Step& s : {Step{{5, 5}, 0}, Step{{5, 5}, 2}, Step{{5, 5}, 1}, Step{{5, 5}, 0},
                          Step{g.Bands()[2].handle.Position(), 2}}) {
        g.OnOperateRButtonDown(0, s.at, {});
        EXPECT_EQ(g.SelectedBand(), s.selected);
    }
}

TEST(ParametricEqGraph, ShapesAndTheAsymmetricOption)
{
    Graph g;
    const int band = g.AddLocalBand(1000.0, -12.0);
    struct Step {
        std::optional<EqBandCommand> command;
        std::optional<std::uint16_t> option;
        std::int32_t type;
        bool bypassed;
    };
    for (const Step& s : {Step{EqBandCommand::kHighShelf, {}, FilterSection::kHighShelf, false},
                          Step{EqBandCommand::kBell, {}, FilterSection::kBell, false},
                          Step{{}, std::uint16_t{1}, FilterSection::kBellAsymmetricCut, false},
                          Step{{}, std::uint16_t{7}, FilterSection::kBellAsymmetricCut, false},
                          Step{EqBandCommand::kBypass, {}, FilterSection::kBellAsymmetricCut, true},
                          Step{{}, std::uint16_t{0}, FilterSection::kBell, true}}) {
        if (s.command)
            g.ApplyBandCommand(band, *s.command);
        if (s.option)
            g.ApplyAsymmetricOption(*s.option);
        EXPECT_EQ(g.Bands()[0].section.Type(), s.type);
        EXPECT_EQ(g.Bands()[0].section.Bypassed(), s.bypassed);
        EXPECT_EQ(g.Bands()[0].handle.bypassed, s.bypassed);
    }
}

TEST(ParametricEqGraph, ABandsMenuShowsItsShapeAndChangesIt)
{
    // The menu as the map windows show it: the graph checks it; the user's choice comes back.
    struct Menus : mapwin::MapWindowServices {
        bool RunPropertySheet(const std::string&, std::uint32_t, mapwin::ControlPages&) override { return false; }
        void TrackPopupMenu(int, int, gfx::Point, const std::function<void(uikit::MenuItem&)>&) override {}
        void SetPositionPanes(const std::string&, const std::string&) override {}
        void SetDocumentModified() override {}
        int ChoosePopupMenu(int menuId, int popup, gfx::Point, const std::function<void(uikit::MenuItem&)>& prepare) override
        {
            shownMenu = menuId * 10 + popup;
            uikit::MenuItem menu = uikit::MenuItem::Popup({}, {});
            for (int id : {mapwin::kCmdEqBandBell, mapwin::kCmdEqBandHighShelf, mapwin::kCmdEqBandLowShelf,
                           mapwin::kCmdEqBandBypass})
                menu.items.push_back(uikit::MenuItem::Command(static_cast<uikit::CommandId>(id), ""));
            prepare(menu);
            checked.clear();
            for (const uikit::MenuItem& item : menu.items)
                if (item.check)
                    checked.push_back(static_cast<int>(item.id));
            return answer;
        }
        int shownMenu = 0;
        std::vector<int> checked;
        int answer = 0;
    } menus;
    mapwin::SetMapWindowServices(&menus);

    Graph g;
    g.AddLocalBand(100.0, 6.0);
    const int band = g.AddLocalBand(1000.0, -6.0);
    struct Step {
        int answer;
        std::vector<int> checkedBefore;
        std::int32_t type;
        bool bypassed;
    };
    for (const Step& s : {Step{mapwin::kCmdEqBandHighShelf, {mapwin::kCmdEqBandBell}, FilterSection::kHighShelf, false},
                          Step{mapwin::kCmdEqBandLowShelf, {mapwin::kCmdEqBandHighShelf}, FilterSection::kLowShelf, false},
                          Step{mapwin::kCmdEqBandBypass, {mapwin::kCmdEqBandLowShelf}, FilterSection::kLowShelf, true},
                          Step{0, {mapwin::kCmdEqBandLowShelf}, FilterSection::kLowShelf, true},
                          Step{mapwin::kCmdEqBandBell, {mapwin::kCmdEqBandLowShelf}, FilterSection::kBell, true}}) {
        menus.answer = s.answer;
        menus.shownMenu = 0;
        g.OnOperateRButtonDown(0, g.Bands()[static_cast<std::size_t>(band)].handle.Position(), {});
        EXPECT_EQ(menus.shownMenu, mapwin::kMenuEqBand * 10);
        EXPECT_EQ(g.SelectedBand(), band);
        EXPECT_EQ(menus.checked, s.checkedBefore) << "unbound: the bypass is never checked";
        EXPECT_EQ(g.Bands()[static_cast<std::size_t>(band)].section.Type(), s.type);
        EXPECT_EQ(g.Bands()[static_cast<std::size_t>(band)].section.Bypassed(), s.bypassed);
    }
    // A right click beside every handle only steps the selection.
    menus.shownMenu = 0;
    g.OnOperateRButtonDown(0, {5, 5}, {});
    EXPECT_EQ(menus.shownMenu, 0);
    mapwin::SetMapWindowServices(nullptr);
}

/// The lowest point (largest y) of the drawn curve, and whether every curve column sat on `y`.
struct CurveTrace {
    int deepest = -100000;
    bool allAt(int y) const { return deepest == y && highest == y; }
    int highest = 100000;
};

CurveTrace TraceCurve(Graph& g)
{
    gfx::RecordingDeviceContext dc;
    dc.SetRecordState(false);
    g.Draw(dc, {});
    CurveTrace t;
    for (const char* name : {"LineTo", "SetPixel"})
        for (const std::string& call : dc.CallsNamed(name)) {
            const int y = std::stoi(call.substr(call.find(',') + 1));
            if (call.rfind("LineTo(190,", 0) == 0)
                continue;  // the 0 dB line's end
            t.deepest = std::max(t.deepest, y);
            t.highest = std::min(t.highest, y);
        }
    return t;
}

TEST(ParametricEqGraph, CurvesOfBypassedBandsAndOfNotches)
{
    Graph flat;
    for (int i = 0; i < 12; ++i) {
        flat.AddLocalBand(50.0 * (i + 1), 9.0);
        flat.ApplyBandCommand(i, EqBandCommand::kBypass);
    }
    EXPECT_TRUE(TraceCurve(flat).allAt(kZero)) << "twelve bypassed bands are the flat 0 dB line";

    // A bell cut below -19.9 dB is drawn as the device's -76 dB notch, far below the plot
    // (no column falls on its very centre); one above it as the bell it is.
    Graph notch;
    notch.AddLocalBand(1000.0, -20.0);
    EXPECT_GT(TraceCurve(notch).deepest, notch.Plot().PixelOfGain(-30.0));
    Graph cut;
    cut.AddLocalBand(1000.0, -19.5);
    EXPECT_NEAR(TraceCurve(cut).deepest, cut.Plot().PixelOfGain(-19.5), 1);
}

TEST(ParametricEqGraph, ItsPageSetsColoursMarkersAndHandles)
{
    Graph g;
    g.AddLocalBand(1000.0, 6.0);
    mapwin::ControlPages pages;
    g.LoadAttributes(pages);
    EXPECT_EQ(pages.parametricEq.curve.value, 0xFFFFFFu);
    EXPECT_EQ(pages.parametricEq.markersTop.value, 1);
    pages.parametricEq.active.Set(0x0000FF);
    pages.parametricEq.markersTop.Set(0);
    g.StoreAttributes(pages);
    EXPECT_EQ(g.activeColour, 0x0000FFu);
    EXPECT_EQ(g.markerTop, 0);
    EXPECT_EQ(g.curveColour, 0xFFFFFFu) << "a field the user left alone stays";
    EXPECT_EQ(g.Bands()[0].handle.activeColour, 0x0000FFu);
}

// ------------------------------------------------------------------------- bound graphs

class BoundParametricEqTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        controls::SetControlClock([this] { return now; });
    }
    void TearDown() override
    {
        controls::SetControlClock({});
        GraphFixture::TearDown();
    }
    /// One band: frequency, gain, width and bypass of band 1; shape and slope on the bypasses
    /// of bands 2 and 3; band 3's frequency as the master.
    Graph* PlaceOneBand(gfx::Rect r = {0, 0, 200, 100})
    {
        auto* g = new Graph;
        Bind(*g, {Eq(3, 1), Eq(1, 1), Eq(1, 2), Eq(1, 3), Eq(1, 4), Eq(2, 4), Eq(3, 4)}, 1);
        g->SetRect(r);
        page->AddItem(g, {});
        Show();
        return g;
    }
    std::int64_t now = 0;
};

TEST_F(BoundParametricEqTest, DragsGoToTheValuesAndDeviceChangesMoveTheBand)
{
    Graph* g = PlaceOneBand();
    ASSERT_TRUE(g->IsBound());
    EXPECT_EQ(g->warningMark, 0);
    ASSERT_EQ(g->Bands().size(), 1u);
    EXPECT_EQ(g->lowerFrequency, 20.0);
    EXPECT_EQ(g->upperFrequency, 20000.0);

    // A change from the device moves the band and its handle.
    CCOMManagedContinuous* frequency = EqReal(1, 1);
    CCOMManagedContinuous* gain = EqReal(1, 2);
    // Gains are the law's positions; half way up and half way down the range.
    const double up = g->maxDb / 2, down = g->minDb / 2;
    frequency->law.SetValue(1000.0);
    gain->law.SetPosition(up);
    PossessionNotice changed(kNoticeValueChanged);
    frequency->NotifyHolders(changed, nullptr, true, false);
    gain->NotifyHolders(changed, nullptr, true, false);
    EXPECT_NEAR(g->Bands()[0].frequency, 1000.0, 0.01);
    EXPECT_NEAR(g->Bands()[0].gain, up, 1e-6);
    const gfx::Point handle = g->Bands()[0].handle.Position();
    EXPECT_EQ(handle, (gfx::Point{g->Plot().PixelOfFrequency(1000.0), g->Plot().PixelOfGain(up)}));

    // A drag sends on the timer and at the release, snapped to the laws' steps.
    host.sent.clear();
    g->OnOperateLButtonDown(0, handle, {});
    g->OnOperateMouseMove(0, {60, g->Plot().PixelOfGain(down)});
    EXPECT_EQ(windowHost.Cursor(), cCVSParametricEqGraph::kCursorDragBand);
    g->OnOperateTimer(cCVSParametricEqGraph::kTimerId);
    EXPECT_NEAR(frequency->law.GetValue(), g->Plot().FrequencyOfPixel(60), g->Plot().FrequencyOfPixel(60) * 0.03);
    EXPECT_FALSE(host.sent.empty()) << "the drag goes to the device";
    g->OnOperateLButtonUp(0, {60, 70});
    EXPECT_NEAR(gain->law.GetPosition(), down, (g->maxDb - g->minDb) / 80) << "within a pixel";
    EXPECT_EQ(g->Bands().size(), 1u);

    // A right press on the page during a drag ends the drag there, with no menu.
    page->SetMode(mapwin::kModeOperate, {0, 0});
    const gfx::Point at = g->Bands()[0].handle.Position();
    ASSERT_EQ(page->HandleLButtonDown(0, at, {}), 1);
    ASSERT_EQ(page->OperateTracker(), g);
    g->OnOperateMouseMove(0, {at.x + 20, at.y});
    page->HandleRButtonDown(0, {at.x + 20, at.y}, {});
    EXPECT_FALSE(g->IsOperateTracking());
    EXPECT_EQ(page->OperateTracker(), nullptr);
    EXPECT_EQ(g->Bands()[0].handle.Position().x, at.x + 20);
    EXPECT_NEAR(frequency->law.GetValue(), g->Plot().FrequencyOfPixel(at.x + 20),
                g->Plot().FrequencyOfPixel(at.x + 20) * 0.03);

    // Dropped on the 0 dB line, the band goes and its values return to their defaults; the
    // cursor said so before the release.
    g->OnOperateLButtonDown(0, g->Bands()[0].handle.Position(), {});
    g->OnOperateMouseMove(0, {100, g->ZeroDbY()});
    EXPECT_EQ(windowHost.Cursor(), cCVSParametricEqGraph::kCursorRemoveBand);
    g->OnOperateLButtonUp(0, {100, g->ZeroDbY()});
    EXPECT_TRUE(g->Bands().empty());
    EXPECT_NEAR(frequency->law.GetValue(), 1000.0, 0.5);
    EXPECT_NEAR(gain->law.GetPosition(), 0.0, 1e-9);
    EXPECT_NEAR(EqReal(1, 3)->law.GetValue(), 1.0, 1e-9);
    EXPECT_EQ(Eq(1, 4)->intValue, 0);
}

TEST_F(BoundParametricEqTest, DamagedWidthsAreRefused)
{
    Graph* g = PlaceOneBand();
    const double q = g->Bands()[0].q;
    // A width the law was made to hold though it has no Q keeps the band's Q.
    CCOMManagedContinuous* width = EqReal(1, 3);
    for (double damaged : {0.0, -1.0, std::nan("")}) {
        width->law.value = damaged;  // past the law, as a damaged file holds it
        PossessionNotice changed(kNoticeValueChanged);
        width->NotifyHolders(changed, nullptr, true, false);
        EXPECT_EQ(g->Bands()[0].q, q);
    }
}

TEST_F(BoundParametricEqTest, DisabledValuesHideTheGraphAndADeletedValueRemovesIt)
{
    Graph* g = PlaceOneBand();
    for (auto [kind, shown] : {std::pair{kNoticeValueNotInUse, 0}, {kNoticeValueInUse, 1}}) {
        PossessionNotice notice(kind);
        Eq(1, 2)->NotifyHolders(notice, nullptr, true, false);
        EXPECT_EQ(g->visible, shown);
    }
    EXPECT_TRUE(g->UsesValue(Eq(2, 4)));
    EXPECT_FALSE(g->UsesValue(Eq(2, 1)));
    ASSERT_EQ(page->ItemList().size(), 1u);
    network->DeleteDevice(device);
    EXPECT_TRUE(page->ItemList().empty()) << "the graph left its page with its values";
}

TEST_F(BoundParametricEqTest, StoredFormAndDescriptorRecord)
{
    Graph* g = PlaceOneBand({20, 30, 320, 130});
    g->curveColour = 0x00FFFF;
    g->zeroLineColour = 0x123456;
    g->markerTop = 0;
    Graph back;
    StoreAndReadBack(*g, back);
    EXPECT_EQ(back.curveColour, 0x00FFFFu);
    EXPECT_EQ(back.zeroLineColour, 0x123456u);
    EXPECT_EQ(back.markerTop, 0);
    EXPECT_EQ(back.markerLeft, 1);
    EXPECT_EQ(back.ItemRect(), (gfx::Rect{20, 30, 320, 130}));
    EXPECT_TRUE(back.UsesValue(Eq(3, 4)));
    EXPECT_EQ(back.warningMark, 0);

    Graph unbound;
    Graph unboundBack;
    StoreAndReadBack(unbound, unboundBack);
    EXPECT_EQ(unboundBack.warningMark, 1) << "a graph loaded without its values is marked";

    // Record kind 3 and, as every descriptor record, a 16-bit length of what follows it;
    // code 800 + one band.
    CountingTables tables;
    platform::MemFile file;
    {
        ByteOrderArchive out(file, platform::Archive::Mode::Store);
        out.SetSwap(true);
        g->WriteDescriptorRecord(tables, out);
    }
    const std::vector<std::uint8_t> bytes = file.Data();
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 3);
    EXPECT_EQ((bytes[2] << 8) | bytes[3], static_cast<int>(bytes.size() - 4));
    EXPECT_EQ((bytes[18] << 24) | (bytes[19] << 16) | (bytes[20] << 8) | bytes[21], 801);
    EXPECT_EQ(tables.records, 1);
}

}  // namespace
}  // namespace korvalin::test
