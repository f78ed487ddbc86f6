// The map view: a user below a page's level who can still edit or see it, a placed object that
// lands elsewhere than clicked or outlives its placing, or a view that keeps drawing a page,
// control or device that went away would break a show's control surface.
#include "MapViewFixture.h"
#include "../../images/TextMetafile.h"
#include "../../document/FakeWindows.h"

#include "widgets/RenameDialog.h"
#include "config/ConfigurationInstance.h"
#include "controls/cCVSDeviceBlock.h"
#include "config/ProcessingObjectInstance.h"
#include "diagram/CDiagramWire.h"
#include "document/SecurityDialogs.h"
#include "gfx/DibImage.h"
#include "gfx/Metafile.h"
#include "images/ManagedImages.h"
#include "mapwin/cCVSViewPrefsSecurity.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/linking/MapLinking.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/properties/MapPreferencesPages.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"
#include "values/LawTable.h"
#include "values/Links.h"
#include "tests/support/RecordingWindowHost.h"

#include <algorithm>

namespace korvalin::test {
namespace {

namespace view_cmd = mapwin::view_cmd;

// Holds one design, its first page and at most one view with its window. Show makes the view again
// whenever a test needs another user level or changed page settings.
class MapViewTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        doc = NewDesign(1);
        page = &Page(*doc);
        // Controls are made in the design being edited, as the designer's open design is.
        SetDesignRegistry(&doc->Registry());
    }
    void TearDown() override
    {
        // The window refers to the view and the view to the design and page, so they go in that
        // order. The other way round, the window or view would outlive what it refers to.
        host.reset();
        view.reset();
        doc.reset();
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }
    // The user level is set before the view exists, because the view chooses its mode from it
    // while starting up. The old window goes first, since assigning the new view destroys the one
    // it refers to. A reference returned earlier is invalid after the next call.
    mapwin::CCVSView& Show(std::int32_t userLevel)
    {
        doc->currentUserLevel = userLevel;
        host.reset();
        view = std::make_unique<mapwin::CCVSView>(*doc, *page);
        host = std::make_unique<uikit::RecordingWindowHost>(*view, gfx::Size{400, 300});
        view->OnInitialUpdate();
        return *view;
    }
    // Paints the whole view into a recording context and returns the calls as text, so tests
    // compare drawing without a screen. Some tests call it only to show that painting still works
    // after something went away.
    std::vector<std::string> Drawn()
    {
        gfx::RecordingDeviceContext dc;
        view->OnPaint(dc);
        return dc.Calls();
    }
    // Searches the text of every recorded call, so a match may sit anywhere in the call and not
    // only in its text argument.
    bool DrewText(const std::string& text)
    {
        const auto calls = Drawn();
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.find(text) != std::string::npos; });
    }

    std::unique_ptr<CAPPKorvalinDoc> doc;
    mapwin::CCVSDataSet* page = nullptr;
    std::unique_ptr<mapwin::CCVSView> view;
    std::unique_ptr<uikit::RecordingWindowHost> host;
};

