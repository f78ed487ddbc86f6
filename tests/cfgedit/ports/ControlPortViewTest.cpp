// The control-port editor without its window: the blocks of a device type, map controls
// dropped on them with the realisation dialogs answered by a script, moving and deleting
// assignments, switching configurations.
#include "../../controls/ControlFixture.h"

#include "cfgedit/ports/ControlPortView.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSParamPresetBar.h"
#include "controls/cCVSPresetButton.h"
#include "controls/cCVSLed.h"
#include "controls/cCVSScriptButton.h"
#include "controls/cCVSSpinButton.h"
#include "controls/cCVSSwitch.h"
#include "document/DocumentWindows.h"
#include "gfx/RecordingDeviceContext.h"
#include "config/cCVSScriptInfo.h"
#include "uikit/DialogHost.h"
#include "tests/support/RecordingWindowHost.h"
#include "tests/support/UndoRecordClasses.h"

namespace korvalin::test {
namespace {

using ports::cCCPView;
using ports::RealisationDialog;

TEST(PortBlocksTest, BlocksAndPortsStandWhereTheGroupsPutThem)
{
    // A group is a name, its input labels and its output labels. The second one has no inputs, to
    // show what an empty row does to the height.
    const std::vector<ports::PortGroup> groups = {{"A", {"1", "2", "3"}, {"L1"}}, {"B", {}, {"L1", "L2"}}};
    const std::vector<ports::cCCPPortBlock> blocks = ports::LayOutBlocks(groups);
    ASSERT_EQ(blocks.size(), 2u);
    struct Case {
        gfx::Rect rect;
        std::size_t ports;
    };
    // A block is 20 wide per port of its longer row plus 55: three inputs give 115, so the first
    // spans 5 to 120, and the second starts 5 further on at 125 and is 2 * 20 + 55 = 95 wide. The
    // port count adds both rows, 3 + 1 and 0 + 2.
    const Case expected[] = {
        {{5, 30, 5 + 3 * 20 + 55, 30 + 29 + 50 + 29 + 20}, 4},
        {{125, 30, 125 + 2 * 20 + 55, 30 + 30 + 29 + 20}, 2},  // no inputs: 30 high before the outputs
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].rect, expected[i].rect) << i;
        EXPECT_EQ(blocks[i].ports.size(), expected[i].ports) << i;
    }
    // Inputs start 45 inside the block and are 20 wide, so the third runs from 90 to 110.
    EXPECT_EQ(blocks[0].ports[2].rect, (gfx::Rect{5 + 45 + 40, 55, 5 + 45 + 60, 55 + 49}));
    // Inputs and outputs share one list with the inputs first, so index 3 is the first output.
    EXPECT_EQ(blocks[0].ports[3].kind, cCCPPortItem::kOutput);
    EXPECT_EQ(blocks[0].ports[3].rect.top, 30 + 45 + 29);  // the outputs' row
    // Width is 5 + 115 + 5 + 95 + 5 = 225. Height follows the taller block: 128 plus 35 is 163.
    EXPECT_EQ(ports::ContentSize(blocks), (gfx::Size{5 + 115 + 5 + 95 + 5, 128 + 35}));
    // Without blocks the size falls back to a fixed 200 by 100 instead of zero.
    EXPECT_EQ(ports::ContentSize({}), (gfx::Size{200, 100}));
}

/// A design preset the scripts can name.
struct NamedPreset : DesignPreset {
    explicit NamedPreset(std::string presetName) { name = std::move(presetName); }
    // Borrows the class of cCVSScriptInfo, as this type has none of its own; the tests use nothing
    // of a preset but its name.
    const platform::RuntimeClass& GetRuntimeClass() const override { return cCVSScriptInfo::Class(); }
    void Serialize(platform::Archive&) override {}
    void DeviceAdded(CDEVDeviceInstance&) override {}
    void Store() override {}
    void Recall() override {}
    void DiscardImage() override {}
    std::int64_t DataSizeFor(const CDEVDeviceInstance&) const override { return 0; }
};

