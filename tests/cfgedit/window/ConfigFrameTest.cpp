// The configuration window without its window: what it shows of its device, the drop of
// classes, the resource check, the object commands, printing, and what happens when the
// device goes or changes while a check runs.
#include "ConfigFrameFixture.h"

#include "cfgedit/window/ControlPanelOpener.h"
#include "cfgedit/window/GridPreferencesDialog.h"
#include "diagram/DiagramUndo.h"
#include "uikit/DialogHost.h"
#include "uikit/PropertySheet.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/view/CCVSView.h"
#include "model/PossessionNotice.h"
#include "model/Possessor.h"
#include "uikit/CommonDialogs.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>

namespace korvalin::test {
namespace {

using namespace cfgwin;

/// The classes under every group of the tree.
std::vector<std::uint32_t> TreeClasses(const CCFGClassTreeCtrl& tree)
{
    // Goes just two levels down: a group gives no id of its own, and a class that stands under two
    // groups would come out twice. The ids keep the tree's order, which the coefficient test
    // relies on when it tries one class after another.
    std::vector<std::uint32_t> ids;
    for (const ClassTreeItem& group : tree.Roots())
        for (const ClassTreeItem& item : group.children)
            ids.push_back(item.classId);
    return ids;
}

TEST_F(ConfigFrameTest, OpensOnTheSelectedDeviceWithItsClassesAndTitle)
{
    // The side panes and tree expected below belong to a device with a program; without one the
    // frame opens compact, as a later test shows, so a wrong type stops the test here.
    ASSERT_TRUE(device->Type->DescriptorFlags & 1) << "a device with a program";
    Open();
    EXPECT_TRUE(frame->ShowsSidePanes());
    EXPECT_EQ(frame->ActiveView(), &view());
    EXPECT_EQ(frame->ControlPane().Title(), device->GetPath().GetText() + " - " + configuration().Name);
    EXPECT_EQ(frame->ControlPane().ConfigurationNames(), std::vector<std::string>{configuration().Name});
    // Pointers are compared, not contents: the view works on the configuration's own layout, so an
    // edit in the window is an edit of the device.
    EXPECT_EQ(view().Model(), configuration().Layout.get());
    const std::vector<std::uint32_t> classes = TreeClasses(frame->ObjectsPane().Tree());
    EXPECT_NE(std::find(classes.begin(), classes.end(), kGainClass), classes.end());
    EXPECT_NE(std::find(classes.begin(), classes.end(), kMixerClass), classes.end());
    // Groups and their classes stand in alphabetical order.
    const auto& roots = frame->ObjectsPane().Tree().Roots();
    EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end(), [](auto& a, auto& b) { return a.text < b.text; }));
}

TEST_F(ConfigFrameTest, ChoosingAnotherConfigurationShowsItsLayoutAndMarksTheDeviceForLoading)
{
    // Added after SetUp emptied the first configuration, so this one still has the port blocks a
    // new configuration starts with. They are the two items counted below.
    ASSERT_NE(device->AddConfiguration("Evening"), nullptr);
    RecordingLink link;
    // The link is a local of this test, so the registration has to be taken back before the test
    // returns; the last line does it.
    SetDeviceLink(&link);
    Open();
    Drop(kGainClass, {40, 40});
    // Cleared after the drop, which is an edit too: the 1 seen at the end can then come only from
    // the change of configuration.
    device->NeedsLoad = 0;
    int changes = 0;
    frame->ControlPane().changed = [&] { ++changes; };
    // Another window showing the device (the control ports') hears which configuration it is.
    struct OtherWindow : Possessor {
        using Possessor::Possessor;
        std::vector<std::string> chosen;
        bool OnNotify(Possession* possession, PossessionNotice& notice) override
        {
            // The kind is checked before the cast below, because only a name notice is known here
            // to carry the second text. Every other notice goes on to the base class.
            if (notice.kind != kNoticeNameSelected)
                return Possessor::OnNotify(possession, notice);
            chosen.push_back(static_cast<PossessionTextNotice&>(notice).secondText);
            return true;
        }
    } other(&registry);
    registry.Register(device, &other);
    frame->ControlPane().SelectConfiguration(1);
    EXPECT_EQ(other.chosen, std::vector<std::string>{"Evening"});
    // Released once its one notice has been read: the device outlives this local window and goes
    // on sending notices.
    registry.Release(device, &other);
    EXPECT_GE(link.offline, 1) << "the designer goes off-line";
    EXPECT_EQ(device->CurrentConfiguration, 1);
    EXPECT_EQ(view().Model(), device->Configurations[1]->Layout.get());
    const auto& shown = view().Model()->ItemList();
    // Two port blocks among two items: together the counts prove that the gain dropped into the
    // first configuration did not come along.
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), IsPortBlock), 2) << "its own channel blocks";
    EXPECT_EQ(shown.size(), 2u) << "and nothing of the other configuration";
    // The layout left behind lives on in its configuration, so it must no longer point at the
    // view, which now shows another model.
    EXPECT_EQ(dynamic_cast<CCFGLayoutModel&>(*device->Configurations[0]->Layout).View(), nullptr);
    EXPECT_EQ(frame->ControlPane().Title(), device->GetPath().GetText() + " - Evening");
    EXPECT_EQ(frame->ControlPane().SelectedConfiguration(), 1);
    EXPECT_EQ(device->NeedsLoad, 1);
    EXPECT_GT(changes, 0);
    SetDeviceLink(nullptr);
}