// A user holds a right when their level is not above the page's level for it, so lower numbers may
// do more. User 4 on a page with design 2 and copy 5 may copy (4 <= 5) but not design (4 > 2). On
// a control panel even a designer gets Copy, both at the start and after the Design command.
TEST_F(MapViewTest, TheUsersLevelsDecideModeEditingAndSight)
{
    struct Case {
        const char* who;
        std::int32_t user, design, copy, move, view;
        bool controlPanel;
        int startMode, afterDesignCommand;
        bool locked, clicksReach;
    };
    using mapwin::kModeCopy, mapwin::kModeDesign, mapwin::kModeOperate;
    const Case cases[] = {
        {"designer on a map window", 1, 1, 10, 10, 10, false, kModeDesign, kModeDesign, false, true},
        {"designer on a control panel", 1, 1, 10, 10, 10, true, kModeCopy, kModeCopy, false, true},
        {"may copy, not design", 4, 2, 5, 10, 10, false, kModeCopy, kModeCopy, false, true},
        {"may only operate", 6, 2, 5, 7, 10, false, kModeOperate, kModeOperate, false, true},
        {"may only look", 8, 2, 5, 7, 10, false, kModeOperate, kModeOperate, false, false},
        {"may not look", 9, 2, 5, 7, 8, false, kModeOperate, kModeOperate, true, false},
    };
    // Covers the point (20, 20) that is clicked below, so a click that gets through must select
    // it.
    auto* fader = Place<TestFader>(*page, Level(*doc), {0, 0, 60, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        page->designLevel = c.design, page->CopyLevel = c.copy, page->MoveLevel = c.move, page->viewLevel = c.view;
        page->ControlPanel = c.controlPanel ? 1 : 0;
        page->MapWindowFlag = c.controlPanel ? 0 : 1;
        // Each row starts from Design, so any other start mode below is the view's own doing and
        // not left over from the row before.
        page->Container().mode = kModeDesign;
        mapwin::CCVSView& v = Show(c.user);
        EXPECT_EQ(page->Container().mode, c.startMode);
        v.RouteCommand(view_cmd::kOperate);
        EXPECT_EQ(page->Container().mode, kModeOperate) << "anyone may operate";
        v.RouteCommand(view_cmd::kDesign);
        EXPECT_EQ(page->Container().mode, c.afterDesignCommand);
        EXPECT_EQ(DrewText("Locked"), c.locked);
        // Placing and deleting need the right to design.
        uikit::CommandUi placeFader(32807);
        v.RouteUpdate(placeFader);
        // Follows the level alone: on the control panel the designer is still offered the fader,
        // although the page is in Copy there.
        EXPECT_EQ(placeFader.Enabled(), c.user <= c.design);
        // A click the level does not allow reaches nothing, even on a page stored in Copy mode;
        // one it allows selects in Copy and Design.
        if (c.user > c.move)
            page->Container().mode = kModeCopy;
        // Selecting is only checked outside Operate, so the row that may only operate skips this
        // part. Everything is deselected first, so that a selection found afterwards comes from
        // this click.
        if (page->Container().mode != kModeOperate) {
            page->Container().DeselectAllExcept({}, nullptr);
            v.OnLButtonDown(0, {20, 20});
            v.OnLButtonUp(0, {20, 20});
            EXPECT_EQ(fader->selected != 0, c.clicksReach);
        }
        // The menus offer no way round the level: a user who may not design deletes nothing.
        if (c.user > c.design) {
            // Selected directly through the list, past the view's own check of the click, so only
            // the commands' check of the level can keep the fader from being deleted.
            page->Container().SelectItem(fader, 1, {});
            v.RouteCommand(view_cmd::kDelete);
            v.RouteCommand(view_cmd::kSendToBack);
            EXPECT_EQ(page->Container().ItemList().size(), 1u);
        }
    }
}

// The object being placed is held once for all views, not per view, which is why it is asked for
// through the class. The test follows it from the command to the drop and through the ways a
// placement can end without one.
TEST_F(MapViewTest, PlacingDropsTheObjectWhereClickedAndOnlyInDesign)
{
    mapwin::CCVSView& v = Show(1);
    // With snapping on, the drop point could be moved to the grid and would not equal the clicked
    // point.
    page->Container().snapToGrid = 0;
    v.RouteCommand(32809);
    EXPECT_EQ(mapwin::CCVSView::ObjectBeingPlaced(), nullptr) << "type 6 has no object";
    v.RouteCommand(32807);
    ASSERT_NE(mapwin::CCVSView::ObjectBeingPlaced(), nullptr);
    EXPECT_EQ(v.CursorAt({50, 50}), mapwin::kCursorPlace);
    // At scroll position zero, window points and page points are the same, so the click at (50,
    // 60) must give an object whose top left is (50, 60).
    v.ScrollToPosition({0, 0});
    v.OnLButtonDown(0, {50, 60});
    EXPECT_EQ(mapwin::CCVSView::ObjectBeingPlaced(), nullptr);
    ASSERT_EQ(page->Container().ItemList().size(), 1u);
    gfx::Rect r;
    page->Container().ItemList()[0]->GetRect(r);
    EXPECT_EQ(std::make_pair(r.left, r.top), std::make_pair(50, 60));

    // Escape drops what is being placed; so does a click outside Design mode.
    v.RouteCommand(32822);
    ASSERT_NE(mapwin::CCVSView::ObjectBeingPlaced(), nullptr);
    v.OnKeyDown(diagram::kKeyEscape, 0);
    EXPECT_EQ(mapwin::CCVSView::ObjectBeingPlaced(), nullptr);
    v.RouteCommand(32807);
    v.RouteCommand(view_cmd::kOperate);
    v.OnLButtonDown(0, {200, 200});
    EXPECT_EQ(mapwin::CCVSView::ObjectBeingPlaced(), nullptr);
    // Still only the fader dropped earlier: neither Escape nor the click in Operate added
    // anything.
    EXPECT_EQ(page->Container().ItemList().size(), 1u);
    // A new view ends any placement under way.
    v.RouteCommand(view_cmd::kDesign);
    v.RouteCommand(32807);
    // Constructing the view is enough; it needs no window and no initial update to end the
    // placement.
    mapwin::CCVSView other(*doc, *page);
    EXPECT_EQ(mapwin::CCVSView::ObjectBeingPlaced(), nullptr);
}

// Two pages of one frame stand side by side and a fader is dragged from the first to the second.
// The target page's mode decides whether it takes a copy, and the source keeps its fader in both
// cases.
TEST_F(MapViewTest, DraggingOntoAnotherMapWindowCopiesTheSelectionOnlyIntoAPageInDesign)
{
    doc->currentUserLevel = 1;
    mapwin::CMAPFrame frame(*doc, *doc->records.at(0));
    frame.RouteCommand(view_cmd::kNewTab);
    ASSERT_EQ(frame.TabCount(), 2);
    mapwin::CCVSView& from = frame.ViewAt(0);
    mapwin::CCVSView& to = frame.ViewAt(1);
    // Side by side on the screen: the second view starts 400 pixels right of the first.
    uikit::RecordingWindowHost fromHost(from, {400, 300}, {0, 0});
    uikit::RecordingWindowHost toHost(to, {400, 300}, {400, 0});
    // Stands in for asking the screen what lies under the cursor: left of x = 400 is the first
    // view, the rest is the second. It refers to local variables, so it is taken out again before
    // the test ends.
    mapwin::SetMapViewLocator([&](const mapwin::CCVSView&, gfx::Point screen) {
        mapwin::CCVSView* over = screen.x < 400 ? &from : &to;
        return mapwin::WindowUnderCursor{mapwin::WindowUnderCursor::MapView, over};
    });
    struct Case {
        const char* what;
        int targetMode;
        int cursor;
        std::size_t copied;
    };
    for (const Case& c : {Case{"a page in Design takes copies", mapwin::kModeDesign, mapwin::kCursorDropHere, 1},
                          Case{"a page in Operate refuses", mapwin::kModeOperate, mapwin::kCursorPlaceRefused, 0}}) {
        SCOPED_TRACE(c.what);
        // Both pages are emptied for each row, so a copy from the row before is not counted again.
        for (mapwin::CCVSView* v : {&from, &to}) {
            v->DataSet()->Container().snapToGrid = 0;
            v->DataSet()->Container().Clear();
        }
        to.Container()->mode = c.targetMode;
        Place<TestFader>(*from.DataSet(), Level(*doc), {20, 20, 60, 80});
        // The press at (30, 30) lies inside the fader. The first move starts the drag within the
        // source view, and the second, at x = 460, is already over the other view.
        from.OnLButtonDown(0, {30, 30});
        from.OnMouseMove(0, {40, 35});
        from.OnMouseMove(0, {460, 40});
        // The source view's window shows the cursor even when the pointer is over the other view,
        // because the drag belongs to the source.
        EXPECT_EQ(fromHost.Cursor(), c.cursor);
        from.OnLButtonUp(0, {460, 40});

        ASSERT_EQ(to.Container()->ItemList().size(), c.copied);
        ASSERT_EQ(from.Container()->ItemList().size(), 1u) << "the dragged objects stay where they were";
        if (c.copied) {
            // The drop at screen (460, 40) is (60, 40) in the second view, whose window starts at
            // x = 400. From the press at (30, 30) that is 30 to the right and 10 down, so {20, 20,
            // 60, 80} becomes {50, 30, 90, 90}.
            gfx::Rect moved = to.Container()->ItemList()[0]->ItemRect();
            EXPECT_EQ(moved, (gfx::Rect{50, 30, 90, 90})) << "shifted from the press to the drop point";
            EXPECT_EQ(from.Container()->ItemList()[0]->ItemRect(), (gfx::Rect{20, 20, 60, 80}));
            EXPECT_EQ(from.Container()->mouseMode, diagram::kModeIdle);
        }
    }
    mapwin::SetMapViewLocator(nullptr);
}

// With a page of 1000 by 800 in a view of 400 by 300, scrolling ends at 600 across and 500 down.
// From 590, the first move to the right reaches 600 and the next two change nothing; from 600,
// four moves to the left give 560.
TEST_F(MapViewTest, ARubberBandPastAnEdgeScrollsTenPixelsAMoveUpToTheEndOfThePage)
{
    // The page reaches 1000 by 800; the view shows 400 by 300 of it.
    Place<TestFader>(*page, Level(*doc), {960, 760, 1000, 800});
    struct Case {
        const char* edge;
        gfx::Point start, past;
        int moves;
        gfx::Point scrolled;
    };
    for (const Case& c : {Case{"right", {0, 0}, {420, 100}, 3, {30, 0}},
                          Case{"bottom", {0, 0}, {100, 320}, 2, {0, 20}},
                          Case{"left, from the far end", {600, 0}, {-20, 100}, 4, {560, 0}},
                          Case{"left, at the start", {0, 0}, {-20, 100}, 3, {0, 0}},
                          Case{"right, near the end", {590, 0}, {420, 100}, 3, {600, 0}}}) {
        SCOPED_TRACE(c.edge);
        mapwin::CCVSView& v = Show(1);
        v.ScrollToPosition(c.start);
        // Pressed on empty page at each start position, so a rubber band begins and not a drag of
        // the fader in the far corner.
        v.OnLButtonDown(0, {200, 150});
        for (int i = 0; i < c.moves; ++i)
            v.OnMouseMove(0, c.past);
        EXPECT_EQ(v.ScrollPosition(), c.scrolled);
        v.OnLButtonUp(0, c.past);
    }
}

// Takes away a control, then a device, then the page itself, while one view stays open. After each
// step the view is painted or asked again, since a pointer it had kept would be used there.
TEST_F(MapViewTest, WhatGoesAwayWhileShownLeavesNothingDangling)
{
    mapwin::CCVSView& v = Show(1);
    auto* fader = Place<TestFader>(*page, Level(*doc), {10, 10, 40, 150});
    Place<TestSwitch>(*page, Mute(*doc), {60, 10, 100, 40});
    EXPECT_EQ(v.ToolTipAt({20, 20}), Level(*doc)->GetDescription());

    // A control deleted from the page.
    page->Container().SelectItem(fader, 1, {});
    v.RouteCommand(view_cmd::kDelete);
    EXPECT_EQ(page->Container().ItemList().size(), 1u);
    Drawn();
    // The place where the fader was gives no tip at all, rather than an empty one or the old text.
    EXPECT_EQ(v.ToolTipAt({20, 20}), std::nullopt);

    // The device whose values the remaining control shows.
    ASSERT_TRUE(doc->Network()->DeleteDevice(doc->Network()->GetDevices().front()));
    Drawn();
    const auto tip = v.ToolTipAt({70, 20});
    // Both outcomes are accepted: the switch left without its device's value may have no tip, or
    // one that reads "(Dummy)".
    EXPECT_TRUE(!tip || *tip == "(Dummy)");

    // The page itself: the view lets go and draws no object.
    v.ForgetPage();
    doc->pages.clear();
    EXPECT_EQ(v.Container(), nullptr);
    EXPECT_FALSE(DrewText("Locked"));
    // Mouse presses and commands may still arrive after the page is gone; with no container they
    // must do nothing.
    v.OnLButtonDown(0, {70, 20});
    v.RouteCommand(view_cmd::kDesign);
}

// A frame shows one tab for each page its record can find, and writes back to the record which tab
// is current and whether the window is open. Pages belong to the design, so neither closing the
// frame nor removing a tab deletes one.
TEST_F(MapViewTest, AFrameShowsItsRecordsPagesAndAddsTabs)
{
    CMapWindowRecord& record = *doc->records.at(0);
    record.pages.push_back({7, nullptr});  // an entry whose page is gone gets no tab
    // The record now has two entries but only one with a page, so index 1 lies past the single tab
    // and the frame falls back to tab 0.
    record.currentPage = 1;
    std::vector<int> added;
    {
        mapwin::CMAPFrame frame(*doc, record);
        frame.tabAdded = [&](int index) { added.push_back(index); };
        EXPECT_EQ(record.open, 1);
        ASSERT_EQ(frame.TabCount(), 1);
        EXPECT_EQ(frame.CurrentTab(), 0) << "a remembered tab past the end is not selected";
        EXPECT_EQ(frame.TabTitle(0), "Map Window 1");

        // One command does four things: it makes a page in the design, enters it in the record,
        // adds its tab and makes that tab the current one. The callback gets the new tab's index.
        frame.RouteCommand(mapwin::view_cmd::kNewTab);
        ASSERT_EQ(frame.TabCount(), 2);
        EXPECT_EQ(added, std::vector<int>{1});
        EXPECT_EQ(doc->pages.size(), 2u);
        EXPECT_TRUE(record.HasPage(doc->pages[1].get()));
        EXPECT_EQ(frame.TabTitle(1), "Map Window 2");
        EXPECT_EQ(frame.TabColour(1), 0xC0C0C0u);
        EXPECT_EQ(record.currentPage, 1);

        // A page leaving the design takes its tab with it first.
        frame.RemovePage(*doc->pages[1]);
        EXPECT_EQ(frame.TabCount(), 1);
        EXPECT_EQ(frame.CurrentTab(), 0);
    }
    EXPECT_EQ(record.open, 0) << "closing the window keeps the record, closed";
    // RemovePage took away only the tab, so both pages are still in the design after the frame has
    // closed.
    EXPECT_EQ(doc->pages.size(), 2u);
}

TEST_F(MapViewTest, PrintTilesCoverThePageRowByRow)
{
    // 8 by 10.5 inches at 600 dots per inch: tiles of 800 by 1050 hundredths.
    const auto tiling = mapwin::PrintTiling::For({0, 0, 1700, 1100}, {4800, 6300}, {600, 600});
    ASSERT_TRUE(tiling.has_value());
    EXPECT_EQ(std::make_pair(tiling->columns, tiling->rows), std::make_pair(3, 2));
    EXPECT_EQ(tiling->PageCount(), 6);
    EXPECT_EQ(tiling->Tile(1), (gfx::Rect{0, 0, 800, 1050}));
    EXPECT_EQ(tiling->Tile(4), (gfx::Rect{0, 1050, 800, 2100})) << "page 4 starts the second row";
    // Pages count from 1. Tiles at the right and bottom keep their full size, so the last one
    // reaches 2400 by 2100 although the page ends at 1700 by 1100.
    EXPECT_EQ(tiling->Tile(6), (gfx::Rect{1600, 1050, 2400, 2100}));
    // A printer without a size or resolution gives no tiles rather than a division by zero.
    EXPECT_FALSE(mapwin::PrintTiling::For({0, 0, 10, 10}, {4800, 6300}, {0, 600}).has_value());
    EXPECT_FALSE(mapwin::PrintTiling::For({0, 0, 10, 10}, {0, 0}, {600, 600}).has_value());
}

// Paints once, as for the screen or as for a printer, and returns only the calls with the given
// name. The title block tests need both ways, since its rules differ on paper.
std::vector<std::string> CallsNamed(mapwin::CCVSView& view, bool printing, const std::string& name)
{
    gfx::RecordingDeviceContext dc;
    dc.SetPrinting(printing);
    view.OnPaint(dc);
    return dc.CallsNamed(name);
}

// Each row sets the colour, flag and image anew and looks at what is painted first. An image is
// tiled only when the flag is set and there is an image; with neither colour nor image the page is
// white.
TEST_F(MapViewTest, TheBackgroundIsTheColourTheTiledBitmapOrWhite)
{
    auto* bitmap = new CCOMManagedBitmap("tile.bmp");
    ASSERT_TRUE(bitmap->SetDib(gfx::DibImage::Create(150, 100, 24)));
    // The call returns the image the design goes on with. The test needs that to be this very
    // object, because the page is given it below.
    ASSERT_EQ(RegisterDocumentImage(doc->Registry(), *doc, bitmap), bitmap);
    struct Case {
        const char* what;
        std::int32_t solid, imageFlag;
        bool withImage;
        // Empty means the row does not look at the fills. Otherwise only the first fill is
        // compared, as the background is painted before anything else.
        std::string firstFill;
        std::vector<std::string> tiles;
    };
    const Case cases[] = {
        {"solid colour", 1, 0, false, "FillRect(0,0,1000,1000,solid,0x123456)", {}},
        {"neither colour nor image", 0, 0, false, "FillRect(0,0,1000,1000,solid,0xFFFFFF)", {}},
        // The clip box is tiled from the page's origin.
        {"bitmap", 0, 1, true, "", {"TileBitmap(150x100,0,0,1000,1000,0,0)"}},
        {"image flag without an image", 0, 1, false, "FillRect(0,0,1000,1000,solid,0xFFFFFF)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->SolidColour = c.solid;
        page->BackgroundColour = 0x123456;
        page->ImageFlag = c.imageFlag;
        // Passing null also takes out the bitmap that the row before may have set.
        page->SetBackgroundImage(c.withImage ? bitmap : nullptr);
        ASSERT_EQ(page->BackgroundImage() != nullptr, c.withImage);
        Show(1);
        const auto fills = CallsNamed(*view, false, "FillRect");
        if (!c.firstFill.empty()) {
            ASSERT_FALSE(fills.empty());
            EXPECT_EQ(fills.front(), c.firstFill);
        }
        EXPECT_EQ(CallsNamed(*view, false, "TileBitmap"), c.tiles);
    }
}

// A metafile with four texts is the title block. A text between bars that names a known field is
// replaced by the field's value, whose own tokens are filled in too, so "|Project|" ends up as
// title, user and date.
TEST_F(MapViewTest, TheTitleBlockFillsItsFieldsAndDrawsTheFrame)
{
    auto* metafile = new CCOMManagedMetaFile("title.emf");
    const auto bytes = Emf({{"|Project|", true}, {"||", true}, {"|Unknown|", true}, {"Plain", false}});
    metafile->SetMetafile(gfx::Metafile::FromFileBytes(bytes));
    ASSERT_EQ(RegisterDocumentImage(doc->Registry(), *doc, metafile), metafile);
    doc->titleMetafile = metafile->GetIdentity();
    // [DATE] stands here twice, to show that each occurrence of a token is replaced and not just
    // the first.
    doc->titleFields = {{"Project", "[FILE] by [USER], [DATE] ([DATE])"}};
    doc->title = "Arena";
    doc->currentUserName = "Sam";
    doc->showTitleBlocks = 1;
    doc->drawFrame = 1;
    Show(1);
    // Set after Show, because Show makes a new view. The frame drawn below takes its size from
    // here: 800 by 1050.
    view->printablePage = {800, 1050};
    std::tm day{};
    // std::tm counts years from 1900 and months from 0, so month 2 is March. Noon keeps the date
    // well away from midnight.
    day.tm_year = 2026 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 7;
    day.tm_hour = 12;
    // Gives the view a fixed time, so the expected date does not depend on the day the test runs.
    // The lambda is mutable because mktime may adjust the tm it is given.
    view->clock = [day]() mutable { return std::chrono::system_clock::from_time_t(std::mktime(&day)); };

    // The field's value at the record's top left; "||" and an unknown field are played as they are.
    const std::vector<std::string> texts{"TextOut(10,10,\"Arena by Sam, March 07, 2026 (March 07, 2026)\")",
                                         "TextOut(0,0,\"||\")", "TextOut(0,0,\"|Unknown|\")",
                                         "TextOut(0,0,\"Plain\")"};
    EXPECT_EQ(CallsNamed(*view, false, "TextOut"), texts);
    EXPECT_EQ(CallsNamed(*view, false, "DrawEdge"), std::vector<std::string>{"DrawEdge(0,0,800,1050,0x9,0xF)"});

    // The page's own flag hides it on screen; on paper only the design's setting counts.
    page->ShowTitleBlock = 0;
    // Two switches decide: the design's showTitleBlocks and the page's ShowTitleBlock. On screen
    // the page's flag is enough to hide the block; in print the same view still draws it.
    EXPECT_TRUE(CallsNamed(*view, false, "TextOut").empty());
    EXPECT_EQ(CallsNamed(*view, true, "TextOut"), texts);
    doc->showTitleBlocks = 0;
    EXPECT_TRUE(CallsNamed(*view, true, "TextOut").empty());
}

TEST_F(MapViewTest, TitleTokensAreReplacedWhereverTheyStand)
{
    doc->title = "Arena";
    doc->pathName = "/shows/arena.kdf";
    // The user's name is itself a token. Searching the replaced text again from its start would
    // find it over and over and never end.
    doc->currentUserName = "[USER]";
    page->title = "Stage";
    Show(1);
    // [FILE] gives the design's title, not the last part of its path, and [MAP] the page's title.
    // Tokens are matched by case and need their closing bracket, so "[date]" and "[FILE" stay as
    // they are.
    const std::pair<std::string, std::string> cases[] = {
        {"no token", "no token"},
        {"[PATH] [FILE] [MAP]", "/shows/arena.kdf Arena Stage"},
        {"[FILE][FILE]", "ArenaArena"},
        // A value that holds a token is put in once as it is: the expansion ends.
        {"by [USER]", "by [USER]"},
        {"[date] [FILE", "[date] [FILE"},
    };
    for (const auto& [text, expanded] : cases)
        EXPECT_EQ(view->ExpandTitleTokens(text), expanded) << text;
}

/// A device block with one input ("In", kind 4) and one output ("Out", kind 5) port.
struct TwoPortBlock : mapwin::cCVSControl, mapwin::MapDeviceBlock {
    explicit TwoPortBlock(std::string device) : path("", std::move(device), "")
    {
        // The order fixes the ports' indexes: 0 is "In" and 1 is "Out". The cable test picks its
        // ports by these numbers.
        AddPort(new mapwin::cCVSPort(0, 0, 4, "In"));
        AddPort(new mapwin::cCVSPort(0, 0, 5, "Out"));
    }
    int GetKind() const override { return mapwin::kMapDeviceBlock; }
    bool HasDevice() const override { return true; }
    const CAES24Path* DevicePath() const override { return &path; }
    CAES24Path path;
};

// Adds a scripted dialog host, so that a command which opens a dialog gets its answers from the
// test. Answers are queued before the command is sent, because the dialog runs inside it.
class MapViewCommandTest : public MapViewTest {
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        uikit::SetDialogHost(&dialogs);
    }
    void TearDown() override
    {
        // Taken out before the base tears down, because the host is a member of this fixture and
        // must not stay installed after it.
        uikit::SetDialogHost(nullptr);
        MapViewTest::TearDown();
    }
    // Asks the view as a menu would before it opens: the view is given the command and marks it
    // enabled or not.
    bool Enabled(uikit::CommandId id)
    {
        uikit::CommandUi ui(id);
        view->RouteUpdate(ui);
        return ui.Enabled();
    }
    /// Two switches on two-state values of the design that a law can bind in either order.
    std::vector<CCOMManagedAES24Link*> PlaceTwoSwitches()
    {
        // Collects the design's two-state values and tries each pair until the law table has a law
        // for it in both orders, then places one switch for each value. The result is empty if no
        // pair fits, which the caller has to check.
        std::vector<CCOMManagedAES24Link*> twoState;
        for (CCOMManagedAES24Link* v : doc->Network()->GetValues())
            if (auto* d = dynamic_cast<CCOMManagedDiscrete*>(v); d && d->stateCount == 2)
                twoState.push_back(v);
        for (std::size_t i = 0; i < twoState.size(); ++i)
            for (std::size_t j = i + 1; j < twoState.size(); ++j) {
                std::vector<CCOMManagedAES24Link*> pair{twoState[i], twoState[j]};
                // Either way round: reordering the page must not change what may be linked.
                const std::vector<CCOMManagedAES24Link*> reversed{pair[1], pair[0]};
                if (GetDesignLawTable().FindApplicable(pair, false).empty() ||
                    GetDesignLawTable().FindApplicable(reversed, false).empty())
                    continue;
                Place<TestSwitch>(*page, pair[0], {0, 100, 20, 120});
                Place<TestSwitch>(*page, pair[1], {30, 100, 50, 120});
                return pair;
            }
        return {};
    }
    void SelectAll()
    {
        // Sets the items' flags directly, so it works at any user level, also where the view would
        // refuse the click.
        for (diagram::CDiagramItem* item : page->Container().ItemList())
            item->selected = 1;
    }
    uikit::ScriptedDialogHost dialogs;
};

// The same two switches are tried first by a user above the page's design level and then by one at
// it. The second makes a link through two dialogs and takes it apart again.
TEST_F(MapViewCommandTest, LinkAndUnlinkNeedTheRightToDesignAndLinkingForgetsTheUndoHistory)
{
    const auto values = PlaceTwoSwitches();
    ASSERT_EQ(values.size(), 2u);
    page->designLevel = 2;
    doc->SetModifiedFlag(false);
    // A user who may not design is offered neither, and a command sent anyway does nothing.
    Show(3);
    // Both switches are selected, so the user's level is the only reason left for the commands to
    // be refused.
    SelectAll();
    EXPECT_FALSE(Enabled(mapwin::kCmdLink));
    EXPECT_FALSE(Enabled(mapwin::kCmdUnlink));
    view->RouteCommand(mapwin::kCmdLink);
    EXPECT_EQ(dialogs.Runs(), 0) << "no law was offered";
    EXPECT_EQ(values[0]->GetLinkGroup(), nullptr);

    Show(2);
    SelectAll();
    ASSERT_TRUE(Enabled(mapwin::kCmdLink));
    // An edit the history could undo, then the link: the history is empty after it.
    page->Container().SendToBack(dynamic_cast<mapwin::cCVSControl*>(page->Container().ItemList().back()));
    UndoHistory::Instance().Commit();
    ASSERT_TRUE(UndoHistory::Instance().CanUndo());
    // Linking opens two dialogs, and the answers are used in the order queued: the first picks the
    // top law of the list, the second accepts the roles.
    dialogs.Queue([](uikit::Dialog& d) {
        d.UserSelects(PickListDialog::kListId, 0);
        d.UserClicks(uikit::kIdOk);
    });
    // The law's roles as the dialog gives them.
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(uikit::kIdOk); });
    view->RouteCommand(mapwin::kCmdLink);
    ASSERT_NE(values[0]->GetLinkGroup(), nullptr);
    // Linked values share one group object, so comparing the pointers shows that they are in the
    // same link.
    EXPECT_EQ(values[1]->GetLinkGroup(), values[0]->GetLinkGroup());
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
    EXPECT_TRUE(doc->IsModified());

    // Unlink takes the selected controls' link apart.
    view->RouteCommand(mapwin::kCmdUnlink);
    // The switches were not selected again after linking, so the unlink worked on the selection
    // that was still there.
    EXPECT_EQ(values[0]->GetLinkGroup(), nullptr);
    EXPECT_EQ(values[1]->GetLinkGroup(), nullptr);
}