// Resolves the preset names in the controls' scripts. It has to be installed before a control with
// such scripts is dropped, and its registry is null until SetUp fills it in.
struct PresetHost : mapwin::ActionScriptHost {
    ObjectRegistry* Registry() override { return registry; }
    DesignPreset* FindPreset(const std::string& name) override
    {
        // Iterates by reference because the address of the element is returned. The pointer stays
        // good as long as the vector is not changed.
        for (NamedPreset& preset : presets)
            if (preset.name == name)
                return &preset;
        return nullptr;
    }
    std::int32_t UserLevel() const override { return 1; }
    void ShowPage(const std::string&, std::int32_t) override {}
    ObjectRegistry* registry = nullptr;
    std::vector<NamedPreset> presets{NamedPreset("Day"), NamedPreset("Night")};
};

// Drives the view directly through its drop, mouse and key handlers. A test places controls,
// queues the dialog answers, drops the controls and then compares the assignments as text with
// Items.
class ControlPortViewTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The dialog and script hosts are process-wide pointers to members of this fixture, so
        // they are set before the view exists and cleared again in TearDown.
        uikit::SetDialogHost(&dialogs);
        host.registry = &registry;
        mapwin::SetActionScriptHost(&host);
        ports = std::make_unique<cCCPView>(*device);
        ports->SetScrollSizes(ports->Content());
    }
    void TearDown() override
    {
        // The view goes first, while the hosts and the device it works on still exist. A test may
        // already have closed it; resetting an empty pointer does nothing.
        ports.reset();
        mapwin::SetActionScriptHost(nullptr);
        uikit::SetDialogHost(nullptr);
        ControlFixture::TearDown();
    }
    /// Answers the next dialogs with these buttons, recording which dialogs were asked.
    void Answer(std::vector<int> buttons)
    {
        // Queues one script per dialog, in the order the dialogs will appear. The button is
        // captured by value because the loop variable is gone by the time a dialog runs.
        for (int button : buttons)
            dialogs.Queue([this, button](uikit::Dialog& d) {
                asked.push_back(d.Template().id);
                d.UserClicks(button);
            });
    }
    /// A control that binds no value, on the page.
    template <class Control>
    Control* Unbound()
    {
        // The page holds the control; the tests do not delete it.
        auto* control = new Control;
        page->AddItem(control, {});
        return control;
    }
    gfx::Point PortCentre(int block, int port) const
    {
        // Both indices count from zero, and a port index runs through the inputs and then the
        // outputs. A port at {90, 55, 110, 104} gives the point (100, 79).
        const gfx::Rect& r = ports->Blocks()[static_cast<std::size_t>(block)].ports[static_cast<std::size_t>(port)].rect;
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    /// The assignments of the current configuration as type@port:argument:name.
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (const auto& item : device->GetCurrentConfiguration()->PortItems)
            items.push_back(std::to_string(item->Type) + "@" + std::to_string(item->Bank) + "." +
                            std::to_string(item->Port) + ":" + std::to_string(item->Argument) +
                            (item->Name.empty() ? "" : ":" + item->Name));
        return items;
    }

    uikit::ScriptedDialogHost dialogs;
    PresetHost host;
    std::vector<int> asked;
    std::unique_ptr<cCCPView> ports;
};

TEST_F(ControlPortViewTest, TheDevicesPortGroupsBecomeBlocks)
{
    ASSERT_EQ(ports->Blocks().size(), 2u);
    EXPECT_EQ(ports->Blocks()[0].name, "Port A");
    // Index 6 being the first output means that there are six inputs before it. The tests below
    // rely on the same split on port A, where 5 is the last input and 6 the first output.
    EXPECT_EQ(ports->Blocks()[1].ports[6].label, "L1");
    EXPECT_TRUE(ports->HasWireChoice());
}

