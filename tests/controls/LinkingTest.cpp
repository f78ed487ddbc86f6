// Linking controls and the page operations: a link made over a value that is linked already,
// over one value twice or over an unbound control, a menu offering "Unlink" for controls of
// two links, roles given in the wrong order, or a cable counted twice or not at all in the kit
// list all change what a show's controls do or what is ordered for it.
#include "ControlFixture.h"

#include "diagram/CDiagramWire.h"
#include "document/SecurityDialogs.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/linking/CLinkControlsDialog.h"
#include "mapwin/linking/MapLinking.h"
#include "uikit/DialogHost.h"
#include "uikit/MenuTable.h"
#include "values/LawTable.h"
#include "values/Links.h"

#include <functional>

namespace korvalin::test {
namespace {

/// A link button as linking makes it: it keeps the link it was given.
struct TestLinkButton : mapwin::cCVSControl, mapwin::MapLinkTarget {
    int GetKind() const override { return mapwin::kMapLinkButton; }
    void SetLinkTarget(const Identity& link) override { target = link; }
    Identity target;
};

/// A device block showing `device` with ports of the kinds given, named "<kind>".
struct TestBlock : mapwin::cCVSControl, mapwin::MapDeviceBlock {
    // Ports are added in the order given, so a port's place in the list is the index that a wire
    // end uses later: in the cable test 0 is "In" (kind 4) and 1 is "Out" (kind 5).
    TestBlock(std::string device, std::vector<std::pair<int, std::string>> ports) : path("", std::move(device), "")
    {
        for (const auto& [kind, name] : ports)
            AddPort(new mapwin::cCVSPort(0, 0, kind, name));
    }
    int GetKind() const override { return mapwin::kMapDeviceBlock; }
    bool HasDevice() const override { return true; }
    const CAES24Path* DevicePath() const override { return &path; }
    // Only the middle part of the path is filled. DevicePath() hands out the address of this
    // member, so the pointer is good for as long as the block lives.
    CAES24Path path;
};

// Stands for the far end of a cable that leaves the page. The label is the text of that far end,
// and the single port, at index 0, says by its kind whether the far end is an input (4) or an
// output (5).
struct TestConnector : mapwin::cCVSControl, mapwin::MapPortConnector {
    TestConnector(int kind, std::string text) : label(std::move(text)) { AddPort(new mapwin::cCVSPort(0, 0, kind)); }
    int GetKind() const override { return mapwin::kMapPortConnector; }
    std::string GetLabel() const override { return label; }
    std::string label;
};

class LinkingTest : public ControlFixture {
protected:
    // The base fixture runs first because the steps after it use its network and its device. The
    // dialog host and the link button type must be in place before a test links anything, or no
    // script would answer the law list and the test would have no button class to find.
    void SetUp() override
    {
        ControlFixture::SetUp();
        uikit::SetDialogHost(&dialogs);
        mapwin::RegisterMapObjectType(mapwin::kMapLinkButton, [] { return new TestLinkButton; });
        // The two-state values of "Stage", then those of a second device "Foh".
        CDEVDeviceInstance* foh = network->CreateDevice(kProcessor, CAES24Path("", "Foh", ""));
        ASSERT_NE(foh, nullptr);
        network->RecomputeValueHandles();
        // The outer loop goes by device, so the switches of one device stay together whatever
        // order the network lists its values in: the first device's come first, Foh's after them.
        // The tests count on this when they take 0 and 1 as one pair and 2 and 3 as another.
        for (CDEVDeviceInstance* owner : {device, foh})
            for (CCOMManagedAES24Link* v : network->GetValues())
                if (auto* d = dynamic_cast<CCOMManagedDiscrete*>(v); d && v->GetDevice() == owner && d->stateCount == 2)
                    switches.push_back(v);
        // The tests index 0 to 3 without looking at the size, so a different count has to stop
        // them here.
        ASSERT_EQ(switches.size(), 4u);
    }
    // The host pointer refers to a member of this fixture, so it is taken back before the fixture
    // is destroyed. The base goes last, the reverse of SetUp().
    void TearDown() override
    {
        mapwin::UnregisterMapObjectType(mapwin::kMapLinkButton);
        uikit::SetDialogHost(nullptr);
        ControlFixture::TearDown();
    }