TEST_F(ConfigFrameTest, DeviceWithoutProgramShowsTheLayoutAloneAndReadOnly)
{
    // The frame takes the selected device when it is created, so the selection has to change
    // before Open. The fixture's `device` is still the 4700, and configuration() would give that
    // device's layout; this test therefore reads only what the view shows.
    network->SelectDevice(network->CreateDevice(kPanel, CAES24Path("Net", "Panel", "")));
    Open();
    EXPECT_TRUE(frame->Compact());
    EXPECT_FALSE(frame->ColumnBarMovable());
    ASSERT_NE(view().Model(), nullptr);
    EXPECT_EQ(view().Model()->readOnly, 1);
    uikit::CommandUi addWires(layout_cmd::kAddWires);
    view().RouteUpdate(addWires);
    EXPECT_FALSE(addWires.Enabled());
    // Nothing can be dropped on it, and no check runs.
    view().DropProcessingObject(kGainClass, {50, 50});
    // The view was called directly above because the fixture's Drop expects the list to grow by
    // one and would report a failure here.
    EXPECT_TRUE(view().Model()->ItemList().empty());
}

TEST_F(ConfigFrameTest, DroppedClassesBecomeObjectsAndUndoTakesThemAway)
{
    Open();
    // Counted rather than taken as zero. The boxes of the layout and the processing objects of the
    // configuration are two lists, and a drop must add to both.
    const std::size_t before = configuration().GetProcessingObjects().size();
    CCFGObjectBox* gain = Drop(kGainClass, {40, 40});
    Drop(kMixerClass, {200, 40});
    Drop(kGainClass, {400, 40});
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(configuration().GetProcessingObjects().size(), before + 3);
    EXPECT_NE(gain->GetObject(), nullptr);
    // Where it was dropped (snapped), sized for its texts.
    EXPECT_EQ(gain->ItemRect().left, 40);
    EXPECT_GT(gain->ItemRect().Width(), 0);
    // One undo for each drop: the box and its processing object go in a single step, so three
    // undos bring both lists back to where they began.
    for (int i = 0; i < 3; ++i)
        UndoHistory::Instance().Undo();
    EXPECT_TRUE(layout().ItemList().empty());
    EXPECT_EQ(configuration().GetProcessingObjects().size(), before);
}

// A view without a window of its own measures its boxes' texts on one context shared by every
// such view while the program runs: it keeps nothing of what it measured, however many boxes a
// long session drops.
TEST_F(ConfigFrameTest, TheSharedMeasuringContextKeepsNothingOfWhatItMeasured)
{
    Open();
    // The cast also proves the premise: with no real window behind it, the view measures on a
    // recording context, whose list of calls would grow with every text if nothing cleared it.
    auto* shared = dynamic_cast<gfx::RecordingDeviceContext*>(layout().MeasuringContext());
    ASSERT_NE(shared, nullptr);
    // A baseline and not zero, since the context is shared by the whole program and earlier tests
    // may have used it.
    const std::size_t kept = shared->Calls().size();
    // Twenty boxes in four rows of five, so that they do not all land on one spot: number 7, for
    // example, goes to x = 40 + 160 * 2 = 360 and y = 40 + 80 * 1 = 120.
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(Drop(kGainClass, {40 + 160 * (i % 5), 40 + 80 * (i / 5)}), nullptr) << i;
    EXPECT_EQ(shared->Calls().size(), kept);
}

TEST_F(ConfigFrameTest, EditsRunTheBackgroundCheckAndTheGaugeShowsItsResult)
{
    // Set before the window opens and unlike a likely default, so the period found on the timer
    // below must have come from this setting. SetUp and TearDown reset the services, so it does
    // not reach other tests.
    Services().responseSpeedMs = 750;
    Open();
    // Opening checked at once; the result reaches the gauge.
    DeliverChecks();
    EXPECT_FALSE(frame->ObjectsPane().Gauge().updating);
    // The reading for an empty layout is kept as the baseline, because the gauge need not stand at
    // 0 when nothing is placed.
    const int empty = frame->ObjectsPane().Gauge().value;

    // A wired path: only what the device's inputs feed is carried.
    CCFGPortBlock* in = PlacePin(true, "In1", {20, 100});
    CCFGPortBlock* out = PlacePin(false, "Out1", {500, 100});
    CCFGObjectBox* eq = Drop(kEqClass, {200, 100});
    WireByMouse(in, "In1", eq, "Input");
    WireByMouse(eq, "Output", out, "Out1");
    // The edits only arm the timer; no check starts until it fires. Meanwhile the gauge says that
    // its value is out of date.
    EXPECT_TRUE(layoutHost->TimerRunning(kResourceCheckTimer));
    EXPECT_EQ(layoutHost->TimerPeriod(kResourceCheckTimer), 750);
    EXPECT_TRUE(frame->ObjectsPane().Gauge().updating);
    EXPECT_EQ(frame->ObjectsPane().Gauge().Text(), "Updating...");
    // The host fires the timer on demand, so the test does not wait 750 ms. The true result also
    // confirms that the timer was still running.
    ASSERT_TRUE(layoutHost->FireTimer(kResourceCheckTimer));
    EXPECT_FALSE(layoutHost->TimerRunning(kResourceCheckTimer)) << "one shot";
    DeliverChecks();
    EXPECT_FALSE(frame->ObjectsPane().Gauge().updating);
    // Only the direction is tested: the actual load depends on the library's figures for the
    // equaliser.
    EXPECT_GT(frame->ObjectsPane().Gauge().value, empty);
}

