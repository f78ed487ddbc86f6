// The map page: accepting the wrong kinds, clicks that reach a disabled or hidden control,
// z-order changes that undo to another order, settings pasted onto the wrong values, and
// stored pages that lose a field or silently skip an object all change a show's controls.
#include "ControlFixture.h"

#include "diagram/DiagramUndo.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSWire.h"
#include "model/CurrentDocument.h"
#include "uikit/MenuTable.h"

namespace korvalin::test {
namespace {

/// A control that counts the clicks it gets.
struct ClickCounter : mapwin::cCVSControl {
    explicit ClickCounter(int type) : type(type) {}
    int GetKind() const override { return type; }
    void OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point) override { ++clicks; }
    int type;
    int clicks = 0;
};

// Stands in for the map window: it records what the page asks for and plays the user, who changes
// the sheet through edit and closes it with the answer in ok.
struct RecordingMapServices : mapwin::MapWindowServices {
    bool RunPropertySheet(const std::string& caption, std::uint32_t mask, mapwin::ControlPages& p) override
    {
        captions.push_back(caption);
        masks.push_back(mask);
        // Copied before edit runs, so pages shows what the page loaded from the controls, while
        // edit works on the caller's own object and so can reach the controls.
        pages = p;
        if (edit)
            edit(p);
        return ok;
    }
    void TrackPopupMenu(int menuId, int popup, gfx::Point, const std::function<void(uikit::MenuItem&)>& prepare) override
    {
        menus.emplace_back(menuId, popup);
        uikit::MenuItem menu = uikit::MenuItem::Popup("", {uikit::MenuItem::Command(32814, "Add Wires")});
        if (prepare)
            prepare(menu);
        lastMenu = menu;
    }
    void SetPositionPanes(const std::string& position, const std::string& size) override { panes = {position, size}; }
    void SetDocumentModified() override { ++modified; }

    std::vector<std::string> captions;
    std::vector<std::uint32_t> masks;
    mapwin::ControlPages pages;
    std::function<void(mapwin::ControlPages&)> edit;
    bool ok = true;
    std::vector<std::pair<int, int>> menus;
    uikit::MenuItem lastMenu;
    std::pair<std::string, std::string> panes;
    int modified = 0;
};

class PageTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        mapwin::SetMapWindowServices(&services_);
    }
    void TearDown() override
    {
        // services_ is a member of this test and is destroyed with it, so the pointer handed out
        // in SetUp must be withdrawn first.
        mapwin::SetMapWindowServices(nullptr);
        ControlFixture::TearDown();
    }
    // The page takes new items in Design mode only, so call this before switching to Operate.
    ClickCounter* AddCounter(int type, gfx::Rect r)
    {
        auto* c = new ClickCounter(type);
        c->SetRect(r);
        page->AddItem(c, {});
        return c;
    }
    // Spells the z-order from bottom to top as left edges, each followed by a space, so the
    // controls need distinct left edges and an expected string ends in a space.
    std::string Order()
    {
        std::string s;
        for (diagram::CDiagramItem* item : page->ItemList())
            s += std::to_string(item->ItemRect().left) + " ";
        return s;
    }
    RecordingMapServices services_;
};

TEST_F(PageTest, AcceptedKindsFollowThePageFlags)
{
    mapwin::cCVSControl plain;
    EXPECT_EQ(page->AcceptsItem(&plain), 0);  // the plain control is never accepted
    EXPECT_EQ(page->AcceptsItem(nullptr), 0);
    ClickCounter block(mapwin::kMapDeviceBlock), preset(mapwin::kMapPresetButton), link(mapwin::kMapLinkButton),
        fader(mapwin::kMapFader), beyond(32);
    for (auto* c : {&block, &preset, &link, &fader})
        EXPECT_EQ(page->AcceptsItem(c), 1);
    EXPECT_EQ(page->AcceptsItem(&beyond), 0);
    // A macro window's page.
    page->acceptsDeviceBlocks = 0, page->acceptsGlobalControls = 0, page->acceptsLinkButtons = 0;
    for (auto* c : {&block, &preset, &link})
        EXPECT_EQ(page->AcceptsItem(c), 0);
    // None of the three flags governs the fader, so it is still taken.
    EXPECT_EQ(page->AcceptsItem(&fader), 1);
}