TEST_F(MapViewCommandTest, MapPreferencesSetThePagesLevelsOnlyOnOk)
{
    page->designLevel = 2, page->CopyLevel = 4, page->MoveLevel = 6, page->viewLevel = 8;
    doc->SetModifiedFlag(false);
    Show(3);
    EXPECT_FALSE(Enabled(mapwin::kCmdMapPreferences)) << "only a user who may design";
    // Sent although it is disabled: the command checks the level itself, so no sheet opens.
    view->RouteCommand(mapwin::kCmdMapPreferences);
    EXPECT_EQ(dialogs.Runs(), 0);

    Show(2);
    ASSERT_TRUE(Enabled(mapwin::kCmdMapPreferences));
    using Page = mapwin::cCVSViewPrefsSecurity;
    std::vector<int> shown;
    dialogs.QueueSheet([&](uikit::PropertySheet& sheet) {
        // The user turns to the Security page, after the Map page.
        sheet.SetActivePage(static_cast<int>(sheet.PageCount()) - 1);
        uikit::PropertyPage& security = sheet.Page(sheet.PageCount() - 1);
        // The combo boxes count from 0 and levels from 1, so entry 1 is Level 2. That is the
        // reason for the + 1 here, and for entry 8 standing for Level 9 below.
        for (int id : {Page::kDesignId, Page::kCopyFromId, Page::kMoveId, Page::kViewId})
            shown.push_back(security.CurSel(id) + 1);
        security.UserSelects(Page::kViewId, 8);
        sheet.PressCancel();
    });
    view->RouteCommand(mapwin::kCmdMapPreferences);
    EXPECT_EQ(shown, (std::vector<int>{2, 4, 6, 8})) << "the sheet shows the page's levels";
    EXPECT_EQ(page->viewLevel, 8) << "Cancel keeps them";
    EXPECT_FALSE(doc->IsModified());

    dialogs.QueueSheet([](uikit::PropertySheet& sheet) {
        // The user turns to the Security page, after the Map page.
        sheet.SetActivePage(static_cast<int>(sheet.PageCount()) - 1);
        uikit::PropertyPage& security = sheet.Page(sheet.PageCount() - 1);
        security.UserSelects(Page::kViewId, 8);
        // Entry 2 is Level 3, below copy-from's Level 4, so the page pulls it back to 4. The view
        // level chosen just before is in order and stays at 9.
        security.UserSelects(Page::kMoveId, 2);
        sheet.PressOk();
    });
    view->RouteCommand(mapwin::kCmdMapPreferences);
    EXPECT_EQ(page->designLevel, 2);
    EXPECT_EQ(page->CopyLevel, 4);
    EXPECT_EQ(page->MoveLevel, 4) << "pulled back to copy-from's level";
    EXPECT_EQ(page->viewLevel, 9);
    EXPECT_TRUE(doc->IsModified());
}

