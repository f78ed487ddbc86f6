// The presets window's form without a window: the security levels deciding what a user may do,
// New..., Store, Recall, Delete and "Devices to include" on the design's presets.
#include "tests/presets/PresetFixture.h"

#include "widgets/RenameDialog.h"
#include "presets/PresetView.h"
#include "uikit/DialogHost.h"

namespace korvalin {
namespace {

using namespace testing_presets;
using V = CCOMPresetView;

// The view works on the document by reference and opens its dialogs through the installed host, so
// the three members live and die in a fixed order that SetUp and TearDown keep.
class PresetViewTest : public PresetTest {
protected:
    // The dialog host goes in before any view exists, so a prompt opened by a click finds the
    // scripted answers waiting.
    void SetUp() override
    {
        PresetTest::SetUp();
        uikit::SetDialogHost(&dialogs);
        doc = Design({"U1", "U2"});
    }
    // This undoes SetUp in reverse: the view goes before the document it refers to, and the host
    // pointer is cleared while `dialogs` is still alive, since members are destroyed only after
    // TearDown.
    void TearDown() override
    {
        view.reset();
        doc.reset();
        uikit::SetDialogHost(nullptr);
        PresetTest::TearDown();
    }
    // Tests add presets and set currentUserLevel before this call, so the first fill of the form
    // already sees them. A second call would replace the view and end the reference returned
    // earlier.
    CCOMPresetView& Open()
    {
        view = std::make_unique<CCOMPresetView>(*doc);
        view->Initialise();
        view->OnInitialUpdate();
        return *view;
    }
    /// The next modal dialog is the name prompt, answered with `name`.
    void Answer(const std::string& name)
    {
        // The name is captured by value because the callback runs later, when the view opens the
        // prompt, and by then Answer has returned.
        dialogs.Queue([name](uikit::Dialog& d) {
            d.UserTypes(RenameDialog::kEditId, name);
            d.UserClicks(uikit::kIdOk);
        });
    }

    uikit::ScriptedDialogHost dialogs;
    std::unique_ptr<CAPPKorvalinDoc> doc;
    std::unique_ptr<CCOMPresetView> view;
};

TEST_F(PresetViewTest, TheUsersLevelDecidesWhatThePresetsLetThemDo)
{
    // A preset is open to a user whose level number is not above its own. With a user at 3, the 2
    // here refuses both editing and recalling, and the 5 below allows both.
    CCOMPreset& guarded = AddPreset(*doc, "Guarded");
    guarded.editLevel = 2;
    guarded.recallLevel = 2;
    CCOMPreset& open = AddPreset(*doc, "Open");
    open.editLevel = 5;
    open.recallLevel = 5;
    doc->currentUserLevel = 3;
    CCOMPresetView& v = Open();
    // Entry n of the combo stands for level n + 1, so ten entries end at "Level 10".
    EXPECT_EQ(v.Items(V::kEditLevel).size(), 10u);
    EXPECT_EQ(v.Items(V::kEditLevel).back(), "Level 10");

    struct Case {
        int entry;
        bool editable, recallable;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}}) {
        v.UserSelects(V::kList, c.entry);
        EXPECT_EQ(v.CurrentIndex(), c.entry);
        for (int id : {V::kStore, V::kDelete, V::kEditLevel,
                       V::kRecallLevel})
            EXPECT_EQ(v.IsItemEnabled(id), c.editable) << c.entry << " " << id;
        EXPECT_EQ(v.IsItemEnabled(V::kRecall), c.recallable) << c.entry;
    }

    // The open preset cannot be given a level above the user's own: the combo snaps back.
    for (int entry : {0, 1}) {
        // Entries 0 and 1 mean levels 1 and 2, either of which would shut out the level 3 user who
        // picks them. The stored value becomes 3 instead, and the combo shows entry 2.
        v.UserSelects(V::kEditLevel, entry);
        EXPECT_EQ(open.editLevel, 3);
        EXPECT_EQ(v.CurSel(V::kEditLevel), 2);
    }
    // Entry 7 is level 8, which still lets a level 3 user in, so it is stored as chosen.
    v.UserSelects(V::kRecallLevel, 7);
    EXPECT_EQ(open.recallLevel, 8);