TEST_F(ConfigFrameTest, CompileCompilesTheDeviceThroughTheCompileDialog)
{
    Open();
    CCFGPortBlock* in = PlacePin(true, "In1", {20, 100});
    CCFGPortBlock* out = PlacePin(false, "Out1", {500, 100});
    CCFGObjectBox* eq = Drop(kEqClass, {200, 100});
    WireByMouse(in, "In1", eq, "Input");
    WireByMouse(eq, "Output", out, "Out1");
    // Without the compile dialog the device compiles all the same.
    frame->ObjectsPane().RouteCommand(kCompileCommand);
    // The image made here also serves the next step, where the dialog must find it already thrown
    // away.
    EXPECT_FALSE(configuration().CompiledImage.empty());
    EXPECT_EQ(device->NeedsCompile, 0);
    // The dialog, when there is one, is given the device; the old image is gone first.
    std::vector<CDEVDeviceInstance*> compiled;
    // Runs inside the compile command, so the check for an empty image sees the state at the
    // moment the dialog takes over. This dialog compiles nothing; it just notes which device it
    // was given.
    Services().compile = [&](CDEVDeviceInstance& d) {
        EXPECT_TRUE(configuration().CompiledImage.empty());
        compiled.push_back(&d);
    };
    // Only the pane takes the command: the tool bar's Compile acts while the pane is active.
    frame->RouteCommand(kCompileCommand);
    // The frame passes a command to its active view, which after opening is the layout view, and
    // that one does not take Compile.
    EXPECT_TRUE(compiled.empty());
    frame->SetActiveView(&frame->ObjectsPane());
    frame->RouteCommand(kCompileCommand);
    EXPECT_EQ(compiled, std::vector<CDEVDeviceInstance*>{device});
}

TEST_F(ConfigFrameTest, ClosingTheWindowWhileACheckRunsLeavesTheLayoutWhole)
{
    Open();
    Drop(kGainClass, {40, 40});
    Drop(kGainClass, {200, 40});
    layoutHost->FireTimer(kResourceCheckTimer);  // a check is under way
    // Hosts and frame are destroyed here while the check may still be working on its own thread.
    // The object that runs the checks belongs to the fixture and outlives them, so the result does
    // arrive, with no window to show it.
    Close();
    DeliverChecks();  // its result finds no window
    // Reached through the configuration, because view() and layout() go through the frame, which
    // Close has destroyed.
    CCFGLayoutModel& kept = dynamic_cast<CCFGLayoutModel&>(*configuration().Layout);
    EXPECT_EQ(kept.ItemList().size(), 2u);
    EXPECT_EQ(kept.View(), nullptr);
    // Opened again, the window shows the same layout and checks it.
    Open();
    EXPECT_EQ(layout().ItemList().size(), 2u);
    DeliverChecks();
    EXPECT_FALSE(frame->ObjectsPane().Gauge().updating);
}

TEST_F(ConfigFrameTest, DeletingTheDeviceWhileACheckRunsEmptiesTheWindowAndClosesIt)
{
    Open();
    int closes = 0;
    // The pane only reports that its device is gone; closing the window is left to whoever set
    // this callback, which here counts the calls.
    frame->ControlPane().deviceGone = [&] { ++closes; };
    Drop(kGainClass, {40, 40});
    layoutHost->FireTimer(kResourceCheckTimer);
    ASSERT_TRUE(network->DeleteDevice(device));
    // The device has been destroyed, so neither this pointer nor configuration() may be used from
    // here on.
    device = nullptr;
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(view().Model(), nullptr);
    EXPECT_EQ(frame->Device(), nullptr);
    EXPECT_TRUE(frame->ObjectsPane().Tree().Roots().empty());
    // Painting after the device went draws no layout that left with it.
    gfx::RecordingDeviceContext dc;
    view().OnPaint(dc);
    // The check was started for a device that no longer exists; its late result must be dropped
    // without touching that device or the emptied window.
    DeliverChecks();
    uikit::CommandUi copy(layout_cmd::kCopy);
    view().RouteUpdate(copy);
    // With no model there is nothing a command could act on, so the update has to cope with the
    // null model and leave Copy disabled.
    EXPECT_FALSE(copy.Enabled());
}

TEST_F(ConfigFrameTest, ATypeChangeWhileACheckRunsShowsTheDevicesLayoutAgain)
{
    Open();
    Drop(kGainClass, {40, 40});
    layoutHost->FireTimer(kResourceCheckTimer);
    // The type's change may bring new layouts: the window follows the device's current one.
    auto replaced = std::make_unique<CDEVConfigurationInstance>("Second", configuration().ConfigurationDescriptor);
    // Built by hand instead of through AddConfiguration, so the link back to the device has to be
    // set here before the device takes ownership.
    replaced->Device = device;
    device->Configurations.push_back(std::move(replaced));
    device->CurrentConfiguration = 1;
    // The type itself stays as it is: the test changes the configurations and then sends the
    // notice by hand. The same notice object is used again for the second change.
    PossessionNotice changed(kNoticeDeviceTypeChanged);
    device->NotifyHolders(changed, nullptr, true, true);
    EXPECT_EQ(view().Model(), device->Configurations[1]->Layout.get());
    EXPECT_EQ(frame->ControlPane().Configuration(), device->Configurations[1].get());
    EXPECT_EQ(frame->ControlPane().SelectedConfiguration(), 1);
    // The check that was started on the first layout ends only now, when the window already shows
    // the second.
    DeliverChecks();
    // The first layout kept its box.
    EXPECT_EQ(dynamic_cast<CCFGLayoutModel&>(*device->Configurations[0]->Layout).ItemList().size(), 1u);

    // A change that replaces the shown configuration before telling the window.
    device->Configurations.erase(device->Configurations.begin() + 1);
    // The erase has already destroyed the configuration and layout that the window was showing.
    // When the notice arrives, the window must look up the current configuration from the device
    // and not go through the pointers it held.
    device->CurrentConfiguration = 0;
    device->NotifyHolders(changed, nullptr, true, true);
    EXPECT_EQ(view().Model(), device->Configurations[0]->Layout.get());
    gfx::RecordingDeviceContext dc;
    // Painting would go through any pointer left over from the destroyed layout, so it is the real
    // test that the view has let go of it.
    view().OnPaint(dc);
}