    /// Places switches bound to `values` and selects them all.
    void SelectSwitches(const std::vector<CCOMManagedAES24Link*>& values)
    {
        // Each switch is 20 wide and the step is 30, which leaves a gap of 10. The rectangles
        // never overlap, so a click at x 5 can hit only the first one.
        int x = 0;
        for (CCOMManagedAES24Link* value : values) {
            Place<TestSwitch>(value, {x, 100, x + 20, 120});
            x += 30;
        }
        Show();
        // This selects whatever is on the page, including objects a test placed before calling in.
        // The refusal cases rely on that to get a fader or a text object into the selection.
        for (diagram::CDiagramItem* item : page->ItemList())
            item->selected = 1;  // placing selects the object placed alone
    }
    /// The pick list answers with its first law.
    void PickFirstLaw()
    {
        dialogs.Queue([this](uikit::Dialog& d) {
            pickCaption = d.Caption();
            d.UserSelects(PickListDialog::kListId, 0);
            d.UserClicks(uikit::kIdOk);
        });
    }
    // The texts pile up over a whole test. A test with several cases must note the count
    // beforehand and compare just what came after it.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : ui.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    // The menu is built anew on each call, so it shows the selection as it is at that moment. An
    // empty result means that neither "Link" nor "Unlink" was offered.
    std::vector<uikit::MenuItem> LinkMenu()
    {
        std::vector<uikit::MenuItem> menu;
        mapwin::AddLinkMenuItem(*page, menu);
        return menu;
    }
    // The pointers still belong to the page and are of no use once it has been cleared.
    std::vector<TestLinkButton*> LinkButtons()
    {
        std::vector<TestLinkButton*> buttons;
        for (diagram::CDiagramItem* item : page->ItemList())
            if (auto* b = dynamic_cast<TestLinkButton*>(item))
                buttons.push_back(b);
        return buttons;
    }

