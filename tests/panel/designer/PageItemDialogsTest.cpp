// The item dialogs: a key that changes kind differently from what the user chose, or a password
// the panel cannot take, leaves a panel that does something else than designed.
#include "BitmapFiles.h"

#include "network/DeviceInstance.h"
#include "panel/designer/PageEditing.h"
#include "panel/designer/PageItemEditing.h"
#include "panel/designer/PanelItemDialogs.h"
#include "platform/RecordingUiServices.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvalin::test {
namespace {

// Scripts the designer's item dialogs without windows. A test queues what the user would do, calls
// EditElement with a page, an element and a tool, and then reads back the key, the page and the
// recorded message boxes. A queued script runs inside EditElement while the dialog is open, so it
// must be queued before the call, and checks on the open dialog belong inside the script. The
// hosts, the device and the services are members, built afresh for each test.
class ItemDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        uikit::SetDialogHost(&dialogs);
        uikit::SetCommonDialogs(&common);
        // The page pointer stays good when the second page is added, because the device holds its
        // pages through owning pointers. Entry 0 of the drop list is None, so "Main Menu" is entry
        // 1 and "Mixer" entry 2.
        page = device.AddPage("Main Menu", "Main Menu");
        device.AddPage("Mixer", "Mixer");
        // These names also follow a None entry in the drop list: picking 1 gives "Show" and
        // picking 2 gives "Rehearsal".
        services.globalPresetNames = [] { return std::vector<std::string>{"Show", "Rehearsal"}; };
    }
    void TearDown() override
    {
        // The hosts are installed by address and die with this fixture, so the global pointers are
        // cleared first; otherwise later code would follow them into destroyed objects.
        uikit::SetCommonDialogs(nullptr);
        uikit::SetDialogHost(nullptr);
        platform::SetUi(nullptr);
    }
    /// The next dialog: pick entry `index` of the drop list, then OK.
    void Pick(int index)
    {
        // The index is captured by value because the script runs later, inside EditElement, when
        // Pick has already returned.
        dialogs.Queue([index](uikit::Dialog& d) {
            d.UserSelects(CPanelTargetDialog::kCombo, index);
            d.UserClicks(uikit::kIdOk);
        });
    }
    CDEVPageKey& Key(int i) { return page->Keys[static_cast<std::size_t>(i)]; }

    platform::RecordingUiServices ui;
    uikit::ScriptedDialogHost dialogs;
    uikit::ScriptedCommonDialogs common;
    CDEVDeviceInstance device;
    CDEVPage* page = nullptr;
    PageItemServices services;
};

// A key can change page, recall a preset or do both, and each tool edits only its own half; the
// kind follows from what is left. For example, a key with both and the preset "Show", given None
// by the page tool, becomes a plain preset key and keeps "Show". A chosen page always relabels the
// key, a chosen preset only when the key has no page change, and a key left with neither loses its
// label.
TEST_F(ItemDialogsTest, PageAndPresetChoicesMoveTheKeyBetweenKinds)
{
    struct Case {
        const char* what;
        std::int32_t kind;
        const char* preset;
        unsigned tool;
        int pick;
        std::int32_t kindAfter;
        const char* labelAfter;
        const char* presetAfter;
    };
    const Case cases[] = {
        {"page on an empty key", kKeyNone, "", kToolPage, 2, kKeyPage, "Mixer", ""},
        {"page on a global preset", kKeyPreset, "Show", kToolPage, 1, kKeyPageAndPreset, "Main Menu", "Show"},
        {"None keeps the preset", kKeyPageAndPreset, "Show", kToolPage, 0, kKeyPreset, "old", "Show"},
        {"None clears a page change", kKeyPage, "", kToolPage, 0, kKeyNone, "", ""},
        {"preset on a page change", kKeyPage, "", kToolPreset, 2, kKeyPageAndPreset, "old", "Rehearsal"},
        {"preset on an empty key", kKeyNone, "", kToolPreset, 1, kKeyPreset, "Show", "Show"},
        {"None keeps the page", kKeyPageAndPreset, "Show", kToolPreset, 0, kKeyPage, "old", ""},
        {"None clears a preset", kKeyPreset, "Show", kToolPreset, 0, kKeyNone, "", ""},
    };
    for (const Case& c : cases) {
        // The rows share key 0, so whatever the row before wrote is wiped first.
        Key(0).Clear();
        Key(0).Kind = c.kind;
        Key(0).PresetName = c.preset;
        // The label "old" tells a kept label from one the dialog wrote; an empty key starts
        // without one, as its result must come from the choice alone.
        Key(0).Label = c.kind == kKeyNone ? "" : "old";
        // Starts at 0 so that the 1 expected below can only have been written by the edit.
        Key(0).Single = 0;
        Pick(c.pick);
        EXPECT_TRUE(EditElement(*page, 0, c.tool, services)) << c.what;
        EXPECT_EQ(Key(0).Kind, c.kindAfter) << c.what;
        EXPECT_EQ(Key(0).Label, c.labelAfter) << c.what;
        EXPECT_EQ(Key(0).PresetName, c.presetAfter) << c.what;
        // Just one row gets here, "None keeps the preset": taking the page away from a combined
        // key must also mark the remaining preset as a single one.
        if (c.tool == kToolPage && c.kindAfter == kKeyPreset) {
            EXPECT_EQ(Key(0).Single, 1) << c.what;
        }
    }
    // Cancel changes nothing.
    Key(0).Kind = kKeyPage;
    // The last row left the key empty, so its kind is set again before this. EditElement returns
    // false for a cancelled dialog, which tells the caller that there is nothing to take over.
    dialogs.Queue([](uikit::Dialog& d) { d.UserCancels(); });
    EXPECT_FALSE(EditElement(*page, 0, kToolPage, services));
    EXPECT_EQ(Key(0).Kind, kKeyPage);
}