TEST_F(ConfigFrameTest, DeletingTheShownConfigurationWhileACheckRunsLeavesNothingDangling)
{
    ASSERT_NE(device->AddConfiguration("Evening"), nullptr);
    Open();
    frame->ControlPane().SelectConfiguration(1);
    Drop(kGainClass, {40, 40});
    // Starts a check on the very configuration that is about to be deleted, so that its result
    // comes back after its subject is gone.
    layoutHost->FireTimer(kResourceCheckTimer);
    // The configurations dialog deletes the configuration the window shows, layout and all;
    // the pane then shows the device's current one.
    ASSERT_TRUE(device->DeleteConfiguration(1));
    frame->ControlPane().ShowCurrentConfiguration();
    // configuration() is index 0, the only one left after the deletion.
    EXPECT_EQ(view().Model(), configuration().Layout.get());
    EXPECT_EQ(frame->ControlPane().ConfigurationNames().size(), 1u);
    gfx::RecordingDeviceContext dc;
    view().OnPaint(dc);
    // Delivered last: the result belongs to the deleted configuration and must not be applied to
    // the one now shown.
    DeliverChecks();
}

TEST_F(ConfigFrameTest, DeletingTheShownConfigurationFromTheWindowsOwnDialogMovesEveryPaneAtOnce)
{
    ASSERT_NE(device->AddConfiguration("Evening"), nullptr);
    Open();
    frame->ControlPane().SelectConfiguration(1);
    Drop(kGainClass, {40, 40});  // arms the check for a few seconds later
    ASSERT_TRUE(layoutHost->TimerRunning(kResourceCheckTimer));
    int dialogs = 0;
    // Plays the dialog from inside OnConfigurations: it deletes the shown configuration and
    // reports that through onDeleted while the pane's own call is still on the stack. The panes
    // have to move at that call, not when the dialog returns.
    Services().configurationsDialog = [&](CDEVDeviceInstance& d, int, const std::function<void()>& onDeleted) {
        ++dialogs;
        EXPECT_TRUE(d.DeleteConfiguration(1));
        onDeleted();
        // The dialog is still open: the window goes on checking and drawing meanwhile.
        EXPECT_EQ(view().Model(), configuration().Layout.get());
        EXPECT_EQ(frame->ControlPane().ConfigurationNames(), std::vector<std::string>{configuration().Name});
        // This timer was armed by the drop into the deleted configuration. When it fires now, it
        // must check the layout that is shown.
        layoutHost->FireTimer(kResourceCheckTimer);
        gfx::RecordingDeviceContext dc;
        view().OnPaint(dc);
        // The dialog ends with the index of the configuration to show, read after the deletion
        // because the indices have moved.
        return std::optional<int>(d.CurrentConfiguration);
    };
    frame->ControlPane().OnConfigurations();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(frame->ControlPane().Configuration(), &configuration());
    DeliverChecks();

    // A deletion by any other means (an undo, the design's automation) is heard as well.
    ASSERT_NE(device->AddConfiguration("Late"), nullptr);
    // Index 1 again, as "Evening" is gone and "Late" took its place.
    frame->ControlPane().SelectConfiguration(1);
    // Neither onDeleted nor ShowCurrentConfiguration is called this time, so the window can learn
    // of the deletion only from the device itself.
    ASSERT_TRUE(device->DeleteConfiguration(1));
    EXPECT_EQ(view().Model(), configuration().Layout.get());
    layoutHost->FireTimer(kResourceCheckTimer);
    gfx::RecordingDeviceContext dc;
    view().OnPaint(dc);
    DeliverChecks();
}

TEST_F(ConfigFrameTest, DeleteAsksForBoxesAndForgetsTheUndoHistory)
{
    Open();
    CCFGObjectBox* box = Drop(kGainClass, {40, 40});
    Select(box);
    // The answer is queued ahead because the question is asked, and answered, inside RouteCommand.
    ui.QueueAnswer(platform::MessageBoxResult::No);
    view().RouteCommand(layout_cmd::kDelete);
    EXPECT_EQ(layout().ItemList().size(), 1u);
    // An assertion that ends the test, because back() on an empty list would be undefined.
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Deleting a processing object cannot be undone. Continue anyway?");

    ui.QueueAnswer(platform::MessageBoxResult::Yes);
    // No new selection is needed: after the No the box is still there and still selected.
    view().RouteCommand(layout_cmd::kDelete);
    EXPECT_TRUE(layout().ItemList().empty());
    // The drop had left a step in the history, so an empty history shows that the deletion cleared
    // it and did not merely fail to add a step. Undoing past a deleted object would otherwise be
    // possible.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());

    // Locked elements are not deleted at all.
    Select(Drop(kGainClass, {40, 40}));
    view().RouteCommand(layout_cmd::kLockObjects);
    // The count before the command: a locked box must be passed over without even the question.
    const std::size_t asked = ui.Boxes().size();
    view().RouteCommand(layout_cmd::kDelete);
    EXPECT_EQ(layout().ItemList().size(), 1u);
    EXPECT_EQ(ui.Boxes().size(), asked);
}

