// The macro dialogs and the macro file-name rule, driven through the scripted dialog host.
#include "classlib/MacroDialogs.h"
#include "platform/RecordingUiServices.h"
#include "uikit/DialogHost.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using Verdict = MacroFileName::Verdict;

TEST(MacroFileNameTest, TheTypedNameBecomesAMacroFileName)
{
    // One trailing extension, in any case, is taken off and ".KMC" put on, so "a.kmc.kmc" keeps
    // its inner part. If only blanks remain, no name was given. A name that is refused comes back
    // with an empty fileName.
    const struct {
        const char* typed;
        Verdict verdict;
        const char* fileName;
    } cases[] = {
        {"mymacros.kmc", Verdict::Ok, "mymacros.KMC"},
        {"mymacros", Verdict::Ok, "mymacros.KMC"},
        {"Stage.KmC", Verdict::Ok, "Stage.KMC"},
        {"two words", Verdict::Ok, "two words.KMC"},
        {"a.kmc.kmc", Verdict::Ok, "a.kmc.KMC"},
        {"", Verdict::NotSpecified, ""},
        {"   ", Verdict::NotSpecified, ""},
        {"  .KMC", Verdict::NotSpecified, ""},
        {"c:macros", Verdict::IllegalCharacters, ""},
        {"../macros", Verdict::IllegalCharacters, ""},
        {"back\\slash", Verdict::IllegalCharacters, ""},
        {"star*", Verdict::IllegalCharacters, ""},
        {"it's", Verdict::IllegalCharacters, ""},
        {"\"quoted\"", Verdict::IllegalCharacters, ""},
    };
    for (const auto& c : cases) {
        const MacroFileName checked = CheckMacroFileName(c.typed);
        EXPECT_EQ(checked.verdict, c.verdict) << c.typed;
        EXPECT_EQ(checked.fileName, c.fileName) << c.typed;
    }
}

// Installs a message recorder and a scripted dialog host, so dialogs run without a user. Both are
// reached through global pointers to members of the fixture.
class MacroDialogsTest : public ::testing::Test {
protected:
    MacroDialogsTest()
    {
        platform::SetUi(&ui);
        uikit::SetDialogHost(&host);
    }
    // The body of a destructor runs before the members are destroyed, so the global pointers are
    // cleared while their targets still exist.
    ~MacroDialogsTest() override
    {
        uikit::SetDialogHost(nullptr);
        platform::SetUi(nullptr);
    }

    platform::RecordingUiServices ui;
    uikit::ScriptedDialogHost host;
};

TEST_F(MacroDialogsTest, TheDuplicateDialogNamesTheMacroAndItsTwoFiles)
{
    const auto choose = DuplicateMacroDialog::Chooser();
    std::string prompt, first, second;
    // The script is only queued here and runs when choose opens the dialog. It captures by
    // reference, so the strings must outlive that call.
    host.Queue([&](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Duplicate macro found");
        prompt = d.ItemText(DuplicateMacroDialog::kPromptId);
        first = d.ItemText(DuplicateMacroDialog::kFirstFileId);
        second = d.ItemText(DuplicateMacroDialog::kSecondFileId);
        // Clicking a file's button is the whole answer: it closes the dialog without a separate
        // OK.
        d.UserClicks(DuplicateMacroDialog::kSecondFileId);
    });
    EXPECT_EQ(choose("Strip", "a.KMC", "b.KMC"), PRSInfo::DuplicateChoice::Second);
    EXPECT_EQ(prompt, "Macro 'Strip' appears twice - this will cause problems with saved files if the two versions "
                      "are different. Please select a version to discard.\n\nYou may also wish to note the file "
                      "which you are selecting and delete it in order to prevent further reports.");
    EXPECT_EQ(first, "a.KMC");
    EXPECT_EQ(second, "b.KMC");
    host.Queue([](uikit::Dialog& d) { d.UserClicks(DuplicateMacroDialog::kFirstFileId); });
    EXPECT_EQ(choose("Strip", "a.KMC", "b.KMC"), PRSInfo::DuplicateChoice::First);
    // Cancelling has its own result, None, so the caller can tell it from a choice of either file.
    host.Queue([](uikit::Dialog& d) { d.UserCancels(); });
    EXPECT_EQ(choose("Strip", "a.KMC", "b.KMC"), PRSInfo::DuplicateChoice::None);
}

TEST_F(MacroDialogsTest, CompilationAsksAgainUntilTheNameIsUsable)
{
    std::vector<std::string> asked;
    // The callback tells whether a file exists. It says yes to "stage.KMC" alone and notes what it
    // was asked, which shows when the dialog consults it and with which spelling.
    MacroCompileDialog dialog({"Strip", "Delay Line"}, [&](const std::string& name) {
        asked.push_back(name);
        return name == "stage.KMC";
    });
    // The answers are used up in order, one for each message box, so they must match the four
    // attempts in the script below.
    ui.QueueAnswer(platform::MessageBoxResult::Ok);  // no name
    ui.QueueAnswer(platform::MessageBoxResult::Ok);  // illegal name
    ui.QueueAnswer(platform::MessageBoxResult::No);   // do not overwrite stage.KMC
    ui.QueueAnswer(platform::MessageBoxResult::Yes);  // overwrite it after all
    std::vector<std::string> listed;
    std::vector<bool> open;
    host.Queue([&](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Macro compilation");
        listed = d.Items(MacroCompileDialog::kMacroListId);
        // Each attempt meets one obstacle: a blank name, an illegal colon, an existing file that
        // is not to be overwritten, and the same file with overwriting allowed.
        for (const char* typed : {"  ", "a:b", "stage.kmc", "stage"}) {
            d.UserTypes(MacroCompileDialog::kFileNameId, typed);
            d.UserClicks(uikit::kIdOk);
            // Noted after each click on OK: the dialog has to stay open through three failures and
            // close on the fourth.
            open.push_back(!d.IsEnded());
        }
    });
    EXPECT_EQ(dialog.DoModal(), uikit::kIdOk);
    EXPECT_EQ(listed, (std::vector<std::string>{"Strip", "Delay Line"}));
    EXPECT_EQ(open, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(dialog.FileName, "stage.KMC");
    // The two unusable names never reach the callback. "stage.kmc" and "stage" arrive in the same
    // finished form, so the question concerns the file that would really be written.
    EXPECT_EQ(asked, (std::vector<std::string>{"stage.KMC", "stage.KMC"}));
    ASSERT_EQ(ui.Boxes().size(), 4u);
    EXPECT_EQ(ui.Boxes()[0].text, "No filename was specified");
    EXPECT_EQ(ui.Boxes()[1].text, "The filename contains illegal characters");
    EXPECT_EQ(ui.Boxes()[2].text, "File already exists, overwrite?");
    EXPECT_EQ(ui.Boxes()[2].style, static_cast<unsigned>(platform::kMbYesNo));
}

TEST_F(MacroDialogsTest, CancellingCompilationLeavesNoName)
{
    MacroCompileDialog dialog({"Strip"}, [](const std::string&) { return false; });
    host.Queue([](uikit::Dialog& d) {
        // A usable name is typed before cancelling, so an empty FileName shows that the input was
        // dropped and not merely missing.
        d.UserTypes(MacroCompileDialog::kFileNameId, "new");
        d.UserCancels();
    });
    EXPECT_EQ(dialog.DoModal(), uikit::kIdCancel);
    EXPECT_EQ(dialog.FileName, "");
    EXPECT_TRUE(ui.Boxes().empty());
}

}  // namespace
}  // namespace korvalin