TEST_F(ControlPortViewTest, DroppedValueControlsBecomeAssignmentsAsTheDialogsChoose)
{
    auto* combo = new controls::cCVSComboBox;
    combo->stateNames = {"Open", "Muted"};
    struct Case {
        const char* what;
        // A function, so that a control is placed when its case runs and not when the table is
        // built.
        std::function<mapwin::cCVSControl*()> make;
        int port;  // dropped on port A's port (-1: on the block, past its ports)
        std::vector<int> answers;
        std::vector<int> asked;
        std::vector<std::string> items;
    };
    // The pair on port 5 yields a single assignment because the following port is an output; from
    // port 0 it would take two. The LED moves from input 0 to output 6, while a fader on an output
    // asks its question and then places nothing. The combo dropped past the ports starts at port
    // 0, with one port per option.
    const Case cases[] = {
        {"fader as analog input", [&] { return Place<TestFader>(level, {}); }, 0, {RealisationDialog::kAnalogInput},
         {250}, {"2@0.0:-1"}},
        {"fader as a pair on the last input", [&] { return Place<TestFader>(level, {}); }, 5,
         {RealisationDialog::kUpDownPair}, {250}, {"3@0.5:-1"}},
        {"fader on an output", [&] { return Place<TestFader>(level, {}); }, 6, {RealisationDialog::kAnalogInput}, {250}, {}},
        {"fader cancelled", [&] { return Place<TestFader>(level, {}); }, 0, {uikit::kIdCancel}, {250}, {}},
        {"LED on an input goes to the first output", [&] { return Place<controls::cCVSLed>(mute, {}); }, 0,
         {RealisationDialog::kInverted}, {331}, {"13@0.6:1"}},
        {"switch toggling", [&] { return Place<controls::cCVSSwitch>(mute, {}); }, 2,
         {RealisationDialog::kToggleAction}, {296}, {"1@0.2:-1"}},
        {"spin button down", [&] {
             auto* spin = Place<controls::cCVSSpinButton>(level, {});
             // A negative increment gives type 4, the same type as the second half of a fader's up
             // and down pair.
             spin->increment = -1;
             return spin;
         }, 1, {}, {}, {"4@0.1:-1"}},
        {"combo as buttons", [&] { return Place<controls::cCVSComboBox>(mute, {}); }, -1, {RealisationDialog::kButtons},
         {276}, {"6@0.0:0", "6@0.1:1"}},
    };
    for (const Case& c : cases) {
        device->GetCurrentConfiguration()->PortItems.clear();
        // The assignments were cleared behind the view's back, so its blocks have to be matched
        // with the configuration again before the next drop.
        ports->AttachItems();
        asked.clear();
        mapwin::cCVSControl* control = c.make();
        Show();
        // The answers must be waiting before the drop, which opens the dialogs itself.
        Answer(c.answers);
        // The point (10, 40) is inside the first block, which starts at (5, 30), but above and
        // left of its ports, which start at (50, 55).
        const gfx::Point at = c.port >= 0 ? PortCentre(0, c.port) : gfx::Point{10, 40};
        ports->DropControls({control}, at);
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(Items(), c.items) << c.what;
    }
    delete combo;
}

TEST_F(ControlPortViewTest, ComboButtonsSkipOptionsTheValueDoesNotOffer)
{
    auto* combo = Place<controls::cCVSComboBox>(mute, {});
    combo->stateNames = {"Open", "Muted"};
    Show();
    mute->AllocateData();
    // Takes state 0, "Open", away. The remaining option keeps its own argument 1 and moves up to
    // the port that was hit, so the result is port 3 and not port 4.
    mute->WritableStateFlags()[0] = 0;
    Answer({RealisationDialog::kButtons});
    ports->DropControls({combo}, PortCentre(0, 3));
    EXPECT_EQ(Items(), (std::vector<std::string>{"6@0.3:1:Muted"}));
}