TEST_F(ConfigFrameTest, DeletingAProcessingObjectWhileOnlineTellsTheUserTheDesignerGoesOffline)
{
    struct OnlineHost : CDEVNetworkHost {
        bool IsOnline() const override { return online; }
        bool Send(const DeviceMessage&) override { return true; }
        // StopComms changes what IsOnline reports, so the test can see below that the link was
        // really stopped.
        void StopComms() override { online = false; }
        bool online = false;
    } host;
    CDEVNetworkServices services(*network, host);
    SetDeviceLink(&services.DeviceLink());
    Open();
    // Dropped while the host is still off-line, so that the edit itself has no link to stop and
    // only the deletion is measured.
    Select(Drop(kGainClass, {40, 40}));
    // Online after the layout was made (and loaded).
    host.online = true;
    // Removes any boxes shown so far, since the whole list is compared below, order included.
    ui.Clear();
    // One answer is enough for two boxes: only the question depends on it.
    ui.QueueAnswer(platform::MessageBoxResult::Yes);
    view().RouteCommand(layout_cmd::kDelete);
    EXPECT_TRUE(layout().ItemList().empty());
    // The device's loaded program is stale: the link stops, and never without a word.
    EXPECT_FALSE(host.online);
    std::vector<std::string> texts;
    for (const auto& box : ui.Boxes())
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Deleting a processing object cannot be undone. Continue anyway?",
                                               "Going offline\n"}));
    SetDeviceLink(nullptr);
}

TEST_F(ConfigFrameTest, ADoubleClickOpensTheControlPanelOfABoxOrOfTheDeviceAtABlocksPage)
{
    // Opens nothing; it records owner and page of each request so that they can be compared with
    // the table below.
    struct Panels : ControlPanelOpener {
        void OpenControlPanel(CDEVInstanceBase& owner, std::size_t panelIndex) override
        {
            opened.emplace_back(&owner, panelIndex);
        }
        std::vector<std::pair<CDEVInstanceBase*, std::size_t>> opened;
    } panels;
    Open();
    CCFGObjectBox* gain = Drop(kGainClass, {40, 40});
    CCFGPortBlock* output = PlacePin(false, "Main", {300, 100});
    ASSERT_TRUE(gain && output);
    // A page other than 0, so that the block's own page can be told from the page 0 that a box
    // opens.
    output->PanelIndex = 2;
    // Three units in from the corner, so that the click hits the item itself and not its edge.
    auto inside = [](diagram::CDiagramItem* item) { return item->ItemRect().TopLeft() + gfx::Point{3, 3}; };

    view().OnLButtonDblClk(0, inside(gain));  // no opener yet: nothing opens, nothing breaks
    view().SetControlPanelOpener(&panels);
    // A box opens the panel of its own processing object at page 0. A port block has no panel of
    // its own, so it opens the device's at the page it names, here 2. A click on empty space opens
    // nothing.
    const struct {
        gfx::Point at;
        CDEVInstanceBase* owner;
        std::size_t page;
    } cases[] = {
        {inside(gain), gain->GetObject(), 0},
        {inside(output), device, 2},
        {{600, 500}, nullptr, 0},  // empty space
    };
    for (const auto& c : cases) {
        panels.opened.clear();
        view().OnLButtonDblClk(0, c.at);
        if (c.owner == nullptr) {
            EXPECT_TRUE(panels.opened.empty());
            continue;
        }
        ASSERT_EQ(panels.opened.size(), 1u);
        EXPECT_EQ(panels.opened[0].first, c.owner);
        EXPECT_EQ(panels.opened[0].second, c.page);
    }
    EXPECT_EQ(layout().ItemList().size(), 2u) << "a double click changes no layout";
}

TEST_F(ConfigFrameTest, NewPinsNeedUniqueNamesAndArePlacedByTheNextClick)
{
    Open();
    // One answer for each command, in order: "Left" is accepted, the second "Left" is taken, and
    // the empty one is too short. front() needs an entry, so "Right" is added before the fourth
    // command.
    std::deque<std::optional<std::string>> names{"Left", "Left", ""};
    Services().askName = [&](const std::string&, const std::string&) {
        auto name = names.front();
        names.pop_front();
        return name;
    };
    view().RouteCommand(layout_cmd::kNewOutput);
    // The command only prepares the element, which waits outside the layout until a click gives it
    // a place.
    ASSERT_NE(CCFGDeviceLayoutView::PendingElement(), nullptr);
    view().OnLButtonDown(0, {300, 100});
    view().OnLButtonUp(0, {300, 100});
    ASSERT_EQ(layout().ItemList().size(), 1u);
    EXPECT_EQ(layout().ItemList()[0]->GetKind(), CCFGOutputBlock::kKind);
    EXPECT_EQ(layout().ItemList()[0]->ItemRect().left, 300);
    EXPECT_EQ(CCFGDeviceLayoutView::PendingElement(), nullptr);

    // Inputs and outputs share one set of names, so an input may not be called what an output is
    // called.
    view().RouteCommand(layout_cmd::kNewInput);  // named like the output's pin
    EXPECT_EQ(ui.Boxes().back().text, "A port already has this name\n");
    view().RouteCommand(layout_cmd::kNewInput);
    EXPECT_EQ(ui.Boxes().back().text, "Ports must be assigned unique names of 1 or more characters\n");
    EXPECT_EQ(CCFGDeviceLayoutView::PendingElement(), nullptr);

    // Escape drops a waiting element; the next click goes to the layout.
    names.push_back("Right");
    view().RouteCommand(layout_cmd::kNewInput);
    ASSERT_NE(CCFGDeviceLayoutView::PendingElement(), nullptr);
    view().OnKeyDown(diagram::kKeyEscape, 0);
    EXPECT_EQ(CCFGDeviceLayoutView::PendingElement(), nullptr);
    EXPECT_EQ(layoutHost->Cursor(), kCursorAfterEscape);
}