TEST_F(ItemDialogsTest, TheListOpensOnTheCurrentChoiceMatchedByItsBeginningIgnoringCase)
{
    Key(1).Kind = kKeyPage;
    // "mix" is neither the full name nor the right case, yet it must select "Mixer", entry 2 after
    // None and "Main Menu". OK without another choice then writes the full name from the list back
    // to the key.
    Key(1).TargetPage = "mix";
    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.ItemText(CPanelTargetDialog::kPrompt), "Page to change to :");
        EXPECT_EQ(d.CurSel(CPanelTargetDialog::kCombo), 2);
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 1, kToolPage, services));
    EXPECT_EQ(Key(1).TargetPage, "Mixer");
}

// Three dialogs run on the same key, each starting from what the one before left: one state
// becomes a list, the list is confirmed unchanged, and the list becomes one state again. Kind,
// HasList, Single and Label have to change together on each switch.
TEST_F(ItemDialogsTest, AStoreKeySwitchesBetweenOneStateAndAList)
{
    // Answers with the same three states whatever identity is asked, so key 2 needs no target link
    // of its own.
    services.storeStateNames = [](const Identity&) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>{"Low", "Mid", "High"});
    };
    Key(2).Kind = kKeyPreset;
    // StateIndex counts the states from 0, while the drop list has one entry ahead of them. State
    // 1, "Mid", is therefore entry 2, and picking entry 3 further down stores state 2, "High".
    Key(2).StateIndex = 1;
    Key(2).Single = 1;
    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Parameter Preset Properties");
        EXPECT_EQ(d.CurSel(CPanelTargetDialog::kCombo), 2);
        EXPECT_EQ(d.Check(CPanelPresetDialog::kSingleRadio), 1);
        // Choosing the list turns the drop list off at once, since a single state no longer
        // applies.
        d.UserClicks(CPanelPresetDialog::kListRadio);
        EXPECT_FALSE(d.IsItemEnabled(CPanelTargetDialog::kCombo));
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 2, kToolPreset, services));
    EXPECT_EQ(Key(2).Kind, kKeyStoreList);
    EXPECT_EQ(Key(2).Label, "PPreset");
    EXPECT_EQ(Key(2).ListOnEncoder, 1);
    EXPECT_EQ(Key(2).HasList, 1);
    EXPECT_EQ(Key(2).Single, 0);

    // OK again with the list: the label stays, the list goes back on the key.
    Key(2).Label = "Scenes";
    // No control is touched here, yet ListOnEncoder goes from the 1 checked above to 0, so
    // confirming a list key is not without effect.
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(uikit::kIdOk); });
    EXPECT_TRUE(EditElement(*page, 2, kToolPreset, services));
    EXPECT_EQ(Key(2).Label, "Scenes");
    EXPECT_EQ(Key(2).ListOnEncoder, 0);

    // Back to one state: the third.
    dialogs.Queue([](uikit::Dialog& d) {
        // The list radio keeps the drop list disabled, so the single radio has to be clicked
        // before a state is picked.
        d.UserClicks(CPanelPresetDialog::kSingleRadio);
        d.UserSelects(CPanelTargetDialog::kCombo, 3);
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 2, kToolPreset, services));
    EXPECT_EQ(Key(2).Kind, kKeyPreset);
    EXPECT_EQ(Key(2).Label, "High");
    EXPECT_EQ(Key(2).StateIndex, 2);
    EXPECT_EQ(Key(2).HasList, 0);
}