TEST_F(ControlPortViewTest, AnLedsCancelEndsTheWholeDropAndAForcedOffSwitchAsksNothing)
{
    auto* led = Place<controls::cCVSLed>(mute, {});
    auto* fader = Place<TestFader>(level, {});
    auto* oneState = Place<controls::cCVSSwitch>(mute, {});
    // With the off state forced, the switch has one fixed value to send, so there is nothing to
    // ask and offState becomes the argument.
    oneState->forcedOff = 1;
    oneState->offState = 0;
    Show();
    // One answer for two controls: had the drop gone on after the LED, the fader would have asked
    // dialog 250 as well.
    Answer({uikit::kIdCancel});
    ports->DropControls({led, fader}, PortCentre(0, 0));
    EXPECT_EQ(asked, (std::vector<int>{331}));
    EXPECT_TRUE(Items().empty());
    ports->DropControls({oneState}, PortCentre(1, 0));
    EXPECT_EQ(Items(), (std::vector<std::string>{"1@1.0:0"}));
    // Still the LED's dialog alone, so the switch was placed without a question.
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ControlPortViewTest, ScriptCommandsBecomePresetsOrOneCommandSeries)
{
    auto* button = Unbound<controls::cCVSScriptButton>();
    button->forcedOff = 0;  // toggling: press and release scripts
    button->scripts = {"PRESET Day", "PRESET Night"};
    auto* single = Unbound<controls::cCVSDropDownList>();
    single->names = {"Day"};
    single->scripts = {"PRESET Day"};
    auto* twice = Unbound<controls::cCVSDropDownList>();
    twice->names = {"Day", "Night"};
    twice->scripts = {"PRESET Day", "PRESET Night"};
    auto* several = Unbound<controls::cCVSDropDownList>();
    several->names = {"Both"};
    // Two commands in a single entry, unlike the list above with two entries of one command each.
    // This is the form that is refused.
    several->scripts = {"PRESET Day;PRESET Night"};
    Show();

    Answer({RealisationDialog::kWithDeadState});
    ports->DropControls({button}, PortCentre(0, 0));  // asks 318 directly
    ports->DropControls({single}, PortCentre(0, 1));  // one entry: placed directly
    Answer({RealisationDialog::kButtons});
    ports->DropControls({twice}, PortCentre(0, 2));
    EXPECT_EQ(asked, (std::vector<int>{318, 276}));
    // The button's two scripts share one assignment on port 0, while the list's two entries take
    // ports 2 and 3.
    EXPECT_EQ(Items(), (std::vector<std::string>{"12@0.0:-1", "7@0.1:-1:Day", "7@0.2:-1:Day", "7@0.3:-1:Night"}));
    // The button was dropped first, so its series is the first assignment.
    const cCCPPortItem& series = *device->GetCurrentConfiguration()->PortItems[0];
    EXPECT_TRUE(series.DeadState);
    EXPECT_TRUE(series.Active);
    ASSERT_EQ(series.ScriptInfos.size(), 2u);
    EXPECT_EQ(series.ScriptInfos[1]->target.GetName(), "Night");

    ports->DropControls({several}, PortCentre(0, 4));
    // The refusal is a message box and leaves the four earlier assignments as they were.
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "This control cannot be resolved for a control port");
    EXPECT_EQ(Items().size(), 4u);
}

TEST_F(ControlPortViewTest, PresetButtonsAndParameterPresetBarsBecomeRecallsOfTheirPresets)
{
    auto* preset = Unbound<controls::cCVSPresetButton>();
    preset->presetName = "Night";
    auto* bar = Unbound<controls::cCVSParamPresetBar>();
    Show();
    bar->AddState("Quiet");
    bar->AddState("Loud");

    ports->DropControls({preset}, PortCentre(0, 0));  // one command: placed without a question
    Answer({RealisationDialog::kButtons});
    ports->DropControls({bar}, PortCentre(0, 1));  // one recall per state
    // Two dialogs follow each other here: the first answer picks the series in dialog 276, the
    // second settles the dead state in dialog 318. The button constants are shared between the
    // dialogs.
    Answer({RealisationDialog::kAnalogInput, RealisationDialog::kWithoutDeadState});
    ports->DropControls({bar}, PortCentre(0, 3));  // the states as one series
    EXPECT_EQ(asked, (std::vector<int>{276, 276, 318}));
    EXPECT_EQ(Items(), (std::vector<std::string>{"7@0.0:-1:Night", "9@0.1:0:Quiet", "9@0.2:1:Loud", "12@0.3:-1"}));
    const auto& items = device->GetCurrentConfiguration()->PortItems;
    // The recall is tied to the bar's store by identity, not just by the state's name.
    EXPECT_TRUE(items[1]->IsBoundTo(bar->Store()->GetIdentity()));
    ASSERT_EQ(items[3]->ScriptInfos.size(), 2u);
    // The second entry recalls state 1, "Loud"; the series keeps the order of the states.
    EXPECT_EQ(items[3]->ScriptInfos[1]->argument, 1);
}

