// The configurations dialog without a window: names stay unique within the device (asking
// again until they are), a device keeps at least one configuration, the chosen index follows
// a deletion, and adding, renaming and activating are undone as the user made them.
#include "widgets/RenameDialog.h"
#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/dialogs/CCFGRenameDialog.h"
#include "cfgedit/dialogs/ConfigurationsDialog.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "tests/network/NetworkFixture.h"
#include "tests/support/UndoRecordClasses.h"
#include "uikit/DialogHost.h"

namespace korvalin::test {
namespace {

constexpr std::uint32_t kSmall = 771;
using D = ConfigurationsDialog;

class ConfigurationsDialogTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        uikit::SetDialogHost(&dialogs);
        FreshDevice();
    }
    /// "Stage" with "Show" (current), "Rehearsal" and "Spare", and an empty history.
    void FreshDevice(std::uint32_t type = kSmall)
    {
        // Tests call this again to start over, and the new device takes the same path as the old
        // one, so the old one goes first.
        if (device)
            network->DeleteDevice(device);
        // Cleared once the old device is gone, so no step about it is left. The set-up calls below
        // add no committed step of their own, which the tests rely on when they count steps.
        UndoHistory::Instance().Clear();
        ui.Clear();
        device = network->CreateDevice(type, CAES24Path("Net", "Stage", ""));
        device->RenameConfiguration(0, "Show");
        device->AddConfiguration("Rehearsal");
        device->AddConfiguration("Spare");
        // "Show" is made current after the others are added, so the tests that activate or undo
        // start from a known configuration.
        device->SelectConfigurationByName("Show");
    }
    void TearDown() override
    {
        // The history is emptied while the network its steps belong to still exists.
        UndoHistory::Instance().Clear();
        uikit::SetDialogHost(nullptr);
        NetworkTest::TearDown();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (auto& c : device->Configurations)
            names.push_back(c->Name);
        return names;
    }
    /// The next name question answered with `name`, or cancelled when none.
    void Answer(std::optional<std::string> name, std::string* prompt = nullptr)
    {
        // The script runs long after this function has returned, so it holds its own copy of the
        // name. The prompt is a pointer to a string of the test, which has to live until the
        // question was asked.
        dialogs.Queue([name, prompt](uikit::Dialog& d) {
            if (prompt)
                *prompt = d.Caption();
            EXPECT_EQ(d.ItemText(RenameDialog::kEditId), "") << "the field starts empty";
            EXPECT_EQ(d.State(RenameDialog::kEditId).limit, D::kMaxNameLength);
            if (!name)
                return d.UserCancels();
            d.UserTypes(RenameDialog::kEditId, *name);
            d.UserClicks(uikit::kIdOk);
        });
    }
    /// Runs the dialog (chosen index 0) with `script` as the user.
    int Run(std::function<void(D&)> script)
    {
        ConfigurationsDialog dialog(*device, 0);
        // The cast holds because this script goes to the dialog opened on the next line. Answers
        // for name questions are therefore queued inside the script: one queued before Run would
        // be taken by the configurations dialog itself.
        dialogs.Queue([&](uikit::Dialog& d) { script(static_cast<D&>(d)); });
        const int result = dialog.DoModal();
        // The chosen index is read from the dialog object after its loop has ended, so it is also
        // known when the dialog was cancelled.
        chosen = dialog.ChosenIndex();
        return result;
    }
    /// Each configuration's port blocks: kind, name and pin count, in layout order.
    std::vector<std::vector<std::string>> PortBlocks() const
    {
        std::vector<std::vector<std::string>> all;
        for (auto& c : device->Configurations) {
            std::vector<std::string> blocks;
            // The cast to a reference throws when a layout is of another class, so this helper
            // needs the editor classes registered before the device was made. A block named "Audio
            // Channels" of kind 4 with 16 pins reads "4 Audio Channels 16".
            for (diagram::CDiagramItem* item : dynamic_cast<CCFGLayoutModel&>(*c->Layout).ItemList())
                if (IsPortBlock(item))
                    blocks.push_back(std::to_string(item->GetKind()) + " " + static_cast<CCFGPortBlock*>(item)->Name +
                                     " " + std::to_string(item->ports.size()));
            all.push_back(blocks);
        }
        return all;
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : ui.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    uikit::ScriptedDialogHost dialogs;
    CDEVDeviceInstance* device = nullptr;
    int chosen = -1;
};

TEST_F(ConfigurationsDialogTest, TheListShowsTheDeviceAndMarksTheCurrentConfiguration)
{
    // The current configuration is row 1 while Run opens the dialog on row 0, so the check mark
    // and the selection cannot be mistaken for each other.
    device->SelectConfigurationByName("Rehearsal");
    Run([](D& d) {
        EXPECT_EQ(d.ItemText(D::kDeviceName), "Stage");
        EXPECT_EQ(d.Items(D::kList), (std::vector<std::string>{"Show", "Rehearsal", "Spare"}));
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(d.GetItemLook(D::kList, row).checkMark, row == 1) << row;
        EXPECT_EQ(d.CurSel(D::kList), 0) << "the chosen row";
        d.UserClicks(D::kClose);
    });
}

TEST_F(ConfigurationsDialogTest, NewAsksAgainUntilTheNameIsUniqueAndIsUndone)
{
    std::string prompt;
    const int result = Run([&](D& d) {
        // Exactly equal names clash; a name differing in case does not.
        Answer("Show", &prompt);
        // Three answers serve one click on New: "Show" and "Spare" are taken and asked again,
        // "show" is accepted. They must all be queued before the click, which does not return
        // until a name is accepted or the question is cancelled.
        Answer("Spare");
        Answer("show");
        d.UserClicks(D::kNew);
        Answer(std::nullopt);
        d.UserClicks(D::kNew);  // cancelled: nothing
        EXPECT_EQ(d.Items(D::kList), (std::vector<std::string>{"Show", "Rehearsal", "Spare", "show"}));
        d.UserClicks(D::kClose);
    });
    EXPECT_EQ(result, uikit::kIdOk);
    EXPECT_EQ(prompt, "Please enter name for new configuration");
    // One message for each of the two refused names; the accepted and the cancelled question add
    // none.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>(2, "Configuration name must be unique within this device")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show", "Rehearsal", "Spare", "show"}));
    EXPECT_EQ(ExpectTheRecordsInTheHistoryGiveTheirClassesKinds(), std::set<std::string>{"ConfigurationAdded"});
    UndoHistory::Instance().Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show", "Rehearsal", "Spare"}));
}

TEST_F(ConfigurationsDialogTest, ANewConfigurationStartsWithThePortBlocksAndItsUndoTakesBackOnlyIt)
{
    RegisterConfigurationEditorClasses();
    // The device from SetUp was made before the editor classes were registered, so a new one is
    // needed whose layouts are of the editor's class.
    FreshDevice(kProcessor);
    const std::vector<std::string> blocks = {"4 Audio Channels 16", "5 Audio Channels 16"};
    EXPECT_EQ(PortBlocks(), (std::vector<std::vector<std::string>>(3, blocks))) << "the 4760II's channels";

    // A rename, then New: two steps.
    Run([&](D& d) {
        // Row 2 is "Spare", the configuration that the rename below applies to.
        d.UserSelects(D::kList, 2);
        Answer("Spare Rack");
        d.UserClicks(D::kRename);
        Answer("Matinee");
        d.UserClicks(D::kNew);
        d.UserClicks(D::kClose);
    });
    ASSERT_EQ(Names(), (std::vector<std::string>{"Show", "Rehearsal", "Spare Rack", "Matinee"}));
    EXPECT_EQ(PortBlocks(), (std::vector<std::vector<std::string>>(4, blocks)));
    EXPECT_EQ(UndoHistory::Instance().GetCommittedCount(), 2) << "New is one step, its blocks no step of their own";

    // The first Undo takes back New together with its blocks, so the three older configurations
    // keep theirs.
    UndoHistory::Instance().Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show", "Rehearsal", "Spare Rack"}));
    EXPECT_EQ(PortBlocks(), (std::vector<std::vector<std::string>>(3, blocks)));
    // The step before New is undone as it was, reading nothing of the configuration that went.
    UndoHistory::Instance().Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show", "Rehearsal", "Spare"}));
    // Two steps were made and two undone; an empty history confirms that the set-up left nothing
    // behind.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
}

TEST_F(ConfigurationsDialogTest, RenameKeepsAnUnchangedNameRefusesATakenOneAndIsUndone)
{
    std::string prompt;
    Run([&](D& d) {
        d.UserSelects(D::kList, 1);
        Answer("Rehearsal", &prompt);
        d.UserClicks(D::kRename);  // unchanged: not asked again
        // Two dialogs so far: the configurations dialog and a single name question. Had the
        // unchanged name been treated as taken by itself, a second question would have followed.
        EXPECT_EQ(dialogs.Runs(), 2);
        // "Spare" belongs to another configuration and is refused with a message, so the same
        // click asks again and gets "Matinee".
        Answer("Spare");
        Answer("Matinee");
        d.UserClicks(D::kRename);
        EXPECT_EQ(d.Items(D::kList)[1], "Matinee");
        EXPECT_EQ(d.CurSel(D::kList), 1);
        d.UserClicks(D::kClose);
    });
    EXPECT_EQ(prompt, "Enter new name for 'Rehearsal'");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Configuration name must be unique within this device"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show", "Matinee", "Spare"}));
    EXPECT_EQ(UndoHistory::Instance().GetCommittedCount(), 1) << "the unchanged name recorded nothing";
    EXPECT_EQ(ExpectTheRecordsInTheHistoryGiveTheirClassesKinds(), std::set<std::string>{"ConfigurationRenamed"});
    UndoHistory::Instance().Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show", "Rehearsal", "Spare"}));
}