TEST_F(ItemDialogsTest, PasswordsAreSixDigitsOrEightBlankPaddedCapitals)
{
    Key(0).Kind = kKeyPage;
    // A numeric password of the wrong length keeps the dialog open with the message.
    dialogs.Queue([this](uikit::Dialog& d) {
        d.UserSelects(CPanelPasswordDialog::kStyleCombo, 1);
        EXPECT_TRUE(d.IsItemVisible(CPanelPasswordDialog::kDigitEdit));
        EXPECT_FALSE(d.IsItemVisible(CPanelPasswordDialog::kLetterEdit));
        d.UserClicks(uikit::kIdOk);
        EXPECT_FALSE(d.IsEnded());
        // A failed ASSERT leaves only this script, not the test; it is here to keep the next line
        // from indexing an empty list.
        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].text, "Numeric passwords must be 6 long.");
        d.UserTypes(CPanelPasswordDialog::kDigitEdit, "1a2b3c");  // letters never get in
        EXPECT_EQ(d.ItemText(CPanelPasswordDialog::kDigitEdit), "123");
        // Typing replaces the text rather than adding to it: "123" gives way to the new digits,
        // and the seventh is dropped at the limit of six.
        d.UserTypes(CPanelPasswordDialog::kDigitEdit, "1234567");
        EXPECT_EQ(d.ItemText(CPanelPasswordDialog::kDigitEdit), "123456");
        d.UserClicks(uikit::kIdOk);
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_TRUE(EditElement(*page, 0, kToolPassword, services));
    EXPECT_EQ(Key(0).Password, "123456");
    EXPECT_EQ(Key(0).PasswordStyle, 1);

    dialogs.Queue([](uikit::Dialog& d) {
        d.UserSelects(CPanelPasswordDialog::kStyleCombo, 2);
        d.UserTypes(CPanelPasswordDialog::kLetterEdit, "ok");
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 0, kToolPassword, services));
    // The two letters are raised to capitals and followed by six blanks to make the eight
    // characters stored.
    EXPECT_EQ(Key(0).Password, "OK      ");
    EXPECT_EQ(Key(0).PasswordStyle, 2);

    // Opened again, the letters show without their blanks; style None keeps the stored text.
    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.ItemText(CPanelPasswordDialog::kLetterEdit), "OK");
        // Style 0 closes both fields but leaves Password as it was, so it is PasswordStyle, not an
        // empty text, that tells a key has no password.
        d.UserSelects(CPanelPasswordDialog::kStyleCombo, 0);
        EXPECT_FALSE(d.IsItemEnabled(CPanelPasswordDialog::kDigitEdit));
        EXPECT_FALSE(d.IsItemEnabled(CPanelPasswordDialog::kLetterEdit));
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 0, kToolPassword, services));
    EXPECT_EQ(Key(0).Password, "OK      ");
    EXPECT_EQ(Key(0).PasswordStyle, 0);
}