    uikit::ScriptedDialogHost dialogs;
    std::vector<CCOMManagedAES24Link*> switches;
    std::string pickCaption;
};

TEST_F(LinkingTest, LinkingTheSelectionMakesAnEnabledLinkWithItsButton)
{
    SelectSwitches({switches[0], switches[1]});
    ASSERT_EQ(LinkMenu().size(), 1u);
    EXPECT_EQ(LinkMenu()[0].id, mapwin::kCmdLink);
    PickFirstLaw();

    ASSERT_TRUE(mapwin::LinkSelectedControls(*page));
    EXPECT_EQ(pickCaption, "Select a law to bind these controls");
    // The cast gives null both for a value in no group and for a group of another class, so the
    // check below covers both.
    auto* link = dynamic_cast<CLNKAssociation*>(switches[0]->GetLinkGroup());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(switches[1]->GetLinkGroup(), link);
    EXPECT_TRUE(link->IsEnabled());
    EXPECT_EQ(link->GetName(), "Ass0");
    ASSERT_EQ(LinkButtons().size(), 1u);
    // The button keeps the link's identity and not a pointer to it, so the two are compared by
    // identity.
    EXPECT_TRUE(LinkButtons()[0]->target.IsEqual(link->GetIdentity()));
    // The switches were placed at x 0 and x 30, so the button is expected at the left edge of the
    // leftmost one.
    EXPECT_EQ(LinkButtons()[0]->ItemRect().left, 0);

    // The linked pair now offers "Unlink", which dissolves the link.
    ASSERT_EQ(LinkMenu().size(), 1u);
    EXPECT_EQ(LinkMenu()[0].id, mapwin::kCmdUnlink);
    EXPECT_EQ(LinkMenu()[0].text, "Unlink");
    // Nothing is selected again after linking, so both the menu above and this call work on the
    // selection that linking left behind.
    mapwin::UnlinkSelectedControls(*page);
    EXPECT_EQ(switches[0]->GetLinkGroup(), nullptr);
    EXPECT_EQ(switches[1]->GetLinkGroup(), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LinkingTest, ASelectionThatCannotBeLinkedIsRefusedBeforeALawIsOffered)
{
    Identity name;
    // The second pair is linked directly through the law table, without the page. That gives the
    // cases a linked value to mix with free ones while switches[0] stays free.
    std::vector<CCOMManagedAES24Link*> linked{switches[2], switches[3]};
    ASSERT_NE(GetDesignLawTable().FindApplicable(linked, false).front()->CreateLinkFromLaw(name, linked, true, &registry),
              nullptr);
    // It has no value behind it, unlike the switches, and so stands for an object that cannot take
    // part in a link.
    struct TextObject : mapwin::cCVSControl {
        int GetKind() const override { return mapwin::kMapTextObject; }
    };
    const struct {
        const char* what;
        std::function<void()> place;
        // The boxes this case alone must raise, in order. The unbound object expects none: that
        // selection is refused without a message.
        std::vector<std::string> boxes;
    } cases[] = {
        {"one value twice", [&] { SelectSwitches({switches[0], switches[0]}); },
         {"One or more of the controls control the same quantity"}},
        {"one linked already", [&] { SelectSwitches({switches[0], switches[2]}); },
         {"One or more of the controls is already linked.\n Currently a control may only be linked in one group."}},
        {"a level and a switch",
         [&] {
             // The fader goes on the page first, and SelectSwitches() then selects it together
             // with the switch. The two values are distinct and free, so the refusal can come only
             // from the search for a law.
             Place<TestFader>(level, {100, 0, 120, 80});
             SelectSwitches({switches[0]});
         },
         {"No laws exist which can bind these controls"}},
        {"an unbound object",
         [&] {
             page->AddItem(new TextObject, {});
             SelectSwitches({switches[0], switches[1]});
         },
         {}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty page. The view is bound again after clearing, before new
        // objects are placed.
        page->Clear();
        page->BindView(&view);
        const std::size_t before = ui.Boxes().size();
        c.place();
        EXPECT_FALSE(mapwin::LinkSelectedControls(*page)) << c.what;
        const std::vector<std::string> boxes = Boxes();
        // Only the boxes raised since `before` are compared, as those of earlier cases are still
        // in the list.
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + static_cast<long>(before), boxes.end()), c.boxes) << c.what;
        // No answer is queued in this test, and the count of zero shows that the law list was
        // never opened.
        EXPECT_EQ(dialogs.Runs(), 0) << c.what;
        // switches[0] is part of the selection in each case, so finding it without a group shows
        // that a refusal leaves no half-made link behind.
        EXPECT_EQ(switches[0]->GetLinkGroup(), nullptr) << c.what;
    }
}

TEST_F(LinkingTest, CancellingTheLawLeavesTheControlsUnlinked)
{
    SelectSwitches({switches[0], switches[1]});
    // The answer is queued before linking starts. Cancelling has to end the operation before the
    // link or its button is made, which the two checks at the end look at separately.
    dialogs.Queue([](uikit::Dialog& d) { d.UserCancels(); });
    EXPECT_FALSE(mapwin::LinkSelectedControls(*page));
    EXPECT_EQ(switches[0]->GetLinkGroup(), nullptr);
    EXPECT_TRUE(LinkButtons().empty());
}

TEST_F(LinkingTest, OutsideDesignModeTheLinkIsMadeWithoutAButton)
{
    SelectSwitches({switches[0], switches[1]});
    page->SetMode(mapwin::kModeOperate, {0, 0});
    // The selection is set anew after the change of mode, so the test does not depend on whether
    // SetMode() keeps it.
    for (diagram::CDiagramItem* item : page->ItemList())
        item->selected = 1;
    PickFirstLaw();
    EXPECT_TRUE(mapwin::LinkSelectedControls(*page));
    EXPECT_NE(switches[0]->GetLinkGroup(), nullptr);
    EXPECT_TRUE(LinkButtons().empty());
}

TEST_F(LinkingTest, ControlsOfTwoLinksGetNeitherLinkNorUnlink)
{
    Identity name;
    // Makes two links, one over values 0 and 1 and one over 2 and 3. Selecting 0 and 2 then takes
    // one control from each: linking is out because both are linked, and unlinking because they
    // share no link.
    for (std::size_t i : {0u, 2u}) {
        std::vector<CCOMManagedAES24Link*> pair{switches[i], switches[i + 1]};
        GetDesignLawTable().FindApplicable(pair, false).front()->CreateLinkFromLaw(name, pair, true, &registry);
    }
    SelectSwitches({switches[0], switches[2]});
    EXPECT_TRUE(LinkMenu().empty());
    page->Clear();
    page->BindView(&view);
    Place<TestSwitch>(nullptr, {0, 0, 20, 20})->selected = 1;
    EXPECT_TRUE(LinkMenu().empty());  // an unbound control
    page->Clear();
    page->BindView(&view);
    // An empty selection differs from an unbound control: the "Link" entry is still there.
    ASSERT_EQ(LinkMenu().size(), 1u);  // nothing selected
    EXPECT_EQ(LinkMenu()[0].text, "Link");
}

TEST_F(LinkingTest, ARightClickOnSeveralSelectedControlsOffersLink)
{
    struct Menus : mapwin::MapWindowServices {
        bool RunPropertySheet(const std::string&, std::uint32_t, mapwin::ControlPages&) override { return false; }
        void TrackPopupMenu(int, int popup, gfx::Point, const std::function<void(uikit::MenuItem&)>& prepare) override
        {
            // The menu starts with one entry of its own. Whatever the page adds through `prepare`
            // therefore lands at index 1, where the test looks for it.
            shown = uikit::MenuItem::Popup("Multi", {uikit::MenuItem::Command(32819, "Properties...")});
            if (prepare)
                prepare(shown);
            popups.push_back(popup);
        }
        void SetPositionPanes(const std::string&, const std::string&) override {}
        void SetDocumentModified() override {}
        uikit::MenuItem shown;
        std::vector<int> popups;
    } menus;
    mapwin::SetMapWindowServices(&menus);
    SelectSwitches({switches[0], switches[1]});
    // The point (5, 105) lies inside the first switch, which covers 0 to 20 across and 100 to 120
    // down. Both switches are selected, so the menu for several objects is expected.
    page->HandleRButtonDown(0, {5, 105}, {0, 0});
    EXPECT_EQ(menus.popups, std::vector<int>{mapwin::kPopupMulti});
    ASSERT_EQ(menus.shown.items.size(), 2u);
    EXPECT_EQ(menus.shown.items[1].text, "Link");
    // The services pointer refers to a local object and must be taken back before that object goes
    // out of scope.
    mapwin::SetMapWindowServices(nullptr);
}

TEST_F(LinkingTest, TheRolesDialogOrdersTheValuesByRole)
{
    LawDefinition law;
    law.autoRoles = 0;
    law.roles = {LawRole::Discrete("Master", 2, 1, 1), LawRole::Discrete("Slave", 2, 1, 1)};
    // The vector is both input and result: the dialog offers these values, and a successful OK
    // rewrites the vector to one value per role. With three values for two roles, one has to drop
    // out.
    std::vector<CCOMManagedAES24Link*> values{switches[0], switches[1], switches[2]};
    mapwin::CLinkControlsDialog dialog(values, law);
    dialog.Initialise();
    EXPECT_EQ(dialog.Caption(), "Link controls");
    EXPECT_EQ(dialog.Items(mapwin::CLinkControlsDialog::kRoleList), (std::vector<std::string>{"Master", "Slave"}));
    ASSERT_EQ(dialog.Items(mapwin::CLinkControlsDialog::kControlList).size(), 3u);
    // -1 means that the role shown has no value yet. Initialise() hands out none by itself here.
    EXPECT_EQ(dialog.CurSel(mapwin::CLinkControlsDialog::kControlList), -1);

    dialog.UserSelects(mapwin::CLinkControlsDialog::kControlList, 2);  // Master: value 2
    dialog.UserSelects(mapwin::CLinkControlsDialog::kRoleList, 1);
    dialog.UserSelects(mapwin::CLinkControlsDialog::kControlList, 2);  // Slave takes value 2 from Master
    dialog.UserClicks(uikit::kIdOk);
    EXPECT_FALSE(dialog.IsEnded());  // Master has no value now
    dialog.UserSelects(mapwin::CLinkControlsDialog::kRoleList, 0);
    // Back on Master the list has no selection, which proves that the value moved to Slave and was
    // not shared between the two roles.
    EXPECT_EQ(dialog.CurSel(mapwin::CLinkControlsDialog::kControlList), -1);
    dialog.UserSelects(mapwin::CLinkControlsDialog::kControlList, 0);
    dialog.UserSelects(mapwin::CLinkControlsDialog::kRoleList, 1);
    EXPECT_EQ(dialog.CurSel(mapwin::CLinkControlsDialog::kControlList), 2);
    dialog.UserClicks(uikit::kIdOk);
    ASSERT_TRUE(dialog.IsEnded());
    EXPECT_EQ(values, (std::vector<CCOMManagedAES24Link*>{switches[0], switches[2]}));  // value 1 took no role

    // A role that no value fits can never be filled.
    law.roles.push_back(LawRole::Discrete("Other", 5, 1, 1));
    // Two values for three roles. The third role asks for 5 states where the switches have 2, so
    // its list stays empty and OK can never close the dialog.
    std::vector<CCOMManagedAES24Link*> three{switches[0], switches[1]};
    mapwin::CLinkControlsDialog stuck(three, law);
    stuck.Initialise();
    stuck.UserSelects(mapwin::CLinkControlsDialog::kRoleList, 2);
    EXPECT_TRUE(stuck.Items(mapwin::CLinkControlsDialog::kControlList).empty());
    stuck.UserClicks(uikit::kIdOk);
    EXPECT_FALSE(stuck.IsEnded());
}

TEST_F(LinkingTest, SelectionQueriesAndTheStatusBar)
{
    struct Panes : mapwin::MapWindowServices {
        bool RunPropertySheet(const std::string&, std::uint32_t, mapwin::ControlPages&) override { return false; }
        void TrackPopupMenu(int, int, gfx::Point, const std::function<void(uikit::MenuItem&)>&) override {}
        // Joins both panes into one string, so a single comparison covers their texts and the
        // order of the calls.
        void SetPositionPanes(const std::string& p, const std::string& s) override { shown.push_back(p + "|" + s); }
        void SetDocumentModified() override {}
        std::vector<std::string> shown;
    } panes;
    mapwin::SetMapWindowServices(&panes);
    TestSwitch* a = Place<TestSwitch>(mute, {10, 20, 40, 60});
    Place<TestFader>(level, {50, 20, 70, 60});
    Show();
    mapwin::ShowSelectionInStatusBar(*page);  // nothing selected: the panes stay
    a->selected = 1;
    mapwin::ShowSelectionInStatusBar(*page);
    mapwin::ClearStatusPositionAndSize();
    // The switch runs from 10 to 40 and from 20 to 60, so it is 30 wide and 40 high, and each
    // number is padded to three places. Just two entries show that the first call, with nothing
    // selected, sent nothing.
    EXPECT_EQ(panes.shown, (std::vector<std::string>{" 10, 20| 30x 40", "|"}));
    mapwin::SetMapWindowServices(nullptr);
}

TEST_F(LinkingTest, CablesAreCountedOnceWhicheverWayTheyWereDrawn)
{
    auto* amp = new TestBlock("Amp", {{4, "In"}, {5, "Out"}});
    auto* rack = new TestBlock("Rack", {{4, "In"}, {5, "Out"}});
    auto* toDesk = new TestConnector(4, "Desk/In 3");
    auto* fromStage = new TestConnector(5, "Stage/Out 1");
    auto* toHouse = new TestConnector(4, "//Main/FOH/In 2");  // a device path with its network
    for (mapwin::cCVSControl* object :
         std::initializer_list<mapwin::cCVSControl*>{amp, rack, toDesk, fromStage, toHouse})
        page->AddItem(object, {});
    // Builds a wire from pairs of item and port index. The vertices all sit at (0, 0), because
    // what joins an end to a device is its item and port pointers, not where it is drawn.
    const auto wire = [&](std::vector<std::pair<diagram::CDiagramItem*, int>> ends) {
        auto* w = new mapwin::cCVSWire;
        auto* path = new diagram::CDiagramWirePath;
        for (const auto& [item, port] : ends) {
            auto* end = new diagram::CDiagramPortVertex(0, 0);
            end->item = item;
            // The item goes on owning the port; the vertex merely points to it.
            end->port = item->ports[static_cast<std::size_t>(port)].get();
            path->Append(end);
        }
        w->AddPath(path);
        page->AddWire(w, {});
    };
    wire({{amp, 1}, {rack, 0}});       // output to input
    wire({{rack, 0}, {amp, 1}});       // the same, drawn from the input
    wire({{amp, 1}, {toDesk, 0}});     // to another page, drawn from the output
    wire({{rack, 0}, {fromStage, 0}});  // another page's cable: its mirror here, counted there
    wire({{amp, 0}, {rack, 0}});       // two inputs
    wire({{amp, 1}});                  // loose
    wire({{amp, 1}, {toHouse, 0}});

    std::vector<std::string> cables;
    for (const mapwin::CAES24PathPair& pair : mapwin::CollectDeviceConnections(*page))
        cables.push_back(pair.first.GetText() + " -> " + pair.second.GetText());
    // Seven wires give four cables. The first, second, third and last each count once and are
    // written output first, however they were drawn. The wire to Stage, the one between two inputs
    // and the loose one add nothing. "Amp/Out -> Rack/In" appears twice because two wires were
    // drawn there.
    EXPECT_EQ(cables, (std::vector<std::string>{"Amp/Out -> Rack/In", "Amp/Out -> Rack/In", "Amp/Out -> Desk/In 3",
                                                "Amp/Out -> //Main/FOH/In 2"}));
}

}  // namespace
}  // namespace korvalin::test