TEST_F(ConfigFrameTest, ZOrderRenameExportAndLocate)
{
    Open();
    CCFGObjectBox* first = Drop(kGainClass, {40, 40});
    CCFGObjectBox* last = Drop(kGainClass, {200, 40});
    // Drops the steps of the two placements, so that the move to the front is the only thing the
    // later Undo can find.
    UndoHistory::Instance().Clear();
    Select(first);
    view().RouteCommand(layout_cmd::kBringToFront);
    // The list runs from back to front, so its last item is the one drawn on top.
    EXPECT_EQ(layout().ItemList().back(), first);
    // Commands that find the element already at the head or the tail move nothing and leave the
    // next Undo for the real move above.
    view().RouteCommand(layout_cmd::kBringForwardOne);
    view().RouteCommand(layout_cmd::kBringToFront);
    Select(last);
    // The first move has left the list as last, first. This box is thus already at the head, and
    // neither command may record a step.
    view().RouteCommand(layout_cmd::kSendBackOne);
    view().RouteCommand(layout_cmd::kSendToBack);
    EXPECT_EQ(layout().ItemList().front(), last);
    UndoHistory::Instance().Undo();
    EXPECT_EQ(layout().ItemList().front(), first);
    EXPECT_EQ(layout().ItemList().back(), last);
    // The single Undo used up the only step, which proves that the four idle commands added none.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());

    Services().askObjectName = [](const std::string& initial) {
        EXPECT_FALSE(initial.empty());
        return std::optional<std::string>("Lead Vocal");
    };
    Select(first);
    // Hidden on purpose, so that the 1 found below must have been set by the rename. Renaming also
    // exports the object, and the Export command then switches that off again.
    first->ShowName = 0;
    view().RouteCommand(layout_cmd::kRename);
    EXPECT_EQ(first->DisplayName(), "Lead Vocal");
    EXPECT_EQ(first->ShowName, 1);
    EXPECT_TRUE(first->GetObject()->ExportFlag);
    view().RouteCommand(layout_cmd::kExport);
    EXPECT_FALSE(first->GetObject()->ExportFlag);

    Services().askName = [](const std::string& prompt, const std::string&) {
        EXPECT_EQ(prompt, "Enter object to find");
        // Written in small letters although the object is "Lead Vocal": the search ignores case.
        return std::optional<std::string>("lead vocal");
    };
    // With nothing selected beforehand, the selection found below can only be the work of Locate.
    layout().DeselectAllExcept({}, nullptr);
    view().RouteCommand(layout_cmd::kLocate);
    EXPECT_EQ(first->selected, 1);
    Services().askName = [](const std::string&, const std::string&) { return std::optional<std::string>("Nobody"); };
    view().RouteCommand(layout_cmd::kLocate);
    EXPECT_EQ(ui.Boxes().back().text, "Object not found");
}