// The same entries are typed twice, first ended by Cancel and then by OK. Cancel comes first
// because it must leave the page unchanged, so the OK run starts from the same values.
TEST_F(MapViewCommandTest, TheMapPageShowsThePagesGridAndBackgroundAndOkStoresThem)
{
    using Map = mapwin::cCVSViewPrefsMap;
    mapwin::cCVSObjectList& objects = page->Container();
    objects.gridX = objects.gridY = 10;
    objects.dotX = objects.dotY = 2;
    objects.snapToGrid = 0;
    page->BackgroundColour = 0x123456;
    page->SolidColour = 1;
    page->ShowTitleBlock = 0;
    // Neither 13 nor 27 is a multiple of 20, so the fader must move when the spacing changes to
    // 20.
    Place<TestFader>(*page, Level(*doc), {13, 27, 53, 87});
    Show(1);

    std::vector<std::string> shown;
    auto edit = [&](bool ok) {
        dialogs.QueueSheet([&, ok](uikit::PropertySheet& sheet) {
            ASSERT_EQ(sheet.PageCount(), 2u);
            uikit::PropertyPage& map = sheet.Page(0);
            EXPECT_EQ(map.Caption(), "Map") << "the Map page comes first";
            // Read before anything is typed, so it holds what the sheet took from the page and not
            // the test's own entries.
            shown = {map.ItemText(Map::kGridSpacingId), map.ItemText(Map::kDisplayEveryId),
                     std::to_string(map.Check(Map::kSolidColourId)), std::to_string(map.Check(Map::kSnapToGridId))};
            map.UserTypes(Map::kGridSpacingId, "20");
            map.UserTypes(Map::kDisplayEveryId, "3");
            map.UserClicks(Map::kDisplayGridId);
            map.UserClicks(Map::kShowTitleBlockId);
            map.UserClicks(Map::kSnapToGridId);
            if (ok)
                sheet.PressOk();
            else
                sheet.PressCancel();
        });
        view->RouteCommand(mapwin::kCmdMapPreferences);
    };

    edit(false);
    EXPECT_EQ(shown, (std::vector<std::string>{"10", "2", "1", "0"}));
    EXPECT_EQ(objects.gridX, 10) << "Cancel keeps the page as it was";
    EXPECT_EQ(page->ShowTitleBlock, 0);

    edit(true);
    // One box sets the spacing both across and down; the dots work the same way through the box
    // for how often they are shown.
    EXPECT_EQ(std::make_pair(objects.gridX, objects.gridY), std::make_pair(20, 20));
    EXPECT_EQ(std::make_pair(objects.dotX, objects.dotY), std::make_pair(3, 3));
    // The click switched the grid off, and the saved setting follows the shown one, so both are 0.
    EXPECT_EQ(std::make_pair(objects.showGrid, objects.savedShowGrid), std::make_pair(0, 0));
    EXPECT_EQ(objects.snapToGrid, 1);
    EXPECT_EQ(page->ShowTitleBlock, 1);
    // The colour was not touched on the sheet, so OK must write back the one it was opened with.
    EXPECT_EQ(page->BackgroundColour, 0x123456u);
    EXPECT_EQ(objects.ItemList()[0]->ItemRect().left % 20, 0) << "a new spacing snaps the objects to it";
    EXPECT_EQ(objects.ItemList()[0]->ItemRect().top % 20, 0);
    EXPECT_TRUE(doc->IsModified());
}

