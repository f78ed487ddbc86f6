// The page designer: a key sized, moved or cleared differently from what the face shows, or a
// page command that loses a page or leaves keys going nowhere, puts the wrong action under an
// engineer's finger on the panel.
#include "network/DeviceInstance.h"
#include "panel/designer/PageEditing.h"
#include "panel/designer/PanelItemDialogs.h"
#include "panel/designer/SimulationData.h"
#include "panel/designer/cSorbetView.h"
#include "widgets/RenameDialog.h"
#include "gfx/RecordingDeviceContext.h"
#include "platform/RecordingUiServices.h"
#include "uikit/DialogHost.h"
#include "uikit/Window.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin::test {
namespace {

using V = cSorbetView;

// Drives a real view over a device with two pages, "Main Menu" and "Mixer", through mouse points,
// keys and commands. Dialogs are answered by scripts queued beforehand, message boxes are
// recorded, and the two counters show which notices the view sent.
class PageDesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        uikit::SetDialogHost(&dialogs);
        device.AddPage("Main Menu", "Main Menu");
        device.AddPage("Mixer", "Mixer");
        // Lowered after the pages are added, so a 1 found by a test comes from the designer's own
        // work.
        device.NeedsLoad = 0;
        services.designChanged = [this] { ++designChanges; };
        Open();
    }
    void TearDown() override
    {
        // The host was built on the view, so it goes first; the global dialog and message hooks
        // are taken back afterwards, before the members they point to are destroyed.
        host.reset();
        view.reset();
        uikit::SetDialogHost(nullptr);
        platform::SetUi(nullptr);
    }
    // Builds the view anew. Tests that replace a hook in services call this again, so that the
    // view they use was constructed with that hook.
    void Open()
    {
        host.reset();
        view = std::make_unique<V>(device, services);
        // Belongs to the view, not to services, so it must be attached again for each new view;
        // done before the initial update, it also counts notices sent during that.
        view->pageControlsChanged = [this] { ++pageControlChanges; };
        host = std::make_unique<uikit::RecordingWindowHost>(*view, gfx::Size{520, 330});
        view->OnInitialUpdate();
    }
    void Click(gfx::Point p)
    {
        view->OnLButtonDown(0, p);
        view->OnLButtonUp(0, p);
    }
    void Drag(gfx::Point from, gfx::Point to)
    {
        view->OnLButtonDown(0, from);
        view->OnMouseMove(0, to);
        view->OnLButtonUp(0, to);
    }
    /// The page's element rectangles as the view lays them out before painting.
    PageRect Painted(int element)
    {
        // Drawing comes first because it lays out the rectangles that GetElementRect then reads
        // from the page.
        gfx::RecordingDeviceContext dc;
        view->OnDraw(dc);
        PageRect r{};
        GetElementRect(*view->CurrentPage(), element, r);
        return r;
    }
    void Answer(std::string text)
    {
        // Must be called before the command that opens the dialog, since the command runs it to
        // its end. Several answers are used in the order queued; the text is captured by value
        // because the script runs after this function has returned.
        dialogs.Queue([text](uikit::Dialog& d) {
            d.UserTypes(RenameDialog::kEditId, text);
            d.UserClicks(uikit::kIdOk);
        });
    }
    std::vector<std::string> Enabled() const
    {
        // The names come in tool order, so the lists compared with them must keep that order too.
        std::vector<std::string> names;
        for (int i = 0; i < V::kToolCount; ++i)
            if (!view->Tool(i).disabled)
                names.push_back(view->Tool(i).name);
        return names;
    }
    // The name must belong to a page of the device: the search result is dereferenced without a
    // check.
    CDEVPage& PageNamed(const std::string& name)
    {
        return **std::find_if(device.Pages.begin(), device.Pages.end(), [&](const auto& p) { return p->Name == name; });
    }

    platform::RecordingUiServices ui;
    uikit::ScriptedDialogHost dialogs;
    CDEVDeviceInstance device;
    PageDesignerServices services;
    // Neither counter is reset by Open, so tests that reopen the view compare against a value
    // taken just before the action.
    int designChanges = 0;
    int pageControlChanges = 0;
    std::unique_ptr<V> view;
    std::unique_ptr<uikit::RecordingWindowHost> host;
};