TEST_F(ConfigurationsDialogTest, DeleteAsksFirstMovesTheChosenIndexUpAndKeepsTheLastConfiguration)
{
    // chosen is the index expected after the deletion. Deleting row 0 leaves it at 0, now
    // "Rehearsal"; deleting row 2 of three moves it to 1, the last row left; answering No leaves
    // it at 2.
    struct Case {
        const char* name;
        int row;
        platform::MessageBoxResult answer;
        std::vector<std::string> left;
        int chosen;
    };
    for (const Case& c : {Case{"the first", 0, platform::MessageBoxResult::Yes, {"Rehearsal", "Spare"}, 0},
                          Case{"the last", 2, platform::MessageBoxResult::Yes, {"Show", "Rehearsal"}, 1},
                          Case{"answered No", 2, platform::MessageBoxResult::No, {"Show", "Rehearsal", "Spare"}, 2}}) {
        SCOPED_TRACE(c.name);
        FreshDevice();
        // The confirmation is asked from within the click on Delete, so its answer has to be
        // waiting beforehand.
        ui.QueueAnswer(c.answer);
        int deletions = 0;
        Run([&](D& d) {
            // Run creates the dialog, so the script is the first place where the callback can be
            // attached.
            d.onDeleted = [&] { ++deletions; };
            d.UserSelects(D::kList, c.row);
            d.UserClicks(D::kDelete);
            EXPECT_EQ(d.CurSel(D::kList), c.chosen);
            d.UserClicks(D::kClose);
        });
        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].text, "Are you sure you want to delete the '" + std::string(c.row == 0 ? "Show" : "Spare") +
                                          "' Configuration");
        EXPECT_EQ(Names(), c.left);
        // The index the dialog reports to its opener must agree with the row selected in the list,
        // checked above.
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(deletions, c.answer == platform::MessageBoxResult::Yes ? 1 : 0);
    }
    // With one configuration left, Delete only says why not.
    FreshDevice();
    // Deleted from the highest index down, so that the first deletion does not shift the second: 2
    // is "Spare", 1 is "Rehearsal", and "Show" remains.
    device->DeleteConfiguration(2);
    device->DeleteConfiguration(1);
    ui.Clear();
    Run([](D& d) {
        // No answer is queued, because the refusal comes in place of the confirmation question.
        d.UserClicks(D::kDelete);
        d.UserClicks(D::kClose);
    });
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Device must have at least one configuration!"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Show"}));
}