/// A block whose pasted copy gets no device (the user cancels the new-device dialog).
struct DeclinedCopyBlock : TwoPortBlock {
    using TwoPortBlock::TwoPortBlock;
    bool HasDevice() const override { return hasDevice; }
    // Only copies lack a device; the original reports one, so it can be copied in the first place.
    // A copy made from a copy has none either, so it does not matter how often copying and pasting
    // clone the block.
    diagram::CDiagramItem* Clone() override
    {
        auto* copy = new DeclinedCopyBlock(path.GetDeviceName());
        copy->hasDevice = false;
        return copy;
    }
    diagram::CDiagramItem* Duplicate() override { return Clone(); }
    bool hasDevice = true;
};

TEST_F(MapViewCommandTest, APastedDeviceBlockThatGotNoDeviceIsLeftOut)
{
    mapwin::CCVSView& v = Show(1);
    mapwin::cCVSObjectList& objects = page->Container();
    auto* block = new DeclinedCopyBlock("Stage");
    block->SetRect({20, 20, 80, 60});
    objects.AddItem(block, {});
    SelectAll();
    v.RouteCommand(uikit::cmd::kEditCopy);
    v.RouteCommand(uikit::cmd::kEditPaste);
    ASSERT_EQ(objects.ItemList().size(), 1u);
    // The one item left is the original itself and not a copy that took its place.
    EXPECT_EQ(objects.ItemList()[0], block);
}