TEST_F(PageDesignerTest, ANewPageSplitsTheKeysEvenlyAndTheTitleAtTheValue)
{
    ASSERT_EQ(view->CurrentPage(), device.Pages[0].get());
    // Dividers are in view coordinates, where the page starts at x 50: 135 is page x 85 and 220 is
    // page x 170. The first three belong to the upper keys, the next three to the lower keys, the
    // last two to title and value.
    const int expectedX[V::kDividerCount] = {50, 135, 220, 50, 135, 220, 50, 220};
    for (int i = 0; i < V::kDividerCount; ++i)
        EXPECT_EQ(view->Divider(i).x, expectedX[i]) << "divider " << i;
    // Left, top, right, bottom in page coordinates: six keys, then title and value. 256 does not
    // divide by three, so the right column is 86 wide and the others 85.
    const PageRect expected[8] = {{0, 0, 85, 48},   {85, 0, 170, 48},   {170, 0, 256, 48}, {0, 80, 85, 128},
                                  {85, 80, 170, 128}, {170, 80, 256, 128}, {0, 48, 170, 80}, {170, 48, 256, 80}};
    for (int element = 0; element < 8; ++element)
        EXPECT_EQ(Painted(element), expected[element]) << "element " << element;
}

TEST_F(PageDesignerTest, ADividerDraggedPastItsLimitStopsThereAndTheDeviceNeedsLoading)
{
    // Divider 1 is the border between keys 0 and 1. It stops at 171, which is 49 short of divider
    // 2 at 220; in page coordinates the border lies at 171 - 50 = 121, leaving key 1 with 170 -
    // 121 = 49.
    Drag({135, 150}, {300, 150});
    EXPECT_EQ(view->Divider(1).x, 171);
    EXPECT_FALSE(view->Divider(1).pressed);
    const PageRect key0 = Painted(0), key1 = Painted(1);
    EXPECT_EQ(key0[2] - key0[0], 121);
    EXPECT_EQ(key1[2] - key1[0], 49);
    EXPECT_EQ(device.NeedsLoad, 1);

    // The page keeps where its dividers were: shown again, they come back there.
    view->ShowPage("Mixer");
    EXPECT_EQ(view->Divider(1).x, 135);
    view->ShowPage("Main Menu");
    EXPECT_EQ(view->Divider(1).x, 171);
}

TEST_F(PageDesignerTest, TheSelectedElementDecidesWhichToolsAreOpenAndMarked)
{
    // Key 0 stays empty. Keys 2 and 3 differ only in the preset's name: without one, the Page tool
    // is closed.
    CDEVPage& page = *view->CurrentPage();
    page.Keys[1].Kind = kKeyPage;
    page.Keys[1].PasswordStyle = 1;
    page.Keys[2].Kind = kKeyPreset;
    page.Keys[2].PresetName = "Show";
    page.Keys[3].Kind = kKeyPreset;
    page.Keys[4].Kind = kKeyDiscrete;
    page.Keys[5].Kind = kKeyStoreList;
    struct Case {
        gfx::Point at;
        std::vector<std::string> enabled;
        std::vector<std::string> marked;
    };
    // The page starts at (50,130) in the view, so (150,240) is page point (100,110), inside key 4.
    // The rows visit keys 0 to 5, then the title, the value, and a point outside the page that
    // selects nothing.
    const Case cases[] = {
        {{60, 150}, {"Page", "Preset", "Bitmap", "Simulate"}, {}},
        {{150, 150}, {"Page", "Preset", "Password", "Text", "Bitmap", "Simulate"}, {"Page", "Password"}},
        {{250, 150}, {"Page", "Preset", "Text", "Bitmap", "Simulate"}, {"Preset"}},
        {{60, 240}, {"Preset", "Text", "Bitmap", "Simulate"}, {"Preset"}},
        {{150, 240}, {"Action", "Text", "Bitmap", "Simulate"}, {}},
        {{250, 240}, {"Preset", "Action", "Text", "Bitmap", "Simulate"}, {"Preset"}},
        {{100, 190}, {"Text", "Bitmap", "Simulate"}, {}},
        {{250, 190}, {"Bitmap", "Simulate"}, {}},
        {{20, 100}, {"Bitmap", "Simulate"}, {}},
    };
    for (const Case& c : cases) {
        Click(c.at);
        std::vector<std::string> marked;
        for (int i = 0; i < V::kToolCount; ++i)
            if (view->Tool(i).marked)
                marked.push_back(view->Tool(i).name);
        EXPECT_EQ(Enabled(), c.enabled) << c.at.x << "," << c.at.y;
        EXPECT_EQ(marked, c.marked) << c.at.x << "," << c.at.y;
    }
}