TEST_F(PageTest, OperateClicksPassDisabledControlsAndStopAtHiddenOnes)
{
    // Both faders fill the same rectangle and the one added later lies on top, so a press at {20,
    // 20} meets upper first. A result of 1 says only that the press was taken; the counts tell by
    // which control.
    auto* lower = AddCounter(mapwin::kMapFader, {10, 10, 60, 60});
    auto* upper = AddCounter(mapwin::kMapFader, {10, 10, 60, 60});
    auto* macroOnly = AddCounter(mapwin::kMapPresetButton, {100, 10, 150, 60});
    Show();
    page->SetMode(mapwin::kModeOperate, {0, 0});
    upper->operateDisabled = 1;
    EXPECT_EQ(page->HandleLButtonDown(0, {20, 20}, {}), 1);
    EXPECT_EQ(lower->clicks, 1);
    EXPECT_EQ(upper->clicks, 0);
    // Scrolled: the point moves with the offset.
    EXPECT_EQ(page->HandleLButtonDown(0, {15, 15}, {5, 5}), 1);
    EXPECT_EQ(lower->clicks, 2);
    upper->operateDisabled = 0;
    upper->visible = 0;  // hidden: swallows the click
    EXPECT_EQ(page->HandleLButtonDown(0, {20, 20}, {}), 1);
    EXPECT_EQ(lower->clicks, 2);
    EXPECT_EQ(page->HandleLButtonDown(0, {300, 200}, {}), 0);
    // The preset button got onto the page while its kind was accepted. Clearing the flag now must
    // also keep operate clicks from it, though {120, 20} lies inside its rectangle.
    page->acceptsGlobalControls = 0;
    EXPECT_EQ(page->HandleLButtonDown(0, {120, 20}, {}), 0);
    EXPECT_EQ(macroOnly->clicks, 0);
}

TEST_F(PageTest, ModesSetGridEditingAndWhatMayBeAdded)
{
    // savedShowGrid keeps the grid choice while Operate forces showGrid to 0; the return to Design
    // brings it back.
    page->savedShowGrid = 1;
    page->SetMode(mapwin::kModeOperate, {-1, -1});
    EXPECT_EQ(page->editable, 0);
    EXPECT_EQ(page->showGrid, 0);
    EXPECT_EQ(page->designMode, 0);
    page->AddItem(new ClickCounter(mapwin::kMapFader), {});  // refused outside Design mode
    EXPECT_TRUE(page->ItemList().empty());
    page->SetMode(mapwin::kModeDesign, {0, 0});
    EXPECT_EQ(page->showGrid, 1);
    EXPECT_EQ(page->editable, 1);

    // The empty page's pop-up by mode and flags.
    EXPECT_EQ(page->EmptyPagePopup(), mapwin::kPopupDesign);
    page->acceptsDeviceBlocks = 0;
    EXPECT_EQ(page->EmptyPagePopup(), mapwin::kPopupDesignNoDevices);
    page->acceptsGlobalControls = 0;
    EXPECT_EQ(page->EmptyPagePopup(), mapwin::kPopupDesignMinimal);
    // Both accept flags are still 0 from here on, yet the pop-up changes with the mode.
    page->SetMode(mapwin::kModeCopy, {-1, -1});
    EXPECT_EQ(page->EmptyPagePopup(), mapwin::kPopupOperateOnly);
    page->SetMode(mapwin::kModeOperate, {-1, -1});
    EXPECT_EQ(page->EmptyPagePopup(), mapwin::kPopupOperate);
    // DiagramToolMode() gives a reference to state outside this page, so the 0 would reach later
    // tests; the last line puts 3 there.
    diagram::DiagramToolMode() = 0;
    page->HandleRButtonDown(0, {300, 200}, {});
    EXPECT_EQ(services_.menus.back(), (std::pair{mapwin::kMenuPage, mapwin::kPopupOperate}));
    EXPECT_EQ(services_.lastMenu.items[0].check, 1);
    diagram::DiagramToolMode() = 3;
}

TEST_F(PageTest, ZOrderCommandsMoveAndUndoAsOneStep)
{
    mapwin::cCVSControl* c[4];
    for (int i = 0; i < 4; ++i) {
        c[i] = AddCounter(mapwin::kMapFader, {10 * i, 0, 10 * i + 5, 5});
    }
    // The four adds are committed and then dropped from the history, so that the loop at the end
    // stops at the first order instead of taking the controls off the page.
    diagram::CommitUndo();
    UndoHistory::Instance().Clear();
    EXPECT_EQ(Order(), "0 10 20 30 ");
    page->BringToFront(c[0]);
    EXPECT_EQ(Order(), "10 20 30 0 ");
    page->SendBackOne(c[3]);
    EXPECT_EQ(Order(), "10 30 20 0 ");
    page->SendToBack(c[2]);
    EXPECT_EQ(Order(), "20 10 30 0 ");
    page->BringForwardOne(c[1]);
    EXPECT_EQ(Order(), "20 30 10 0 ");
    page->BringForwardOne(c[0]);  // already on top
    EXPECT_EQ(Order(), "20 30 10 0 ");
    // One Undo takes back the move of c[1], so the command on c[0], which changed nothing, has
    // left no step behind.
    UndoHistory::Instance().Undo();
    EXPECT_EQ(Order(), "20 10 30 0 ");
    while (UndoHistory::Instance().CanUndo())
        UndoHistory::Instance().Undo();
    EXPECT_EQ(Order(), "0 10 20 30 ");
}