    // Devices... stays enabled: refused, it says so and changes nothing.
    v.UserSelects(V::kList, 0);
    // Clearing the recorded boxes makes the count below cover this one click.
    ui.Clear();
    v.UserClicks(V::kDevices);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "You do not have access to this preset.");
    EXPECT_EQ(doc->presets.size(), 2u);
    EXPECT_TRUE(guarded.stores.empty());
}

TEST_F(PresetViewTest, NewStoreRecallAndDeleteWorkOnTheDesignsPresets)
{
    CDEVDeviceInstance& u1 = *doc->Network()->GetDevices()[0];
    CDEVDeviceInstance& u2 = *doc->Network()->GetDevices()[1];
    doc->currentUserLevel = 2;
    CCOMPresetView& v = Open();
    // New stores this -6 at once. The later Store has to replace it with -20, otherwise the recall
    // further down would bring back -6.
    Level(u1).law.SetValue(-6.0);
    Answer("Show");
    v.UserClicks(V::kNew);
    ASSERT_EQ(doc->presets.size(), 1u);
    auto& show = dynamic_cast<CCOMPreset&>(*doc->presets[0]);
    EXPECT_EQ(v.Items(V::kList), std::vector<std::string>{"Show"});
    EXPECT_EQ(v.CurrentIndex(), 0);
    EXPECT_EQ(show.editLevel, 2) << "the user's own level";
    EXPECT_EQ(show.recallLevel, 2);
    EXPECT_FALSE(show.stores.empty()) << "stored at once";
    EXPECT_TRUE(doc->IsModified());

    Level(u1).law.SetValue(-20.0);
    v.UserClicks(V::kStore);
    EXPECT_EQ(ui.Boxes().back().text, "Preset Show has been stored.");
    // The mask keeps the icon bits of the message box style and drops the button bits, so the
    // check holds whatever buttons the box has.
    EXPECT_EQ(ui.Boxes().back().style & 0xF0u, platform::kMbIconInformation) << "a success, not a warning";
    // Moving the level off the stored value means that only a working recall can bring back -20.
    Level(u1).law.SetValue(0.0);
    v.UserClicks(V::kRecall);
    EXPECT_DOUBLE_EQ(Level(u1).law.GetValue(), -20.0);
    EXPECT_EQ(doc->currentPresetName, "Show");

    // "Devices to include": unticking U2 leaves it out of the preset.
    dialogs.Queue([](uikit::Dialog& d) {
        // The cast to a reference throws if the click opened some other dialog, so a wrong dialog
        // fails here.
        auto& devices = dynamic_cast<DevicesToIncludeDialog&>(d);
        ASSERT_EQ(devices.List().Items().size(), 2u);
        EXPECT_EQ(devices.Ticks(), (std::vector<std::uint8_t>{1, 1}));
        // Ticks follow the order of the device list, so index 1 is U2.
        devices.Ticks()[1] = 0;
        d.UserClicks(uikit::kIdOk);
    });
    v.UserClicks(V::kDevices);
    // Excluding a device has two effects that must agree: it is remembered in excludedDevices, and
    // the stores already taken for it are dropped from the preset.
    ASSERT_EQ(show.excludedDevices, std::vector<CDEVDeviceInstance*>{&u2});
    EXPECT_TRUE(std::none_of(show.stores.begin(), show.stores.end(),
                             [&](const auto& store) { return store->BelongsToDevice(&u2); }));

    // Delete asks first: No keeps the preset, Yes takes it away.
    ui.QueueAnswer(platform::MessageBoxResult::No);
    // The answer must be queued before the click, because the question is asked and answered while
    // the click is being handled.
    v.UserClicks(V::kDelete);
    EXPECT_EQ(doc->presets.size(), 1u);
    ui.QueueAnswer(platform::MessageBoxResult::Yes);
    v.UserClicks(V::kDelete);
    EXPECT_TRUE(doc->presets.empty());
    EXPECT_TRUE(v.Items(V::kList).empty());
    // With no preset left, nothing is selected, and the index is -1 rather than a stale 0.
    EXPECT_EQ(v.CurrentIndex(), -1);
}

}  // namespace
}  // namespace korvalin
