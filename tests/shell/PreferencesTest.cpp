/*
 * These tests drive the preferences sheet and the event filter sheet as a user would, then check
 * what reached the profile or the devices. Each test queues a callback that plays the user, and
 * the Run function called afterwards opens the sheet and runs it. OK writes the pages' values and
 * returns true, while Cancel returns false and writes nothing. Stored values that a page cannot
 * show are tested as well, since some are kept on OK and others are replaced.
 */
#include "ImageFixture.h"

#include "network/NetworkInfo.h"
#include "platform/Profile.h"
#include "shell/Preferences.h"
#include "shell/ShellCommands.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"
#include "tests/support/RecordingWindowHost.h"

namespace korvalin::test {
namespace {

using uikit::PropertySheet;

// The helper below serves the preferences sheet, whose pages are general, directories, comms and
// logging at indexes 0 to 3.
class PreferencesTest : public ImageFixture {
protected:
    // The cast is unchecked, so Page must be the type that sits at `index`. EXPECT is used because
    // an ASSERT returns without a value, which a function returning a reference does not allow.
    template <class Page>
    Page& PageOf(PropertySheet& sheet, int index)
    {
        EXPECT_TRUE(sheet.SetActivePage(index));
        return static_cast<Page&>(sheet.Page(static_cast<std::size_t>(index)));
    }
};

TEST_F(PreferencesTest, GeneralPageReadsAndWritesItsKeys)
{
    // Absent keys: the defaults.
    host.QueueSheet([&](PropertySheet& s) {
        auto& g = PageOf<cAPPPrefsGeneral>(s, 0);
        EXPECT_EQ(s.Title(), "Korvalin Properties");
        EXPECT_EQ(g.Check(cAPPPrefsGeneral::kConfigsFullId), 1);
        EXPECT_EQ(g.Check(cAPPPrefsGeneral::kMapsFullId), 0);
        EXPECT_EQ(g.CurSel(cAPPPrefsGeneral::kRotaryId), 0);
        EXPECT_EQ(g.CurSel(cAPPPrefsGeneral::kStartupId), 0);  // "BlankScreen"
        // The clicks flip both boxes away from their defaults, 1 to 0 and 0 to 1, so the values
        // read later cannot come from untouched defaults.
        g.UserClicks(cAPPPrefsGeneral::kConfigsFullId);
        g.UserClicks(cAPPPrefsGeneral::kMapsFullId);
        g.UserSelects(cAPPPrefsGeneral::kRotaryId, 2);
        g.UserSelects(cAPPPrefsGeneral::kStartupId, 1);
        s.PressOk();
    });
    // The queued callback runs inside this call, which is why it may capture the test's locals by
    // reference.
    ASSERT_TRUE(RunPreferences(*profile));
    // The fallback of -1 is a value the page does not write here, so a missing key would show up
    // as a failure.
    EXPECT_EQ(profile->GetInt("Preferences", "ConfigsFull", -1), 0);
    EXPECT_EQ(profile->GetInt("Preferences", "MapsFull", -1), 1);
    EXPECT_EQ(profile->GetInt("Preferences", "RotaryMethod", -1), 2);
    EXPECT_EQ(profile->GetString("Startup", "Action"), "OpenLastFile");

    // "FirstTime" and another case show no start-up choice and stay as they are on OK; a flag
    // other than 1 reads as off; a rotary method the list lacks is kept.
    for (const char* action : {"FirstTime", "openlastfile"}) {
        // The second action differs from "OpenLastFile" in its capitals alone, so it shows that
        // the comparison is case sensitive.
        profile->WriteString("Startup", "Action", action);
        profile->WriteInt("Preferences", "ConfigsFull", 7);
        profile->WriteInt("Preferences", "RotaryMethod", 9);
        host.QueueSheet([&](PropertySheet& s) {
            auto& g = PageOf<cAPPPrefsGeneral>(s, 0);
            EXPECT_EQ(g.CurSel(cAPPPrefsGeneral::kStartupId), -1);
            EXPECT_EQ(g.CurSel(cAPPPrefsGeneral::kRotaryId), -1);
            EXPECT_EQ(g.Check(cAPPPrefsGeneral::kConfigsFullId), 0);
            s.PressOk();
        });
        ASSERT_TRUE(RunPreferences(*profile));
        EXPECT_EQ(profile->GetString("Startup", "Action"), action);
        EXPECT_EQ(profile->GetInt("Preferences", "RotaryMethod", -1), 9);
        // Unlike the two lists, a check box has no empty state to leave alone: the 7 was shown as
        // off and OK writes it back as 0.
        EXPECT_EQ(profile->GetInt("Preferences", "ConfigsFull", -1), 0);
    }
    // Cancel writes nothing.
    host.QueueSheet([&](PropertySheet& s) {
        PageOf<cAPPPrefsGeneral>(s, 0).UserSelects(cAPPPrefsGeneral::kStartupId, 2);
        s.PressCancel();
    });
    // The profile still holds the action from the last turn of the loop, so that is the value
    // Cancel must leave.
    EXPECT_FALSE(RunPreferences(*profile));
    EXPECT_EQ(profile->GetString("Startup", "Action"), "openlastfile");
}

TEST_F(PreferencesTest, DirectoriesPageChoosesAndNormalisesFolders)
{
    // The dot in the folder's name shows that a dot alone does not make the path count as a file,
    // as the whole name is kept below.
    std::filesystem::create_directories(dir / "My.Designs");
    std::filesystem::create_directories(dir / "pictures");
    // The stored path is in quotes, and the page shows it without them.
    profile->WriteString("Paths", "Images", "\"" + (dir / "pictures").string() + "\"");
    // This is the folder that the directory chooser will return.
    files.files = {(dir / "My.Designs").string()};
    host.QueueSheet([&](PropertySheet& s) {
        auto& d = PageOf<cAPPPrefsDirs>(s, 1);
        EXPECT_EQ(d.ItemText(cAPPPrefsDirs::kImagesId), (dir / "pictures").string());
        // Typing in one field, then choosing another: the typing gives way to the stored value.
        d.UserTypes(cAPPPrefsDirs::kImagesId, "/typed");
        d.UserTypes(cAPPPrefsDirs::kMacroFilesId, (dir / "design.kdf").string());
        d.UserClicks(cAPPPrefsDirs::kChooseDesignFilesId);
        EXPECT_EQ(d.ItemText(cAPPPrefsDirs::kDesignFilesId), (dir / "My.Designs").string());
        EXPECT_EQ(d.ItemText(cAPPPrefsDirs::kImagesId), (dir / "pictures").string());
        // MacroFiles has no stored value yet, so dropping its typed text leaves the field empty.
        // That is why the same path is typed again before OK.
        EXPECT_EQ(d.ItemText(cAPPPrefsDirs::kMacroFilesId), "");
        d.UserTypes(cAPPPrefsDirs::kMacroFilesId, (dir / "design.kdf").string());
        s.PressOk();
    });
    // The file is in place in time although it is written after the callback was queued, because
    // the callback waits for RunPreferences.
    WriteFile("design.kdf", {1});
    ASSERT_TRUE(RunPreferences(*profile));
    ASSERT_EQ(files.fileRequests.size(), 1u);
    EXPECT_TRUE(files.fileRequests[0].directory);
    EXPECT_EQ(files.fileRequests[0].title, "Select directory");
    // Folders are stored with a slash at the end, whether they were chosen, typed or already in
    // the profile.
    EXPECT_EQ(profile->GetString("Paths", "DesignFiles"), (dir / "My.Designs").string() + "/");
    EXPECT_EQ(profile->GetString("Paths", "Images"), (dir / "pictures").string() + "/");
    EXPECT_EQ(profile->GetString("Paths", "MacroFiles"), dir.string() + "/");  // a file names its folder
    // An empty path stays empty instead of turning into the root folder, and a path that already
    // ends in a slash does not gain a second one.
    EXPECT_EQ(platform::NormalizeDirectoryPath(""), "");
    EXPECT_EQ(platform::NormalizeDirectoryPath("/a/b/"), "/a/b/");
}

TEST_F(PreferencesTest, CommsPageWritesItsKeysAndNeverAnUnusableIndex)
{
    host.QueueSheet([&](PropertySheet& s) {
        auto& c = PageOf<cAPPPrefsComms>(s, 2);
        // With no keys in the profile the page starts from bit rate entry 2, port entry 1 and
        // address 0.
        EXPECT_EQ(c.CurSel(cAPPPrefsComms::kBitRateId), 2);
        EXPECT_EQ(c.CurSel(cAPPPrefsComms::kComPortId), 1);
        EXPECT_EQ(c.ItemText(cAPPPrefsComms::kAddressId), "0");
        c.UserSelects(cAPPPrefsComms::kBitRateId, 4);
        c.UserSelects(cAPPPrefsComms::kComPortId, 3);
        c.UserTypes(cAPPPrefsComms::kAddressId, "-5");
        // A refused OK returns false and leaves the sheet open, so the same callback can correct
        // the address and press OK again.
        EXPECT_FALSE(s.PressOk());  // digits only
        EXPECT_EQ(ui.Boxes().back().text, "Please enter an integer.");
        c.UserTypes(cAPPPrefsComms::kAddressId, "12");
        c.UserClicks(cAPPPrefsComms::kModemId);
        c.UserClicks(cAPPPrefsComms::kPulseId);
        c.UserTypes(cAPPPrefsComms::kExtDialId, "9");
        c.UserTypes(cAPPPrefsComms::kPhoneNoId, "0123 456");
        EXPECT_TRUE(s.PressOk());
    });
    ASSERT_TRUE(RunPreferences(*profile));
    // The keys hold the positions in the two lists, not a rate or a port name.
    EXPECT_EQ(profile->GetInt("Preferences", "BaudRate", -9), 4);
    EXPECT_EQ(profile->GetInt("Preferences", "ComPort", -9), 3);
    EXPECT_EQ(profile->GetInt("Communications", "Address", -9), 12);
    EXPECT_EQ(profile->GetInt("Communications", "Modem", -9), 1);
    EXPECT_EQ(profile->GetInt("Communications", "Pulse", -9), 1);
    EXPECT_EQ(profile->GetString("Communications", "ExtDial"), "9");
    EXPECT_EQ(profile->GetString("Communications", "PhoneNo"), "0123 456");

    // Out-of-range indexes show no selection; OK stores the defaults rather than -1.
    profile->WriteInt("Preferences", "BaudRate", 7);
    // The -1 is what an empty selection would give. If OK copied it through, the next run would
    // again start without a port, so the default entry 1 is stored instead.
    profile->WriteInt("Preferences", "ComPort", -1);
    host.QueueSheet([&](PropertySheet& s) {
        auto& c = PageOf<cAPPPrefsComms>(s, 2);
        EXPECT_EQ(c.CurSel(cAPPPrefsComms::kBitRateId), -1);
        EXPECT_EQ(c.CurSel(cAPPPrefsComms::kComPortId), -1);
        s.PressOk();
    });
    ASSERT_TRUE(RunPreferences(*profile));
    EXPECT_EQ(profile->GetInt("Preferences", "BaudRate", -9), 2);
    EXPECT_EQ(profile->GetInt("Preferences", "ComPort", -9), 1);
}

TEST_F(PreferencesTest, LoggingPageSetsTheFrequencyWithItsTrackbarAndTheSwitch)
{
    // Absent keys: the page shows 50 and logging off; a drag, then keys, move the thumb.
    host.QueueSheet([&](PropertySheet& s) {
        auto& l = PageOf<CLogFrequency>(s, 3);
        EXPECT_EQ(l.Caption(), "Logging");
        CTrackbar& bar = l.Trackbar();
        // The page must hand out its own trackbar as the custom control, since the bar tested here
        // is the one whose position OK saves.
        ASSERT_EQ(l.CustomControl(CLogFrequency::kFrequencyId), &bar);
        EXPECT_EQ(bar.Position(), 50);
        EXPECT_EQ(l.Check(CLogFrequency::kEnabledId), 0);
        // The mouse positions below depend on this width of 214, because the bar works out its
        // value from where the pointer is along the channel.
        uikit::RecordingWindowHost window(bar, {214, 30});
        std::vector<int> moves;
        bar.onChanged = [&](int p) { moves.push_back(p); };
        bar.OnLButtonDown(0, {7, 10});     // the left end of the channel: 0
        bar.OnMouseMove(0, {300, 10});     // past the right end: held at 100
        bar.OnLButtonUp(0, {300, 10});
        bar.OnMouseMove(0, {7, 10});       // released: no change
        // Pressing reports 0 and dragging reports 100. The move after the release adds no third
        // entry.
        EXPECT_EQ(moves, (std::vector<int>{0, 100}));
        EXPECT_TRUE(bar.OnKeyDown(37, 0));  // left
        EXPECT_TRUE(bar.OnKeyDown(33, 0));  // page up: a fifth
        // From 100 the left key takes 1 and page up takes 20, which leaves 79.
        EXPECT_EQ(bar.Position(), 79);
        l.UserClicks(CLogFrequency::kEnabledId);
        s.PressOk();
    });
    ASSERT_TRUE(RunPreferences(*profile));
    EXPECT_EQ(profile->GetInt("Chronik", "Frequency", -9), 79);
    EXPECT_EQ(profile->GetInt("Chronik", "Enabled", -9), 1);

    // Only 1 reads as on; a stored frequency outside the range is held at its end.
    profile->WriteInt("Chronik", "Enabled", 2);
    profile->WriteInt("Chronik", "Frequency", 140);
    host.QueueSheet([&](PropertySheet& s) {
        auto& l = PageOf<CLogFrequency>(s, 3);
        EXPECT_EQ(l.Check(CLogFrequency::kEnabledId), 0);
        EXPECT_EQ(l.Trackbar().Position(), 100);
        s.PressOk();
    });
    ASSERT_TRUE(RunPreferences(*profile));
    // Opening the page and pressing OK is enough to replace the 140 by the 100 that was shown, and
    // likewise the switch's 2 by 0.
    EXPECT_EQ(profile->GetInt("Chronik", "Frequency", -9), 100);
    EXPECT_EQ(profile->GetInt("Chronik", "Enabled", -9), 0);
}

TEST_F(PreferencesTest, ChronikFiltersShowMixedEventsAndApplyToEveryDevice)
{
    std::vector<CDEVDeviceInstance*> devices;
    for (const char* name : {"U1", "U2"})
        devices.push_back(doc->Network()->CreateDevice(768, CAES24Path("Net", name, "")));
    // Sixteen bits cover the events 3 to 5 used here, and all of them start as off.
    for (CDEVDeviceInstance* device : devices)
        device->EventFilter.Resize(16, false, true);
    devices[0]->EventFilter.SetBit(3, true);  // event 3 on in one device, off in the other
    devices[0]->EventFilter.SetBit(5, true);
    devices[1]->EventFilter.SetBit(5, true);  // event 5 on in both
    // The marks are cleared after the filters have been prepared, so a 1 found later comes from
    // the sheet.
    for (CDEVDeviceInstance* device : devices)
        device->NeedsLoad = 0;

    // Each class names its events together with the number of the filter bit that each one
    // controls.
    std::vector<EventClassEntry> classes = {{"Power", {{"Mains lost", 3}, {"Restart", 4}}}, {"Audio", {{"Clip", 5}}}};
    host.QueueSheet([&](PropertySheet& s) {
        auto& f = static_cast<CAPPPrefsChronikFilters&>(s.Page(0));
        EXPECT_EQ(f.Items(CAPPPrefsChronikFilters::kClassListId), (std::vector<std::string>{"Power", "Audio"}));
        EXPECT_EQ(f.EventList().Items(), (std::vector<std::string>{"Mains lost", "Restart"}));
        // The states are 0 for off in both devices, 1 for on in both and 2 for mixed. Event 3 is
        // mixed and event 4 is off.
        EXPECT_EQ(f.CheckStates(), (std::vector<std::uint8_t>{2, 0}));  // greyed, off
        f.EventList().OnLButtonDown(0, {2, 2});  // mixed becomes on
        f.UserSelects(CAPPPrefsChronikFilters::kClassListId, 1);
        EXPECT_EQ(f.EventList().Items(), (std::vector<std::string>{"Clip"}));
        EXPECT_EQ(f.CheckStates(), (std::vector<std::uint8_t>{1}));
        // The point lies in the first row, which now belongs to "Clip", because choosing a class
        // replaces the list's content.
        f.EventList().OnLButtonDown(0, {2, 2});  // on becomes off
        f.UserSelects(CAPPPrefsChronikFilters::kClassListId, 0);
        EXPECT_EQ(f.CheckStates(), (std::vector<std::uint8_t>{1, 0}));  // kept while shown elsewhere
        s.PressOk();
    });
    ASSERT_TRUE(RunChronikFilters(*doc, classes));
    // Both filters really change: U1 loses event 5, and U2 gains event 3 and loses event 5. Both
    // therefore need a load.
    for (CDEVDeviceInstance* device : devices) {
        EXPECT_TRUE(device->EventFilter.GetBit(3));
        EXPECT_FALSE(device->EventFilter.GetBit(4));
        EXPECT_FALSE(device->EventFilter.GetBit(5));
        EXPECT_EQ(device->NeedsLoad, 1) << "a device logs what it is loaded with";
        device->NeedsLoad = 0;
    }
    EXPECT_TRUE(doc->IsModified());

    // Without classes the event list stays empty.
    host.QueueSheet([&](PropertySheet& s) {
        auto& f = static_cast<CAPPPrefsChronikFilters&>(s.Page(0));
        EXPECT_TRUE(f.EventList().Items().empty());
        s.PressOk();
    });
    // OK still returns true when there was nothing to edit, so the result means that the sheet was
    // confirmed and not that a filter changed.
    EXPECT_TRUE(RunChronikFilters(*doc, {}));
    for (CDEVDeviceInstance* device : devices)
        EXPECT_EQ(device->NeedsLoad, 0) << "an unchanged filter needs no load";
    EXPECT_FALSE(EventClassesFromVocabulary().empty());
}

}  // namespace
}  // namespace korvalin::test