TEST_F(PageDesignerTest, AToolRunsOnlyWhenReleasedOnItself)
{
    Click({60, 150});
    // A point on tool 0, "Page". Moving off it while the button is down lifts the tool again, and
    // the release out there runs no dialog.
    const gfx::Point page{405, 85};
    view->OnLButtonDown(0, page);
    EXPECT_TRUE(view->Tool(0).pressed);
    view->OnMouseMove(0, {405, 400});
    EXPECT_FALSE(view->Tool(0).pressed);
    view->OnLButtonUp(0, {405, 400});
    EXPECT_EQ(dialogs.Runs(), 0);

    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Page Properties");
        EXPECT_EQ(d.Items(CPanelTargetDialog::kCombo), (std::vector<std::string>{"None", "Main Menu", "Mixer"}));
        // Entry 0 is "None", so entry 2 is the device's second page.
        d.UserSelects(CPanelTargetDialog::kCombo, 2);
        d.UserClicks(uikit::kIdOk);
    });
    Click(page);
    const CDEVPageKey& key = view->CurrentPage()->Keys[0];
    EXPECT_EQ(key.Kind, kKeyPage);
    EXPECT_EQ(key.TargetPage, "Mixer");
    EXPECT_EQ(key.Label, "Mixer");
    EXPECT_EQ(designChanges, 1);
    EXPECT_TRUE(view->Tool(0).marked);
    EXPECT_FALSE(view->Tool(2).disabled);  // a page change may now ask for a password
}

TEST_F(PageDesignerTest, AKeysActionMovesOnlyToAnEmptyKeyAndTheRectanglesStay)
{
    CDEVPage& page = *view->CurrentPage();
    page.Keys[0].Kind = kKeyPage;
    page.Keys[0].TargetPage = "Mixer";
    page.Keys[4].Kind = kKeyEncoderValue;
    // Lays the page out first; rectangles copied before any painting would not be the ones shown.
    Painted(0);
    const auto rects = [&page] {
        std::vector<PageRect> r;
        for (const auto& key : page.Keys)
            r.push_back(key.Rect);
        return r;
    };
    const auto before = rects();

    Drag({60, 150}, {150, 240});  // onto an occupied key
    EXPECT_EQ(page.Keys[0].Kind, kKeyPage);
    Drag({60, 150}, {70, 150});  // onto itself
    EXPECT_EQ(page.Keys[0].Kind, kKeyPage);
    EXPECT_EQ(view->SelectedElement(), 0);

    Drag({60, 150}, {250, 240});
    EXPECT_EQ(page.Keys[0].Kind, kKeyNone);
    EXPECT_EQ(page.Keys[5].Kind, kKeyPage);
    EXPECT_EQ(page.Keys[5].TargetPage, "Mixer");
    EXPECT_EQ(view->SelectedElement(), 5);
    // The action moves from key to key, but a rectangle belongs to its position and must not
    // travel with it.
    EXPECT_EQ(rects(), before);
    EXPECT_EQ(device.NeedsLoad, 1);

    // Delete (and Backspace) clear the selected key's action; an empty key takes no key.
    EXPECT_TRUE(view->OnKeyDown(46, 0));
    EXPECT_EQ(page.Keys[5].Kind, kKeyNone);
    EXPECT_FALSE(view->OnKeyDown(8, 0));
    // Key 4 still has the action that refused the first drag, so Backspace finds something to
    // clear.
    Click({150, 240});
    EXPECT_TRUE(view->OnKeyDown(8, 0));
    EXPECT_EQ(page.Keys[4].Kind, kKeyNone);
}