TEST_F(ItemDialogsTest, ActionSetsTheToggleGlyphsOrTheMomentaryKey)
{
    Key(3).Kind = kKeyDiscrete;
    dialogs.Queue([](uikit::Dialog& d) {
        // The list offers the characters 127 to 135, so entry i stands for glyph 127 + i and the
        // ninth, entry 8, for 135.
        EXPECT_EQ(d.Items(CPanelActionDialog::kOnCombo).size(), 9u);
        EXPECT_EQ(d.Items(CPanelActionDialog::kOnCombo).front(), std::string(1, '\x7F'));
        EXPECT_EQ(d.Items(CPanelActionDialog::kOnCombo).back(), std::string(1, static_cast<char>(135)));
        // A fresh key has the On glyph 0x81, which is 129 and so entry 2.
        EXPECT_EQ(d.CurSel(CPanelActionDialog::kOnCombo), 0x81 - 127);
        EXPECT_EQ(d.Check(CPanelActionDialog::kToggleRadio), 1);
        EXPECT_FALSE(d.IsItemEnabled(CPanelActionDialog::kInvertedCheck));
        d.UserSelects(CPanelActionDialog::kOnCombo, 8);
        d.UserSelects(CPanelActionDialog::kOffCombo, 0);
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 3, kToolAction, services));
    EXPECT_EQ(Key(3).OnGlyph, 135);
    EXPECT_EQ(Key(3).OffGlyph, 127);
    // Two entries of six bytes, each a four-byte value with the high byte first, the glyph and a
    // closing zero: value 0 shows the Off glyph 127, value 1 the On glyph 135.
    EXPECT_EQ(Key(3).OptionList, (std::vector<std::uint8_t>{0, 0, 0, 0, 127, 0, 0, 0, 0, 1, 135, 0}));

    dialogs.Queue([](uikit::Dialog& d) {
        // The two modes exclude each other's controls: the toggle mode above had the inverted box
        // disabled, and the direct mode disables the glyphs. The radio must therefore be clicked
        // before the box.
        d.UserClicks(CPanelActionDialog::kDirectRadio);
        EXPECT_FALSE(d.IsItemEnabled(CPanelActionDialog::kOnCombo));
        d.UserClicks(CPanelActionDialog::kInvertedCheck);
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 3, kToolAction, services));
    EXPECT_EQ(Key(3).DirectAction, 1);
    EXPECT_EQ(Key(3).Inverted, 1);

    // A list key chooses where its list steps; other kinds have no action dialog.
    Key(4).Kind = kKeyStoreList;
    Key(4).HasList = 1;
    dialogs.Queue([](uikit::Dialog& d) {
        // The same tool opens a different dialog for a list key, and the template id proves which
        // one came up.
        EXPECT_EQ(d.Template().id, CPanelListDialog::kTemplateId);
        d.UserClicks(CPanelListDialog::kEncoderRadio);
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 4, kToolAction, services));
    EXPECT_EQ(Key(4).ListOnEncoder, 1);
    Key(5).Kind = kKeyEncoderValue;
    EXPECT_FALSE(EditElement(*page, 5, kToolAction, services));
    // Three scripts, three runs: the encoder key was refused before any dialog opened.
    EXPECT_EQ(dialogs.Runs(), 3);
}