TEST_F(ControlPortViewTest, AnAssignmentMovesOnlyToAFreePortOfItsKindAndDeleteRemovesIt)
{
    uikit::RecordingWindowHost portsHost{*ports, {400, 300}};
    auto* fader = Place<TestFader>(level, {});
    Show();
    Answer({RealisationDialog::kUpDownPair});
    ports->DropControls({fader}, PortCentre(0, 0));
    ASSERT_EQ(Items(), (std::vector<std::string>{"3@0.0:-1", "4@0.1:-1"}));
    EXPECT_TRUE(device->NeedsLoad);
    // Cleared after the drop, so that the check after the loop shows that moving alone asks for a
    // new load.
    device->NeedsLoad = 0;

    struct Case {
        int to;
        int cursor;
        std::vector<std::string> items;
    };
    // The cases build on each other: the two refused moves leave the assignment on port 0, and the
    // last takes it to port 4.
    const Case cases[] = {
        {6, ports::kCursorNoDrop, {"3@0.0:-1", "4@0.1:-1"}},    // an output
        {1, ports::kCursorNoDrop, {"3@0.0:-1", "4@0.1:-1"}},    // taken
        {4, ports::kCursorMoveHere, {"3@0.4:-1", "4@0.1:-1"}},  // free
    };
    for (const Case& c : cases) {
        // Read anew each time, as the drag has to start where the assignment is now.
        const gfx::Point from = PortCentre(0, device->GetCurrentConfiguration()->PortItems[0]->Port);
        ports->OnLButtonDown(0, from);
        ports->OnMouseMove(0, PortCentre(0, c.to));
        // Checked before the button is released, because the cursor has to tell during the drag
        // whether the port would accept the assignment.
        EXPECT_EQ(portsHost.Cursor(), c.cursor) << c.to;
        ports->OnLButtonUp(0, PortCentre(0, c.to));
        EXPECT_EQ(Items(), c.items) << c.to;
    }
    EXPECT_TRUE(device->NeedsLoad);
    EXPECT_EQ(ports->ToolTipAt(PortCentre(0, 1)), level->GetDescription());

    // A press and release on the same port moves nothing but selects the assignment, which the
    // Delete key (0x2E) then removes.
    ports->OnLButtonDown(0, PortCentre(0, 1));
    ports->OnLButtonUp(0, PortCentre(0, 1));
    ports->OnKeyDown(0x2E, 0);
    EXPECT_EQ(Items(), (std::vector<std::string>{"3@0.4:-1"}));
}