TEST_F(PageDesignerTest, NewRefusesATakenNameUntilTheUserGivesAFreeOneOrCancels)
{
    // The first answer is taken by an existing page and raises the message box; with no box answer
    // queued the command carries on and asks again, using the second.
    Answer("Mixer");
    Answer("Effects");
    view->HandleOwnCommand(V::kCmdNewPage);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "There is already a page with this name. Please try again.");
    ASSERT_EQ(device.Pages.size(), 3u);
    EXPECT_EQ(device.Pages[2]->Name, "Effects");
    EXPECT_EQ(device.Pages[2]->Title, "Effects");
    EXPECT_EQ(device.Pages[2]->Device, &device);
    EXPECT_EQ(view->CurrentPage(), device.Pages[2].get());
    EXPECT_EQ(view->PageNames(), (std::vector<std::string>{"Main Menu", "Mixer", "Effects"}));
    EXPECT_EQ(view->PageSelection(), 2);
    EXPECT_TRUE(view->CanDeletePage());
    EXPECT_EQ(device.NeedsLoad, 1);

    // One dialog answer is enough here: cancelling the message box ends the command before the
    // name is asked again.
    Answer("Mixer");
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    view->HandleOwnCommand(V::kCmdNewPage);
    EXPECT_EQ(device.Pages.size(), 3u);
}

TEST_F(PageDesignerTest, RenameCarriesTheKeysGoingThereAndRefusesAnotherPagesName)
{
    PageNamed("Main Menu").Keys[2] = {};
    PageNamed("Main Menu").Keys[2].Kind = kKeyPage;
    PageNamed("Main Menu").Keys[2].TargetPage = "Mixer";
    view->ShowPage("Mixer");
    // The dialog opens with the current name. The script gives the other page's name, which is
    // refused; after Ok on the box, "Desk" answers the second dialog.
    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.ItemText(RenameDialog::kEditId), "Mixer");
        d.UserTypes(RenameDialog::kEditId, "Main Menu");
        d.UserClicks(uikit::kIdOk);
    });
    ui.QueueAnswer(platform::MessageBoxResult::Ok);
    Answer("Desk");
    view->HandleOwnCommand(V::kCmdRenamePage);
    EXPECT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(device.Pages[1]->Name, "Desk");
    // Renaming changes the name that keys refer to, while the title shown on the panel stays.
    EXPECT_EQ(device.Pages[1]->Title, "Mixer");
    EXPECT_EQ(device.Pages[0]->Keys[2].TargetPage, "Desk");
    EXPECT_EQ(view->PageNames(), (std::vector<std::string>{"Main Menu", "Desk"}));
    EXPECT_EQ(view->PageSelection(), 1);
}

TEST_F(PageDesignerTest, DeleteAsksThenClearsTheKeysThatWentToThePage)
{
    EXPECT_FALSE(view->CanDeletePage());  // the first page stays
    // For the first page the command stops before asking, so no message box appears.
    view->HandleOwnCommand(V::kCmdDeletePage);
    EXPECT_TRUE(ui.Boxes().empty());

    // The reference stays valid through the deletion because the key lies on the first page, and
    // the second is the one removed.
    CDEVPageKey& link = device.Pages[0]->Keys[3];
    link.Kind = kKeyPage;
    link.TargetPage = "Mixer";
    link.Label = "Mixer";
    view->ShowPage("Mixer");
    // This answer serves the first attempt, which must leave both pages; the second attempt gets
    // the recorder's default answer and goes through.
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    view->HandleOwnCommand(V::kCmdDeletePage);
    ASSERT_EQ(device.Pages.size(), 2u);
    EXPECT_EQ(ui.Boxes().back().text, "This will delete page \"Mixer\" permanently. Are you sure?");

    view->HandleOwnCommand(V::kCmdDeletePage);
    ASSERT_EQ(device.Pages.size(), 1u);
    EXPECT_EQ(link.Kind, kKeyNone);
    EXPECT_TRUE(link.Label.empty());
    EXPECT_EQ(view->CurrentPage(), device.Pages[0].get());
    EXPECT_EQ(view->PageNames(), std::vector<std::string>{"Main Menu"});
}