TEST_F(ItemDialogsTest, TextEditsTheLabelOrTheTitleUpToFortyCharacters)
{
    dialogs.Queue([](uikit::Dialog& d) {
        // Fifty characters are typed so that the cut at forty shows in the stored title.
        d.UserTypes(CPanelTextDialog::kEdit, std::string(50, 'x'));
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, kElementTitle, kToolText, services));
    EXPECT_EQ(page->Title, std::string(40, 'x'));
    dialogs.Queue([](uikit::Dialog& d) {
        d.UserTypes(CPanelTextDialog::kEdit, "Go\nOn");
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(EditElement(*page, 1, kToolText, services));
    EXPECT_EQ(Key(1).Label, "Go\nOn");
    // The value area has no text of its own to edit, so the call returns false and no script is
    // queued for it.
    EXPECT_FALSE(EditElement(*page, kElementValue, kToolText, services));
}

TEST_F(ItemDialogsTest, TheBackgroundMustBeAMonochromeBitmapOfThePanelsSize)
{
    std::vector<std::string> registered;
    services.graphicsDirectory = [] { return std::filesystem::temp_directory_path().string(); };
    // Records each path, so the refused files can be shown never to have been registered, and
    // names the identity after the path for the comparison with BitmapLink below.
    services.registerBitmapFile = [&registered](const std::string& path) {
        registered.push_back(path);
        return std::optional<Identity>(Identity(path));
    };
    const std::string wrongSize = WriteBitmap("kv_panel_bg_wide.bmp", 130, 64, 1);
    const std::string colour = WriteBitmap("kv_panel_bg_colour.bmp", 128, 64, 8);
    // The capital extension is deliberate: the check for .bmp must ignore case.
    const std::string good = WriteBitmap("kv_panel_bg.BMP", 128, 64, 1);
    const std::string notBmp = std::filesystem::path(good).replace_extension(".png").string();
    // The copy has the accepted file's exact content, so only its extension can be the reason for
    // refusing it. Overwriting matters because copy_file fails when a file from an interrupted run
    // is still there.
    std::filesystem::copy_file(good, notBmp, std::filesystem::copy_options::overwrite_existing);

    for (const std::string& refused : {wrongSize, colour}) {
        common.files.push_back(refused);
        EXPECT_FALSE(EditElement(*page, kElementNone, kToolBitmap, services)) << refused;
        EXPECT_EQ(ui.Boxes().back().text, "Invalid Bitmap\nBitmap must be 128x64 monochrome");
    }
    const std::size_t boxes = ui.Boxes().size();
    common.files.push_back(notBmp);
    EXPECT_FALSE(EditElement(*page, kElementNone, kToolBitmap, services));
    EXPECT_EQ(ui.Boxes().size(), boxes);  // refused without a word
    EXPECT_EQ(page->HasBitmap, 0);
    EXPECT_TRUE(registered.empty());

    // Taken, then the selection shows it; Clear Bitmap takes it off again.
    common.files.push_back(good);
    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Bitmap Selection");
        d.UserClicks(CPanelBitmapDialog::kClose);
    });
    EXPECT_TRUE(EditElement(*page, 4, kToolBitmap, services));
    EXPECT_EQ(page->HasBitmap, 1);
    EXPECT_EQ(page->BitmapLink.GetName(), good);
    EXPECT_EQ(common.fileRequests.back().filter, "Windows Bitmap (*.bmp)|*.bmp||");
    // No file is queued this time: the page already has a bitmap, so the tool goes straight to the
    // selection dialog.
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(CPanelBitmapDialog::kClear); });
    EXPECT_TRUE(EditElement(*page, 4, kToolBitmap, services));
    EXPECT_EQ(page->HasBitmap, 0);
    for (const auto& path : {wrongSize, colour, good, notBmp})
        std::filesystem::remove(path);
}

TEST_F(ItemDialogsTest, TheBackgroundMayBeAnImageOfTheDesignsGallery)
{
    const Identity galleryImage("Stage plan");
    services.graphicsDirectory = [] { return std::filesystem::temp_directory_path().string(); };
    services.askBitmap = [&](const std::string&, const std::string& filter) -> std::optional<BitmapChoice> {
        EXPECT_EQ(filter, "Windows Bitmap (*.bmp)|*.bmp||");
        return BitmapChoice{galleryImage, {}};
    };
    // The gallery's image is used when the panel can show it, and refused with the reason
    // when it cannot.
    for (const bool fits : {false, true}) {
        // The refused pass comes first, so the page is still without a bitmap when the accepted
        // one starts.
        SCOPED_TRACE(fits);
        // Set anew in each pass because it captures that pass's own flag by reference.
        services.isPanelImage = [&](const Identity& image) { return image.IsEqual(galleryImage) && fits; };
        if (fits)
            dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(CPanelBitmapDialog::kClose); });
        const std::size_t boxes = ui.Boxes().size();
        EXPECT_EQ(EditElement(*page, 4, kToolBitmap, services), fits);
        EXPECT_EQ(page->HasBitmap, fits ? 1 : 0);
        EXPECT_EQ(page->BitmapLink.IsEqual(galleryImage), fits);
        // Boxes pile up over both passes, so the count is compared with the one taken just before:
        // refusal adds one, acceptance none.
        ASSERT_EQ(ui.Boxes().size(), boxes + (fits ? 0 : 1));
        if (!fits) {
            EXPECT_EQ(ui.Boxes().back().text, "Invalid Bitmap\nBitmap must be 128x64 monochrome");
        }
    }
    EXPECT_TRUE(common.fileRequests.empty()) << "no plain file dialog besides the image-open one";
}

}  // namespace
}  // namespace korvalin::test