TEST_F(ConfigFrameTest, ImportedCoefficientsUpToTheFirstThatCannotBeRead)
{
    Open();
    // The first class with coefficients among the tree's.
    CCFGObjectBox* box = nullptr;
    // Drops one class after another until one has at least two coefficients, as many as are
    // compared below. The boxes tried before it stay in the layout; only the chosen one is
    // selected.
    for (std::uint32_t id : TreeClasses(frame->ObjectsPane().Tree())) {
        CCFGObjectBox* dropped = Drop(id, {40, 40});
        if (dropped && dropped->GetObject() && dropped->GetObject()->Coefficients.size() >= 2) {
            box = dropped;
            break;
        }
    }
    ASSERT_NE(box, nullptr) << "a class with coefficients";
    Select(box);
    // A reference to the object's own list, so each comparison below sees what the latest import
    // wrote there.
    auto& stored = box->GetObject()->Coefficients;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "cfgwin-coefficients";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "good.csv") << "2.0, -1.0\n";
    std::ofstream(folder / "bad.csv") << "0.25, 0.125, nonsense\n";
    std::ofstream(folder / "nan.csv") << "nan, 0.5\n";
    uikit::ScriptedCommonDialogs dialogs;
    uikit::SetCommonDialogs(&dialogs);
    // Each import takes the next file, so the order here is the order of the three commands.
    dialogs.files = {(folder / "good.csv").string(), (folder / "bad.csv").string(), (folder / "nan.csv").string()};

    view().RouteCommand(layout_cmd::kImportCoefficients);
    // Both numbers are divided by 2, which brings the larger to 1.0 and keeps their ratio: 2.0,
    // -1.0 becomes 1.0, -0.5. Coefficients are stored as the bits of a float, and these values are
    // exact in binary, so they can be compared for equality.
    EXPECT_EQ(std::bit_cast<float>(stored[0]), 1.0f);
    EXPECT_EQ(std::bit_cast<float>(stored[1]), -0.5f);
    // rfind from position 0 finds the text only at the very start, so this checks how the message
    // begins and leaves the rest open.
    EXPECT_EQ(ui.Boxes().back().text.rfind("Out of range coefficients!", 0), 0u);
    EXPECT_TRUE(configuration().CompiledImage.empty());

    // The numbers before the text are imported, and the import takes place without a word.
    const std::size_t boxes = ui.Boxes().size();
    view().RouteCommand(layout_cmd::kImportCoefficients);
    // Both numbers are in range already, so they are stored unscaled.
    EXPECT_EQ(std::bit_cast<float>(stored[0]), 0.25f);
    EXPECT_EQ(std::bit_cast<float>(stored[1]), 0.125f);
    EXPECT_EQ(ui.Boxes().size(), boxes);
    // A NaN ends the reading before any number: every coefficient is set to 0.
    view().RouteCommand(layout_cmd::kImportCoefficients);
    // The import before left 0.25 and 0.125 here, so the zeros were really written.
    EXPECT_EQ(std::bit_cast<float>(stored[0]), 0.0f);
    EXPECT_EQ(std::bit_cast<float>(stored[1]), 0.0f);
    EXPECT_EQ(ui.Boxes().size(), boxes);
    // The dialogs are a local of this test and must be unhooked before it returns.
    uikit::SetCommonDialogs(nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(ConfigFrameTest, ContextMenuSelectsWhatWasClickedAndOffersItsCommands)
{
    Open();
    CCFGObjectBox* box = Drop(kGainClass, {40, 40});
    // Clears whatever the drop left selected, so that the selection checked below is the menu's
    // doing.
    layout().DeselectAllExcept({}, nullptr);
    const gfx::Rect r = box->ItemRect();
    EXPECT_EQ(view().PrepareContextMenu({r.left + 5, r.top + 5}), kMenuObject);
    EXPECT_EQ(box->selected, 1);
    // Chosen in advance, because the menu opens and is answered inside OnRButtonDown.
    layoutHost->AnswerMenu(layout_cmd::kShowName);
    const int shown = box->ShowName;
    view().OnRButtonDown(0, {r.left + 5, r.top + 5});
    // Exactly one menu: PrepareContextMenu above selected the box and named the menu but did not
    // show it.
    ASSERT_EQ(layoutHost->MenusShown().size(), 1u);
    EXPECT_EQ(layoutHost->MenusShown()[0].text, "Object");
    EXPECT_NE(box->ShowName, shown);
    layoutHost->AnswerMenu(0);
    view().OnRButtonDown(0, {700, 500});
    EXPECT_EQ(layoutHost->MenusShown().back().text, "Nothing");
}

TEST_F(ConfigFrameTest, RestingOnAWireWithMeteringOnMovesTheProbeThere)
{
    RecordingLink link;
    SetDeviceLink(&link);
    Open();
    gfx::Point on;
    CCFGWire* wire = WireToMeter(on);
    ASSERT_NE(wire, nullptr);
    // The metering tick looks at where the pointer is now, so the host's cursor has to be put on
    // the wire as well as sending mouse moves.
    layoutHost->SetCursorOver(on);
    frame->ControlPane().SetMetering(true);
    EXPECT_TRUE(configuration().DynamicMetering);

    // The first tag on an unselected wire is sent. The second, with 02 in its top byte, is not,
    // and neither is the third, because its wire is selected.
    struct Case {
        std::uint32_t tag;
        bool selected;
        bool sent;
    } cases[] = {{0x00000123, false, true}, {0x02000456, false, false}, {0x00000789, true, false}};
    for (const Case& c : cases) {
        view().OnMouseMove(0, {0, 0});  // off the wire: the next rest is a new one
        view().OnTimer(kMeteringTimer);
        // Emptied after the tick off the wire, so that only what the rest on the wire sends is
        // counted.
        link.sent.clear();
        wire->SignalLocation = c.tag;
        wire->selected = c.selected ? 1 : 0;
        view().OnMouseMove(0, on);
        view().OnTimer(kMeteringTimer);
        view().OnTimer(kMeteringTimer);  // resting on: sent once
        ASSERT_EQ(link.sent.size(), c.sent ? 1u : 0u) << std::hex << c.tag;
        if (c.sent) {
            EXPECT_EQ(link.sent[0].type, kMessageProbePoint);
            EXPECT_EQ(link.sent[0].to, device->BaseHandle);
            EXPECT_EQ(link.sent[0].payload, ProbePayload(c.tag));
            EXPECT_EQ(layoutHost->Cursor(), kCursorProbeWaiting);
            // Level 47 shows cursor 5: the scale of 0 to 100 is rounded to the nearest ten, where
            // cutting off would give 4.
            view().ShowProbeLevel(47);
            view().OnTimer(kMeteringTimer);
            EXPECT_EQ(layoutHost->Cursor(), kLevelCursors[5]);
        }
    }
    SetDeviceLink(nullptr);
}

TEST_F(ConfigFrameTest, TheLevelTheDeviceMeasuresAtTheProbeShowsInTheCursor)
{
    struct OnlineHost : CDEVNetworkHost {
        bool IsOnline() const override { return true; }
        bool Send(const DeviceMessage&) override { return true; }
    } online;
    CDEVNetworkServices services(*network, online);
    // Two separate ends: this link records the probe message sent to the device, while the
    // services above hold the subscription and take in the reported level.
    RecordingLink link;
    SetDeviceLink(&link);
    Open();
    CCOMManagedContinuous* probe = device->GetDeviceValue();
    ASSERT_NE(probe, nullptr);
    // The view listens to the device's own value object, so a report that reaches the object
    // reaches the cursor too.
    EXPECT_EQ(view().ProbeMeterValue(), probe);
    gfx::Point on;
    CCFGWire* wire = WireToMeter(on);
    ASSERT_NE(wire, nullptr);
    wire->SignalLocation = 0x00000123;
    layoutHost->SetCursorOver(on);
    frame->ControlPane().SetMetering(true);
    view().OnMouseMove(0, on);
    view().OnTimer(kMeteringTimer);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(layoutHost->Cursor(), kCursorProbeWaiting);
    const auto& listened = services.ExplicitSubscriptions();
    EXPECT_NE(std::find(listened.begin(), listened.end(), probe), listened.end())
        << "the probe's level is subscribed while the pointer rests on the wire";

    // The level in dB as the device reports it (-30 to +20 over positions 0 to 100), and the
    // cursor of the level shown at the next tick.
    for (auto [db, index] : {std::pair{-30.0f, 0}, {-28.0f, 0}, {-27.5f, 1}, {-7.5f, 5}, {17.0f, 9}, {20.0f, 10}}) {
        // Each dB is two positions, and each cursor covers ten, rounded: -28 dB gives (-28 + 30) *
        // 2 = 4 and cursor 0, -27.5 dB gives 5 and already cursor 1, and 17 dB gives 94 and cursor
        // 9.
        const std::uint32_t word = std::bit_cast<std::uint32_t>(db);
        // The float travels as its four bytes, highest first, whatever the order of the machine:
        // -28.0 is C1 E0 00 00.
        const std::uint8_t bytes[] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                      static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
        services.OnValueReport(device->BaseHandle, probe->GetValueKey(), bytes, sizeof bytes);
        // The index changes with the report itself, but the cursor is set only by the tick that
        // follows.
        EXPECT_EQ(view().ProbeLevelIndex(), index) << db;
        view().OnTimer(kMeteringTimer);
        EXPECT_EQ(layoutHost->Cursor(), kLevelCursors[index]) << db;
    }
    SetDeviceLink(nullptr);
}

TEST_F(ConfigFrameTest, GridPreferencesTakeBothStepsAndRefuseOutOfRange)
{
    Open();
    CCFGObjectBox* box = Drop(kGainClass, {40, 40});
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    std::vector<std::string> refused;
    // Queued before the command, as the dialog runs from opening to closing inside RouteCommand.
    // The refused text is kept in a list outside, whose size later shows that the script ran.
    dialogs.Queue([&](uikit::Dialog& d) {
        d.UserTypes(GridPreferencesDialog::kSpacingId, "101");
        d.UserClicks(uikit::kIdOk);  // refused: the dialog stays open
        refused.push_back(ui.Boxes().empty() ? "" : ui.Boxes().back().text);
        d.UserTypes(GridPreferencesDialog::kSpacingId, "25");
        d.UserTypes(GridPreferencesDialog::kEveryId, "2");
        d.UserClicks(GridPreferencesDialog::kDisplayId);
        d.UserClicks(uikit::kIdOk);
    });
    view().RouteCommand(layout_cmd::kPreferences);
    uikit::SetDialogHost(nullptr);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_FALSE(refused[0].empty());
    // The one spacing typed goes to both directions, and so does the one dot step.
    EXPECT_EQ(std::make_pair(layout().gridX, layout().gridY), std::make_pair(25, 25));
    EXPECT_EQ(std::make_pair(layout().dotX, layout().dotY), std::make_pair(2, 2));
    EXPECT_EQ(layout().showGrid, 0);
    // 40 is no multiple of 25 (the remainder is 15), so the box must have been moved for this to
    // hold.
    EXPECT_EQ(box->ItemRect().left % 25, 0) << "every element snapped to the new grid";
    // "Grid On/Off" switches snapping only.
    view().RouteCommand(layout_cmd::kGridOnOff);
    EXPECT_EQ(layout().snapToGrid, 0);
    EXPECT_EQ(layout().dotX, 2);
}

TEST_F(ConfigFrameTest, PropertiesOfABoxShowItsOptionsAndCoefficients)
{
    Open();
    CCFGObjectBox* eq = Drop(kEqClass, {40, 40});
    Select(eq);
    uikit::CommandUi properties(layout_cmd::kProperties);
    view().RouteUpdate(properties);
    ASSERT_TRUE(properties.Enabled()) << "the equaliser has options";
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    // Stays 0 if no sheet opens, which matches neither of the page counts allowed below.
    std::size_t pages = 0;
    dialogs.QueueSheet([&](uikit::PropertySheet& sheet) {
        pages = sheet.PageCount();
        sheet.PressOk();
    });
    // A made-up image, there only so that its removal can be seen: without it the list would be
    // empty from the start.
    configuration().CompiledImage = {1, 2, 3};
    view().RouteCommand(layout_cmd::kProperties);
    uikit::SetDialogHost(nullptr);
    // The options always have their page; the coefficients add a second one only when the object
    // has some.
    EXPECT_EQ(pages, eq->GetObject()->Coefficients.empty() ? 1u : 2u);
    EXPECT_TRUE(configuration().CompiledImage.empty()) << "the device compiles afresh";
    // The drop had left a step, so pressing OK in the sheet has cleared the history.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
}

TEST_F(ConfigFrameTest, PrintsAsManyPagesAsTheLayoutNeeds)
{
    Open();
    // A page of 1000 x 800 printer pixels at 100 dots per inch is 1000 x 800 layout units.
    EXPECT_EQ(view().PreparePrinting({1000, 800}, {100, 100})->PageCount(), 1) << "empty layout";
    CCFGObjectBox* box = Drop(kGainClass, {40, 40});
    box->SetRect({2400, 900, 2500, 960});  // 2.5 pages wide, 1.2 high
    // The rectangle was set on the item directly, so the layout is told to measure itself again
    // before the pages are counted.
    layout().UpdateExtent();
    const auto tiling = view().PreparePrinting({1000, 800}, {100, 100});
    ASSERT_TRUE(tiling);
    // The box ends at x = 2500 and y = 960: 2500 / 1000 rounds up to 3 columns and 960 / 800 to 2
    // rows.
    EXPECT_EQ(tiling->columns, 3);
    EXPECT_EQ(tiling->rows, 2);
    gfx::RecordingDeviceContext dc;
    // The last of the 3 x 2 pages is the bottom right one, from x = 2000 and y = 800, which is
    // where the box lies. A page with nothing on it would prove little.
    view().PrintPage(dc, *tiling, 6, {1000, 800});
    EXPECT_FALSE(dc.Calls().empty());
}

}  // namespace
}  // namespace korvalin::test