// The command adds the device to the design at once and then holds its block for placing, so a
// device can exist before its block is on the page. Giving up the placement must therefore also
// remove the device.
TEST_F(MapViewCommandTest, DeviceAddsADeviceAndPlacesItsBlockAndAnotherChoiceTakesTheDeviceOutAgain)
{
    testing_doc::FakeWindows windows;
    windows.pick = DeviceTypes().front();
    doc->SetWindows(&windows);
    // The view calls this maker for the block of a new device. The test's maker returns a plain
    // two-port block that keeps the device's name, so it can be compared below.
    mapwin::RegisterDeviceBlockMaker(
        [](const CAES24Path& device) { return new TwoPortBlock(device.GetDeviceName()); });
    mapwin::CCVSView& v = Show(1);
    const std::size_t devices = doc->Network()->GetDevices().size();
    ASSERT_TRUE(Enabled(view_cmd::kDevice));

    v.RouteCommand(view_cmd::kDevice);
    ASSERT_EQ(doc->Network()->GetDevices().size(), devices + 1);
    const CDEVDeviceInstance* added = doc->Network()->GetDevices().back();
    auto* block = dynamic_cast<TwoPortBlock*>(mapwin::CCVSView::ObjectBeingPlaced());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->path.GetDeviceName(), added->GetPath().GetDeviceName());
    // Until it is dropped, the block has a small rectangle at the origin.
    EXPECT_EQ(block->ItemRect(), (gfx::Rect{0, 0, 10, 10}));

    // The device came only to be placed: choosing something else takes it out of the design.
    v.RouteCommand(32807);
    EXPECT_EQ(doc->Network()->GetDevices().size(), devices);
    // The new choice has taken over: the block is gone along with its device, and a fader is being
    // placed instead.
    EXPECT_EQ(mapwin::CCVSView::ObjectBeingPlaced()->GetKind(), mapwin::kMapFader);

    // Outside Design the command asks nothing and leaves the design alone.
    v.RouteCommand(view_cmd::kOperate);
    // Cleared because the first command set it. If it is still false after the command, the user
    // was not asked for a device type.
    windows.asked = false;
    v.RouteCommand(view_cmd::kDevice);
    EXPECT_FALSE(windows.asked);
    EXPECT_EQ(doc->Network()->GetDevices().size(), devices);

    // The held object and the maker are shared beyond this test, and the windows object is local
    // to it, so all three are put back before the test ends.
    mapwin::CCVSView::CancelPlacing();
    mapwin::RegisterDeviceBlockMaker(nullptr);
    doc->SetWindows(nullptr);
}