TEST_F(PageTest, SettingsCopyBetweenLikeControlsOnly)
{
    auto* source = Place<TestFader>(level, {10, 10, 40, 170});
    // The same parameter of a second device of the type.
    CDEVDeviceInstance* foyer = network->CreateDevice(kProcessor, CAES24Path("", "Foyer", ""));
    foyer->Live = 1;
    network->RecomputeValueHandles();
    CCOMManagedContinuous* other = nullptr;
    // Picks the value whose device is the second one and whose methodCode has 1 in its low 16
    // bits; the upper half is masked out. No match, or a value of another class, leaves null for
    // the assertion below.
    for (CCOMManagedAES24Link* v : network->GetValues())
        if (v->GetDevice() == foyer && (v->methodCode & 0xFFFF) == 1)
            other = dynamic_cast<CCOMManagedContinuous*>(v);
    ASSERT_NE(other, nullptr);
    auto* target = Place<TestFader>(other, {50, 10, 80, 170});
    auto* sw = Place<TestSwitch>(mute, {90, 10, 110, 30});
    Show();
    level->law.SetValue(-10.0);
    page->SelectItem(source, 1, {});
    page->CopySettings();
    // SelectItem with 1 adds to the selection, so the source has to be dropped by hand or the
    // paste would meet both faders.
    page->SelectItem(source, 0, {});
    page->SelectItem(target, 1, {});
    // Counted right before the paste, so that earlier traffic from setting up the controls does
    // not pass for its notification.
    const std::size_t before = host.sent.size();
    page->PasteSettings();
    EXPECT_EQ(other->law.GetValue(), -10.0);
    EXPECT_GT(host.sent.size(), before);  // full notification: the device hears of it

    page->SelectItem(target, 0, {});
    page->SelectItem(sw, 1, {});
    page->PasteSettings();
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Cannot copy settings between dissimilar controls");
}

TEST_F(PageTest, OnePropertySheetForTheSelection)
{
    auto* a = Place<TestFader>(level, {10, 10, 40, 170});
    auto* b = Place<TestSwitch>(mute, {50, 10, 70, 30});
    Show();
    a->colour = 0x0000FF;
    b->colour = 0xFF0000;
    page->SelectItem(a, 1, {});
    page->SelectItem(b, 1, {});
    // Only transparent is set, so it alone is written to both controls; the colour stays mixed in
    // the sheet and must not be forced on either.
    services_.edit = [](mapwin::ControlPages& p) { p.general.transparent.Set(1); };
    page->ShowSelectionProperties();
    EXPECT_EQ(services_.captions.back(), "Object Properties");
    // The sheet offers the bits that both masks share: 0x43 & 0x9 leaves 0x1.
    EXPECT_EQ(services_.masks.back(), 0x43u & 0x9u);
    EXPECT_TRUE(services_.pages.general.colour.Mixed());
    EXPECT_EQ(a->transparent, 1);
    EXPECT_EQ(b->transparent, 1);
    EXPECT_EQ(a->colour, 0x0000FFu);  // untouched fields keep each control's own
}

TEST_F(PageTest, WiresJoiningTwoOutputsOrBranchingAcrossMapsAreRed)
{
    struct Case {
        std::vector<std::vector<int>> paths;  // port kinds at the ends of each path (0: loose)
        bool valid;
        gfx::Colour line;
    };
    // Validity and colour are separate results: {4, 4} is valid and still red, while {2, 2} is red
    // because it is invalid. The last row puts {4, 5} and {1, 2} into one wire; each passes alone
    // in the rows above, but together they make the wire invalid.
    const Case cases[] = {
        {{{1, 2}}, true, 0},
        {{{2, 2}}, false, mapwin::cCVSWire::kInvalidLine},
        {{{4, 5}}, true, 0x8000},
        {{{4, 4}}, true, mapwin::cCVSWire::kInvalidLine},  // the red valid pair
        {{{4, 0}}, false, mapwin::cCVSWire::kInvalidLine},
        {{{4, 1}}, false, mapwin::cCVSWire::kInvalidLine},
        {{{4, 5}, {1, 2}}, false, mapwin::cCVSWire::kInvalidLine},
    };
    for (const Case& c : cases) {
        // Declared before the wire so that it is destroyed after it: the vertices hold plain
        // pointers to these ports.
        std::vector<std::unique_ptr<mapwin::cCVSPort>> ports;
        mapwin::cCVSWire wire;
        wire.paths.clear();
        for (const auto& ends : c.paths) {
            auto* path = new diagram::CDiagramWirePath;
            for (int kind : ends) {
                auto* v = new diagram::CDiagramPortVertex(0, 0);
                if (kind != 0) {
                    ports.push_back(std::make_unique<mapwin::cCVSPort>(0, 0, kind));
                    v->port = ports.back().get();
                }
                path->Append(v);
            }
            wire.AddPath(path);
        }
        wire.UpdateColours();
        EXPECT_EQ(wire.valid != 0, c.valid) << c.paths.size() << " " << c.paths[0][0] << c.paths[0][1];
        EXPECT_EQ(wire.lineColour, c.line) << c.paths[0][0] << c.paths[0][1];
    }
}

TEST_F(PageTest, AModifiedPageTellsTheDesign)
{
    // Outside a file's reading or writing, as in the running program.
    ASSERT_EQ(GetCurrentDocument(), nullptr);
    // The page sets its own flag and also passes the change on through the services, once for the
    // one call.
    page->OnModified(0);
    EXPECT_EQ(page->modified, 1);
    EXPECT_EQ(services_.modified, 1);
}

}  // namespace
}  // namespace korvalin::test