TEST_F(ConfigurationsDialogTest, ActivateEndsWithTheChosenConfigurationWhichTheOpenerActivatesUndoably)
{
    dialogs.Queue([](uikit::Dialog& d) {
        d.UserSelects(D::kList, 2);
        d.UserClicks(D::kActivate);
    });
    // Goes through the opener instead of Run: the dialog just reports which configuration was
    // chosen, and making it current, with its undo step, is done by EditDeviceConfigurations.
    EXPECT_EQ(EditDeviceConfigurations(*device), uikit::kIdOk);
    EXPECT_EQ(device->GetCurrentConfiguration()->Name, "Spare");
    EXPECT_EQ(ExpectTheRecordsInTheHistoryGiveTheirClassesKinds(), std::set<std::string>{"ConfigurationActivated"});
    UndoHistory::Instance().Undo();
    EXPECT_EQ(device->GetCurrentConfiguration()->Name, "Show");
    // Closed from its title bar, the dialog still leaves the chosen configuration current.
    dialogs.Queue([](uikit::Dialog& d) { d.UserCancels(); });
    // After the undo "Show" is current again, and since nothing else is selected this time it
    // stays so, although the result is Cancel.
    EXPECT_EQ(EditDeviceConfigurations(*device), uikit::kIdCancel);
    EXPECT_EQ(device->GetCurrentConfiguration()->Name, "Show");
}

TEST(CCFGRenameDialogTest, TheNameTheViewSetsIsShownAndTheTypedOneReadBackOnlyOnOk)
{
    // This test has no fixture, so it installs a local host itself and must remove it before the
    // function ends.
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    for (const bool ok : {true, false}) {
        CCFGRenameDialog dialog;
        dialog.Text = "P1";
        std::string shown;
        dialogs.Queue([&](uikit::Dialog& d) {
            EXPECT_EQ(d.Caption(), "Change Object Name");
            shown = d.ItemText(CCFGRenameDialog::kNameEdit);
            d.UserTypes(CCFGRenameDialog::kNameEdit, "Main Gain");
            d.UserClicks(ok ? uikit::kIdOk : uikit::kIdCancel);
        });
        EXPECT_EQ(dialog.DoModal(), ok ? uikit::kIdOk : uikit::kIdCancel);
        EXPECT_EQ(shown, "P1");
        // The dialog starts with "P1" and the user types "Main Gain" in both rounds; after Cancel
        // the member must still hold "P1".
        EXPECT_EQ(dialog.Text, ok ? "Main Gain" : "P1");
    }
    uikit::SetDialogHost(nullptr);
}

}  // namespace
}  // namespace korvalin::test