/// Real device blocks of the design's devices on the page being viewed.
class DeviceBlockViewTest : public MapViewCommandTest {
protected:
    controls::cCVSDeviceBlock* PlaceBlock(mapwin::CCVSDataSet& on, const CDEVDeviceInstance& device, gfx::Rect r)
    {
        // The block is given only the device's path, which is how it finds the device and how a
        // rename can reach it.
        auto* block = new controls::cCVSDeviceBlock(device.Path);
        block->SetRect(r);
        on.Container().AddItem(block, {});
        return block;
    }
    void Answer(std::string text)
    {
        // The text is copied into the answer because the dialog runs later, after Answer has
        // returned.
        dialogs.Queue([text](uikit::Dialog& d) {
            d.UserTypes(RenameDialog::kEditId, text);
            d.UserClicks(uikit::kIdOk);
        });
    }
    static constexpr const char* kQuestion =
        "Deleting devices will permanently destroy configurations\nand related controls.\nAny information held "
        "on the clipboard will also be deleted.\n\nProceed anyway?";
};

// Deletes a lone control, then answers the question about a device block with No and with Yes.
// Only the last answer may change the design, and then it reaches further than the page shown: to
// the other page, the network and the clipboard.
TEST_F(DeviceBlockViewTest, DeletingADeviceBlockAsksThenTakesItsDeviceOutOfTheDesign)
{
    CDEVInfo& network = *doc->Network();
    CDEVDeviceInstance* device = network.GetDevices().front();
    // Copied now, since the device no longer exists when its name is looked up at the end.
    const std::string name = device->Path.GetText();
    const std::size_t devices = network.GetDevices().size();
    mapwin::CCVSView& v = Show(1);
    mapwin::cCVSObjectList& objects = page->Container();
    controls::cCVSDeviceBlock* block = PlaceBlock(*page, *device, {20, 20, 120, 80});
    ASSERT_EQ(block->Device(), device);
    auto* fader = Place<TestFader>(*page, Level(*doc), {150, 10, 180, 150});
    // The same device shown on another page of the design.
    auto* other = dynamic_cast<mapwin::CCVSDataSet*>(doc->NewMapPage());
    ASSERT_NE(other, nullptr);
    PlaceBlock(*other, *device, {20, 20, 120, 80});

    // A control alone goes without a question.
    objects.SelectItem(fader, 1, {});
    v.RouteCommand(view_cmd::kDelete);
    EXPECT_TRUE(ui.Boxes().empty());
    ASSERT_EQ(objects.ItemList().size(), 1u);
    // The fader was really deleted above, so a new one takes its place and the old pointer is not
    // used again.
    fader = Place<TestFader>(*page, Level(*doc), {150, 10, 180, 150});

    // No keeps everything: the blocks, the control beside them and the device.
    objects.SelectItem(block, 1, {});
    objects.SelectItem(fader, 1, {});
    ui.QueueAnswer(platform::MessageBoxResult::No);
    v.RouteCommand(view_cmd::kDelete);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, kQuestion);
    // No applies to the whole selection: the fader stays too, although it would have gone without
    // a question on its own.
    EXPECT_EQ(objects.ItemList().size(), 2u);
    EXPECT_EQ(network.GetDevices().size(), devices);

    // Yes: the device leaves the design, its blocks every page, the clipboard is emptied.
    objects.Copy(diagram::CDiagramClipboard::Instance(), {});
    ASSERT_FALSE(diagram::CDiagramClipboard::Instance().items.empty());
    ui.QueueAnswer(platform::MessageBoxResult::Yes);
    // The Delete key leads to the same question and the same result as the menu command, so this
    // round goes through the key.
    EXPECT_TRUE(v.OnKeyDown(diagram::kKeyDelete, 0));
    EXPECT_EQ(ui.Boxes().size(), 2u);
    EXPECT_TRUE(objects.ItemList().empty());
    EXPECT_TRUE(other->Container().ItemList().empty());
    EXPECT_EQ(network.GetDevices().size(), devices - 1);
    EXPECT_EQ(network.FindDeviceByPath(name), nullptr);
    EXPECT_TRUE(diagram::CDiagramClipboard::Instance().items.empty());
}

TEST_F(DeviceBlockViewTest, RenameDeviceRenamesWithUndoAndRefusesANameInUse)
{
    CDEVInfo& network = *doc->Network();
    ASSERT_GE(network.GetDevices().size(), 1u);
    CDEVDeviceInstance* device = network.GetDevices().front();
    CAES24Path foyer = device->Path;  // on the same network
    foyer.SetDeviceName("Foyer");
    // A second device with the name "Foyer" on the same network, so that the first rename below
    // meets a name already in use.
    CDEVDeviceInstance* second = network.CreateDevice(device->GetType()->Id, foyer);
    ASSERT_NE(second, nullptr);
    const std::string before = device->Path.GetText();
    mapwin::CCVSView& v = Show(1);
    controls::cCVSDeviceBlock* block = PlaceBlock(*page, *device, {20, 20, 120, 80});
    // Nothing is selected yet; the command needs a device block to work on.
    EXPECT_FALSE(Enabled(view_cmd::kRenameDevice));
    page->Container().SelectItem(block, 1, {});
    ASSERT_TRUE(Enabled(view_cmd::kRenameDevice));

    // A name another device has ends the command.
    Answer("Foyer");
    v.RouteCommand(view_cmd::kRenameDevice);
    // One message and no second dialog: the command ends after a refused name instead of asking
    // again.
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Device name is not unique");
    EXPECT_EQ(device->Path.GetText(), before);

    Answer("Desk");
    v.RouteCommand(view_cmd::kRenameDevice);
    EXPECT_EQ(device->Path.GetDeviceName(), "Desk");
    // The block on the page keeps a path of its own, which has to follow the rename or it would no
    // longer find its device.
    EXPECT_EQ(block->path.GetDeviceName(), "Desk");
    // A single undo brings back the whole old path.
    UndoHistory::Instance().Undo();
    EXPECT_EQ(device->Path.GetText(), before);

    // Cancel changes nothing.
    dialogs.Queue([](uikit::Dialog& d) { d.UserCancels(); });
    v.RouteCommand(view_cmd::kRenameDevice);
    EXPECT_EQ(device->Path.GetText(), before);
}