TEST_F(PageDesignerTest, AKeyWhoseGlobalPresetWasDeletedShowsUnassigned)
{
    services.globalPresetNames = [] { return std::vector<std::string>{"Show"}; };
    Open();
    CDEVPage& mixer = *device.Pages[1];
    // Label and preset name are set alike, so a cleared key can be told by either; a target page
    // is given to the combined kind alone.
    const auto key = [&](std::size_t k, std::int32_t kind, const char* preset) {
        mixer.Keys[k].Kind = kind;
        mixer.Keys[k].Label = mixer.Keys[k].PresetName = preset;
        mixer.Keys[k].TargetPage = kind == kKeyPageAndPreset ? "Main Menu" : "";
    };
    key(0, kKeyPreset, "Show");
    key(1, kKeyPreset, "Matinee");
    key(2, kKeyPageAndPreset, "Matinee");
    device.NeedsLoad = 0;
    const int before = designChanges;

    // Showing the page is what compares its presets with the list from the hook, in which
    // "Matinee" is absent.
    view->ShowPage("Mixer");
    EXPECT_EQ(mixer.Keys[0].Kind, kKeyPreset);
    EXPECT_EQ(mixer.Keys[0].PresetName, "Show");
    EXPECT_EQ(mixer.Keys[1].Kind, kKeyNone);
    EXPECT_TRUE(mixer.Keys[1].Label.empty());
    EXPECT_EQ(mixer.Keys[2].Kind, kKeyPage);  // still goes to its page, recalling nothing
    EXPECT_EQ(mixer.Keys[2].TargetPage, "Main Menu");
    EXPECT_TRUE(mixer.Keys[2].PresetName.empty());
    EXPECT_EQ(device.NeedsLoad, 1);
    // Two keys changed, yet the design is reported changed once for the whole page.
    EXPECT_EQ(designChanges, before + 1);
}

TEST_F(PageDesignerTest, PaintingShowsTheLcdTheSelectionAndThePagesTitle)
{
    Click({150, 240});
    gfx::RecordingDeviceContext dc;
    view->OnDraw(dc);
    const auto& calls = dc.Calls();
    const auto has = [&calls](const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    // The page area, 256 by 128, with its corner at (50,130).
    EXPECT_TRUE(has("FillRect(50,130,306,258,solid,0x008000)"));
    // The selected key 4: its page rectangle (85,80,170,128) moved by (50,130).
    EXPECT_TRUE(has("FillRect(135,210,220,258,solid,0x00FF00)"));
    // The title "Main Menu", framed, as the panel's font draws it at twice its size.
    const auto blits = dc.CallsNamed("DrawBitmap");
    ASSERT_FALSE(blits.empty());
    EXPECT_NE(blits[0].find(",and)"), std::string::npos) << blits[0];
    // The quotes are part of the search, so "Page" matches a text that is exactly this and not a
    // longer one.
    for (const char* label : {"\"1\"", "\"6\"", "\"Page\"", "\"Simulate\""})
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [label](const std::string& c) {
            return c.rfind("DrawText(", 0) == 0 && c.find(label) != std::string::npos;
        })) << label;
}