TEST_F(ControlPortViewTest, DropsMovesAndDeletesAreUndoneOneStepEach)
{
    auto* fader = Place<TestFader>(level, {});
    auto* lamp = Place<controls::cCVSLed>(mute, {});
    Show();
    UndoHistory::Instance().Clear();  // placing the controls is not this test's to undo
    const std::vector<std::string> none;
    const std::vector<std::string> one{"2@0.0:-1"};
    // The first answer is for the fader, the second cancels the LED's dialog.
    Answer({RealisationDialog::kAnalogInput, uikit::kIdCancel});
    ports->DropControls({fader}, PortCentre(0, 0));
    ports->DropControls({lamp}, PortCentre(0, 0));  // cancelled: no step
    ports->OnLButtonDown(0, PortCentre(0, 0));
    ports->OnMouseMove(0, PortCentre(0, 3));
    ports->OnLButtonUp(0, PortCentre(0, 3));
    ports->OnLButtonDown(0, PortCentre(0, 3));
    ports->OnLButtonUp(0, PortCentre(0, 3));
    ports->OnKeyDown(0x2E, 0);
    EXPECT_EQ(Items(), none);
    // Drop, move and delete make three steps.
    EXPECT_EQ(UndoHistory::Instance().GetCommittedCount(), 3);
    EXPECT_EQ(ExpectTheRecordsInTheHistoryGiveTheirClassesKinds(), std::set<std::string>{"PortItemsUndo"});
    // The state after each undo, latest step first: the deleted assignment returns on port 3,
    // moves back to port 0, and then the drop itself is taken back.
    const std::vector<std::string> steps[] = {{"2@0.3:-1"}, one, none};
    for (const std::vector<std::string>& expected : steps) {
        UndoHistory::Instance().Undo();
        EXPECT_EQ(Items(), expected);
        if (!expected.empty()) {  // the restored assignment is shown by the view again
            // The block must refer to the very object now in the configuration, not to one that an
            // undo has replaced.
            EXPECT_EQ(ports->Blocks()[0].ItemOn(device->GetCurrentConfiguration()->PortItems[0]->Port),
                      device->GetCurrentConfiguration()->PortItems[0].get());
        }
    }
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());

    // Closing the view takes its steps out of the history.
    Answer({RealisationDialog::kAnalogInput});
    ports->DropControls({fader}, PortCentre(0, 0));
    EXPECT_TRUE(UndoHistory::Instance().CanUndo());
    ports.reset();
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
    // Closing the view discards the undo steps but not the assignment, whose Editor must no longer
    // point to the closed view.
    EXPECT_EQ(Items(), one);
    EXPECT_EQ(device->GetCurrentConfiguration()->PortItems[0]->Editor, nullptr);
}

TEST_F(ControlPortViewTest, EachConfigurationShowsItsOwnAssignmentsAndSwitchingGoesOffline)
{
    ASSERT_NE(device->AddConfiguration("Evening"), nullptr);
    RecordingLink link;
    SetDeviceLink(&link);
    auto item = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
    item->Type = PortPreset;
    item->Bank = 1;
    item->Port = 2;
    // Added straight to the second configuration while the first is still shown, so the view
    // learns of it through the switch below.
    device->Configurations[1]->PortItems.push_back(std::move(item));
    ports->SelectConfiguration(1);
    EXPECT_EQ(link.offline, 1);
    EXPECT_EQ(ports->CurrentConfigurationIndex(), 1);
    ASSERT_EQ(ports->Blocks()[1].items.size(), 1u);
    // The test set neither Active nor Editor; showing the configuration does both. Bank 1 is what
    // puts the assignment in the second block.
    EXPECT_TRUE(ports->Blocks()[1].items[0]->Active);
    EXPECT_EQ(ports->Blocks()[1].items[0]->Editor, ports.get());
    // The link is a local variable, so the global pointer to it is cleared before it goes out of
    // scope.
    SetDeviceLink(nullptr);
}

TEST_F(ControlPortViewTest, ADeviceWithoutContactClosuresSaysSo)
{
    CDEVDeviceInstance* panel = network->CreateDevice(kPanel, CAES24Path("", "Panel", ""));
    ASSERT_NE(panel, nullptr);
    // A second view next to the fixture's own, on a device that yields no blocks and so gets the
    // fallback size.
    cCCPView view(*panel);
    EXPECT_TRUE(view.Blocks().empty());
    EXPECT_EQ(view.Content(), (gfx::Size{200, 100}));
    gfx::RecordingDeviceContext dc;
    view.OnDraw(dc);
    const std::vector<std::string> texts = dc.CallsNamed("DrawText");
    // Searches for part of the recorded call, since its text may hold more than the string drawn.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& c) { return c.find("No Contact ClosurePorts") != std::string::npos; }));
}

}  // namespace
}  // namespace korvalin::test