// A cable is read from a wire whose two ends are tied to ports of device blocks. Its ends are
// named by device and port: amp's port 1 gives "Amp/Out" and rack's port 0 gives "Rack/In".
TEST_F(MapViewCommandTest, TheKitListGetsTheCablesOfTheMapPages)
{
    auto* amp = new TwoPortBlock("Amp");
    auto* rack = new TwoPortBlock("Rack");
    page->Container().AddItem(amp, {});
    page->Container().AddItem(rack, {});
    auto* wire = new mapwin::cCVSWire;
    auto* path = new diagram::CDiagramWirePath;
    for (const auto& [item, port] : {std::pair{amp, 1}, std::pair{rack, 0}}) {
        // The vertex is tied to its block through both item and port. Its coordinates stay 0, 0,
        // since the cable's names do not come from them.
        auto* end = new diagram::CDiagramPortVertex(0, 0);
        end->item = item;
        end->port = item->ports[static_cast<std::size_t>(port)].get();
        path->Append(end);
    }
    wire->AddPath(path);
    page->Container().AddWire(wire, {});

    const std::vector<DesignCable> cables = doc->CollectCables();
    ASSERT_EQ(cables.size(), 1u);
    EXPECT_EQ(cables[0].from, "Amp/Out");
    EXPECT_EQ(cables[0].to, "Rack/In");
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

// Exports the same page three times: to a good file, into a folder that does not exist, and with
// the file dialog cancelled. Of these, only the second shows a message.
TEST_F(MapViewTest, TheHandleFileListsTheExportedObjectsQuotedAndSaysWhenItCannotWrite)
{
    CDEVInfo& network = *doc->Network();
    CDEVDeviceInstance* device = network.CreateDevice(773, CAES24Path("Net", "Stage", ""));
    ASSERT_NE(device, nullptr);
    CDEVConfigurationInstance* config = device->Configurations.at(0).get();
    CDEVProcessingObjectInstance* named = network.AddProcessingObject(300, config, device);
    CDEVProcessingObjectInstance* unnamed = network.AddProcessingObject(300, config, device);
    CDEVProcessingObjectInstance* kept = network.AddProcessingObject(300, config, device);
    ASSERT_TRUE(named && unnamed && kept);
    // Holds both quotes and a comma, the two characters that could break a quoted, comma-separated
    // line. Each inner quote must come out doubled.
    named->Label = "Lobby \"A\", left";
    // The third object keeps its flag unset, so it must not appear in the file.
    named->ExportFlag = unnamed->ExportFlag = true;
    doc->SetTitle("Show.v2.kdf");

    uikit::ScriptedCommonDialogs common;
    uikit::SetCommonDialogs(&common);
    const std::filesystem::path file = dir / "handles.hdl";
    // The answers are used in order, one for each run of the command; nullopt is the user pressing
    // Cancel.
    common.files = {file.string(), (dir / "missing" / "x.hdl").string(), std::nullopt};
    mapwin::CCVSView& shown = Show(1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(shown.RouteCommand(mapwin::view_cmd::kExportHandleFile));
    uikit::SetCommonDialogs(nullptr);

    ASSERT_EQ(common.fileRequests.size(), 3u);
    const uikit::FileDialogRequest& asked = common.fileRequests[0];
    EXPECT_FALSE(asked.open);
    EXPECT_EQ(asked.title, "Export Handles Info");
    EXPECT_EQ(asked.defaultExtension, "hdl");
    // The suggested name is the design's title cut at its first dot: "Show.v2.kdf" gives "Show",
    // not "Show.v2".
    EXPECT_EQ(asked.initialPath, "Show");
    const std::vector<std::uint8_t> bytes = Bytes(file);
    // One line for each object, in the order they were added: name and handle, both quoted, ended
    // by a carriage return and line feed. An object without a label is listed under the object
    // name from its path.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "\"Lobby \"\"A\"\", left\",\"" + std::to_string(named->Handle) + "\"\r\n\"" +
                  unnamed->GetPath().GetObjectName() + "\",\"" + std::to_string(unnamed->Handle) + "\"\r\n");
    ASSERT_EQ(ui.Boxes().size(), 1u) << "the folder that does not exist, and nothing on Cancel";
    EXPECT_EQ(ui.Boxes()[0].text, "Could not open file");
}

// Exports once for each name and once with Cancel. The ending decides what happens: ".wmf" writes
// the file, an enhanced metafile is refused with a message, and the other names write nothing and
// say nothing.
TEST_F(MapViewTest, ExportWritesThePageAsAPlaceableWindowsMetafileOnlyForAWmfName)
{
    Place<TestFader>(*page, Level(*doc), {10, 10, 40, 150});
    uikit::ScriptedCommonDialogs common;
    uikit::SetCommonDialogs(&common);
    // "page.Wmf" differs from the first name only in case and is still not written, while the
    // capitals in "page.EMF" do not keep it from getting its message.
    const std::vector<std::string> names{"page.wmf", "page.EMF", "page.txt", "page.Wmf"};
    for (const std::string& name : names)
        common.files.push_back((dir / name).string());
    common.files.push_back(std::nullopt);
    mapwin::CCVSView& shown = Show(1);
    // Runs one time more than there are names, for the Cancel queued last.
    for (std::size_t i = 0; i <= names.size(); ++i)
        ASSERT_TRUE(shown.RouteCommand(mapwin::view_cmd::kExportMetafile));
    uikit::SetCommonDialogs(nullptr);

    ASSERT_EQ(common.fileRequests.size(), names.size() + 1);
    EXPECT_FALSE(common.fileRequests[0].open);
    EXPECT_EQ(common.fileRequests[0].defaultExtension, "wmf");
    EXPECT_EQ(common.fileRequests[0].filter, "Windows MetaFiles (*.wmf)|*.wmf|Enhanced MetaFiles (*.emf)|*.emf||");
    const std::vector<std::uint8_t> bytes = Bytes(dir / "page.wmf");
    const gfx::Metafile picture = gfx::Metafile::FromFileBytes(bytes);
    EXPECT_EQ(picture.GetKind(), gfx::Metafile::Kind::Windows);
    gfx::Rect extent;
    page->Container().GetExtent(extent);
    // The box in the placeable header's units: the page's pixels at 96 to the inch.
    ASSERT_GT(picture.UnitsPerInch(), 0);
    // At 1440 units to the inch, for example, an extent of 96 pixels would become 1440 units. The
    // multiplication comes before the division, so whole numbers lose as little as possible.
    EXPECT_EQ(picture.Bounds(), (gfx::Rect{0, 0, extent.right * picture.UnitsPerInch() / 96,
                                           extent.bottom * picture.UnitsPerInch() / 96}));
    gfx::RecordingDeviceContext fromFile;
    // Playing the file back into a recording context shows that it holds drawing records and not
    // just a valid header.
    picture.Play(fromFile, picture.Bounds());
    EXPECT_FALSE(fromFile.Calls().empty()) << "the fader is drawn";
    for (const char* unwritten : {"page.EMF", "page.txt", "page.Wmf"})
        EXPECT_FALSE(std::filesystem::exists(dir / unwritten)) << unwritten;
    ASSERT_EQ(ui.Boxes().size(), 1u) << "only the enhanced metafile is refused aloud";
    EXPECT_EQ(ui.Boxes()[0].text, "Enhanced metafiles cannot be written: choose a Windows metafile (*.wmf).");
}

}  // namespace
}  // namespace korvalin::test