TEST_F(PageDesignerTest, SimulateRunsOnTheHooksDataAndEndsOnItsCommand)
{
    // A hook that returns false keeps the simulation from starting.
    services.prepareSimulation = [](CDEVDeviceInstance&, panel::PanelSimulator&) { return false; };
    Open();
    view->HandleOwnCommand(V::kCmdSimulate);
    EXPECT_FALSE(view->Simulating());

    int prepared = 0;
    services.prepareSimulation = [&prepared](CDEVDeviceInstance& d, panel::PanelSimulator& s) {
        ++prepared;
        return PreparePageLinksForSimulation(d, s);
    };
    Open();
    // Taken after Open, so notices from building the view do not count.
    const int before = pageControlChanges;
    view->HandleOwnCommand(V::kCmdSimulate);
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(view->Simulating());
    EXPECT_GT(pageControlChanges, before);
    Click({60, 150});
    EXPECT_EQ(view->SelectedElement(), kElementNone);  // the face is the simulator's meanwhile
    view->HandleOwnCommand(V::kCmdEndSimulation);
    EXPECT_FALSE(view->Simulating());
    EXPECT_FALSE(view->Simulator().Running());
}

TEST(PageEditing, MasksFollowTheKeysKind)
{
    struct Case {
        std::int32_t kind;
        std::string preset;
        std::int32_t passwordStyle;
        unsigned edit, set;
    };
    // Edit bits, as the tools above show them: 1 page, 2 preset, 4 password, 8 action, 16 text. A
    // page key gives 1 + 2 + 4 + 16 = 23; a preset key gives 19 with a name and 18 without. The
    // set mask uses the first three bits: a page key with a password style gives 1 + 4 = 5.
    const Case cases[] = {
        {kKeyNone, "", 0, 3, 0},       {kKeyPage, "", 0, 23, 1},       {kKeyPage, "", 1, 23, 5},
        {kKeyPageAndPreset, "x", 0, 23, 3}, {kKeyPageAndPreset, "x", 2, 23, 7}, {kKeyEncoderValue, "", 0, 16, 0},
        {kKeyDiscrete, "", 0, 24, 0},  {kKeyStoreList, "", 0, 26, 2},  {kKeyPreset, "x", 0, 19, 2},
        {kKeyPreset, "", 0, 18, 2},    {4, "", 0, 0, 0},               {8, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        CDEVPage page;
        page.Keys[0].Kind = c.kind;
        page.Keys[0].PresetName = c.preset;
        page.Keys[0].PasswordStyle = c.passwordStyle;
        EXPECT_EQ(GetEditMask(page, 0), c.edit) << c.kind;
        EXPECT_EQ(GetSetMask(page, 0), c.set) << c.kind;
    }
    CDEVPage page;
    // The title's mask is 0 although the view opens the Text tool for it, so that tool does not
    // depend on this mask there.
    EXPECT_EQ(GetEditMask(page, kElementTitle), 0u);
    EXPECT_EQ(GetElementKind(page, kElementValue), CDEVPage::kPageKind);
}

TEST(PageEditing, RenamingAlwaysMarksTheDeviceClearingOnlyWhenAKeyWent)
{
    CDEVDeviceInstance device;
    CDEVPage& page = *device.AddPage("A", "A");
    page.Keys[1].Kind = kKeyEncoderValue;  // no page change: its target is empty
    device.NeedsLoad = 0;
    RenameTargetPage(page, "Nowhere", "Else");
    // No key goes to "Nowhere", but the flag rises all the same; clearing, below, leaves it alone
    // when nothing matches.
    EXPECT_EQ(device.NeedsLoad, 1);
    device.NeedsLoad = 0;
    EXPECT_FALSE(ClearKeysTargeting(page, "Nowhere"));
    // The encoder key's empty target equals the empty name, so a match on the name alone would
    // wrongly clear it; the key's kind has to count as well.
    EXPECT_FALSE(ClearKeysTargeting(page, ""));
    EXPECT_EQ(page.Keys[1].Kind, kKeyEncoderValue);
    EXPECT_EQ(device.NeedsLoad, 0);
}

}  // namespace
}  // namespace korvalin::test
